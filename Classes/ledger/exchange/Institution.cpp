/*
 * Carries an institution to and from a dictionary under the same three keys, so that what
 * proxyForJson writes, ObjectFromDictionary can read back.
 */
#include "Classes/ledger/exchange/Institution.h"

Institution Institution::ObjectFromDictionary(const fnd::Value& dictionary) {
    auto text = [&](const char* key) {
        const std::string* value = dictionary[key].string();
        return value ? *value : std::string();
    };
    return {text("name"), text("subTitle"), text("guid")};
}

fnd::Value Institution::proxyForJson() const {
    return fnd::ValueDict{{"name", name}, {"subTitle", subTitle}, {"guid", guid}};
}
