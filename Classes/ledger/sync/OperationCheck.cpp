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

// The fields that carry an amount, as a number or as decimal text, at any depth.
constexpr std::array<std::string_view, 7> kAmountFields = {
    "amount", "currencyAmount", "NativeAmount", "CurrencyAmount", "budgetAmount", "tranAmount", "rolloverBalance"};
// The fields that carry a day, in every operation that has them; an empty text stands for no date
// where one is optional. (A budget's and a schedule's start and end dates are read by their own
// operations.)
constexpr std::array<std::string_view, 6> kDateFields = {"expenseDateString", "balanceDateString", "dueDate",
                                                         "tranDate",          "transferDate",      "incomeText"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view key) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

constexpr const char* kAmountWords = OperationCheck::kAmountProblem;
constexpr const char* kDateWords = OperationCheck::kDateProblem;

bool isKeyField(std::string_view key) { return key == "deviceKey" || key.ends_with("DeviceKey"); }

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

// The first rule a field breaks, with its name: "\"amount\" is not a finite amount below ...".
class FieldWalk {
public:
    std::optional<std::string> problem;

    // A field, or (`element`) one element of a list under that name.
    void field(std::string_view key, const fnd::Value& value, bool element = false) {
        if (problem) return;
        if (const std::string* text = value.string(); text && !OperationCheck::textAllowed(*text))
            return fail(key, OperationCheck::kNulProblem);
        if (among(kAmountFields, key)) {
            if (const auto amount = amountOf(value); amount && !OperationCheck::amountAllowed(*amount))
                return fail(key, kAmountWords);
        }
        if (among(kDateFields, key) && !value.isNull()) {
            const std::string* text = value.string();
            if (!text || (!text->empty() && !LedgerDate::fromText(*text))) return fail(key, kDateWords);
        }
        if (isKeyField(key) && !value.isNull() && !OperationCheck::keyOf(value)) return fail(key, "is not a key");
        if (key == "deviceId" && !value.isNull() && !value.isString()) return fail(key, "is not text");
        if (key == "expenseDeviceKeys" && !element) {
            const fnd::ValueList* keys = value.list();
            if (!keys ||
                std::any_of(keys->begin(), keys->end(), [](const fnd::Value& k) { return !OperationCheck::keyOf(k); }))
                return fail(key, "is not a list of keys");
        }
        if (const fnd::ValueDict* dict = value.dict())
            for (const auto& [k, v] : *dict) field(k, v);
        else if (const fnd::ValueList* list = value.list())
            for (const fnd::Value& each : *list) field(key, each, true);
    }

private:
    void fail(std::string_view key, const char* why) { problem = fnd::format("\"%@\" %s", key, why); }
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
    if (problem.find(kAmountWords) != std::string::npos)
        return L("The amount is too large. Amounts must stay below 1,000,000,000,000.");
    if (problem.find(kDateWords) != std::string::npos) return L("The date is not a day of the calendar.");
    return L("This change cannot be synced with your family group.");
}
