/*
 * A table cell for one linked account, with its transaction counts, last download date and a
 * download button. A download passes through downloadButtonPressed, accountDataFetchComplete and,
 * if a statement came, ofxProcessComplete. inFlight_ holds the account for that whole time, and
 * each way out clears it. The cell may be given another account meanwhile, so inFlight_ and
 * fiInfo_ can differ, and the busy state is shown only where they match.
 */
#include "Classes/screens/exchange/InstitutionCell.h"

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

namespace {

std::shared_ptr<ui::Label> makeInstitutionLabel(ui::Rect frame, const std::string& font, double size, ui::Color color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::named(font, size));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

// Empty text counts as 0, because atoi finds no number in it.
int institutionCountOf(const std::string& sql) {
    return std::atoi(Utilities::getSingleValueFromSql(sql, "Couldn't get unprocessed count").c_str());
}

}  // namespace

// The three count labels are stacked 14 apart, at 38, 52 and 66, so "Needs review" stands between
// "downloaded" and "Ready" although it is listed last here.
InstitutionCell::InstitutionCell()
    : TableViewCell(ui::CellStyle::Default, kReuseIdentifier),
      accountName_(
          makeInstitutionLabel({5, 3, 240, 18}, AppPalette::systemFontNameMedium(), 14, ui::Color::darkGray())),
      institutionName_(
          makeInstitutionLabel({5, 21, 240, 18}, AppPalette::systemFontNameMedium(), 14, ui::Color::black())),
      lastFetchDate_(
          makeInstitutionLabel({5, 81, 240, 18}, AppPalette::systemFontNameMedium(), 10, ui::Color::darkGray())),
      fetchedInfo_(
          makeInstitutionLabel({50, 38, 200, 14}, AppPalette::systemFontNameRegular(), 12, ui::Color::darkGray())),
      readyToAddInfo_(
          makeInstitutionLabel({50, 66, 200, 14}, AppPalette::systemFontNameRegular(), 12, ui::Color::darkGray())),
      needsReviewInfo_(
          makeInstitutionLabel({50, 52, 200, 14}, AppPalette::systemFontNameRegular(), 12, ui::Color::darkGray())),
      fetchTransButton_(ui::Button::withType(ui::ButtonType::Custom)),
      activityIndicator_(
          std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray, ui::Rect{230, 48, 24, 24})) {
    fetchTransButton_->setFrame({5, 41, 40, 40});
    fetchTransButton_->setFont(ui::Font::boldSystem(14));
    if (auto image = ImageCache::getImage("57-download.png")) fetchTransButton_->setImage(*image);
    fetchTransButton_->setAccessibilityLabel(L("Download"));
    fetchTransButton_->addTarget([this](ui::Control&) { downloadButtonPressed(); });
    activityIndicator_->setHidden(true);
    // The views have different types, so the list type is spelled out to convert each of them to a
    // pointer to ui::View.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             accountName_, institutionName_, fetchTransButton_, fetchedInfo_, needsReviewInfo_, readyToAddInfo_,
             lastFetchDate_, activityIndicator_})
        contentView()->addSubview(v);
    setSelectionStyle(ui::SelectionStyle::None);
    setAccessoryType(ui::AccessoryType::DisclosureIndicator);
}

void InstitutionCell::setFiInfo(std::shared_ptr<FIInfo> info) {
    fiInfo_ = std::move(info);
    // The first test matters when nothing is in flight and info is null: two null pointers compare
    // equal, and the cell would look busy.
    setBusy(inFlight_ && inFlight_ == fiInfo_);
}

void InstitutionCell::updateCell() {
    if (fiInfo_) showCounts(*fiInfo_);
}

// The first figure covers all rows not yet processed, ready ones included, so the review count is
// the difference: 9 pending with 4 ready leaves 5.
void InstitutionCell::showCounts(const FIInfo& info) {
    const int pending = institutionCountOf(
        fnd::sql("SELECT count(*) FROM FITrans WHERE accountKey = %d and processState != 'P';", info.accountKey));
    const int ready = institutionCountOf(
        fnd::sql("SELECT count(*) FROM FITrans WHERE accountKey = %d and processState == 'R';", info.accountKey));
    const std::string last = SecureDB::getSingleValueFromSql(
        fnd::sql("SELECT lastFetchDate FROM SecureAccount WHERE accountKey = %d;", info.accountKey),
        "Couldn't fetch lastFetchDate");
    fetchedInfo_->setText(fnd::format(L("%d Transactions downloaded"), pending));
    readyToAddInfo_->setText(fnd::format(L("%d Ready to process"), ready));
    needsReviewInfo_->setText(fnd::format(L("%d Needs review"), pending - ready));
    lastFetchDate_->setText(fnd::format(L("Last download: %@"), last));
}

void InstitutionCell::setBusy(bool busy) {
    activityIndicator_->setHidden(!busy);
    if (busy)
        activityIndicator_->startAnimating();
    else
        activityIndicator_->stopAnimating();
    fetchTransButton_->setEnabled(!busy);
}

void InstitutionCell::downloadButtonPressed() {
    // A cell runs one download at a time. This holds even after it was given another account, when
    // the button is enabled again but a press does nothing until the first download ends.
    if (!fiInfo_ || inFlight_) return;
    // Set before the fetch starts, because the completion may run within this very call, as the
    // last branch shows, and must find the state it clears.
    inFlight_ = fiInfo_;
    setBusy(true);
    if (fiInfo_->accountType == 1)
        FIFetch::fetchBankAccountTransactions(fiInfo_, delegateOf<FetchAccountDataDelegate>(*this));
    else if (fiInfo_->accountType == 2)
        FIFetch::fetchCreditCardTransactions(fiInfo_, delegateOf<FetchAccountDataDelegate>(*this));
    else
        accountDataFetchComplete(fiInfo_, false);
}

void InstitutionCell::accountDataFetchComplete(const std::shared_ptr<FIInfo>& info, bool success) {
    // After a failure the last download date and the counts stay as they were.
    if (!info || !success) {
        inFlight_.reset();
        setBusy(false);
        return;
    }
    // Written for each successful fetch, even when it brought no statement to process. The account
    // comes from info, not from fiInfo_, which may have changed.
    SecureDB::runSql(fnd::sql("UPDATE SecureAccount SET lastFetchDate = datetime('now', 'localtime') WHERE "
                              "accountKey = %d;",
                              info->accountKey),
                     "Couldn't update lastFetchDate");
    // The labels are refreshed only if the cell still shows the account that was fetched.
    if (info == fiInfo_) showCounts(*info);
    // Without a statement there is no second step, so the download ends here. Otherwise inFlight_
    // stays set until ofxProcessComplete.
    if (!info->ofx) {
        inFlight_.reset();
        setBusy(false);
        return;
    }
    FIFetch::processOFXAsync(info, delegateOf<ProcessOFXDelegate>(*this));
}

// The result is not looked at: success and failure both have to release the statement and end the
// busy state.
void InstitutionCell::ofxProcessComplete(bool) {
    // The pointer is taken out first, so the account is still at hand after inFlight_ is cleared.
    const auto done = std::move(inFlight_);
    inFlight_.reset();
    // The statement is dropped once processed, so it does not stay in memory with the account or
    // get taken for a new one.
    if (done) done->ofx.reset();
    setBusy(false);
    // The new statement's rows are counted at once.
    updateCell();
}
