#pragma once
// The members of one JSON object, in the order they came, for a reader that asks for a few fields by
// name: no dictionary is built, and a JsonMembers read again reuses the room its earlier members
// left (their keys and text values keep their buffers).
//
// It takes and refuses exactly the texts Value::fromJson takes and refuses, less those that are not
// an object, and holds the same values; a repeated key keeps its last value here too.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Value.h"

namespace fnd {

class JsonMembers {
public:
    // Reads text holding one JSON object; false, and no members, for anything else.
    bool read(std::string_view text, const Value::JsonLimits& limits);

    // The value of the last member named `key`; nullptr when there is none.
    const Value* find(std::string_view key) const;
    // The object as a dictionary.
    Value toValue() const;
    std::size_t size() const { return used_; }
    // Each member in the order it came, a repeated key each time: f(key, value).
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < used_; ++i) f(std::string_view(members_[i].key), members_[i].value);
    }

private:
    friend class JsonReader;
    struct Member {
        std::string key;
        Value value;
    };
    // Room for one more member, with what an earlier read left in it.
    Member& next();

    std::vector<Member> members_;
    std::size_t used_ = 0;
};

}  // namespace fnd
