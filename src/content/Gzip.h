#pragma once
// Bodies of the configuration endpoint arrive as JSON text or gzip-compressed JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::Utility {

// More than 2 bytes, starting 0x1F 0x8B.
bool LooksGzip(const std::vector<std::uint8_t>& body);
// The unpacked bytes; nothing when the data is not a whole gzip stream or unpacks to more than
// `maxBytes`.
std::optional<std::string> Gunzip(const std::vector<std::uint8_t>& body, std::size_t maxBytes);
// The body as text: unpacked when it looks like gzip, else as it is. Nothing for a damaged or
// oversized gzip body.
std::optional<std::string> BodyText(const std::vector<std::uint8_t>& body, std::size_t maxBytes);

}  // namespace Quorvel::Utility
