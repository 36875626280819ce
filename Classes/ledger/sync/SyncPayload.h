#pragma once
// Reads the fields of a received operation dictionary. A payload comes from another device and is
// not trusted: every field is checked and converted here, at the boundary, before it reaches a
// write. The first failed check is remembered; the apply entry then asks accept() and drops the
// operation when it fails.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/Value.h"

class SyncPayload {
public:
    SyncPayload(const fnd::Value& operation, int sequence);

    // A device identifier: text, possibly empty; a missing key reads as "".
    std::string identifier(const std::string& key);
    // Wire text (single quotes doubled) back to plain text. Missing, not text or holding a NUL
    // character: a failed check.
    std::string text(const std::string& key);
    // The same, with a fallback for a missing key.
    std::string optionalText(const std::string& key, const std::string& fallback = "");
    // An integer within 32 bits: an integer number, an integral real, or decimal digits as text.
    int integer(const std::string& key);
    // A finite number, or its decimal text.
    double real(const std::string& key);
    // The same with a fallback for a missing key.
    int optionalInteger(const std::string& key, int fallback);

    // An amount that travels as text ("1250.00"): a finite number, given as decimal text or as a
    // number. `text` is the decimal text a write stores in a text column.
    struct Amount {
        std::string text;
        double value = 0;
    };
    Amount amount(const std::string& key);
    Amount optionalAmount(const std::string& key, const Amount& fallback);
    // A calendar day, "yyyy-MM-dd", or "" for none.
    std::string date(const std::string& key);

    // A referenced record's origin pair, "<name>DeviceId" and "<name>DeviceKey"; missing keys read
    // as "" and 0 (no record).
    struct Reference {
        std::string deviceId;
        int deviceKey = 0;
    };
    Reference reference(const std::string& name);
    // A decimal number kept as text, such as an amount: its text when it is a plain decimal number
    // (as fnd::sqlNumber takes it), or a number written in decimals. Anything else: a failed check.
    std::string decimalText(const std::string& key);
    // A yes/no value: true only for the text "True"; a missing or any other value reads as false.
    bool flag(const std::string& key);
    // A list of integers, each by the integer rule above. Missing or not such a list: a failed check.
    std::vector<int> integers(const std::string& key);
    // A non-empty list of dictionaries, to be read each with a SyncPayload of its own. Missing or
    // not such a list: a failed check, and no dictionaries.
    std::vector<const fnd::Value*> dictionaries(const std::string& key);
    // A part read with a SyncPayload of its own (an element of a list): its first failed check
    // counts as this payload's, under `key`.
    void adopt(const SyncPayload& part, const std::string& key);

    // The integer rule above for any value; nullopt when it does not hold one.
    static std::optional<int> toInteger(const fnd::Value& value);
    // The number rule above for any value; nullopt when it does not hold a finite number.
    static std::optional<double> toReal(const fnd::Value& value);

    // The record an update or delete names by its origin pair ("deviceId", and "deviceKey" or the
    // key its operations use instead), as lookup(deviceIdKey, deviceKey) finds it; nullopt, without
    // a look-up, when either field fails its check.
    template <class Lookup>
    auto record(Lookup lookup, const std::string& deviceKeyName = "deviceKey") -> decltype(lookup(0, 0)) {
        auto pair = originPair(deviceKeyName);
        if (!pair) return std::nullopt;
        return lookup(pair->first, pair->second);
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // true when every check passed; otherwise logs the operation as rejected and answers false.
    bool accept() const;

private:
    // The origin pair with the identifier as this device's DeviceInfo key.
    std::optional<std::pair<int, int>> originPair(const std::string& deviceKeyName);
    const fnd::Value& field(const std::string& key);
    // The key's text; nullptr, with a failed check, when it is missing, not text or holds a NUL.
    const std::string* textField(const std::string& key);
    void fail(const std::string& key, const char* why);

    const fnd::Value& op_;
    int sequence_;
    std::string error_;
};
