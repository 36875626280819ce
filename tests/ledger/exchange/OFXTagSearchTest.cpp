/*
 * Checks how values and aggregates are found in OFX text, in the SGML style without closing tags
 * and in the XML style with them. Searches work on an OFXRange of offsets into the text, begin
 * included and end excluded, and getAggregate returns such a range, which then confines
 * getElementValue to one aggregate. Repeated aggregates are read by moving the start of the range
 * past each one found.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/OFXTagSearch.h"

namespace {

TEST(OFXTagSearch, ElementValues) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        const char* tag;
        // Keeps two outcomes apart: nullopt when the tag is not there, and an empty string when it
        // is there without a value.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"SGML element ends at the next tag", "<TRNAMT>-6.60<FITID>1", "TRNAMT", "-6.60"},
        {"XML element ends at its closing tag", "<NAME>Cheque</NAME>", "NAME", "Cheque"},
        {"tag name compared ignoring case", "<trnamt>5", "TRNAMT", "5"},
        {"white space and line ends trimmed", "<MEMO>\r\n\t TED  \r\n</STMTTRN>", "MEMO", "TED"},
        {"value runs to the end of the text", "<CODE>0", "CODE", "0"},
        {"empty element is present", "<FITID></FITID><NAME>x", "FITID", ""},
        {"longer tag name is another tag", "<NAMEX>a<NAME>b", "NAME", "b"},
        {"closing tag is not an opening one", "</NAME><MEMO>m", "NAME", std::nullopt},
        {"missing tag", "<MEMO>m", "NAME", std::nullopt},
        {"CDATA section gives its contents", "<NAME><![CDATA[ ALDI <STORE> ]]></NAME>", "NAME", "ALDI <STORE>"},
        {"unterminated CDATA runs to the end", "<NAME><![CDATA[ALDI", "NAME", "ALDI"},
        {"entities are left as they are", "<NAME>AT&amp;T", "NAME", "AT&amp;T"},
        {"control characters removed, tab kept", "<NAME>A\0B\x1b[1m\tC<MEMO>"s, "NAME", "AB[1m\tC"},
        {"blanks behind a control character at either end trimmed", "<NAME>\x01 SHOP \x02\r\n<MEMO>", "NAME", "SHOP"},
        {"a value of control characters alone is empty", "<NAME> \x07\x08 <MEMO>", "NAME", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OFXRange all = OFXTagSearch::all(c.text);
        EXPECT_EQ(OFXTagSearch::getElementValue(c.text, all, c.tag), c.value);
        // Read in one walk beside other tags, each value is the same.
        const auto values = OFXTagSearch::getElementValues(c.text, all, {"MEMO", c.tag, "FITID", "NAMEX"});
        // The values come in the order of the tags asked for. Where the case's own tag is MEMO or
        // FITID, it stands in the list twice, and both places must be filled.
        EXPECT_EQ(values[1], c.value);
        EXPECT_EQ(values[0], OFXTagSearch::getElementValue(c.text, all, "MEMO"));
        EXPECT_EQ(values[2], OFXTagSearch::getElementValue(c.text, all, "FITID"));
        EXPECT_EQ(values[3], OFXTagSearch::getElementValue(c.text, all, "NAMEX"));
    }
}

TEST(OFXTagSearch, ElementValuesStayInsideTheirRange) {
    const std::string text = "<A><NAME>first</A><NAME>second";
    const auto a = OFXTagSearch::getAggregate(text, OFXTagSearch::all(text), "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(OFXTagSearch::getElementValue(text, *a, "NAME"), "first");
    // The range starts at "</A>", so the first NAME lies before it and the second is found.
    EXPECT_EQ(OFXTagSearch::getElementValue(text, {a->end, text.size()}, "NAME"), "second");
    // The ">" of "<NAME>" is at offset 8, just past this range, so the tag is incomplete within
    // it.
    EXPECT_EQ(OFXTagSearch::getElementValue(text, {0, 8}, "NAME"), std::nullopt) << "tag cut by the range";
    EXPECT_EQ(OFXTagSearch::getElementValue(text, {9, 3}, "NAME"), std::nullopt) << "reversed range";
    EXPECT_EQ(OFXTagSearch::getElementValue(text, {0, 1000}, "NAME"), "first") << "range beyond the text";
    // A is present with an empty value, because the next tag starts right after it.
    EXPECT_EQ(OFXTagSearch::getElementValues(text, {0, 8}, {"A", "NAME"}),
              (std::vector<std::optional<std::string>>{"", std::nullopt}))
        << "a longer tag cut by the range, a shorter one read";
}

TEST(OFXTagSearch, Aggregates) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> contents;
    };
    const Case cases[] = {
        {"contents between the tags", "<X><STATUS><CODE>0</STATUS>", "<CODE>0"},
        {"opening tag ignoring case", "<status><CODE>0</STATUS>", "<CODE>0"},
        {"closing tag must match case", "<STATUS><CODE>0</status>", std::nullopt},
        {"closing tag missing", "<STATUS><CODE>0", std::nullopt},
        {"closing before the opening does not count", "</STATUS><STATUS>", std::nullopt},
        {"longer tag name is another aggregate", "<STATUSX>a</STATUSX><STATUS>b</STATUS>", "b"},
        {"empty aggregate", "<STATUS></STATUS>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto range = OFXTagSearch::getAggregate(c.text, OFXTagSearch::all(c.text), "STATUS");
        ASSERT_EQ(range.has_value(), c.contents.has_value());
        if (range) {
            // The offsets count from the start of the whole text. In the first case the range is
            // 11 to 18, which holds the seven characters of "<CODE>0".
            EXPECT_EQ(c.text.substr(range->begin, range->end - range->begin), *c.contents);
        }
    }
}

TEST(OFXTagSearch, RepeatedAggregatesAreWalkedFromTheEndOfTheLast) {
    const std::string text =
        "<LIST><DTSTART>1<STMTTRN><FITID>a</STMTTRN>\n<STMTTRN><FITID>b</STMTTRN><STMTTRN><FITID>c</LIST>"
        "<STMTTRN><FITID>outside</STMTTRN>";
    const auto list = OFXTagSearch::getAggregate(text, OFXTagSearch::all(text), "LIST");
    ASSERT_TRUE(list);
    std::vector<std::string> ids;
    OFXRange rest = *list;
    while (const auto trn = OFXTagSearch::getAggregate(text, rest, "STMTTRN")) {
        ids.push_back(OFXTagSearch::getElementValue(text, *trn, "FITID").value_or("?"));
        // Only the start moves; the end stays at the end of LIST. The new start is at the closing
        // tag, which does not count as an opening one. Without this step the loop would find the
        // first entry forever, and with a wider end the third entry would be closed by the tag
        // after "outside".
        rest.begin = trn->end;
    }
    // The third one is not closed inside the list, so the walk ends there.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
