#pragma once
// The HTML templates among the resources (templates/<name>.html): read as ASCII text, their
// upper-case placeholders replaced at every occurrence, and loaded into a web view with the
// resources folder as base URL, so that "lib/chart.umd.min.js" is the chart library the app serves.
//
//   auto page = HtmlTemplate::read("Line_Home_iPad");
//   HtmlTemplate::replace(*page, "TREND_GRAPH_CHART_DATA", rows);
//   webView->loadHTMLString(*page, HtmlTemplate::baseURL());
#include <optional>
#include <string>
#include <string_view>

class HtmlTemplate {
public:
    // The template's text; nothing (logged) when it is missing or not ASCII.
    static std::optional<std::string> read(const std::string& name);
    // Replaces every occurrence; text the value brings along is not replaced again.
    static void replace(std::string& page, std::string_view placeholder, std::string_view value);
    // The resources folder as a file:// URL ending in "/".
    static std::string baseURL();
};
