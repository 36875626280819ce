#pragma once
// Reads JSON text (RFC 8259) straight into a Value, in one pass over the text and without
// recursion: the containers being read are kept on a stack of their own, and the limits are checked
// as each value arrives, so the first breach ends the reading.
//
// Strict: whitespace is space, tab, line feed and carriage return only; strings are UTF-8 as the
// standard allows it (no overlong forms, no encoded surrogates, nothing above U+10FFFF) and their
// \u escapes pair surrogates properly; numbers follow the JSON grammar. One UTF-8 byte order mark
// may open the text. An integer must fit in 64 signed bits and a real in a double. A repeated key
// keeps its last value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonMembers.h"
#include "Platform/foundation/Value.h"

namespace fnd {

class JsonReader {
public:
    JsonReader(std::string_view text, const Value::JsonLimits& limits);

    // The value of the whole text; nullopt for text that is not JSON or that goes over the limits.
    std::optional<Value> read();
    // The same reading of a text that must hold an object, whose members go into `members` rather
    // than into a dictionary; false for anything read() refuses and for any other value.
    bool readObjectInto(JsonMembers& members);

private:
    struct Open {
        Value container;
        std::string key;  // of the next member when the container is an object
    };

    bool readWhole();
    bool atEnd() const { return at_ == end_; }
    // Inside the outermost object of readObjectInto: its members are not put in a dictionary.
    bool atMemberLevel() const { return members_ && open_.size() == 1; }
    void skipWhitespace();
    bool skipByteOrderMark();
    bool take(char expected);

    bool readValue();
    bool readAfterValue();
    bool readKey();
    bool readStringValue();
    bool readString(std::string& out);
    bool readEscape(std::string& out);
    bool readHex4(unsigned& out);
    bool readUtf8Sequence(std::string& out);
    bool readNumber(Value& out);
    // After readNumber refused the value that begins at `start`: whether it is a number read as
    // null (JsonLimits::unreadableNumbersAsNull), with the reading moved past it.
    bool skipUnreadableNumber(const char* start);
    bool readLiteral(std::string_view word, Value value);

    bool counted() { return ++values_ <= limits_.maxValues; }
    bool add(Value value);
    void place(Value value);
    bool openContainer(Value container);
    void closeContainer();

    const char* at_;
    const char* end_;
    Value::JsonLimits limits_;
    std::vector<Open> open_;
    std::size_t values_ = 0;
    Value result_;
    bool wantValue_ = true;     // a value comes next, rather than what follows one
    bool done_ = false;         // the outermost value is complete
    std::string number_;        // the text of a real number, for strtod
    bool beyondRange_ = false;  // readNumber refused a number of the grammar for its size
    JsonMembers* members_ = nullptr;
};

}  // namespace fnd
