/*
 * Converts between libplist's node trees and Value, recursing through arrays and dictionaries in
 * both directions. Reading parses the bytes into a tree, copies it into a Value and frees the
 * tree. Writing builds a tree from the Value, prints it as XML and replaces the file atomically.
 * Values without a counterpart on the other side are left out of their container, and at the top
 * level they make the whole conversion fail.
 */
#include "Platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Platform/foundation/Files.h"

namespace fnd {
namespace {

// libplist counts dates from 2001-01-01 00:00:00 UTC.
constexpr double kPlistEpochOffset = 978307200.0;

// Freeing a node frees everything below it, so only the root of a tree is held this way; children
// are plain pointers borrowed from it.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<Value> toValue(plist_t node);

std::optional<Value> dictToValue(plist_t node) {
    ValueDict dict;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    if (!it) return Value(std::move(dict));
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        // A null key marks the end of the items.
        if (!key) break;
        std::string name(key);
        // The key is a copy that the caller must free, while the item still belongs to the tree.
        std::free(key);
        if (auto v = toValue(item)) dict.emplace(std::move(name), std::move(*v));
    }
    std::free(it);
    return Value(std::move(dict));
}

std::optional<Value> toValue(plist_t node) {
    if (!node) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // libplist keeps negative integers as their two's-complement bit pattern.
            return Value(static_cast<long long>(static_cast<std::int64_t>(u)));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            // The string stays null if libplist gives none, which reads as empty text.
            std::string text = s ? s : "";
            std::free(s);
            return Value(std::move(text));
        }
        case PLIST_DATE: {
            std::int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(Date{kPlistEpochOffset + sec + usec / 1e6});
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            // Copies the bytes, so libplist's buffer can be freed before returning.
            Data data(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + length);
            std::free(bytes);
            return Value(std::move(data));
        }
        case PLIST_ARRAY: {
            ValueList list;
            const std::uint32_t n = plist_array_get_size(node);
            // An element that has no Value is skipped, so the list can be shorter than the array
            // and later elements move up.
            for (std::uint32_t i = 0; i < n; ++i)
                if (auto v = toValue(plist_array_get_item(node, i))) list.push_back(std::move(*v));
            return Value(std::move(list));
        }
        case PLIST_DICT:
            return dictToValue(node);
        default:
            return std::nullopt;
    }
}

plist_t toNode(const Value& value);

plist_t dateNode(const Date& date) {
    const double relative = date.secondsSince1970 - kPlistEpochOffset;
    // Rounding down rather than towards zero keeps the microseconds from going negative for dates
    // before 2001: -1.25 splits into -2 seconds and 750000 microseconds, which toValue adds back
    // to -1.25.
    const double whole = std::floor(relative);
    return plist_new_date(static_cast<std::int32_t>(whole),
                          static_cast<std::int32_t>(std::lround((relative - whole) * 1e6)));
}

plist_t toNode(const Value& value) {
    const auto& s = value.storage();
    if (auto b = std::get_if<bool>(&s)) return plist_new_bool(*b ? 1 : 0);
    if (auto i = std::get_if<std::int64_t>(&s)) return plist_new_uint(static_cast<std::uint64_t>(*i));
    if (auto d = std::get_if<double>(&s)) return plist_new_real(*d);
    if (auto str = std::get_if<std::string>(&s)) return plist_new_string(str->c_str());
    if (auto date = std::get_if<Date>(&s)) return dateNode(*date);
    if (auto data = std::get_if<Data>(&s))
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    if (auto list = std::get_if<ValueList>(&s)) {
        plist_t array = plist_new_array();
        // The array takes ownership of each appended child, so nothing here frees them; the
        // dictionary below does the same.
        for (const auto& item : *list)
            if (plist_t child = toNode(item)) plist_array_append_item(array, child);
        return array;
    }
    if (auto dict = std::get_if<ValueDict>(&s)) {
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : *dict)
            if (plist_t child = toNode(item)) plist_dict_set_item(node, key.c_str(), child);
        return node;
    }
    // Reached by a value of none of the kinds above; containers skip it and toXml returns nullopt.
    return nullptr;
}

}  // namespace

std::optional<Value> PropertyList::fromData(const std::string& bytes) {
    // libplist takes the length as 32 bits, so a larger size would be cut short by the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Text that cannot be parsed leaves the root null, which the owner ignores and toValue turns
    // into nullopt.
    PlistPtr owner(root);
    return toValue(root);
}

std::optional<std::string> PropertyList::toXml(const Value& value) {
    PlistPtr root(toNode(value));
    if (!root) return std::nullopt;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) return std::nullopt;
    // The text is copied by its length before libplist's own buffer is released.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

std::optional<Value> PropertyList::read(const std::string& path) {
    auto bytes = Files::read(path);
    if (!bytes) return std::nullopt;
    return fromData(*bytes);
}

bool PropertyList::write(const std::string& path, const Value& value) {
    auto xml = toXml(value);
    // When the conversion fails the file is not touched.
    return xml && Files::writeAtomically(path, *xml);
}

}  // namespace fnd
