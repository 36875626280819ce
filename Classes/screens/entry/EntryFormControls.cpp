/*
 * Gives the forms' controls their look and answers two questions a form asks before it saves: does
 * the currency suit the account, and may this device change the row. It keeps no state of its own.
 * The looks act on the control passed in, moveForNotes reads the view's own frame to tell whether
 * it is already raised, and the checks look up the account or the row's owner on each call.
 */
#include "Classes/screens/entry/EntryFormControls.h"

#include <cstdlib>

#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"

void EntryFormControls::captionLook(ui::Label& label, double size) {
    label.setFont(ui::Font::system(size));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

void EntryFormControls::arrowLook(ui::Button& button) {
    // The arrow sits at the right end of the field the button covers.
    button.setContentAlignment(ui::TextAlignment::Right);
    // If the image cannot be loaded, the button keeps whatever it showed before.
    if (auto image = ImageCache::getImage("BlueArrow.png")) {
        button.setImage(*image);
        button.setImage(*image, ui::ControlState::Highlighted);
    }
}

void EntryFormControls::trashLook(ui::Button& button) {
    if (auto image = ImageCache::getTemplateImage("Garbage.png")) {
        button.setImage(*image);
        button.setImage(*image, ui::ControlState::Highlighted);
    }
}

void EntryFormControls::notesLook(ui::TextView& notes) {
    notes.setFont(ui::Font::system(14));
    notes.setCornerRadius(6);
    notes.setBorder(1, ui::Color::white(2.0 / 3.0, ui::Device::isTablet() ? 0.25 : 0.4));
    notes.setBackgroundColor(fieldBackground());
}

void EntryFormControls::moveForNotes(ui::View& view, bool up, double phoneAmount, double tabletAmount) {
    ui::Rect f = view.frame();
    // A negative y means the view is already raised. Asking for the state it is in returns here,
    // so two "up" calls in a row do not lift it twice, and a "down" without an "up" does not push
    // it below its place.
    if (up == (f.y < 0)) return;
    double amount = phoneAmount;
    if (ui::Device::isTablet()) amount = ui::isLandscape(ui::Device::orientation()) ? tabletAmount : 0;
    const double by = up ? amount : -amount;
    // The height grows by what y loses, so the bottom edge stays put: lifting y 0, height 460 by
    // 100 gives y -100, height 560, and the bottom is still at 460. Going down, `by` is -100 and
    // restores both.
    f.y -= by;
    f.height += by;
    view.setFrame(f);
}

std::string EntryFormControls::accountName(int key) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT Name from Account where key = %d;", key),
                                            "Couldn't get lastUsedAccount name");
}

bool EntryFormControls::currencyFitsAccount(int accountKey, const std::string& currency,
                                            const std::string& homeCurrency) {
    if (accountKey < 1) return true;
    const std::string accountCurrency = RecordRows::accountCurrency(accountKey);
    // With home currency USD, a EUR account takes EUR and USD entries but not GBP. A USD account
    // takes an entry in any currency, because the second test is then true whatever `currency` is.
    return accountCurrency == currency || accountCurrency == homeCurrency;
}

bool EntryFormControls::mayChangeRow(const std::string& table, int key, bool forced) {
    if (!SyncServer::isInAGroup()) return true;
    // The owner's key arrives as text; an empty answer becomes 0 through atoi, and the sync check
    // then decides on 0.
    const int owner = std::atoi(Utilities::getSingleValueFromSql(fnd::sql("SELECT deviceIdKey FROM %@ WHERE key = %d;",
                                                                          fnd::SqlFragment(table), key),
                                                                 "Couldn't get deviceIdKey for " + table)
                                    .c_str());
    return forced ? SyncServer::opOkayForSyncForced(owner) : SyncServer::opOkayForSync(owner);
}
