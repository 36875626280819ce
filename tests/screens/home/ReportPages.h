#pragma once
// What the report screens' tests read from a filled chart or table page.
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace reportpages {

// A page never shows an infinite or undefined number, nor a placeholder left unfilled.
inline void expectWellFilled(const std::string& page) {
    static const std::regex notANumber(R"((^|[^A-Za-z])-?(inf|nan)([^A-Za-z]|$))", std::regex::icase);
    EXPECT_FALSE(std::regex_search(page, notANumber)) << page;
    for (const char* placeholder :
         {"PIE_CHART_DATA", "BAR_CHART_CATEGORY", "NO_EXPENSE_DATA_STRING", "ANI_", "TREND_GRAPH_CHART_DATA",
          "TABLE_BODY_1", "TABLE_TITLE", "BODY_COLOR_STRING", "BAR_CHART_BODY_1", "BV_DEVICE_WIDTH", "BV_COLOR_SCHEME",
          "FIXED_STRING", "VARIBALE_STRING", "DISCRETIONARY_STRING"})
        EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
}

inline bool contains(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

}  // namespace reportpages
