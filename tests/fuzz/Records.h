#pragma once
// Every record the game reads from a document or an archive, read from one text; what reads must
// write and read back the same way.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/ArchiveUtility.h"
#include "base/CatalogueConfig.h"
#include "base/DateTime.h"
#include "content/OrderedDict.h"
#include "content/PlayerRecords.h"

namespace QuorvelFuzz {

template <class T>
void ReadRecord(std::string_view text) {
    using Quorvel::Utility::ArchiveUtility;
    auto record = ArchiveUtility::FromJsonText<T>(text);
    if (!record) return;
    auto back = ArchiveUtility::ToJsonText(*record);  // fails only on invalid UTF-8 in a string
    if (back && !ArchiveUtility::FromJsonText<T>(*back)) __builtin_trap();
}

inline void ReadEveryRecord(std::string_view text) {
    using namespace Quorvel::Module;
    using Quorvel::Utility::DateTime;
    using Quorvel::Utility::OrderedDict;
    ReadRecord<CategoryConfig>(text);
    ReadRecord<TopConfig>(text);
    ReadRecord<PromoteConfig>(text);
    ReadRecord<GameConfig>(text);
    ReadRecord<LevelConfig>(text);
    ReadRecord<PlayerStatArchive>(text);
    ReadRecord<OrderedDict<std::int32_t>>(text);
    ReadRecord<OrderedDict<DateTime>>(text);
    ReadRecord<std::vector<std::string>>(text);
}

}  // namespace QuorvelFuzz
