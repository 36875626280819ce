#pragma once
// Reads the fields of a received operation dictionary. A payload comes from another device and is
// not trusted: every field is checked and converted here, at the boundary, before it reaches a
// write. The first failed check is remembered; the apply entry then asks accept() and drops the
// operation when it fails.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class SyncPayload {
public:
    SyncPayload(const ReceivedOperation& operation, int sequence);

    // A device identifier: text, possibly empty; a missing key reads as "".
    std::string identifier(std::string_view key);
    // Wire text (single quotes doubled) back to plain text. Missing, not text or holding a NUL
    // character: a failed check.
    std::string text(std::string_view key);
    // The same, with a fallback for a missing key.
    std::string optionalText(std::string_view key, const std::string& fallback = "");
    // An integer within 32 bits: an integer number, an integral real, or decimal digits as text.
    int integer(std::string_view key);
    // A finite number, or its decimal text.
    double real(std::string_view key);
    // The same with a fallback for a missing key.
    int optionalInteger(std::string_view key, int fallback);

    // An amount that travels as text ("1250.00"): a finite number, given as decimal text or as a
    // number. `text` is the decimal text a write stores in a text column.
    struct Amount {
        std::string text;
        double value = 0;
    };
    Amount amount(std::string_view key);
    Amount optionalAmount(std::string_view key, const Amount& fallback);
    // A calendar day, "yyyy-MM-dd", or "" for none.
    std::string date(std::string_view key);

    // A referenced record's origin pair, "<name>DeviceId" and "<name>DeviceKey"; missing keys read
    // as "" and 0 (no record).
    struct Reference {
        std::string deviceId;
        int deviceKey = 0;
    };
    Reference reference(std::string_view name);
    // A decimal number kept as text, such as an amount: its text when it is a plain decimal number
    // (as fnd::sqlNumber takes it), or a number written in decimals. Anything else: a failed check.
    std::string decimalText(std::string_view key);
    // A yes/no value: true only for the text "True"; a missing or any other value reads as false.
    bool flag(std::string_view key);
    // A list of integers, each by the integer rule above. Missing or not such a list: a failed check.
    std::vector<int> integers(std::string_view key);
    // A non-empty list of dictionaries, to be read each with a SyncPayload of its own. Missing or
    // not such a list: a failed check, and no dictionaries.
    std::vector<const fnd::Value*> dictionaries(std::string_view key);
    // A part read with a SyncPayload of its own (an element of a list): its first failed check
    // counts as this payload's, under `key`.
    void adopt(const SyncPayload& part, std::string_view key);

    // The integer rule above for any value; nullopt when it does not hold one.
    static std::optional<int> toInteger(const fnd::Value& value);
    // The number rule above for any value; nullopt when it does not hold a finite number.
    static std::optional<double> toReal(const fnd::Value& value);

    // The record an update or delete names by its origin pair ("deviceId", and "deviceKey" or the
    // key its operations use instead), as lookup(deviceIdKey, deviceKey) finds it; nullopt, without
    // a look-up, when either field fails its check.
    template <class Lookup>
    auto record(Lookup lookup, std::string_view deviceKeyName = "deviceKey") -> decltype(lookup(0, 0)) {
        auto pair = originPair(deviceKeyName);
        if (!pair) return std::nullopt;
        return lookup(pair->first, pair->second);
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // true when every check passed; otherwise logs the operation as rejected and answers false.
    bool accept() const;
    // Whether an operation was rejected by accept() since the last call; the call clears the mark.
    // The dispatcher asks it after each apply entry, to count what could not be applied.
    static bool takeRefusal();

private:
    // The origin pair with the identifier as this device's DeviceInfo key.
    std::optional<std::pair<int, int>> originPair(std::string_view deviceKeyName);
    const fnd::Value& field(std::string_view key);
    // The reads above of a field already looked up, `v`.
    // Its text; nullptr, with a failed check, when it is missing, not text or holds a NUL.
    const std::string* textOf(std::string_view key, const fnd::Value& v);
    std::string plainTextOf(std::string_view key, const fnd::Value& v);
    int integerOf(std::string_view key, const fnd::Value& v);
    Amount amountOf(std::string_view key, const fnd::Value& v);
    void fail(std::string_view key, const char* why);

    ReceivedOperation op_;
    int sequence_;
    std::string error_;
};
