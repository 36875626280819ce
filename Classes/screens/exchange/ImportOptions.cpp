/*
 * A table with a single row, whose text field edits Settings.importMatchLength. The field is
 * filled from the database whenever the table asks for the cell, and its text is filtered while
 * the user types. Only the Return key stores it, so leaving the screen without Return drops the
 * change.
 */
#include "Classes/screens/exchange/ImportOptions.h"

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"

namespace {

constexpr int kMaxMatchLength = 32;

// With the field 205 wide, its right edge falls at 389, 350 or 295. The heights are compared
// exactly, so any other screen gets 90.
double fieldX() {
    const double height = ui::Device::portraitScreenSize(ui::Device::kind()).height;
    if (height == 736) return 184;
    if (height == 667 || height == 812) return 145;
    return 90;
}

}  // namespace

void ImportOptions::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Import Options"));
}

bool ImportOptions::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

std::optional<std::string> ImportOptions::tableViewTitleForHeaderInSection(ui::TableView&, int) {
    return L("Match Rule");
}

ui::TableViewCellPtr ImportOptions::tableViewCellForRow(ui::TableView& t, ui::IndexPath) {
    auto cell = t.dequeueReusableCell("AccountSettingsCell");
    // There is only one row, so a reused cell is the one that already contains field_.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "AccountSettingsCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
        field_ = std::make_shared<ui::TextField>(ui::Rect{fieldX(), 11, 205, 25});
        field_->setTag(kFieldTag);
        field_->setAccessibilityLabel(L("Match Length"));
        field_->setFont(ui::Font::system(16));
        field_->setTextAlignment(ui::TextAlignment::Right);
        field_->setAutocorrection(false);
        field_->setAutocapitalizationType(ui::AutocapitalizationType::None);
        field_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
        field_->setDelegate(this);
        cell->contentView()->addSubview(field_);
    }
    cell->textLabel()->setText(L("Match Length"));
    field_->setText(
        Utilities::getSingleValueFromSql("SELECT importMatchLength FROM Settings;", "couldn't get importMatchLength"));
    return cell;
}

bool ImportOptions::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange,
                                                    const std::string& replacement) {
    // Deleting arrives as an empty replacement and must pass before the length check, or a
    // two-digit number could not be erased.
    if (replacement.empty()) return true;
    if (field.text().size() >= 2) return false;
    if (std::string_view("0123456789").find(replacement) == std::string_view::npos) return false;
    // Checks the number that would result: "3" followed by "2" gives 32 and is accepted, "3"
    // followed by "3" gives 33 and is refused.
    return std::atoi((field.text() + replacement).c_str()) <= kMaxMatchLength;
}

bool ImportOptions::textFieldShouldReturn(ui::TextField& field) {
    // The field admits digits only, so its text is a number of at most two digits or empty.
    Utilities::runSql(fnd::sql("Update Settings SET importMatchLength = %@;", field.text()),
                      "couldn't update importMatchLength");
    // Giving up the first responder closes the keyboard.
    field.resignFirstResponder();
    return true;
}
