/*
 * Turns a response body into text: a body that starts like gzip is inflated in 16 KiB pieces, any
 * other is copied as it stands, and both paths keep to the same size limit.
 */
#include "content/Gzip.h"

#include <zlib.h>

namespace Quorvel::Utility {

bool LooksGzip(const std::vector<std::uint8_t>& body) {
    return body.size() > 2 && body[0] == 0x1F && body[1] == 0x8B;
}

std::optional<std::string> Gunzip(const std::vector<std::uint8_t>& body, std::size_t maxBytes) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(body.data());
    zs.avail_in = static_cast<uInt>(body.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;  // damaged, or ends before the stream does
        std::size_t got = sizeof buffer - zs.avail_out;
        // Checked before appending, so a small body that unpacks hugely never grows the text past
        // maxBytes.
        if (out.size() + got > maxBytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, got);
        if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
            rc = Z_BUF_ERROR;  // truncated
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<std::string> BodyText(const std::vector<std::uint8_t>& body, std::size_t maxBytes) {
    if (LooksGzip(body)) return Gunzip(body, maxBytes);
    if (body.size() > maxBytes) return std::nullopt;
    return std::string(body.begin(), body.end());
}

}  // namespace Quorvel::Utility
