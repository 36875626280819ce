/*
 * Checks two escapings that are not interchangeable: one for text in the page's markup, one for
 * text inside a quoted script string.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/HtmlEscape.h"

namespace {

struct EscapeCase {
    const char* name;
    // A std::string, so that a case can hold a zero byte.
    std::string in;
    const char* want;
};

TEST(HtmlEscape, TextKeepsMarkupOutOfThePage) {
    // The ampersand of a new reference must not be escaped again: "<" gives "&lt;", not
    // "&amp;lt;".
    const EscapeCase cases[] = {
        {"plain", "Groceries", "Groceries"},
        {"markup", "<b>Tom & Jerry</b>", "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;"},
        {"quotes", R"(say "hi" it's)", "say &quot;hi&quot; it&#39;s"},
        {"reference stays text", "&amp;", "&amp;amp;"},
        {"UTF-8", "Café €", "Café €"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::HtmlEscape::text(c.in), c.want);
    }
}

TEST(HtmlEscape, ScriptStringStaysOneStringInsideTheScriptElement) {
    // An HTML parser ends the script element at "</script" even inside a string, hence \x3C.
    // U+2027 and U+202A share their first two bytes with the separators, so the third byte has to
    // decide.
    const EscapeCase cases[] = {
        {"plain", "Groceries", "Groceries"},
        {"quotes", R"(Tom's "Diner")", R"(Tom\'s \"Diner\")"},
        {"backslash", R"(C:\new)", R"(C:\\new)"},
        {"line breaks", "a\nb\rc\td", R"(a\nb\rc\td)"},
        {"end of script", "</script><script>alert(1)</script>",
         R"(\x3C/script\x3E\x3Cscript\x3Ealert(1)\x3C/script\x3E)"},
        {"comment opener", "<!-- x -->", R"(\x3C!-- x --\x3E)"},
        {"back-tick and interpolation", "`${alert(1)}`", R"(\x60\x24{alert(1)}\x60)"},
        {"line and paragraph separators", "a\u2028b\u2029c", R"(a\u2028b\u2029c)"},
        {"other control characters", std::string("a\0b\x1f\x7f", 5), R"(a\x00b\x1F\x7F)"},
        {"other UTF-8 unchanged", "Café € \u2027 \u202a", "Café € \u2027 \u202a"},
        {"cut-off separator", "a\xe2\x80", "a\xe2\x80"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::HtmlEscape::scriptString(c.in), c.want);
    }
}

}  // namespace
