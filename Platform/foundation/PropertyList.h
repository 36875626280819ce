#pragma once
// Property lists on disk: read in any format libplist understands, written whole as XML through a
// temporary file and a rename, so a reader never sees half a file.
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

namespace fnd {

class PropertyList {
public:
    // The file's root value; nullopt when the file is missing or not a property list.
    static std::optional<Value> read(const std::string& path);
    // Writes the value as an XML property list, atomically. Dates keep whole seconds (the XML
    // form has no fractions). Null values inside lists and
    // dictionaries are left out (property lists have no null).
    static bool write(const std::string& path, const Value& value);

    static std::optional<Value> fromData(const std::string& bytes);
    static std::optional<std::string> toXml(const Value& value);
};

}  // namespace fnd
