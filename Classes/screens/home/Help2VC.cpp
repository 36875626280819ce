/*
 * Lists five help topics, one per table section, and opens the chosen one. A single table,
 * kHelpRows, drives both the cell texts and the taps: an entry with a guide path goes to
 * Guides::open(), and the one without pushes the slide screen.
 */
#include "Classes/screens/home/Help2VC.h"

#include "Classes/screens/home/Guides.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"

namespace {

struct HelpRow {
    const char* text;
    const char* guide;  // nullptr: the overview slides
};

// Indexed directly by section number, so its length must equal the 5 that
// numberOfSectionsInTableView() returns. The texts are also the keys for L().
constexpr HelpRow kHelpRows[5] = {{"Brivane - Overview", nullptr},
                                  {"Brivane User Guide", Guides::kUserGuide},
                                  {"Brivane FAQ", Guides::kFAQ},
                                  {"Family Sync User Guide", Guides::kFamilySyncGuide},
                                  {"OFX/QFX Data Import Guide", Guides::kDataImportGuide}};

}  // namespace

Help2VC::Help2VC() : TableViewController(ui::TableViewStyle::Grouped) { setTitle(L("Help")); }

void Help2VC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Help"));
    Theme::customizeTableView(*this);
}

ui::TableViewCellPtr Help2VC::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Cell");
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    cell->textLabel()->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 17));
    cell->textLabel()->setText(L(kHelpRows[ip.section].text));
    // Set in both cases because a reused cell may come from another section. Section 0 alone
    // pushes a screen here, so it alone has the arrow.
    cell->setAccessoryType(ip.section == 0 ? ui::AccessoryType::DisclosureIndicator : ui::AccessoryType::None);
    return cell;
}

void Help2VC::tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) {
    table.deselectRow(ip, false);
    // A guide opens outside the app, so the method ends without touching the navigation stack.
    if (kHelpRows[ip.section].guide) {
        Guides::open(kHelpRows[ip.section].guide);
        return;
    }
    auto overview = ScreenCatalogue::open("HelpViewController");
    if (ui::Device::isTablet()) overview->setContentSizeForViewInPopover({320, 416});
    if (auto* nav = navigationController()) nav->pushViewController(overview, true);
}
