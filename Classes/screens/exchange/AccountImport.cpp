/*
 * Runs the import of a bank statement file into an account. The screen's state is the pair of
 * accountKey_ and the chosen file; the pickers change it through childControllerDone, and the
 * import button is enabled only when both are set. importData reads the file, parses it with hints
 * for the account, stores the result and reports what went wrong or was passed over. The counts in
 * the bottom table are queried from FITrans whenever its cells are built, so a reload is enough to
 * bring them up to date. Files arriving over Wi-Fi are noticed through a notification and again
 * each time the screen appears.
 */
#include "Classes/screens/exchange/AccountImport.h"

#include <cstdlib>
#include <filesystem>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/exchange/BankImportReport.h"
#include "Classes/screens/exchange/FITransListVC.h"
#include "Classes/screens/home/Guides.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

constexpr int kAccountRow = 0;

int importCountOf(const std::string& sql) {
    // atoi turns an empty or non-numeric result into 0, so a query without a value counts as none.
    return std::atoi(Utilities::getSingleValueFromSql(sql, "Couldn't get unprocessed count").c_str());
}

bool isCsvFile(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a non-ASCII byte in a name can be.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv";
}

std::string failureTitle(FIStatementParser::FileKind kind) {
    switch (kind) {
        case FIStatementParser::FileKind::CSV:
            return L("CSV import failed");
        case FIStatementParser::FileKind::OFX:
            return L("OFX import failed");
        case FIStatementParser::FileKind::Unsupported:
            break;
    }
    return L("Import failed");
}

std::string reasonOf(const FIStatement& statement) {
    // The statement carries its error as a localisation key, translated here. An errorLine of zero
    // or less means no line is known, and the reason then stands alone.
    const std::string reason = L(statement.error);
    if (statement.errorLine <= 0) return reason;
    return fnd::format(L("Line %d: %@"), statement.errorLine, reason);
}

}  // namespace

AccountImport::AccountImport() : ViewController(ui::Layout::forDevice("AccountImport2")) {
    outlet("bgTable", bgTable);
    outlet("topTable", topTable);
    outlet("bottomTable", bottomTable);
    outlet("importButton", importButton);
    outlet("reviewButton", reviewButton);
    outlet("infoButton", infoButton);
    action("importData", [this](ui::View&) { importData(); });
    action("processData", [this](ui::View&) { processData(); });
    action("infoButtonPressed", [this](ui::View&) { infoButtonPressed(); });
}

void AccountImport::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    wifiButton = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("WiFi")}, ui::Rect{0, 0, 60, 30});
    wifiButton->setMomentary(true);
    wifiButton->addTarget([this](ui::Control&) { wifiUpload(); }, ui::ControlEvent::ValueChanged);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(wifiButton));

    // With no matching account, atoi gives 0, and updateImportButton keeps the import button
    // disabled because it asks for a key of at least 1.
    accountKey_ = std::atoi(Utilities::getSingleValueFromSql("SELECT key from Account WHERE deleteOK = 'Y' LIMIT 1;",
                                                             "Couldn't get first account")
                                .c_str());
    accountName = Utilities::getSingleValueFromSql(fnd::sql("SELECT Name from Account where key = %d;", accountKey_),
                                                   "Couldn't get last used account");
    // The button depends on both the account and the file, so it is updated after both have been
    // chosen.
    chooseLastFile();
    updateImportButton();
    fnd::NotificationCenter::defaultCenter().addObserver(this, MyHTTPConnection::kNewFileUploaded, [this] {
        // The work is posted instead of done inside the notice, so that other observers can finish
        // first. Removing the observer does not take back a task already queued, so the task
        // checks alive_ before it touches the screen.
        fnd::RunLoop::main().post([alive = std::weak_ptr<bool>(alive_), this] {
            if (!alive.expired()) takeArrivedFile();
        });
    });

    const ui::Rect info = infoButton->frame();
    // Widens the touch area by 50 points each way. On a phone it grows evenly to both sides: a
    // button at x 280 and 22 wide becomes 255 and 72, with its centre still at 291. On a tablet
    // the left edge stays and the width grows to the right.
    infoButton->setFrame({info.x - (ui::Device::isTablet() ? 0 : 25), info.y - 25, info.width + 50, info.height + 50});
    for (const auto& table : {bgTable, topTable, bottomTable}) table->setTableFooterView(std::make_shared<ui::View>());
    if (ui::Device::isTablet())
        for (const auto& button : {importButton, reviewButton}) {
            ui::Rect frame = button->frame();
            frame.y += 5;
            button->setFrame(frame);
        }
}

void AccountImport::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The title is set at each appearance because opening a picker on a phone, the review or the
    // upload clears it.
    setTitle(L("File Import"));
    takeArrivedFile();
}

// A statement uploaded over Wi-Fi (the upload empties the Import folder first) is the one chosen
// when the chosen one is gone. The upload's screen moves it into the folder as the upload is
// stored, so the folder is read once that notice has gone round.
void AccountImport::takeArrivedFile() {
    // A chosen file that still exists stays chosen, even when newer ones have arrived. The tables
    // are reloaded in either case, as the counts may have changed while another screen was up.
    if (fileName.empty() || !fnd::Files::exists(fullFileName)) {
        chooseLastFile();
        updateImportButton();
    }
    reloadTables();
}

// The observer's handler captures this, so it must not outlive the screen.
AccountImport::~AccountImport() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

bool AccountImport::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void AccountImport::chooseLastFile() {
    // Name and path are set together from one listing, and both become empty when the folder is.
    // The choice is the last entry in the order the listing gives.
    const auto files = fnd::Files::list(Utilities::theImportDir());
    fileName = files.empty() ? "" : files.back();
    fullFileName = files.empty() ? "" : fnd::Files::join(Utilities::theImportDir(), fileName);
}

void AccountImport::updateImportButton() { importButton->setEnabled(accountKey_ >= 1 && !fileName.empty()); }

void AccountImport::reloadTables() {
    topTable->reloadData();
    bottomTable->reloadData();
}

int AccountImport::tableViewNumberOfRowsInSection(ui::TableView& t, int) {
    if (&t == topTable.get()) return 2;
    if (&t == bottomTable.get()) return 3;
    // bgTable has no rows of its own.
    return 0;
}

double AccountImport::tableViewHeightForRow(ui::TableView& t, ui::IndexPath) { return &t == topTable.get() ? 45 : 35; }

ui::TableViewCellPtr AccountImport::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    if (&t == topTable.get()) {
        auto cell = t.dequeueReusableCell("ChoiceCell");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, "ChoiceCell");
            cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
        }
        const bool account = ip.row == kAccountRow;
        cell->textLabel()->setText(account ? accountName : fileName);
        cell->detailTextLabel()->setText(account ? L("Account Name") : L("File Name"));
        return cell;
    }
    auto cell = t.dequeueReusableCell("CountCell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "CountCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
        cell->textLabel()->setFont(ui::Font::system(14));
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    }
    // Everything not yet processed is waiting, and the ready ones are part of that, so the
    // difference needs review: 5 waiting with 2 ready shows 5, 3 and 2. A row whose processState
    // is NULL is in neither count, since SQL comparisons with NULL are not true.
    const int waiting = importCountOf(
        fnd::sql("SELECT count(*) FROM FITrans WHERE accountKey = %d and processState != 'P';", accountKey_));
    const int ready = importCountOf(
        fnd::sql("SELECT count(*) FROM FITrans WHERE accountKey = %d and processState == 'R';", accountKey_));
    // The texts and the values below share the row index, so their order must match, and their
    // number must match the row count given for the bottom table.
    static const char* const kRows[] = {"%d Transactions available", "%d Needs review", "%d Ready to process"};
    const int values[] = {waiting, waiting - ready, ready};
    cell->textLabel()->setText(fnd::format(L(kRows[ip.row]), values[ip.row]));
    // The review button is set here as a side effect of building a count cell, so reloading the
    // bottom table also refreshes the button.
    reviewButton->setEnabled(waiting > 0);
    return cell;
}

void AccountImport::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    if (&t != topTable.get()) return;
    std::shared_ptr<ui::ViewController> child;
    if (ip.row == kAccountRow) {
        auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
        picker->selectOnly = true;
        picker->forTransfer = true;
        picker->delegate = this;
        // childControllerDone tells the two pickers apart by these context strings, "Account" here
        // and "FileName" below, so a change to one must be made in both places.
        picker->delegateContext = "Account";
        child = picker;
    } else {
        auto picker = ScreenCatalogue::open<SelectViewController>("SelectViewController");
        picker->titleString = L("Data file");
        picker->items = fnd::Files::list(Utilities::theImportDir());
        picker->delegate = this;
        picker->delegateContext = "FileName";
        child = picker;
    }
    if (!ui::Device::isTablet()) setTitle("");
    // The picker is opened from the tapped row's cell; if the table no longer has that cell,
    // nothing opens.
    if (auto cell = t.cellForRow(ip)) children_.open(child, *cell);
}

void AccountImport::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                        const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string tag = extraParam.asString();
    // A null second parameter means nothing was picked: the choice stays, and the screen is still
    // refreshed and the picker closed.
    if (!extraParam2.isNull() && tag == "Account") {
        accountKey_ = static_cast<int>(extraParam2.asInt());
        accountName = extraParam3.asString();
    } else if (!extraParam2.isNull() && tag == "FileName") {
        // The picker returns an index, not a name. The folder is listed again, so the index is
        // checked against the current size; one out of range, or the default of -1, leaves the
        // earlier file chosen.
        const auto files = fnd::Files::list(Utilities::theImportDir());
        const auto index = extraParam2.asInt(-1);
        if (index >= 0 && index < static_cast<std::int64_t>(files.size())) {
            fileName = files[static_cast<std::size_t>(index)];
            fullFileName = fnd::Files::join(Utilities::theImportDir(), fileName);
        }
    }
    updateImportButton();
    reloadTables();
    children_.close();
}

void AccountImport::importData() {
    // Repeats the button's condition, because the method is public and can be called without it.
    if (accountKey_ < 1 || fullFileName.empty()) return;
    const bool csv = isCsvFile(fullFileName);
    const BankFileText::File file = BankFileText::read(fullFileName);
    if (!file.ok) {
        // There is no text to examine when reading fails, so the title goes by the extension:
        // anything but .csv is called OFX. After a parse failure the kind is found from the text
        // and the name instead.
        showAlert(csv ? L("CSV import failed") : L("OFX import failed"), L(file.error));
    } else {
        const FIHintMatcher hints = FIStatementStore::hintsFor(accountKey_);
        // The parser is given the account's decimals, the hints from the store and the linked
        // number, so the account must be settled before parsing.
        const FIStatement statement = FIStatementParser::processFileData(file.decoded.text, fileName, accountKey_,
                                                                         FIStatementStore::accountDecimals(accountKey_),
                                                                         hints, linkedAccountId());
        if (!statement.ok) {
            std::string message = reasonOf(statement);
            // Nothing has been stored at this point, hence the empty store result; what the parser
            // passed over is added below the reason.
            const std::string passedOver = BankImportReport::message(statement, {}, true);
            if (!passedOver.empty()) message += "\n" + passedOver;
            showAlert(failureTitle(FIStatementParser::kindOf(file.decoded.text, fileName)), message);
        } else {
            const FIStoreResult stored = FIStatementStore::store(statement, accountKey_);
            // The file goes only when no transaction failed to store. With even one failure it
            // stays, which is what tellOutcome promises in its message.
            if (stored.failed == 0) fnd::Files::remove(fullFileName);
            tellOutcome(statement, stored, csv);
        }
    }
    reloadTables();
    // A stored file may just have been removed, so a new one is chosen, or none if the folder is
    // empty. The top table is reloaded after that because the reload above still showed the old
    // name, and the button then follows the new choice.
    chooseLastFile();
    topTable->reloadData();
    updateImportButton();
}

// The account's number at its institution when it is linked and the credentials store is open, so
// that a file of several statements gives the account's own.
std::string AccountImport::linkedAccountId() const {
    return SecureDB::getSingleValueFromSql(
        fnd::sql("SELECT fiAccount FROM SecureAccount WHERE accountKey = %d LIMIT 1;", accountKey_),
        "Couldn't get the linked account");
}

// A clean import says nothing: the counts show it.
void AccountImport::tellOutcome(const FIStatement& statement, const FIStoreResult& stored, bool csv) {
    std::string message = BankImportReport::message(statement, stored, true);
    if (stored.failed > 0) {
        // The line break is added only when the report already has text, so a message about
        // failures alone does not begin with an empty line.
        if (!message.empty()) message += "\n";
        message +=
            fnd::format(L("%d transactions could not be stored; the file stays for another try."), stored.failed);
    }
    if (!message.empty()) showAlert(csv ? L("CSV import") : L("OFX import"), message);
}

void AccountImport::showAlert(const std::string& title, const std::string& message) {
    // The member keeps a reference to the alert after this method returns; a later alert replaces
    // it.
    alert_ = ui::AlertView::make(title, message, nullptr, L("OK"));
    alert_->show();
}

void AccountImport::processData() {
    auto list = ScreenCatalogue::open<FITransListVC>("FITransListVC");
    if (!list || !navigationController()) return;
    // The review gets its account through fiInfo, built from the current key and name without a
    // linked institution, and set before the list is pushed.
    list->fiInfo = std::make_shared<FIInfo>(FIInfo::unlinked(accountKey_, accountName));
    list->showInstitution = false;
    setTitle("");
    navigationController()->pushViewController(list, true);
}

void AccountImport::infoButtonPressed() { Guides::open(Guides::kDataImportGuide); }

void AccountImport::wifiUpload() {
    auto upload = ScreenCatalogue::open("WiFiOFXUploadVC");
    if (!upload) return;
    if (ui::Device::isTablet()) {
        // An earlier popover is dismissed without animation before its pointer is replaced, so
        // that two are not up together.
        if (popoverController) popoverController->dismissPopover(false);
        popoverController = ui::PopoverController::make(ui::NavigationController::withRoot(upload));
        popoverController->presentFromRect(wifiButton->frame(), *wifiButton, ui::ArrowUp);
        return;
    }
    // Phones push the upload screen instead. Coming back runs viewWillAppear, which restores the
    // title and looks for an arrived file.
    if (!navigationController()) return;
    setTitle("");
    navigationController()->pushViewController(upload, true);
}
