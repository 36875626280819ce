#include "Platform/web/PageVisibility.h"

#include <algorithm>
#include <vector>

#include "Platform/ui/Application.h"

namespace web {

namespace {

// Pages are named by the page itself: only so many are remembered, the longest shown forgotten
// first, so that a page inventing names cannot grow the list.
constexpr std::size_t kRememberedPages = 32;

std::vector<std::string>& shownPages() {
    static std::vector<std::string> pages;
    return pages;
}

}  // namespace

void PageVisibility::pageSays(const std::string& page, bool visible) {
    auto& shown = shownPages();
    std::erase(shown, page);
    if (visible) {
        if (shown.size() >= kRememberedPages) shown.erase(shown.begin());
        shown.push_back(page);
    }
    auto& app = ui::Application::shared();
    if (shown.empty())
        app.enterBackground();
    else
        app.becomeActive();
}

void PageVisibility::forgetPages() { shownPages().clear(); }

}  // namespace web
