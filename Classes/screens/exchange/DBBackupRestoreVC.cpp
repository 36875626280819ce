/*
 * Keeps one backup schedule for the whole process, in memory and in a property list, and serves
 * both the scheduled upload and the settings table from it. takeBackupIfNeeded reads the file,
 * checks whether the day has come, uploads a container and moves the day on once the upload has
 * succeeded. On the screen a tapped row opens a picker or lists the cloud folder page by page, and
 * childControllerDone takes the choice back. The restore button then leads through a question and
 * a download to LedgerRestore. Changing the frequency or the day loads the file first and writes
 * it afterwards, so the other value survives.
 */
#include "Classes/screens/exchange/DBBackupRestoreVC.h"

#include <algorithm>

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/services/CloudStorage.h"
#include "Platform/services/MailHandler.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewCell.h"
#include "Platform/ui/Window.h"

namespace {

struct Schedule {
    // Index into Utilities::getDropboxBackupFreqValues; nextDateAfterBackup steps a day for 1, a
    // month for 2 and a week for anything else.
    int frequency = 0;
    // Day as yyyy-mm-dd text. No value means that a backup is due at once.
    std::optional<std::string> nextDate;
};

// Shared by the static methods and every instance of the screen, so a change made in one place
// shows in the other without passing it along.
Schedule& schedule() {
    static Schedule s;
    return s;
}

// True from the start of an upload until its answer, so a second call in between does not send the
// same backup again.
bool& backupUnderWay() {
    static bool underWay = false;
    return underWay;
}

std::string configPath() { return fnd::Files::documentsPath(DBBackupRestoreVC::kConfigFile); }

// If today's date can't be read, day 0 of 1970 stands in, so the caller still gets a well-formed
// date.
std::string todayText() { return LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0)).text(); }

// The next backup day after one taken today: a week, a day or a month on (a month step lands on the
// last day of the next month when the day does not exist there).
std::string nextDateAfterBackup(int frequency) {
    const LedgerDate day = LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0));
    switch (frequency) {
        case 1:
            return day.plusDays(1).text();
        case 2:
            return day.plusMonths(1).text();
        default:
            return day.plusDays(7).text();
    }
}

// Text comparison is enough because year, month and day stand in that order with leading zeros:
// "2024-03-09" comes before "2024-03-10". A day already past counts as due too, so a missed backup
// is made up at the next call.
bool isDue() {
    const auto& next = schedule().nextDate;
    return !next || next->empty() || *next <= todayText();
}

// Reads the first ten characters as the day, so "2024-03-09.bv" becomes that date in the locale's
// medium form followed by " - Data". If no date comes of them, the whole file name takes its
// place; a name under ten characters is returned as it is.
std::string displayName(const std::string& fileName) {
    if (fileName.size() < 10) return fileName;
    const std::string day = Utilities::getLocaleMediumDateFromDate(fileName.substr(0, 10));
    return fnd::format("%@ - Data", day.empty() ? fileName : day);
}

// The route error is preferred, and the network error is used only when that is empty.
std::string errorText(const svc::CloudError& e) { return e.route.empty() ? e.network : e.route; }

void showAlert(const std::string& title, const std::string& message) {
    ui::AlertView::make(title, message, nullptr, L("OK"))->show();
}

}  // namespace

// ---- The schedule and the scheduled backup ----

void DBBackupRestoreVC::loadConfigFile() {
    // Cleared before reading, so a missing or unreadable file leaves frequency 0 and no day
    // instead of values from an earlier load.
    schedule() = {};
    const auto plist = fnd::PropertyList::read(configPath());
    if (!plist || !plist->isDict()) return;
    schedule().frequency = static_cast<int>((*plist)["BackupFrequency"].asInt(0));
    // A day stored as anything but a string is ignored, which makes a backup due.
    if ((*plist)["NextBackupDate"].isString()) schedule().nextDate = (*plist)["NextBackupDate"].asString();
}

void DBBackupRestoreVC::writeConfigFile() {
    const int f = schedule().frequency;
    fnd::ValueDict dict;
    // Any index other than 0 or 1 is stored as "2", so a value such as 5 comes back as monthly
    // after the next load.
    dict["BackupFrequency"] = f == 0 ? "0" : f == 1 ? "1" : "2";
    // Without a day the key is left out, and loading then gives no day again.
    if (schedule().nextDate) dict["NextBackupDate"] = *schedule().nextDate;
    if (!fnd::PropertyList::write(configPath(), fnd::Value(dict)))
        fnd::Log::write("Couldn't write the backup schedule");
}

int DBBackupRestoreVC::backupFrequency() { return schedule().frequency; }
// Changes memory only and does not check the index; writeConfigFile makes it last, and a
// loadConfigFile before that discards it.
void DBBackupRestoreVC::setBackupFrequency(int index) { schedule().frequency = index; }
const std::optional<std::string>& DBBackupRestoreVC::nextBackupDate() { return schedule().nextDate; }
void DBBackupRestoreVC::setNextBackupDate(std::optional<std::string> date) { schedule().nextDate = std::move(date); }

std::string DBBackupRestoreVC::backupFolder() { return fnd::format("/%@/data", DbSync::getDeviceID()); }

void DBBackupRestoreVC::takeBackupIfNeeded(fnd::Timer*) {
    if (!svc::CloudStorage::isLinked() || backupUnderWay()) return;
    // The file is read on each call because this can run without the screen ever having loaded the
    // schedule.
    loadConfigFile();
    if (!isDue()) return;
    // The container is made before the flag is set, so a failure here leaves the way open for the
    // next call.
    const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
    if (!container) {
        fnd::Log::write("Close failed");
        return;
    }
    const std::string path = fnd::format("%@/%@.bv", backupFolder(), todayText());
    // Set before the upload starts, since the answer is what clears it.
    backupUnderWay() = true;
    svc::CloudStorage::upload(path, *container,
                              [path](const std::optional<std::string>& metadata, const svc::CloudError& error) {
                                  // Cleared before the outcome is looked at, so a failed upload
                                  // doesn't block later ones.
                                  backupUnderWay() = false;
                                  if (!metadata) {
                                      fnd::logf("%@\n%@\n", error.route, error.network);
                                      showAlert(L("Dropbox backup failed"), errorText(error));
                                      return;
                                  }
                                  fnd::logf("%@\n", *metadata);
                                  fnd::logf("Backup uploaded successfully to Dropbox path: %@", path);
                                  // The schedule is read again because it may have been changed
                                  // while the upload ran; the step then follows the frequency now
                                  // stored. With monthly backups, one finished on 31 January sets
                                  // the last day of February.
                                  loadConfigFile();
                                  schedule().nextDate = nextDateAfterBackup(schedule().frequency);
                                  writeConfigFile();
                              });
}

// Follows the chain of presented controllers from the window's root to the last one; null when the
// window has no root.
ui::ViewController* DBBackupRestoreVC::topMostController() {
    ui::ViewController* top = ui::Application::shared().window().rootViewController().get();
    while (top && top->presentedViewController()) top = top->presentedViewController().get();
    return top;
}

// ---- The screen ----

DBBackupRestoreVC::DBBackupRestoreVC() : TableViewController(ui::TableViewStyle::Grouped) {}

void DBBackupRestoreVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Dropbox"));
    selectedFileIndex_ = -1;
    restoreButton_ = std::make_shared<ui::Button>(ui::ButtonType::System);
    restoreButton_->setTitle(L("Restore"));
    restoreButton_->addTarget([this](ui::Control&) { restoreButtonTapped(); });
    // Stays hidden until tableViewCellForRow finds a chosen backup.
    restoreButton_->setHidden(true);
    tableView()->addSubview(restoreButton_);
    tableView()->bringSubviewToFront(restoreButton_);
    if (svc::CloudStorage::isLinked()) loadConfigFile();
    Theme::customizeTableView(*this);
}

void DBBackupRestoreVC::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Set again because opening a picker on a phone blanks the title.
    setTitle(L("Dropbox"));
    tableView()->reloadData();
}

bool DBBackupRestoreVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return o == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> DBBackupRestoreVC::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? L("Backup") : L("Restore");
}

ui::TableViewCellPtr DBBackupRestoreVC::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("Cell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "Cell");
    const bool linked = svc::CloudStorage::isLinked();
    const ui::Color active = ui::Color::black();
    const ui::Color inactive = ui::Color::gray();
    // A reused cell still carries the look of its former row, so accessory, colour and detail text
    // are reset before the branches change them.
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    cell->textLabel()->setTextColor(active);
    cell->detailTextLabel()->setText("");
    if (ip.section == 0 && ip.row == 0) {
        cell->textLabel()->setText(linked ? "Unlink Dropbox Account" : "Link Dropbox Account");
        cell->setAccessoryType(ui::AccessoryType::None);
    } else if (ip.section == 0 && ip.row == 1) {
        cell->textLabel()->setText("Backup Frequency");
        const auto& options = Utilities::getDropboxBackupFreqValues();
        // The range is checked because the index comes from the file or from setBackupFrequency
        // and may lie outside the options; the row is then greyed with no value.
        if (linked && schedule().frequency >= 0 && schedule().frequency < static_cast<int>(options.size()))
            cell->detailTextLabel()->setText(options[static_cast<std::size_t>(schedule().frequency)]);
        else
            cell->textLabel()->setTextColor(inactive);
    } else if (ip.section == 0) {
        cell->textLabel()->setText("Next Backup On");
        if (linked && schedule().nextDate)
            cell->detailTextLabel()->setText(Utilities::getLocaleMediumDateFromDate(*schedule().nextDate));
        else
            cell->textLabel()->setTextColor(inactive);
    } else {
        // The index is checked against the list before it is used, and an unlinked account hides
        // the choice even if one was made.
        const bool chosen =
            linked && selectedFileIndex_ >= 0 && selectedFileIndex_ < static_cast<int>(fileListNames_.size());
        cell->textLabel()->setText(chosen ? fileListNames_[static_cast<std::size_t>(selectedFileIndex_)]
                                          : "Select Backup File");
        if (!linked) cell->textLabel()->setTextColor(inactive);
        // Drawing this row also places the button and shows or hides it, so a changed choice needs
        // reloadData to take effect. In a table 320 wide the button starts at x = 100.
        restoreButton_->setFrame({(t.bounds().width - 120) / 2, 320, 120, 32});
        restoreButton_->setHidden(!chosen);
    }
    return cell;
}

void DBBackupRestoreVC::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    // The restore section has a single row, so it is settled before the rows of the backup section
    // are told apart.
    if (ip.section == 1) return listBackups();
    if (ip.row == 0) return toggleLink();
    if (ip.row == 1) return openFrequencyPicker();
    openDatePicker();
}

void DBBackupRestoreVC::toggleLink() {
    if (svc::CloudStorage::isLinked()) {
        svc::CloudStorage::unlinkAndResetClients();
        // Memory and file are both cleared, since either one alone would bring the old schedule
        // back.
        schedule() = {};
        fnd::Files::remove(configPath());
        showAlert(L("Account Unlinked!"), L("Your dropbox account has been unlinked"));
    } else {
        // Tested before the schedule is touched, so an installation without cloud settings gets no
        // schedule file.
        if (!svc::CloudStorage::isConfigured()) {
            showAlert(L("Dropbox"), L("Dropbox backups are not set up on this installation."));
            return;
        }
        // A new link starts weekly with today as the next day, so the first takeBackupIfNeeded
        // after signing in finds a backup due.
        schedule() = {0, todayText()};
        writeConfigFile();
        svc::CloudStorage::startAuthorization([](const std::string& url) {
            return svc::MailHandler::launchProgram({"xdg-open", url});
        });
        if (ui::Device::userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad)
            if (auto* nav = navigationController()) nav->popViewController(true);
    }
    tableView()->reloadData();
}

void DBBackupRestoreVC::openFrequencyPicker() {
    // On a phone the picker is pushed above this screen; a tablet shows it in a popover beside the title.
    if (!ui::Device::isTablet()) setTitle("");
    auto picker = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    picker->titleString = L("Backup Frequency");
    picker->items = Utilities::getDropboxBackupFreqValues();
    picker->delegate = this;
    // childControllerDone tells the pickers apart by this text, so the two must match exactly.
    picker->delegateContext = "BackupFreqSelect";
    children_.open(picker, *tableView());
}

void DBBackupRestoreVC::openDatePicker() {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    picker->delegate = this;
    picker->delegateContext = "NextBackupOn";
    // The earliest day offered is tomorrow, so a picked day doesn't make a backup due at once.
    picker->minimumDate = Utilities::getNSDateFromSQLiteDate(
        LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0)).plusDays(1).text());
    picker->labelString = L("Next Backup On");
    if (schedule().nextDate) picker->date = Utilities::getNSDateFromSQLiteDate(*schedule().nextDate);
    children_.open(picker, *tableView());
}

// ---- Listing ----

void DBBackupRestoreVC::listBackups() {
    if (!svc::CloudStorage::isLinked()) return;
    Utilities::showLoadingIndicatorLabel("", *tableView());
    // The indicator shown here stays up across all pages; the answer in listPage hides it on each
    // way out.
    listPage(std::nullopt, {});
}

// Asks for one page and calls itself with the next cursor until none is left, handing on what it
// has gathered. Pages of 100, 100 and 20 entries reach processEntries as one list of 220.
void DBBackupRestoreVC::listPage(const std::optional<std::string>& cursor, std::vector<svc::CloudEntry> collected) {
    auto answer = [this, alive = std::weak_ptr<bool>(alive_), collected = std::move(collected)](
                      const std::optional<svc::CloudListing>& page, const svc::CloudError& error) mutable {
        // Comes first because everything after it may use this screen. The indicator is still
        // hidden, as it would otherwise outlast the screen.
        if (alive.expired()) return Utilities::hideLoadingIndicators();
        if (!page) {
            fnd::logf("%@\n%@\n", error.route, error.network);
            Utilities::hideLoadingIndicators();
            return showFailure(fnd::format(L("Couldn't list the backups: %@"), errorText(error)));
        }
        collected.insert(collected.end(), page->entries.begin(), page->entries.end());
        // A page that promises more but brings no cursor ends the listing with what has been
        // collected.
        if (page->hasMore && !page->cursor.empty()) return listPage(page->cursor, std::move(collected));
        Utilities::hideLoadingIndicators();
        processEntries(collected);
    };
    if (cursor)
        svc::CloudStorage::listFolderContinue(*cursor, std::move(answer));
    else
        svc::CloudStorage::listFolder(backupFolder(), std::move(answer));
}

void DBBackupRestoreVC::processEntries(const std::vector<svc::CloudEntry>& entries) {
    // An empty folder opens no picker and leaves the earlier list and choice as they were.
    if (entries.empty()) return;
    // The old index would point at a different file in the new list.
    selectedFileIndex_ = -1;
    fileList_.clear();
    fileListNames_.clear();
    for (const auto& entry : entries) {
        switch (entry.kind) {
            case svc::CloudEntry::Kind::File:
                fileList_.push_back(entry.name);
                break;
            case svc::CloudEntry::Kind::Folder:
                fnd::logf("Folder data: %@\n", entry.name);
                break;
            case svc::CloudEntry::Kind::Deleted:
                fnd::logf("Deleted data: %@\n", entry.name);
                break;
        }
    }
    // Sorted before the display names are made, so one index means the same file in both lists.
    // Names that begin with yyyy-mm-dd come out oldest first.
    std::sort(fileList_.begin(), fileList_.end());
    for (const auto& name : fileList_) fileListNames_.push_back(displayName(name));
    if (!ui::Device::isTablet()) setTitle("");
    auto picker = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    picker->titleString = L("Select Backup");
    picker->items = fileListNames_;
    picker->delegate = this;
    picker->delegateContext = "SelectBackup";
    children_.open(picker, *tableView());
}

void DBBackupRestoreVC::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                            const fnd::Value& extraParam2, const fnd::Value&) {
    const std::string context = extraParam.asString();
    // A null value means nothing was picked: the choice and the schedule stay, and only the table,
    // the picker and the title are seen to.
    if (!extraParam2.isNull()) {
        if (context == "SelectBackup") {
            selectedFileIndex_ = static_cast<int>(extraParam2.asInt(-1));
        } else if (context == "BackupFreqSelect") {
            // Loading first keeps the stored next day while the frequency changes; that day is not
            // recalculated, so the new step applies from the next backup on.
            loadConfigFile();
            schedule().frequency = static_cast<int>(extraParam2.asInt(0));
            writeConfigFile();
        } else if (context == "NextBackupOn" && extraParam2.date()) {
            loadConfigFile();
            schedule().nextDate = Utilities::getSQLiteDateFromNSDate(*extraParam2.date());
            writeConfigFile();
        }
    }
    // Besides the rows, this updates the restore button, which depends on the choice just made.
    tableView()->reloadData();
    children_.close();
    setTitle(L("Dropbox"));
}

// ---- Restore ----

void DBBackupRestoreVC::restoreButtonTapped() {
    if (selectedFileIndex_ < 0 || selectedFileIndex_ >= static_cast<int>(fileList_.size())) return;
    // The question names the backup chosen: its day and its file in cloud storage.
    const auto chosen = static_cast<std::size_t>(selectedFileIndex_);
    ui::AlertView::make(L("Restore from Brivane Backup?"),
                        L("You are about to restore a previous backup into Brivane. This will overwrite all "
                          "existing data in Brivane. Would you like to continue?") +
                            fnd::format("\n\n%@ (%@)", fileListNames_[chosen], fileList_[chosen]),
                        this, L("No"), {L("Yes")})
        ->show();
}

void DBBackupRestoreVC::alertViewClickedButtonAtIndex(ui::AlertView&, int index) {
    // Index 0 is "No"; the download starts for the other button.
    if (index != 0) downloadChosenBackup();
}

void DBBackupRestoreVC::downloadChosenBackup() {
    // Checked again because the answer comes later than the tap and the choice is read afresh
    // here.
    if (selectedFileIndex_ < 0 || selectedFileIndex_ >= static_cast<int>(fileList_.size())) return;
    Utilities::showLoadingIndicatorLabel("", *tableView());
    // Uses the real file name from fileList_; the display name with its localized date would not
    // find the file.
    const std::string path =
        fnd::format("%@/%@", backupFolder(), fileList_[static_cast<std::size_t>(selectedFileIndex_)]);
    svc::CloudStorage::download(path, [this, alive = std::weak_ptr<bool>(alive_)](const std::optional<fnd::Data>& bytes,
                                                                                  const svc::CloudError& error) {
        if (!bytes) {
            fnd::logf("%@\n%@\n", error.route, error.network);
            Utilities::hideLoadingIndicators();
            // The failure is logged even when the screen has gone, but the alert needs the screen
            // and is shown only while it exists.
            if (!alive.expired()) showFailure(fnd::format(L("Couldn't download the backup: %@"), errorText(error)));
            return;
        }
        // If the person left the screen during the download, the bytes are dropped and the ledger
        // stays as it is.
        if (alive.expired()) return Utilities::hideLoadingIndicators();
        completeRetore(*bytes);
    });
}

void DBBackupRestoreVC::completeRetore(const fnd::Data& container) {
    // The container is checked in the temporary folder and only a whole, readable ledger replaces
    // the device's; Dropbox backups carry no receipt photos, so the device keeps its own.
    const LedgerRestore::Result result = LedgerRestore::restore(container, LedgerRestore::ReceiptPhotos::Keep);
    // Hidden before either outcome, so the indicator doesn't stay over the alert or the closing
    // message.
    Utilities::hideLoadingIndicators();
    if (!result.ok()) return showAlert(LedgerRestore::kFailureTitle, result.message);
    Suicide::commit(LedgerRestore::restartTitle(L("Backup data has been restored")));
}

void DBBackupRestoreVC::showFailure(const std::string& message) { showAlert(L("Dropbox"), message); }
