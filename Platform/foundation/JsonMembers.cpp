/*
 * Keeps members in a vector that never shrinks between reads: used_ counts the live ones, and the
 * slots past it wait for reuse.
 */
#include "Platform/foundation/JsonMembers.h"

#include "Platform/foundation/JsonReader.h"

namespace fnd {

bool JsonMembers::read(std::string_view text, const Value::JsonLimits& limits) {
    used_ = 0;
    if (JsonReader(text, limits).readObjectInto(*this)) return true;
    used_ = 0;
    return false;
}

const Value* JsonMembers::find(std::string_view key) const {
    // Searched from the end, so a repeated key answers with its last value.
    for (std::size_t i = used_; i-- > 0;)
        if (members_[i].key == key) return &members_[i].value;
    return nullptr;
}

Value JsonMembers::toValue() const {
    ValueDict dict;
    for (std::size_t i = 0; i < used_; ++i) dict.insert_or_assign(members_[i].key, members_[i].value);
    return Value(std::move(dict));
}

JsonMembers::Member& JsonMembers::next() {
    if (used_ == members_.size()) members_.emplace_back();
    return members_[used_++];
}

}  // namespace fnd
