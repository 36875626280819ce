#pragma once
// One replicated change: a dictionary whose "Operation" names the change, with the origin pairs and
// field values a peer needs to repeat it. Built by the write operations, stored in the outbox as
// payload text, and decoded again on the receiving device.
//
// Wire form, shared with every peer: text values carry their single quotes doubled, device
// identifiers travel unchanged, keys and counts are integer numbers, yes/no values are
// "True"/"False". The payload text is the compact JSON of the dictionary, as UTF-8, in one zlib
// stream, written as URL-safe Base64 with "=" padding.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Compression.h"
#include "Platform/foundation/JsonMembers.h"
#include "Platform/foundation/Value.h"

class SyncOperation {
public:
    explicit SyncOperation(const std::string& operationName);
    // An operation on one record, named by its origin pair ("deviceId", "deviceKey").
    SyncOperation(const std::string& operationName, const std::string& deviceId, int deviceKey);

    // Text as the user typed it; the payload keeps it with single quotes doubled.
    SyncOperation& setText(const std::string& key, std::string_view plainText);
    // A device identifier travels as it is: receivers compare it with their DeviceInfo rows.
    SyncOperation& setIdentifier(const std::string& key, const std::string& deviceId);
    SyncOperation& setInt(const std::string& key, long long value);
    SyncOperation& setReal(const std::string& key, double value);
    SyncOperation& setFlag(const std::string& key, bool value);  // "True" / "False"
    SyncOperation& setValue(const std::string& key, fnd::Value value);

    const std::string& name() const { return name_; }
    const fnd::Value& dictionary() const { return dict_; }

    // The payload text of an operation dictionary; nullopt when it cannot be written as JSON (text
    // that is not valid UTF-8) or its JSON is larger than a receiver decodes (*tooLarge set then).
    static std::optional<std::string> encode(const fnd::Value& operation, bool* tooLarge = nullptr);
    // The operation dictionary of a payload text; nullopt unless every step decodes and the JSON
    // is an object.
    static std::optional<fnd::Value> decode(std::string_view payload);

    // The sender ("deviceId") that a payload decode() refuses still names, read as far as its JSON
    // can be: numbers no writer of ours puts (NaN, Infinity, integers beyond 64 bits) read as null.
    // "" when the payload does not inflate to a JSON object naming its sender in text.
    static std::string namedSender(std::string_view payload);
    // The "Operation" a queued payload names, also one larger than a receiver decodes (an older
    // version's); "" when none can be read.
    static std::string namedOperation(std::string_view payload);

    // Decodes payload after payload with the same buffers and inflate state (a received batch).
    class Decoder {
    public:
        // The operation's fields, valid until the next decode; nullptr when decode() would answer
        // nullopt.
        const fnd::JsonMembers* decode(std::string_view payload);

    private:
        fnd::Data compressed_;
        fnd::Inflater inflater_;
        fnd::JsonMembers fields_;
    };

private:
    std::string name_;
    fnd::Value dict_;
};
