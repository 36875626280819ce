#pragma once
// An operation as its apply entry reads it: a dictionary, or the members of a payload decoded
// without building one (a received batch). Either way a missing field reads as null.
#include <string_view>

#include "Platform/foundation/JsonMembers.h"
#include "Platform/foundation/Value.h"

class ReceivedOperation {
public:
    // Implicit: an operation dictionary at hand (a split's line, one built in code) is read as such.
    ReceivedOperation(const fnd::Value& dictionary) : dictionary_(&dictionary) {}
    explicit ReceivedOperation(const fnd::JsonMembers& members) : members_(&members) {}

    const fnd::Value& operator[](std::string_view key) const;
    // The operation as a dictionary, for its log.
    fnd::Value toValue() const;
    // Each field: f(key, value).
    template <class F>
    void forEach(F f) const {
        if (members_) return members_->forEach(f);
        if (const fnd::ValueDict* fields = dictionary_->dict())
            for (const auto& [key, value] : *fields) f(std::string_view(key), value);
    }

private:
    const fnd::Value* dictionary_ = nullptr;
    const fnd::JsonMembers* members_ = nullptr;
};
