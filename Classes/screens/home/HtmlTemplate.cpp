/*
 * Loads a page template from the resources and swaps its placeholders in place; a failed read
 * yields nothing, so callers check the result first.
 */
#include "Classes/screens/home/HtmlTemplate.h"

#include <algorithm>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

std::optional<std::string> HtmlTemplate::read(const std::string& name) {
    auto text = fnd::Files::read(fnd::Files::resourcePath("templates/" + name + ".html"));
    if (!text) {
        fnd::logf("No template %@", name);
        return std::nullopt;
    }
    if (std::any_of(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        fnd::logf("Template %@ is not ASCII text", name);
        return std::nullopt;
    }
    return text;
}

void HtmlTemplate::replace(std::string& page, std::string_view placeholder, std::string_view value) {
    // An empty placeholder matches at every position, so the loop below would never end.
    if (placeholder.empty()) return;
    // The search resumes behind the inserted value: replacing A by AA in "A-A" gives "AA-AA" and
    // stops.
    for (auto at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, at + value.size()))
        page.replace(at, placeholder.size(), value);
}

std::string HtmlTemplate::baseURL() { return "file://" + fnd::Files::resourcesDir() + "/"; }
