#include "Classes/ledger/sync/OperationCheck.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "Classes/ledger/core/LedgerDate.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

namespace {

// What a field holds. A text of any kind is taken as written; the others keep a rule of their own.
enum class FieldKind {
    Text,
    Amount,      // a number, or decimal text
    Day,         // "yyyy-MM-dd", or "" where a date is optional
    NextDay,     // "yyyy-MM-dd": a schedule's next date, which it always has
    Key,         // an integer within 32 bits, or its digits
    Identifier,  // a device identifier
    KeyList,     // a list of keys: the origin keys of an expense's rows
};

struct FieldRule {
    std::string_view name;
    FieldKind kind = FieldKind::Text;
};

// Every field of the operations that holds more than a text, by its payload key, sorted for the
// look-up; an origin pair's "...DeviceId" and "...DeviceKey" go by their ending.
constexpr auto kFields = [] {
    std::array<FieldRule, 21> rules = {{
        {"amount", FieldKind::Amount},
        {"currencyAmount", FieldKind::Amount},
        {"NativeAmount", FieldKind::Amount},
        {"CurrencyAmount", FieldKind::Amount},
        {"budgetAmount", FieldKind::Amount},
        {"tranAmount", FieldKind::Amount},
        {"rolloverBalance", FieldKind::Amount},
        // A budget's and a schedule's dates too.
        {"expenseDateString", FieldKind::Day},
        {"balanceDateString", FieldKind::Day},
        {"dueDate", FieldKind::Day},
        {"tranDate", FieldKind::Day},
        {"transferDate", FieldKind::Day},
        {"incomeText", FieldKind::Day},
        {"nextGenDate", FieldKind::NextDay},
        // A recurring definition's progress: the occurrence its generation made, the ones an edit saw.
        {"passedDate", FieldKind::NextDay},
        {"seenMadeCount", FieldKind::Key},
        {"startDate", FieldKind::Day},
        {"endDate", FieldKind::Day},
        {"expenseDeviceKeys", FieldKind::KeyList},
        {"deviceId", FieldKind::Identifier},
        {"deviceKey", FieldKind::Key},
    }};
    std::sort(rules.begin(), rules.end(), [](const FieldRule& a, const FieldRule& b) { return a.name < b.name; });
    return rules;
}();

FieldRule ruleOf(std::string_view key) {
    const auto found = std::lower_bound(kFields.begin(), kFields.end(), key,
                                        [](const FieldRule& rule, std::string_view name) { return rule.name < name; });
    if (found != kFields.end() && found->name == key) return *found;
    if (key.ends_with("DeviceId")) return {key, FieldKind::Identifier};
    if (key.ends_with("DeviceKey")) return {key, FieldKind::Key};
    return {key};
}

// The number an amount field holds, also when it is out of range or not finite; nullopt for a text
// that is not a number at all, which is for the apply entry to judge.
std::optional<double> amountOf(const fnd::Value& value) {
    if (value.isInt() || value.isReal()) return value.asReal();
    const std::string* text = value.string();
    if (!text || text->empty()) return std::nullopt;
    const char* begin = text->data();
    const char* end = begin + text->size();
    if (*begin == '+') ++begin;
    double number = 0;
    const auto [stop, ec] = std::from_chars(begin, end, number);
    if (stop != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return ec == std::errc() ? std::optional<double>(number) : std::nullopt;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The first rule a field breaks, with its name: "\"amount\" is not an amount within reach".
class FieldWalk {
public:
    std::optional<std::string> problem;
    // The operation's "startDate" may stand for today (a budget's start beginning with "-").
    bool startMayBeToday = false;

    // A field, or (`element`) one element of a list under that name.
    void field(std::string_view key, const fnd::Value& value, bool element = false) {
        if (problem) return;
        const FieldRule rule = ruleOf(key);
        if (const std::string* text = value.string(); text && !textKept(key, rule, *text)) return;
        // A list's own rule holds for the whole list; every other rule for each element too.
        if (!(element && rule.kind == FieldKind::KeyList) && !kindKept(key, rule, value)) return;
        if (const fnd::ValueDict* dict = value.dict())
            for (const auto& [k, v] : *dict) field(k, v);
        else if (const fnd::ValueList* list = value.list())
            for (const fnd::Value& each : *list) field(key, each, true);
    }

private:
    bool textKept(std::string_view key, const FieldRule& rule, const std::string& text) {
        if (!OperationCheck::textAllowed(text)) return fail(key, OperationCheck::kNulProblem);
        if (rule.kind == FieldKind::Identifier)
            return OperationCheck::identifierAllowed(text) || fail(key, "is not a device identifier");
        return true;
    }

    bool kindKept(std::string_view key, const FieldRule& rule, const fnd::Value& value) {
        switch (rule.kind) {
            case FieldKind::Text:
                return true;
            case FieldKind::Amount: {
                const auto amount = amountOf(value);
                return !amount || OperationCheck::amountAllowed(*amount) || fail(key, OperationCheck::kAmountProblem);
            }
            case FieldKind::Day:
            case FieldKind::NextDay: {
                if (value.isNull()) return true;
                const std::string* text = value.string();
                if (text && startMayBeToday && key == "startDate" && text->starts_with("-")) return true;
                const bool none = text && text->empty() && rule.kind == FieldKind::Day;
                return none || (text && LedgerDate::fromText(*text)) || fail(key, OperationCheck::kDateProblem);
            }
            case FieldKind::Key:
                return value.isNull() || OperationCheck::keyOf(value) || fail(key, "is not a key");
            case FieldKind::Identifier:
                return value.isNull() || value.isString() || fail(key, "is not text");
            case FieldKind::KeyList: {
                const fnd::ValueList* keys = value.list();
                const bool all = keys && std::all_of(keys->begin(), keys->end(), [](const fnd::Value& k) {
                                     return OperationCheck::keyOf(k).has_value();
                                 });
                return all || fail(key, "is not a list of keys");
            }
        }
        return true;
    }

    bool fail(std::string_view key, const char* why) { return fail(fnd::format("\"%@\" %s", key, why)); }
    bool fail(std::string why) {
        problem = std::move(why);
        return false;
    }
};

}  // namespace

bool OperationCheck::textAllowed(std::string_view text) { return text.find('\0') == std::string_view::npos; }

bool OperationCheck::amountAllowed(double amount) { return std::isfinite(amount) && std::fabs(amount) < kAmountLimit; }

std::optional<int> OperationCheck::keyOf(const fnd::Value& v) {
    constexpr long long lo = std::numeric_limits<int>::min();
    constexpr long long hi = std::numeric_limits<int>::max();
    long long n = 0;
    if (v.isInt()) {
        n = v.asInt();
    } else if (v.isReal()) {
        double d = v.asReal();
        if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return std::nullopt;
        n = static_cast<long long>(d);
    } else if (const std::string* s = v.string()) {
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        if (s->empty() || ec != std::errc() || end != s->data() + s->size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (n < lo || n > hi) return std::nullopt;
    return static_cast<int>(n);
}

bool OperationCheck::identifierAllowed(std::string_view id) {
    if (id.empty() || id == "0") return true;
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !isHexDigit(id[i])) return false;
    }
    return true;
}

const std::string& OperationCheck::senderOf(const ReceivedOperation& operation) {
    static const std::string noSender;
    const std::string* sender = operation["deviceId"].string();
    return sender && identifierAllowed(*sender) ? *sender : noSender;
}

std::optional<std::string> OperationCheck::problem(const ReceivedOperation& operation) {
    FieldWalk walk;
    const std::string* name = operation["Operation"].string();
    walk.startMayBeToday = name && *name == "SetBudget2";
    operation.forEach([&](std::string_view key, const fnd::Value& value) { walk.field(key, value); });
    return walk.problem;
}

std::string OperationCheck::refusalText(const std::string& problem) {
    if (problem.find(kNulProblem) != std::string::npos)
        return L(
            "A text of this entry holds a character that cannot be stored (a NUL character). Remove it and save "
            "again.");
    if (problem.find(kAmountProblem) != std::string::npos)
        return L("The amount is too large. Amounts must stay below 1,000,000,000,000.");
    if (problem.find(kDateProblem) != std::string::npos) return L("The date is not a day of the calendar.");
    return L("This change cannot be synced with your family group.");
}
