/*
 * Reads the bundled slide page and swaps its placeholder tokens for the caller's texts and
 * colours, all by plain text replacement.
 */
#include "Classes/screens/home/SlidesTemplate.h"

#include "Platform/foundation/Files.h"

namespace {

void fillPlaceholder(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains its own placeholder
    // can't loop forever.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string SlidesTemplate::fill(const std::string& title, const std::string& body, const std::string& color,
                                 const std::string& borderColor) {
    std::string page = fnd::Files::read(fnd::Files::resourcePath("templates/slides.html")).value_or("");
    fillPlaceholder(page, "BV_SLIDE_BORDER_COLOR", borderColor);
    fillPlaceholder(page, "BV_SLIDE_COLOR", color);
    fillPlaceholder(page, "BV_SLIDE_TITLE", title);
    // The body goes in last, so placeholder names inside it stay as written.
    fillPlaceholder(page, "BV_SLIDE_BODY", body);
    return page;
}

std::string SlidesTemplate::baseURL() { return "file://" + fnd::Files::resourcesDir() + "/"; }
