#include "Platform/foundation/Value.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Base64.h"

namespace fnd {

bool Value::asBool(bool fallback) const {
    if (auto b = std::get_if<bool>(&v_)) return *b;
    if (auto i = std::get_if<std::int64_t>(&v_)) return *i != 0;
    if (auto d = std::get_if<double>(&v_)) return *d != 0;
    if (auto s = std::get_if<std::string>(&v_)) {
        if (s->empty()) return fallback;
        char c = (*s)[0];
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
    if (auto t = std::get_if<Date>(&v_)) return t->secondsSince1970;
    return fallback;
}

std::string Value::asString() const {
    if (auto s = std::get_if<std::string>(&v_)) return *s;
    if (auto b = std::get_if<bool>(&v_)) return *b ? "1" : "0";
    if (auto i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v_)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return {};
}

const Value& Value::operator[](const std::string& key) const {
    static const Value null;
    auto d = dict();
    if (!d) return null;
    auto it = d->find(key);
    return it == d->end() ? null : it->second;
}

Value& Value::operator[](const std::string& key) {
    if (isNull()) v_ = ValueDict{};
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

// Builds a Value straight from the parser's events, so no intermediate document is made and
// nothing recurses: limits are checked as each value arrives and the first breach stops the parse.
class ValueBuilder {
public:
    using json = nlohmann::json;

    explicit ValueBuilder(const Value::JsonLimits& limits) : limits_(limits) {}

    bool null() { return add(Value()); }
    bool boolean(bool v) { return add(Value(v)); }
    bool number_integer(json::number_integer_t v) { return add(Value(static_cast<long long>(v))); }
    bool number_unsigned(json::number_unsigned_t v) {
        if (v > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return false;
        return add(Value(static_cast<long long>(v)));
    }
    bool number_float(json::number_float_t v, const json::string_t& raw) {
        // The parser turns an integer too large for 64 bits into a real; it stays refused as an integer.
        if (raw.find_first_of(".eE") == json::string_t::npos) return false;
        if (!std::isfinite(v)) return false;  // beyond the range of a double
        return add(Value(v));
    }
    bool string(json::string_t& v) { return add(Value(std::move(v))); }
    bool binary(json::binary_t&) { return false; }
    bool key(json::string_t& k) {
        open_.back().key = std::move(k);
        return true;
    }
    bool start_object(std::size_t) { return openContainer(Value(ValueDict{})); }
    bool start_array(std::size_t) { return openContainer(Value(ValueList{})); }
    bool end_object() { return closeContainer(); }
    bool end_array() { return closeContainer(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Value take() { return std::move(result_); }

private:
    struct Open {
        Value container;
        std::string key;  // of the next member when the container is an object
    };

    bool count() { return ++values_ <= limits_.maxValues; }

    bool add(Value v) {
        if (!count()) return false;
        place(std::move(v));
        return true;
    }

    void place(Value v) {
        if (open_.empty()) {
            result_ = std::move(v);
        } else if (ValueList* list = open_.back().container.list()) {
            list->push_back(std::move(v));
        } else {
            // Members usually arrive in key order (JSON written from a dictionary): the end is the
            // place to look first. A repeated key keeps its last value.
            ValueDict& dict = *open_.back().container.dict();
            dict.insert_or_assign(dict.end(), std::move(open_.back().key), std::move(v));
        }
    }

    bool openContainer(Value container) {
        if (!count() || open_.size() >= limits_.maxDepth) return false;
        open_.push_back({std::move(container), {}});
        return true;
    }

    bool closeContainer() {
        Value done = std::move(open_.back().container);
        open_.pop_back();
        place(std::move(done));
        return true;
    }

    Value::JsonLimits limits_;
    std::vector<Open> open_;
    std::size_t values_ = 0;
    Value result_;
};

}  // namespace

std::string Value::toJson() const { return toJsonValue(*this).dump(); }

std::optional<Value> Value::fromJson(std::string_view text, const JsonLimits& limits) {
    ValueBuilder builder(limits);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return builder.take();
}

}  // namespace fnd
