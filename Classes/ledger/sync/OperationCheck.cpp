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
#include "Platform/foundation/Utf8.h"
#include "wire/SyncLimits.h"

namespace {

using wire::SyncLimits;

// What a field holds. Text of any kind is bounded; the others keep a rule of their own besides.
enum class FieldKind {
    Text,
    Amount,      // a number, or decimal text
    Day,         // "yyyy-MM-dd", or "" where a date is optional
    NextDay,     // "yyyy-MM-dd": a schedule's next date, which it always has
    Key,         // an integer within 32 bits, or its digits
    Identifier,  // a device identifier
    KeyList,     // a list of keys: the origin keys of an expense's rows
    Lines,       // a list of a split's lines, each a dictionary of fields
};

struct FieldRule {
    std::string_view name;
    FieldKind kind = FieldKind::Text;
    std::size_t bound = SyncLimits::kNotesCharacters;  // of a text, in characters
};

constexpr std::size_t kName = SyncLimits::kNameCharacters;
constexpr std::size_t kShort = SyncLimits::kShortTextCharacters;

// Every field of the operations by its payload key, sorted for the look-up; an origin pair's
// "...DeviceId" and "...DeviceKey" go by their ending.
constexpr auto kFields = [] {
    std::array<FieldRule, 58> rules = {{
        {"payeeName", FieldKind::Text, kName},
        {"categoryName", FieldKind::Text, kName},
        {"subcategoryName", FieldKind::Text, kName},
        {"accountName", FieldKind::Text, kName},
        {"accountType", FieldKind::Text, kName},
        {"name", FieldKind::Text, kName},
        {"accountNumber", FieldKind::Text, SyncLimits::kAccountNumberCharacters},
        {"phoneNumber", FieldKind::Text, SyncLimits::kPhoneNumberCharacters},
        {"webURL", FieldKind::Text, SyncLimits::kWebAddressCharacters},
        {"notes", FieldKind::Text, SyncLimits::kNotesCharacters},
        {"notesString", FieldKind::Text, SyncLimits::kNotesCharacters},
        {"notesText", FieldKind::Text, SyncLimits::kNotesCharacters},
        {"icon", FieldKind::Text, SyncLimits::kIconNameCharacters},
        {"iconName", FieldKind::Text, SyncLimits::kIconNameCharacters},
        // Codes, flags, time stamps and counts.
        {"Operation", FieldKind::Text, kShort},
        {"currency", FieldKind::Text, kShort},
        {"Currency", FieldKind::Text, kShort},
        {"timeStamp", FieldKind::Text, kShort},
        {"budgetType", FieldKind::Text, kShort},
        {"includeAccount", FieldKind::Text, kShort},
        {"reconciled", FieldKind::Text, kShort},
        {"cleanHistory", FieldKind::Text, kShort},
        {"generateNow", FieldKind::Text, kShort},
        {"receiptImageNeedsSaving", FieldKind::Text, kShort},
        {"rolloverOnOff", FieldKind::Text, kShort},
        {"periods", FieldKind::Text, kShort},
        {"billType", FieldKind::Text, kShort},
        {"budgetCycle", FieldKind::Text, kShort},
        {"cycle", FieldKind::Text, kShort},
        {"expenseType", FieldKind::Text, kShort},
        {"forPeriod", FieldKind::Text, kShort},
        {"modulus", FieldKind::Text, kShort},
        {"month", FieldKind::Text, kShort},
        {"year", FieldKind::Text, kShort},
        {"recurringKey", FieldKind::Text, kShort},
        {"recurringIndex", FieldKind::Text, kShort},
        {"timesAYear", FieldKind::Text, kShort},
        {"tranType", FieldKind::Text, kShort},
        {"amount", FieldKind::Amount, kShort},
        {"currencyAmount", FieldKind::Amount, kShort},
        {"NativeAmount", FieldKind::Amount, kShort},
        {"CurrencyAmount", FieldKind::Amount, kShort},
        {"budgetAmount", FieldKind::Amount, kShort},
        {"tranAmount", FieldKind::Amount, kShort},
        {"rolloverBalance", FieldKind::Amount, kShort},
        // A budget's and a schedule's dates too.
        {"expenseDateString", FieldKind::Day, kShort},
        {"balanceDateString", FieldKind::Day, kShort},
        {"dueDate", FieldKind::Day, kShort},
        {"tranDate", FieldKind::Day, kShort},
        {"transferDate", FieldKind::Day, kShort},
        {"incomeText", FieldKind::Day, kShort},
        {"nextGenDate", FieldKind::NextDay, kShort},
        {"startDate", FieldKind::Day, kShort},
        {"endDate", FieldKind::Day, kShort},
        {"expenseDeviceKeys", FieldKind::KeyList, kShort},
        {"splitItems", FieldKind::Lines, kShort},
        {"deviceId", FieldKind::Identifier, kShort},
        {"deviceKey", FieldKind::Key, kShort},
    }};
    std::sort(rules.begin(), rules.end(), [](const FieldRule& a, const FieldRule& b) { return a.name < b.name; });
    return rules;
}();

FieldRule ruleOf(std::string_view key) {
    const auto found = std::lower_bound(kFields.begin(), kFields.end(), key,
                                        [](const FieldRule& rule, std::string_view name) { return rule.name < name; });
    if (found != kFields.end() && found->name == key) return *found;
    if (key.ends_with("DeviceId")) return {key, FieldKind::Identifier, kShort};
    if (key.ends_with("DeviceKey")) return {key, FieldKind::Key, kShort};
    return {key};
}

// The characters and bytes of a text as the person typed it, read from its wire form, where each
// single quote is doubled.
struct Extent {
    std::size_t characters = 0;
    std::size_t bytes = 0;
};

Extent wireExtent(std::string_view wire) {
    Extent extent;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        const auto c = static_cast<unsigned char>(wire[i]);
        if (c == '\'' && i + 1 < wire.size() && wire[i + 1] == '\'') ++i;
        ++extent.bytes;
        if ((c & 0xC0) != 0x80) ++extent.characters;
    }
    return extent;
}

// Within the bound: in characters, and so in bytes (which also holds a text that is not UTF-8).
bool within(const Extent& extent, std::size_t bound) {
    return extent.characters <= bound && extent.bytes <= bound * SyncLimits::kUtf8BytesPerCharacter;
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

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The first rule a field breaks, with its name: "\"amount\" is not an amount within reach".
class FieldWalk {
public:
    std::optional<std::string> problem;

    // A field, or (`element`) one element of a list under that name.
    void field(std::string_view key, const fnd::Value& value, bool element = false) {
        if (problem) return;
        const FieldRule rule = ruleOf(key);
        if (const std::string* text = value.string(); text && !textKept(key, rule, *text)) return;
        // A list's own rule holds for the whole list; every other rule for each element too.
        const bool ruleOfTheList = rule.kind == FieldKind::KeyList || rule.kind == FieldKind::Lines;
        if (!(element && ruleOfTheList) && !kindKept(key, rule, value)) return;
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
        return within(wireExtent(text), rule.bound) || fail(OperationCheck::tooLongProblem(key));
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
                return (all && keys->size() <= SyncLimits::kSplitLines + 1) || fail(key, "is not a list of keys");
            }
            case FieldKind::Lines: {
                const fnd::ValueList* lines = value.list();
                return !lines || lines->size() <= SyncLimits::kSplitLines || fail(key, OperationCheck::kLinesProblem);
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

// The payload key a problem names: the text between its first quotes.
std::string_view fieldNamedIn(std::string_view problem) {
    const std::size_t open = problem.find('"');
    const std::size_t close = open == std::string_view::npos ? open : problem.find('"', open + 1);
    return close == std::string_view::npos ? std::string_view() : problem.substr(open + 1, close - open - 1);
}

// What the person reads when a text is over its bound, naming the field where a form has one.
std::string tooLongText(std::string_view key) {
    const auto bound = static_cast<int>(OperationCheck::textBound(key));
    const char* words =
        "A text of this entry is too long: it may hold at most %d characters. Shorten it and save "
        "again.";
    if (key.starts_with("notes"))
        words = "The notes are too long: they may hold at most %d characters. Shorten them and save again.";
    else if (key == "accountNumber")
        words = "The account number is too long: it may hold at most %d characters. Shorten it and save again.";
    else if (key == "phoneNumber")
        words = "The phone number is too long: it may hold at most %d characters. Shorten it and save again.";
    else if (key == "webURL")
        words = "The web address is too long: it may hold at most %d characters. Shorten it and save again.";
    else if (key == "accountType")
        words = "The account type is too long: it may hold at most %d characters. Shorten it and save again.";
    else if (OperationCheck::textBound(key) == SyncLimits::kNameCharacters)
        words = "The name is too long: it may hold at most %d characters. Shorten it and save again.";
    return fnd::format(L(words), bound);
}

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

std::size_t OperationCheck::textBound(std::string_view key) { return ruleOf(key).bound; }

bool OperationCheck::textFits(std::string_view key, std::string_view plainText) {
    return within({fnd::characterCount(plainText), plainText.size()}, textBound(key));
}

std::string OperationCheck::tooLongProblem(std::string_view key) {
    return fnd::format("\"%@\" %s %d characters", key, kLengthProblem, static_cast<int>(textBound(key)));
}

std::optional<std::string> OperationCheck::problem(const ReceivedOperation& operation) {
    FieldWalk walk;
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
    if (problem.find(kLengthProblem) != std::string::npos) return tooLongText(fieldNamedIn(problem));
    if (problem.find(kLinesProblem) != std::string::npos) return tooManyLinesText();
    return L("This change cannot be synced with your family group.");
}

std::string OperationCheck::tooManyLinesText() {
    return fnd::format(L("A split may have at most %d lines."), static_cast<int>(SyncLimits::kSplitLines));
}
