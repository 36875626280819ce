/*
 * Reads a received operation field by field and turns its loosely typed values into checked C++
 * ones. A reader looks the field up and converts it; when a check fails, it records the reason
 * through fail() and answers an empty or zero default, so that an apply entry can read on without
 * testing every call. The defaults look like real values, so accept() has to be asked after the
 * last read and before a write. It logs a failure and sets a mark shared by all payloads, which
 * takeRefusal() reads and clears.
 */
#include "Classes/ledger/sync/SyncPayload.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"

namespace {
bool refusedOne = false;  // an operation failed accept() since takeRefusal() was last asked
}  // namespace

std::optional<int> SyncPayload::toInteger(const fnd::Value& v) { return OperationCheck::keyOf(v); }

std::optional<double> SyncPayload::toReal(const fnd::Value& v) {
    double d = 0;
    if (v.isInt() || v.isReal()) {
        d = v.asReal();
    } else if (const std::string* s = v.string()) {
        // from_chars takes no leading space or plus sign. The whole text must be used up: "12.5"
        // passes, "12.5x" stops at the x and is refused, and "1e999" is out of range.
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
        if (s->empty() || ec != std::errc() || end != s->data() + s->size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // from_chars also reads "inf" and "nan", and a real can hold them.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

SyncPayload::SyncPayload(const ReceivedOperation& operation, int sequence) : op_(operation), sequence_(sequence) {}

const fnd::Value& SyncPayload::field(std::string_view key) { return op_[key]; }

void SyncPayload::fail(std::string_view key, const char* why) {
    if (error_.empty()) error_ = fnd::format("\"%@\" %s", key, why);
}

// Text holding a NUL character would be cut short by SQLite's C strings: it is refused whole.
const std::string* SyncPayload::textOf(std::string_view key, const fnd::Value& v) {
    const std::string* s = v.string();
    if (!s) {
        fail(key, v.isNull() ? "is missing" : "is not text");
        return nullptr;
    }
    if (!OperationCheck::textAllowed(*s)) {
        fail(key, "holds a NUL character");
        return nullptr;
    }
    return s;
}

// Unlike text(), this leaves doubled quotes as they came. A missing key is no failure, but a value
// that is not text is one.
std::string SyncPayload::identifier(std::string_view key) {
    const fnd::Value& v = field(key);
    if (v.isNull()) return {};
    const std::string* s = textOf(key, v);
    return s ? *s : std::string();
}

std::optional<std::pair<int, int>> SyncPayload::originPair(std::string_view deviceKeyName) {
    std::string deviceId = identifier("deviceId");
    int deviceKey = integer(deviceKeyName);
    // ok() covers the whole payload, so a check that failed earlier on another field stops the
    // look-up too.
    if (!ok()) return std::nullopt;
    return std::pair{DeviceKeys::getDeviceIdKey(deviceId), deviceKey};
}

std::string SyncPayload::text(std::string_view key) { return plainTextOf(key, field(key)); }

std::string SyncPayload::plainTextOf(std::string_view key, const fnd::Value& v) {
    const std::string* s = textOf(key, v);
    return s ? fnd::sqlUnescape(*s) : std::string();
}

// Only a missing key gets the fallback, which is returned as it is; a value of the wrong kind
// still fails.
std::string SyncPayload::optionalText(std::string_view key, const std::string& fallback) {
    const fnd::Value& v = field(key);
    return v.isNull() ? fallback : plainTextOf(key, v);
}

int SyncPayload::integer(std::string_view key) { return integerOf(key, field(key)); }

int SyncPayload::integerOf(std::string_view key, const fnd::Value& v) {
    if (auto n = toInteger(v)) return *n;
    fail(key, v.isNull() ? "is missing" : "is not an integer");
    return 0;
}

double SyncPayload::real(std::string_view key) {
    const fnd::Value& v = field(key);
    if (auto d = toReal(v)) return *d;
    fail(key, v.isNull() ? "is missing" : "is not a number");
    return 0;
}

int SyncPayload::optionalInteger(std::string_view key, int fallback) {
    const fnd::Value& v = field(key);
    return v.isNull() ? fallback : integerOf(key, v);
}

SyncPayload::Amount SyncPayload::amount(std::string_view key) { return amountOf(key, field(key)); }

SyncPayload::Amount SyncPayload::amountOf(std::string_view key, const fnd::Value& v) {
    const auto value = toReal(v);
    if (!value) {
        fail(key, v.isNull() ? "is missing" : "is not a number");
        return {};
    }
    if (!OperationCheck::amountAllowed(*value)) {
        fail(key, OperationCheck::kAmountProblem);
        return {};
    }
    // Text is kept as it came: "1250.00" stays "1250.00" beside the value 1250.
    if (const std::string* s = v.string()) return {*s, *value};
    // The shortest text that reads back as the same double has at most 24 characters: 1250.5
    // becomes "1250.5".
    char text[32];
    const auto [end, ec] = std::to_chars(std::begin(text), std::end(text), *value);
    return {std::string(text, ec == std::errc() ? end : text), *value};
}

SyncPayload::Amount SyncPayload::optionalAmount(std::string_view key, const Amount& fallback) {
    const fnd::Value& v = field(key);
    return v.isNull() ? fallback : amountOf(key, v);
}

std::string SyncPayload::date(std::string_view key) {
    const fnd::Value& v = field(key);
    const std::string* s = v.string();
    // An empty text says that there is no day and passes, while a missing key fails.
    if (s && (s->empty() || LedgerDate::fromText(*s))) return *s;
    fail(key, v.isNull() ? "is missing" : "is not a day (yyyy-MM-dd)");
    return {};
}

SyncPayload::Reference SyncPayload::reference(std::string_view name) {
    Reference reference;
    std::string key(name);
    // One string serves for both keys: "payee" grows to "payeeDeviceId", is cut back to 5
    // characters and grows to "payeeDeviceKey".
    const std::size_t nameLength = key.size();
    reference.deviceId = identifier(key.append("DeviceId"));
    key.resize(nameLength);
    reference.deviceKey = optionalInteger(key.append("DeviceKey"), 0);
    return reference;
}
std::string SyncPayload::decimalText(std::string_view key) {
    const fnd::Value& v = field(key);
    std::string text;
    if (const std::string* s = v.string()) {
        text = *s;
    } else if (v.isInt()) {
        text = std::to_string(v.asInt());
    } else if (v.isReal() && std::isfinite(v.asReal())) {
        char buffer[64];
        // Fixed notation keeps an exponent out: 1e20 is written as 1 and twenty zeros. A number
        // too long for the buffer, such as 1e100, leaves `text` empty, as a missing field does.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.asReal(), std::chars_format::fixed);
        if (ec == std::errc()) text.assign(buffer, end);
    }
    if (fnd::sqlNumber(text)) return text;
    fail(key, v.isNull() ? "is missing" : "is not a decimal number");
    return {};
}

bool SyncPayload::flag(std::string_view key) {
    const std::string* s = field(key).string();
    return s && *s == "True";
}

std::vector<int> SyncPayload::integers(std::string_view key) {
    const fnd::Value& v = field(key);
    std::vector<int> values;
    if (const fnd::ValueList* list = v.list()) {
        for (const fnd::Value& element : *list) {
            const auto n = toInteger(element);
            if (!n) break;
            values.push_back(*n);
        }
        // A bad element ends the loop early: of 1, 2, "x", 4 only two values are there, and the
        // list is refused whole. An empty list passes.
        if (values.size() == list->size()) return values;
    }
    fail(key, v.isNull() ? "is missing" : "is not a list of integers");
    return {};
}

std::vector<const fnd::Value*> SyncPayload::dictionaries(std::string_view key) {
    const fnd::Value& v = field(key);
    std::vector<const fnd::Value*> values;
    if (const fnd::ValueList* list = v.list()) {
        for (const fnd::Value& element : *list)
            if (element.isDict()) values.push_back(&element);
        // An empty list is refused here, unlike in integers(). The pointers lead into the
        // operation's own list and hold only as long as it does.
        if (!list->empty() && values.size() == list->size()) return values;
    }
    fail(key, v.isNull() ? "is missing" : "is not a list of dictionaries");
    return {};
}

void SyncPayload::adopt(const SyncPayload& part, std::string_view key) {
    // Nests the part's message, for example: "parts" holds "amount" is missing.
    if (!part.ok()) fail(key, ("holds " + part.error()).c_str());
}

bool SyncPayload::takeRefusal() { return std::exchange(refusedOne, false); }

bool SyncPayload::accept() const {
    if (ok()) return true;
    fnd::logf("Rejected payload (%d) of %@: %@", sequence_, op_["Operation"].asString(), error_);
    refusedOne = true;
    return false;
}
