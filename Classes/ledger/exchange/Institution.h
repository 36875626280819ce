#pragma once
// One institution of the institution directory: its name, a subtitle (the town or the kind of
// institution) and its identifier with the site-data service.
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

struct Institution {
    std::string name;
    std::string subTitle;
    std::string guid;

    // From a directory object {"name", "subTitle", "guid"}; a missing or non-text key reads as "".
    static Institution ObjectFromDictionary(const fnd::Value& dictionary);
    fnd::Value proxyForJson() const;
    // Orders by name.
    bool compare(const Institution& other) const { return name < other.name; }
    bool operator==(const Institution&) const = default;
};
