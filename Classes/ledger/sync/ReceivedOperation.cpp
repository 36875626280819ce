/*
 * Reads from whichever source the operation was built on; an absent member yields one shared
 * static null, so the returned reference stays valid.
 */
#include "Classes/ledger/sync/ReceivedOperation.h"

#include <string>

const fnd::Value& ReceivedOperation::operator[](std::string_view key) const {
    static const fnd::Value missing;
    if (members_) {
        const fnd::Value* value = members_->find(key);
        return value ? *value : missing;
    }
    return (*dictionary_)[std::string(key)];
}

fnd::Value ReceivedOperation::toValue() const { return members_ ? members_->toValue() : *dictionary_; }
