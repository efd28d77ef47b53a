#pragma once
// A map with string keys that keeps its keys in insertion order, stored as one JSON object with the
// keys in that order (the player's percentages, the refresh dates). Replacing a value keeps the
// key's place; removing a key closes the gap.
#include <cstddef>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/JsonRead.h"

namespace Quorvel::Utility {

template <class V>
class OrderedDict {
public:
    using Item = std::pair<std::string, V>;

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    bool contains(const std::string& key) const { return index_.count(key) != 0; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    const V* find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    V* find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    // Adds the key at the end, or replaces its value in place.
    void set(const std::string& key, V value) {
        if (V* v = find(key)) {
            *v = std::move(value);
            return;
        }
        index_.emplace(key, items_.size());
        items_.emplace_back(key, std::move(value));
    }
    bool erase(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        std::size_t at = it->second;
        index_.erase(it);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : index_)
            if (i > at) --i;
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }

private:
    std::vector<Item> items_;
    std::unordered_map<std::string, std::size_t> index_;
};

template <class V>
void to_json(Json::Json& j, const OrderedDict<V>& d) {
    j = Json::Json::object();
    for (const auto& [k, v] : d) j[k] = v;
}

template <class V>
void from_json(const Json::Json& j, OrderedDict<V>& d) {
    Json::RequireObject(j, "map");
    d.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        V value{};
        if constexpr (std::is_same_v<V, DateTime>)
            from_json(it.value(), value);
        else
            value = Json::ReadValue<V>(it.value(), it.key());
        d.set(it.key(), std::move(value));
    }
}

}  // namespace Quorvel::Utility
