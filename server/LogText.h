#pragma once
// Text from outside made safe for the log: one line, nothing a terminal acts on, valid UTF-8.
#include <string>
#include <string_view>

namespace relay {

class LogText {
public:
    // Control characters become escapes: C0 and DEL \xNN (\n, \r and \t as such), C1 \u00NN; the
    // backslash becomes \\, and each byte that is not part of valid UTF-8 \xNN. The rest stays.
    static std::string printable(std::string_view text);
    // True when the text holds a control character (C0, DEL or C1), which no identifier or name
    // of the protocol may hold. Expects valid UTF-8.
    static bool hasControl(std::string_view text);
};

}  // namespace relay
