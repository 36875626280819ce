/*
 * Keeps one compile-time table that pairs the kinds of view with their names, and answers both
 * lookups from it. A compile-time check ties the order of the table to the numbers of the
 * enumeration, which lets a name be fetched by plain index. Each accessor copies its column of the
 * table into a static vector on the first call and hands out a reference to that vector from then
 * on.
 */
#include "Platform/ui/ViewKind.h"

#include <array>
#include <utility>

namespace ui {

namespace {
// Entry i must hold the kind whose number is i: View is 0, Window 1, Label 2.
constexpr std::array kNames{
    std::pair{ViewKind::View, "view"},
    std::pair{ViewKind::Window, "window"},
    std::pair{ViewKind::Label, "label"},
    std::pair{ViewKind::Button, "button"},
    std::pair{ViewKind::BarItem, "baritem"},
    std::pair{ViewKind::PanelButton, "panelbutton"},
    std::pair{ViewKind::TextField, "textfield"},
    std::pair{ViewKind::TextView, "textview"},
    std::pair{ViewKind::Switch, "switch"},
    std::pair{ViewKind::Segmented, "segmented"},
    std::pair{ViewKind::Slider, "slider"},
    std::pair{ViewKind::DatePicker, "datepicker"},
    std::pair{ViewKind::Picker, "picker"},
    std::pair{ViewKind::Image, "image"},
    std::pair{ViewKind::Spinner, "spinner"},
    std::pair{ViewKind::Progress, "progress"},
    std::pair{ViewKind::Web, "web"},
    std::pair{ViewKind::SearchBar, "searchbar"},
    std::pair{ViewKind::Toolbar, "toolbar"},
    std::pair{ViewKind::Scroll, "scroll"},
    std::pair{ViewKind::Table, "table"},
    std::pair{ViewKind::Cell, "cell"},
    std::pair{ViewKind::SectionHeader, "sectionheader"},
    std::pair{ViewKind::NavBar, "navbar"},
    std::pair{ViewKind::Navigation, "navigation"},
    std::pair{ViewKind::Reveal, "reveal"},
    std::pair{ViewKind::Split, "split"},
    std::pair{ViewKind::Modal, "modal"},
    std::pair{ViewKind::Popover, "popover"},
    std::pair{ViewKind::Alert, "alert"},
    std::pair{ViewKind::AlertPanel, "alertpanel"},
    std::pair{ViewKind::Sheet, "sheet"},
    std::pair{ViewKind::SheetPanel, "sheetpanel"},
    std::pair{ViewKind::Banner, "banner"},
    std::pair{ViewKind::FilePicker, "filepicker"},
};

// Each kind named once, in the enumeration's order.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (static_cast<std::size_t>(kNames[i].first) != i) return false;
    // The loop cannot see a kind missing at the end, so the last enumerator is held against the
    // size: FilePicker is 34, and 34 + 1 matches the 35 entries. A kind added after FilePicker
    // must take its place here.
    return static_cast<std::size_t>(ViewKind::FilePicker) + 1 == kNames.size();
}
static_assert(inOrder(), "every ViewKind needs its name, in order");
}  // namespace

const std::string& viewKindName(ViewKind kind) {
    static const auto names = [] {
        std::vector<std::string> out;
        for (const auto& [k, name] : kNames) out.emplace_back(name);
        return out;
    }();
    // The kind's number is the index; at() throws std::out_of_range for a number cast from outside
    // the enumeration.
    return names.at(static_cast<std::size_t>(kind));
}

const std::vector<ViewKind>& allViewKinds() {
    static const auto kinds = [] {
        std::vector<ViewKind> out;
        for (const auto& [k, name] : kNames) out.push_back(k);
        return out;
    }();
    return kinds;
}

}  // namespace ui
