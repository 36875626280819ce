#pragma once
// A small dynamic value: property lists, JSON, sync payloads, the watch context and untyped
// callback arguments all travel as fnd::Value.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fnd {

struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

class Value;
using ValueList = std::vector<Value>;
using ValueDict = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;

class Value {
public:
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Data, ValueList, ValueDict>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(Date v) : v_(v) {}
    Value(Data v) : v_(std::move(v)) {}
    Value(ValueList v) : v_(std::move(v)) {}
    Value(ValueDict v) : v_(std::move(v)) {}

    bool isNull() const noexcept { return std::holds_alternative<std::monostate>(v_); }
    bool isBool() const noexcept { return std::holds_alternative<bool>(v_); }
    bool isInt() const noexcept { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const noexcept { return std::holds_alternative<double>(v_); }
    bool isNumber() const noexcept { return isInt() || isReal() || isBool(); }
    bool isString() const noexcept { return std::holds_alternative<std::string>(v_); }
    bool isDate() const noexcept { return std::holds_alternative<Date>(v_); }
    bool isData() const noexcept { return std::holds_alternative<Data>(v_); }
    bool isList() const noexcept { return std::holds_alternative<ValueList>(v_); }
    bool isDict() const noexcept { return std::holds_alternative<ValueDict>(v_); }

    // Lenient readers: a number from a numeric text, text from a number; defaults when absent.
    bool asBool(bool fallback = false) const;
    std::int64_t asInt(std::int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    std::string asString() const;  // "" for null, lists and dictionaries

    const std::string* string() const { return std::get_if<std::string>(&v_); }
    std::string* string() { return std::get_if<std::string>(&v_); }
    const Date* date() const { return std::get_if<Date>(&v_); }
    const Data* data() const { return std::get_if<Data>(&v_); }
    const ValueList* list() const { return std::get_if<ValueList>(&v_); }
    ValueList* list() { return std::get_if<ValueList>(&v_); }
    const ValueDict* dict() const { return std::get_if<ValueDict>(&v_); }
    ValueDict* dict() { return std::get_if<ValueDict>(&v_); }

    // Dictionary access: a missing key or a non-dictionary answers null.
    const Value& operator[](const std::string& key) const;
    Value& operator[](const std::string& key);  // makes this a dictionary when null
    bool contains(const std::string& key) const;

    const Storage& storage() const noexcept { return v_; }
    bool operator==(const Value& other) const = default;

    // JSON: dates become seconds, data becomes Base64 text.
    std::string toJson() const;

    // What a JSON text may hold before it is refused: lists and objects nested at most maxDepth
    // deep, at most maxValues values in all (containers included). With unreadableNumbersAsNull,
    // numbers that cannot be held - the words NaN, Infinity and -Infinity some writers put, and
    // numbers beyond the ranges below - read as null instead (to see what a refused text says).
    struct JsonLimits {
        std::size_t maxDepth = 64;
        std::size_t maxValues = 500000;
        bool unreadableNumbersAsNull = false;
    };
    // nullopt for text that is not JSON, that goes over the limits, or that holds an integer
    // outside the signed 64-bit range or a number beyond the range of a double.
    static std::optional<Value> fromJson(std::string_view text, const JsonLimits& limits);
    static std::optional<Value> fromJson(std::string_view text) { return fromJson(text, JsonLimits{}); }

private:
    Storage v_;
};

}  // namespace fnd
