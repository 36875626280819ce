/*
 * Converts the held variant alternative on demand: the readers test the alternatives in turn and
 * leave the stored value unchanged, while the JSON functions walk the whole tree. JSON has no date
 * or data type, so after a round trip a Date comes back as a number and Data as Base64 text.
 */
#include "Platform/foundation/Value.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/JsonReader.h"

namespace fnd {

bool Value::asBool(bool fallback) const {
    if (auto b = std::get_if<bool>(&v_)) return *b;
    if (auto i = std::get_if<std::int64_t>(&v_)) return *i != 0;
    if (auto d = std::get_if<double>(&v_)) return *d != 0;
    if (auto s = std::get_if<std::string>(&v_)) {
        if (s->empty()) return fallback;
        char c = (*s)[0];
        // Only the first character decides: "yes" and "12" are true, "no" and "0" are false. The
        // fallback serves empty text, not unrecognised text.
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return fallback;
}

std::int64_t Value::asInt(std::int64_t fallback) const {
    if (auto b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto i = std::get_if<std::int64_t>(&v_)) return *i;
    if (auto d = std::get_if<double>(&v_)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(&v_)) {
        if (s->empty()) return fallback;
        // Parsing stops at the first character that doesn't fit, so "12abc" gives 12 and "abc"
        // gives 0, not the fallback.
        return std::strtoll(s->c_str(), nullptr, 10);
    }
    return fallback;
}

double Value::asReal(double fallback) const {
    if (auto b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v_)) return *d;
    if (auto s = std::get_if<std::string>(&v_)) {
        if (s->empty()) return fallback;
        return std::strtod(s->c_str(), nullptr);
    }
    // Dates convert here but not in asInt, which answers its fallback for them.
    if (auto t = std::get_if<Date>(&v_)) return t->secondsSince1970;
    return fallback;
}

std::string Value::asString() const {
    if (auto s = std::get_if<std::string>(&v_)) return *s;
    if (auto b = std::get_if<bool>(&v_)) return *b ? "1" : "0";
    if (auto i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v_)) {
        char buf[64];
        // Fifteen significant digits hide binary rounding: 0.1 prints as "0.1" and 2.0 as "2".
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return {};
}

const Value& Value::operator[](const std::string& key) const {
    // The result is a reference, so a miss needs an object that outlives the call; all misses
    // share this one.
    static const Value null;
    auto d = dict();
    if (!d) return null;
    auto it = d->find(key);
    return it == d->end() ? null : it->second;
}

Value& Value::operator[](const std::string& key) {
    if (isNull()) v_ = ValueDict{};
    // Inserts a null value for a missing key. On a value that is neither null nor a dictionary,
    // std::get throws std::bad_variant_access.
    return std::get<ValueDict>(v_)[key];
}

bool Value::contains(const std::string& key) const {
    auto d = dict();
    return d && d->count(key) > 0;
}

namespace {

nlohmann::json toJsonValue(const Value& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::json {
            using T = std::decay_t<decltype(x)>;
            // The branches are chosen at compile time by the held type; bool, integers, doubles
            // and strings reach the last one and pass through unchanged.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, Date>)
                return x.secondsSince1970;
            else if constexpr (std::is_same_v<T, Data>)
                return Base64::encode(x);
            else if constexpr (std::is_same_v<T, ValueList>) {
                auto arr = nlohmann::json::array();
                for (auto& e : x) arr.push_back(toJsonValue(e));
                return arr;
            } else if constexpr (std::is_same_v<T, ValueDict>) {
                auto obj = nlohmann::json::object();
                for (auto& [k, e] : x) obj[k] = toJsonValue(e);
                return obj;
            } else
                return x;
        },
        v.storage());
}

}  // namespace

std::string Value::toJson() const { return toJsonValue(*this).dump(); }

std::optional<Value> Value::fromJson(std::string_view text, const JsonLimits& limits) {
    return JsonReader(text, limits).read();
}

}  // namespace fnd
