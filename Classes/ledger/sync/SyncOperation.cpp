#include "Classes/ledger/sync/SyncOperation.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Format.h"
#include "wire/SyncLimits.h"

namespace {
// The one bound on an operation, its size: no device writes or reads a larger one.
constexpr std::size_t kMaxPayloadJson = wire::SyncLimits::kOperationJsonBytes;
// The deepest payload is a split expense: the operation, its list of splits, each split's fields.
// JSON of that size holds fewer values than this ("0," takes two bytes), so its size alone bounds
// how many lines a split has.
constexpr fnd::Value::JsonLimits kPayloadLimits{.maxDepth = 8, .maxValues = kMaxPayloadJson / 2 + 1};

// The JSON text of a payload: its Base64 decoded into `compressed`, then inflated by `inflater`.
std::optional<std::string_view> jsonOf(std::string_view payload, fnd::Data& compressed, fnd::Inflater& inflater) {
    if (!fnd::Base64::decodeInto(payload, fnd::Base64::Alphabet::UrlSafe, compressed)) return std::nullopt;
    return inflater.inflate(compressed, kMaxPayloadJson);
}
}  // namespace

SyncOperation::SyncOperation(const std::string& operationName) : name_(operationName) {
    dict_["Operation"] = operationName;
}

SyncOperation::SyncOperation(const std::string& operationName, const std::string& deviceId, int deviceKey)
    : SyncOperation(operationName) {
    setIdentifier("deviceId", deviceId);
    setInt("deviceKey", deviceKey);
}

SyncOperation& SyncOperation::setText(const std::string& key, std::string_view plainText) {
    dict_[key] = fnd::sqlEscape(plainText);
    return *this;
}

SyncOperation& SyncOperation::setIdentifier(const std::string& key, const std::string& deviceId) {
    dict_[key] = deviceId;
    return *this;
}

SyncOperation& SyncOperation::setInt(const std::string& key, long long value) {
    dict_[key] = value;
    return *this;
}

SyncOperation& SyncOperation::setReal(const std::string& key, double value) {
    dict_[key] = value;
    return *this;
}

SyncOperation& SyncOperation::setFlag(const std::string& key, bool value) {
    dict_[key] = value ? "True" : "False";
    return *this;
}

SyncOperation& SyncOperation::setValue(const std::string& key, fnd::Value value) {
    dict_[key] = std::move(value);
    return *this;
}

std::optional<std::string> SyncOperation::encode(const fnd::Value& operation, bool* tooLarge) {
    std::string json;
    try {
        json = operation.toJson();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (tooLarge) *tooLarge = json.size() > kMaxPayloadJson;
    if (json.size() > kMaxPayloadJson) return std::nullopt;
    return fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
}

std::optional<fnd::Value> SyncOperation::decode(std::string_view payload) {
    Decoder decoder;
    const fnd::JsonMembers* fields = decoder.decode(payload);
    if (!fields) return std::nullopt;
    return fields->toValue();
}

std::string SyncOperation::namedSender(std::string_view payload) {
    fnd::Data compressed;
    fnd::Inflater inflater;
    const auto json = jsonOf(payload, compressed, inflater);
    if (!json) return {};
    fnd::Value::JsonLimits lenient = kPayloadLimits;
    lenient.unreadableNumbersAsNull = true;
    const auto operation = fnd::Value::fromJson(*json, lenient);
    const std::string* sender = operation ? (*operation)["deviceId"].string() : nullptr;
    return sender ? *sender : std::string();
}

std::string SyncOperation::namedOperation(std::string_view payload) {
    if (const auto operation = decode(payload)) return (*operation)["Operation"].asString();
    // Larger than a receiver decodes: the name is read from the text itself, as far as an outbox
    // row can unpack.
    constexpr std::size_t kLargestQueuedJson = 16u << 20;
    const auto compressed = fnd::Base64::decode(payload, fnd::Base64::Alphabet::UrlSafe);
    const auto json = compressed ? fnd::Compression::inflate(*compressed, kLargestQueuedJson) : std::nullopt;
    if (!json) return {};
    const std::string_view text(reinterpret_cast<const char*>(json->data()), json->size());
    constexpr std::string_view kKey = "\"Operation\"";
    std::size_t at = text.find(kKey);
    if (at == std::string_view::npos) return {};
    at = text.find_first_not_of(" \t\r\n:", at + kKey.size());
    if (at == std::string_view::npos || text[at] != '"') return {};
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos) return {};
    const std::string_view name = text.substr(at + 1, end - at - 1);
    const bool plain = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
    return plain ? std::string(name) : std::string();
}

const fnd::JsonMembers* SyncOperation::Decoder::decode(std::string_view payload) {
    const auto json = jsonOf(payload, compressed_, inflater_);
    if (!json || !fields_.read(*json, kPayloadLimits)) return nullptr;
    return &fields_;
}
