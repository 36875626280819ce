#pragma once
// Text placed into the app's HTML pages (the chart and report templates): names and labels come from
// the user, so each placeholder is escaped for where it lands.
#include <string>
#include <string_view>

namespace fnd {

class HtmlEscape {
public:
    // For HTML text and quoted attribute values: & < > " ' as character references.
    static std::string text(std::string_view s);
    // For the inside of a JavaScript string literal, in either quotes or back-ticks, in a script
    // element of an HTML page: backslashes, quotes and control characters escaped, "<" as \x3C
    // (so "</script>" and "<!--" cannot end or change the script element), "$" as \x24, U+2028 and U+2029 as
    // \u escapes. Other UTF-8 passes unchanged.
    static std::string scriptString(std::string_view s);
};

}  // namespace fnd
