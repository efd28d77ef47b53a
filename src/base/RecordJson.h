#pragma once
// JSON for the content records: a record lists its fields once, in stored order, in
//   template <class V> void Visit(V&& v) { v("key", field); ... }
// and gets to_json (keys in that order, compact) and from_json (Json::ReadField rules: absent keys
// keep their defaults, unknown keys are skipped, a wrong type throws JsonReadError).
#include <type_traits>

#include "base/DateTime.h"
#include "base/JsonRead.h"

namespace Quorvel::Module {

template <class T>
concept VisitableRecord = requires(T& t) { t.Visit([](const char*, auto&) {}); };

template <VisitableRecord T>
void to_json(Json::Json& j, const T& record) {
    j = Json::Json::object();
    // Visit only reads the fields here.
    const_cast<T&>(record).Visit([&j](const char* key, const auto& field) { j[key] = field; });
}

template <VisitableRecord T>
void from_json(const Json::Json& j, T& record) {
    Json::RequireObject(j, "record");
    record.Visit([&j](const char* key, auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<F, Utility::DateTime>)
            Utility::ReadDateTimeField(j, key, field);
        else
            Json::ReadField(j, key, field);
    });
}

}  // namespace Quorvel::Module
