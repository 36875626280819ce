/*
 * Lists an account's unprocessed FITrans rows and offers a toolbar to import options, deletion and
 * processing. setupItems loads the rows into items_, from which the table callbacks answer, so a
 * change to FITrans made here is followed by setupItems, reloadData and updateStats in that order.
 * processAll hands items_ to a FITransProcessor, writes the first slice inline and leaves the rest
 * to processInSlices; both ways end in processingFinished. While the slices keep the processor
 * alive, isProcessing blocks a second run and the deletion. A row's state and action are not part
 * of items_: each cell reads them from the database.
 */
#include "Classes/screens/exchange/FITransListVC.h"

#include <cstdlib>
#include <exception>
#include <optional>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/exchange/AddInstitutionVC.h"
#include "Classes/screens/exchange/FITranCell.h"
#include "Classes/screens/exchange/FITranReview.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Both alerts answer to alertViewClickedButtonAtIndex, which tells them apart by these tags.
constexpr int kDeleteAllAlert = 1;
constexpr int kMissingRateAlert = 2;

// The column is part of the statement rather than a value, so it goes in as an SqlFragment. Pass
// column names fixed in the code, as the callers here do, not text from outside.
std::string rowValue(const char* column, int key) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT %@ from FITrans WHERE key = %d;", fnd::SqlFragment(column), key), "Couldn't read FITrans");
}

// atoi gives 0 for empty or non-numeric text, so a row without a stored number reads as 0, which
// is also the code of the first action. The cell therefore looks at the action only when the row
// is ready.
int listRowInt(const char* column, int key) { return std::atoi(rowValue(column, key).c_str()); }

int transactionCountOf(const std::string& sql) {
    return std::atoi(Utilities::getSingleValueFromSql(sql, "Couldn't get count").c_str());
}

// Ready rows are included, which is why updateStats subtracts them. The condition is the one
// setupItems lists by, so the count and the list agree; change both together. In SQL a NULL state
// is not != 'P', so such a row is neither counted nor listed.
int pendingCount(int accountKey) {
    return transactionCountOf(
        fnd::sql("SELECT count(*) FROM FITrans WHERE accountKey = %d and processState != 'P';", accountKey));
}

int readyCount(int accountKey) {
    return transactionCountOf(
        fnd::sql("SELECT count(*) FROM FITrans WHERE accountKey = %d and processState == 'R';", accountKey));
}

}  // namespace

FITransListVC::FITransListVC() : TableViewController(ui::TableViewStyle::Plain) {}

// The position in this list is the code kept in processAs: a stored 2 shows "Process as Transfer
// Out". Reordering the entries or inserting one in the middle would change the meaning of rows
// already saved. The texts are localized once, at the first call.
const std::vector<std::string>& FITransListVC::getProcessAsOptions() {
    static const std::vector<std::string> options{L("Process as Expense"), L("Process as Income"),
                                                  L("Process as Transfer Out"), L("Process as Transfer In"),
                                                  L("Delete this Transaction")};
    return options;
}

std::string FITransListVC::postingDay(const std::string& datePosted) {
    return FITransProcessor::postingDay(datePosted);
}

std::string FITransListVC::amountText(const std::string& kept, int accountKey) {
    const auto figure = BankAmount::kept(kept);
    if (!figure) return kept;
    return BVAppSettings::getPrintStringForAccountAmount(figure->value(), RecordRows::accountCurrency(accountKey));
}

void FITransListVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    if (fiInfo) setTitle(fiInfo->name);
    // showInstitution is read only once here for the button, so it has to be set before the view
    // loads.
    if (showInstitution)
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
            L("Institution"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { editInst(); }));
    // Creates the two labels that updateStats uses without a null check, so it must have run
    // before the first viewWillAppear.
    buildToolbar();
}

void FITransListVC::buildToolbar() {
    auto gear = ui::Button::withType(ui::ButtonType::Custom);
    gear->setFrame({0, 0, 30, 30});
    if (auto image = iOS7Theme::getGearIcon()) gear->setBackgroundImage(*image);
    gear->setAccessibilityLabel(L("Import Options"));
    gear->addTarget([this](ui::Control&) { settingsButtonPressed(); });
    // Kept as a member because the popover of settingsButtonPressed is anchored to it.
    settingsBarButton = ui::BarButtonItem::withCustomView(gear);

    auto trashImage = ImageCache::getImage("Garbage.png").value_or(ui::Image::named("Garbage.png")).asTemplate();
    auto trash = ui::BarButtonItem::withImage(trashImage, ui::BarButtonItemStyle::Plain,
                                              [this](ui::BarButtonItem&) { deleteButtonPressed(); });

    // The labels overlap a little to fit a view 40 high: the first covers 2 to 22, the second 17
    // to 37. Their clear backgrounds keep the second from hiding the bottom of the first.
    auto stats = std::make_shared<ui::View>(ui::Rect{0, 0, 140, 40});
    statsLabel1 = std::make_shared<ui::Label>(ui::Rect{0, 2, 140, 20});
    statsLabel2 = std::make_shared<ui::Label>(ui::Rect{0, 17, 140, 20});
    for (const auto& label : {statsLabel1, statsLabel2}) {
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::system(12));
        label->setBackgroundColor(ui::Color::clear());
        stats->addSubview(label);
    }
    auto process = ui::BarButtonItem::withTitle(L("Process"), ui::BarButtonItemStyle::Bordered,
                                                [this](ui::BarButtonItem&) { processAll(); });
    // The flexible space on either side of the counts shares out the free width, keeping them
    // between the left buttons and "Process".
    setToolbarItems({settingsBarButton, trash, ui::BarButtonItem::flexibleSpace(),
                     ui::BarButtonItem::withCustomView(stats), ui::BarButtonItem::flexibleSpace(), process});
}

void FITransListVC::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    if (fiInfo) {
        // editInst blanks the title before it pushes its form, so the name has to be put back on
        // return.
        setTitle(fiInfo->name);
        navigationItem().setTitle(fiInfo->name);
    }
    if (auto* nav = navigationController()) nav->setToolbarHidden(false, animated);
    // Read again at each appearance, so that a review saved on a pushed screen shows its new state
    // when the user comes back.
    setupItems();
    tableView()->reloadData();
    updateStats();
}

void FITransListVC::viewDidAppear(bool animated) {
    TableViewController::viewDidAppear(animated);
    // Opened from the institution list, the list closes once the account's link is gone (deleted
    // on the linking form).
    if (!showInstitution || !fiInfo || !navigationController()) return;
    const std::string link = SecureDB::getSingleValueFromSql(
        fnd::sql("SELECT key FROM SecureAccount WHERE accountKey = %d LIMIT 1;", fiInfo->accountKey),
        "Couldn't find the link");
    // An empty answer is taken to mean that no SecureAccount row is left for this account.
    if (link.empty()) navigationController()->popViewController(false);
}

void FITransListVC::viewWillDisappear(bool animated) {
    TableViewController::viewWillDisappear(animated);
    // The toolbar belongs to the navigation controller and would otherwise stay on the screens
    // that follow.
    if (auto* nav = navigationController()) nav->setToolbarHidden(true, animated);
}

bool FITransListVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// The list is cleared before the check for fiInfo, so without an account it ends up empty instead
// of keeping old rows.
void FITransListVC::setupItems() {
    items_.clear();
    if (!fiInfo) return;
    const std::string sql = fnd::sql(
        "SELECT key, trnType, name, datePosted, trnAmount FROM FITrans WHERE accountKey = %d and "
        "processState != 'P' ORDER BY datePosted DESC;",
        fiInfo->accountKey);
    fnd::SqlStatement rows(Utilities::theDateBase(), sql);
    // The values fill FITransaction by position, so the column order of the SELECT must follow the
    // order of its members.
    while (rows.step())
        items_.push_back(
            {rows.columnInt(0), rows.columnText(1), rows.columnText(2), rows.columnText(3), rows.columnText(4)});
    // A read that fails midway is only logged; the rows fetched before the error stay in the list.
    if (rows.failed())
        fnd::Log::write(fnd::format("Error in FITrans select statement %@ [%@].\n", sql, rows.errorText()));
}

// "Needs review" is what remains of the pending rows: 12 pending with 5 ready gives 7. Without an
// account both queries run for key 0.
void FITransListVC::updateStats() {
    const int account = fiInfo ? fiInfo->accountKey : 0;
    const int ready = readyCount(account);
    statsLabel1->setText(fnd::format(L("Ready to process: %d"), ready));
    statsLabel2->setText(fnd::format(L("Needs review: %d"), pendingCount(account) - ready));
}

// A review of one slice finishes at once; a longer one goes on in slices on the run loop behind an
// alert that shows how far it got. The slices hold the work, so it is finished (and committed)
// also when the screen is closed meanwhile.
void FITransListVC::processAll() {
    if (isProcessing()) return;
    auto processor = std::make_shared<FITransProcessor>(fiInfo ? fiInfo->accountKey : 0, items_);
    // With kRowsPerSlice at 200, a run of 450 rows writes 200 here, then 200 and 50 on later turns
    // of the run loop.
    processor->processNext(kRowsPerSlice);
    if (processor->finished()) return processingFinished(processor->finish());
    // Set only when work remains, and before the slices start, so the toolbar actions see the run
    // as active from here on.
    processor_ = processor;
    showProgress(*processor);
    // The local pointer is moved away, which leaves the slices as owners of the processor;
    // processor_ is weak and expires with them. shared_from_this needs the screen itself to be
    // held by a shared_ptr.
    processInSlices(std::static_pointer_cast<FITransListVC>(shared_from_this()), std::move(processor));
}

// Does one slice per posted block and then posts itself again, so calls do not nest and events are
// handled in between. The screen travels as a weak pointer, since a strong one would keep a closed
// screen alive until the end of the run.
void FITransListVC::processInSlices(std::weak_ptr<FITransListVC> screen, std::shared_ptr<FITransProcessor> processor) {
    fnd::RunLoop::main().post([screen = std::move(screen), processor = std::move(processor)] {
        // Stays empty while rows remain; a value means the run is over and no further slice is
        // posted.
        std::optional<FITransProcessor::Outcome> outcome;
        try {
            processor->processNext(kRowsPerSlice);
            if (processor->finished()) outcome = processor->finish();
        } catch (const std::exception& e) {
            fnd::logf("FITransListVC: processing stopped: %@", e.what());
            // An exception ends the run, but the screen still gets an outcome to report, so the
            // progress alert is closed in this case too.
            outcome = processor->abandon();
        }
        auto list = screen.lock();
        if (!outcome) {
            if (list) list->showProgress(*processor);
            return processInSlices(screen, processor);
        }
        // The block still holds the processor during this call, so isProcessing turns false only
        // after processingFinished has returned and the block is gone.
        if (list) list->processingFinished(*outcome);
    });
}

void FITransListVC::showProgress(const FITransProcessor& processor) {
    const std::string message = fnd::format(L("%d of %d transactions"), processor.done(), processor.total());
    // A visible alert gets the new text, otherwise each slice would put another alert on the
    // screen.
    if (progress_ && progress_->isVisible()) return progress_->setMessage(message);
    progress_ = ui::AlertView::make(L("Processing"), message, nullptr);
    progress_->show();
}

void FITransListVC::processingFinished(const FITransProcessor::Outcome& outcome) {
    // A run that fitted into one slice never showed progress, so there may be no alert to close.
    // The index -1 stands for no button.
    if (progress_) progress_->dismissWithClickedButtonIndex(-1, false);
    progress_.reset();
    setupItems();
    tableView()->reloadData();
    updateStats();
    std::string message = L("You can see the processed transactions in the View Tranactions screen for the account.");
    if (!outcome.failed.empty()) {
        message += "\n\n" + fnd::format(L("%d could not be processed and are still ready:"),
                                        static_cast<int>(outcome.failed.size()));
        for (const auto& name : outcome.failed) message += "\n" + name;
    }
    const std::string title = fnd::format(L("%d transactions processed"), outcome.processed);
    // Dropped first, so that a currency from an earlier run is not offered again.
    missingRate_.clear();
    if (outcome.missingRates.empty()) {
        alert_ = ui::AlertView::make(title, message, nullptr, L("OK"));
    } else {
        std::string codes;
        for (const auto& code : outcome.missingRates) codes += (codes.empty() ? "" : ", ") + code;
        message += "\n\n" + fnd::format(L("No exchange rate is known for %@: enter it, then process again."), codes);
        // The message names all the missing currencies, but the form is offered for the first one
        // only. If EUR and JPY are missing, in that order, the user enters EUR, processes again
        // and is then asked for JPY.
        missingRate_ = *outcome.missingRates.begin();
        alert_ = ui::AlertView::make(title, message, this, L("OK"), {L("Enter Rate")});
        alert_->setTag(kMissingRateAlert);
    }
    alert_->show();
}

// The text "MissingRate" comes back as extraParam, by which childControllerDone recognizes this
// form's answer. If no form can be made, nothing opens.
void FITransListVC::askForRate(const std::string& currency) {
    if (auto rates = ExchangeRateViewController::askingForRateOf(currency, this, "MissingRate"))
        children_.open(rates, *tableView());
}

void FITransListVC::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                        const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    // The answer is stored before the form is closed. Processing does not start again from here;
    // the user presses "Process" once more.
    if (extraParam.asString() == "MissingRate") ExchangeRateViewController::storeAskedRate(extraParam2, extraParam3);
    children_.close();
}

void FITransListVC::deleteButtonPressed() {
    // The processor is still working through the rows it was given, so they must not be deleted
    // during the run.
    if (isProcessing()) return;
    alert_ = ui::AlertView::make(
        L("Delete all unprocessed transactions?"),
        L("This will delete all unprocessed transactions in this account. Would you like to continue?"), this, L("No"),
        {L("Yes")});
    alert_->setTag(kDeleteAllAlert);
    alert_->show();
}

void FITransListVC::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) {
    // The cancel button is "No" on one alert and "OK" on the other; for both it means that nothing
    // is done.
    if (index == alert.cancelButtonIndex()) return;
    if (alert.tag() == kMissingRateAlert) return askForRate(missingRate_);
    if (alert.tag() != kDeleteAllAlert || !fiInfo) return;
    // The condition matches that of setupItems, so the listed rows go and the processed ones stay.
    Utilities::runSql(
        fnd::sql("DELETE FROM FITrans WHERE accountKey = %d and processState != 'P';", fiInfo->accountKey),
        "Couldn't delete all pending transactions");
    setupItems();
    tableView()->reloadData();
    updateStats();
}

void FITransListVC::settingsButtonPressed() {
    auto options = ScreenCatalogue::open("ImportOptions");
    if (!options) return;
    if (ui::Device::isTablet()) {
        // Held in a member so that the popover outlives this call while it is on screen.
        popoverController = ui::PopoverController::make(ui::NavigationController::withRoot(options));
        popoverController->presentFromBarButtonItem(*settingsBarButton, ui::ArrowDown);
        return;
    }
    navigationController()->pushViewController(options, true);
}

void FITransListVC::editInst() {
    auto form = ScreenCatalogue::open<AddInstitutionVC>("AddInstitutionVC");
    if (!form || !navigationController()) return;
    form->account = fiInfo;
    setTitle("");
    navigationController()->pushViewController(form, true);
}

// The count and the cells both come from items_, so each change of items_ needs a reloadData.
// Otherwise the table could ask for a row past the end, and the index is not checked.
int FITransListVC::tableViewNumberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(items_.size()); }

double FITransListVC::tableViewHeightForRow(ui::TableView&, ui::IndexPath) { return FITranCell::kRowHeight; }

ui::TableViewCellPtr FITransListVC::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type; a new one is made in either case.
    auto cell = std::dynamic_pointer_cast<FITranCell>(t.dequeueReusableCell(FITranCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<FITranCell>();
    const FITransaction& row = items_[static_cast<std::size_t>(ip.row)];
    cell->label1->setText(fnd::format("%@ %@", postingDay(row.date), row.type));
    cell->label2->setText(amountText(row.amount, fiInfo ? fiInfo->accountKey : 0));
    cell->label3->setText(row.name);
    // Both values are queried for each cell as it is shown, so they reflect the database even if
    // items_ was loaded earlier.
    const bool ready = rowValue("processState", row.key) == "R";
    const int action = listRowInt("processAs", row.key);
    const auto& options = getProcessAsOptions();
    cell->mark->setImage(ui::Image::named(ready ? "green_rect.png" : "red_rect.png"));
    // Valid codes run from 0 to 4. A ready row with a code outside them, such as 5, shows "Needs
    // review" instead of reading past the list, though its mark is still green.
    cell->label5->setText(ready && action >= 0 && action < static_cast<int>(options.size())
                              ? options[static_cast<std::size_t>(action)]
                              : "Needs review");
    // Set for both states, because a reused cell still carries the color of its previous row.
    cell->bgView->setBackgroundColor(ready ? UIColor_myadditions::iPadHomeViewSelectedColor() : ui::Color::clear());
    return cell;
}

void FITransListVC::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    auto review = ScreenCatalogue::open<FITranReview>("FITranReview");
    if (!review || !navigationController()) return;
    review->fit = items_[static_cast<std::size_t>(ip.row)];
    review->fiInfo = fiInfo;
    navigationController()->pushViewController(review, true);
}
