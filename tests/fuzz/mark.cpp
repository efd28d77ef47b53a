// The mark file of a level package and the progress record: parse, check, look up, write back.
#include "FuzzSupport.h"
#include "paint/model/PaintMarkData.h"
#include "paint/model/PaintProgress.h"

using namespace Quorvel::GamePlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = QuorvelFuzz::Text(data, size);
    if (auto mark = PaintMarkData::FromJson(text)) {
        // The results here are dropped: the checks and lookups need only survive whatever ids and
        // coordinates the input made up.
        mark->Validate(2048, 2048);
        for (const auto& z : mark->zones) {
            mark->GetZoneCenterPoint(z.uid, 2048);
            mark->GetZoneInfo(z.uid);
        }
        for (const auto& s : mark->sketches) mark->GetZonesOfSketch(s.id);
        auto again = PaintMarkData::FromJson(mark->ToJson());
        // Text that was accepted must be accepted again once written back; for zones just their
        // number is compared.
        if (!again || again->zones.size() != mark->zones.size()) __builtin_trap();
    }
    if (auto progress = PaintProgress::FromJson(text)) {
        auto again = PaintProgress::FromJson(progress->ToJson());
        // Here the finished zones themselves are compared, not only how many there are.
        if (!again || again->finishedZones != progress->finishedZones) __builtin_trap();
    }
    return 0;
}
