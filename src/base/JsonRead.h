#pragma once
// Reading records from JSON the same way everywhere: a key that is absent leaves the field as a new
// record has it, keys that match no field are skipped, and a value of the wrong JSON type is an
// error (JsonReadError), so a damaged document is never half-understood. Integers must be JSON
// integers (or floats with an integral value) within the field's range.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Quorvel::Json {

using Json = nlohmann::ordered_json;

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
}  // namespace detail

// Converts one JSON value to T with the strict rules above; `where` names the value in errors.
template <class T>
T ReadValue(const Json& v, const std::string& where) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) throw JsonReadError(where + ": expected a boolean");
        return v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        using Lim = std::numeric_limits<T>;
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(Lim::max()))
                throw JsonReadError(where + ": integer out of range");
            return static_cast<T>(u);
        }
        if (v.is_number_integer()) {
            auto i = v.get<std::int64_t>();
            if (i < static_cast<std::int64_t>(Lim::min()) ||
                (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(Lim::max())))
                throw JsonReadError(where + ": integer out of range");
            return static_cast<T>(i);
        }
        if (v.is_number_float()) {
            double d = v.get<double>();
            // Lim::max() rounds up to 2^digits as a double, itself out of range: compare with that.
            if (!std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(Lim::min()) ||
                d >= std::ldexp(1.0, Lim::digits))
                throw JsonReadError(where + ": expected an integer");
            return static_cast<T>(d);
        }
        throw JsonReadError(where + ": expected an integer");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) throw JsonReadError(where + ": expected a number");
        const double d = v.get<double>();
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            throw JsonReadError(where + ": number out of range");
        return static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) throw JsonReadError(where + ": expected a string");
        return v.get<std::string>();
    } else if constexpr (detail::IsVector<T>::value) {
        if (!v.is_array()) throw JsonReadError(where + ": expected an array");
        T out;
        out.reserve(v.size());
        std::size_t i = 0;
        for (const auto& item : v) {
            out.push_back(ReadValue<typename T::value_type>(item, where + "[" + std::to_string(i) + "]"));
            ++i;
        }
        return out;
    } else {
        // Records: their own from_json does the reading.
        if (!v.is_object()) throw JsonReadError(where + ": expected an object");
        T out{};
        from_json(v, out);
        return out;
    }
}

// Reads obj[key] into field when the key is present; leaves field alone when it is absent.
template <class T>
void ReadField(const Json& obj, const char* key, T& field) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    field = ReadValue<T>(*it, key);
}

// The object that a document must be; throws when it is something else.
inline const Json& RequireObject(const Json& j, const char* what) {
    if (!j.is_object()) throw JsonReadError(std::string(what) + ": expected a JSON object");
    return j;
}

}  // namespace Quorvel::Json
