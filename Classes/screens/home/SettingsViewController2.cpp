/*
 * Shows the app's options as a grouped table and stores each change the user makes. Captions come
 * from a fixed table, while values are read again whenever a cell is built, so the screen keeps no
 * copy of them apart from the three switches, whose state is loaded once. Tapping a row pushes a
 * picker or another screen. A picker answers through childControllerDone with the context tag it
 * was given; the answer is stored first and the picker popped after. Changes that other screens
 * display end in settingShown, which has to follow the write.
 */
#include "Classes/screens/home/SettingsViewController2.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/UnopenedLedgerText.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/FullReset.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/entry/CurrencyCodePickerViewControllerMaster.h"
#include "Classes/screens/entry/GetName.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/Guides.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"

namespace {

// The values are the table's section numbers, so their order must match kSettingsRows, kRowCounts
// and the header titles.
enum Section { General, FamilySync, Maintenance, Support, Misc };

constexpr const char* kCellIdentifier = "SettingsCell";
// Added to section * 10 + row to make a field's tag: Misc row 4 gets 100 + 40 + 4 = 144. Tags stay
// distinct as long as no section has more than ten rows.
constexpr int kFieldTagBase = 100;

ui::Font rowFont() { return ui::Font::named(AppPalette::systemFontNameRegular(), 16); }

// One kind of row for the whole table: a caption at the left and a value field at the right.
class SettingsCell : public ui::TableViewCell {
public:
    SettingsCell() : TableViewCell(ui::CellStyle::Default, kCellIdentifier) {
        setSelectionStyle(ui::SelectionStyle::None);
        caption_ = std::make_shared<ui::Label>(ui::Rect{20, 8, 230, 25});
        caption_->setFont(rowFont());
        // Both backgrounds stay clear because the two frames can overlap: in a cell 320 points
        // wide the caption runs from 20 to 250 and the field starts at 70.
        caption_->setBackgroundColor(ui::Color::clear());
        field_ = std::make_shared<ui::TextField>(ui::Rect{0, 11, 205, 25});
        field_->setBackgroundColor(ui::Color::clear());
        field_->setTextAlignment(ui::TextAlignment::Right);
        field_->setFont(rowFont());
        field_->setAutocorrection(false);
        field_->setAutocapitalizationType(ui::AutocapitalizationType::None);
        contentView()->addSubview(caption_);
        contentView()->addSubview(field_);
    }
    // The value field keeps 45 points from the right edge, whatever the width the table gives.
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        // The 250 is the field's own 205 points plus the 45 left free: a width of 320 gives x = 70
        // and a right edge at 275.
        field_->setFrame({frame().width - 250, 11, 205, 25});
    }
    ui::Label& caption() { return *caption_; }
    ui::TextField& field() { return *field_; }

private:
    std::shared_ptr<ui::Label> caption_;
    std::shared_ptr<ui::TextField> field_;
};

// The disclosure flag decides only whether the row shows an arrow. What a tap does is settled in
// tableViewWillSelectRow and tableViewDidSelectRow, so a guide row has no arrow and still opens.
struct RowCaption {
    const char* caption;
    bool disclosure;
};

// Indexed by section, then by row. Sections with fewer than five rows leave null captions at the
// end of their line.
const RowCaption kSettingsRows[5][5] = {
    {{"Email", true},
     {"Password Protection", true},
     {"Start Screen", true},
     {"Month Start Date (1-28)", false},
     {"Home Currency", true}},
    {{"Group", true}, {"Family Sync User Guide", false}},
    {{"Backup/Restore", true}, {"Dropbox Backup/Restore", true}, {"Upload Category Icons", true}, {"Full Reset", true}},
    {{"Brivane User Guide", false}, {"Brivane FAQ", false}, {"Troubleshooting", true}, {"About", true}},
    {{"Keyboard Clicks", false},
     {"Amount in Numbers", false},
     {"Forecast", true},
     {"Account Forecast", true},
     {"Rollover in Forecast", false}},
};
// Change this together with kSettingsRows: a count too high would hand a null caption to the cell
// code, and one too low would hide the last rows.
constexpr int kRowCounts[5] = {5, 2, 4, 4, 5};

std::string settingsValue(const char* query) {
    return Utilities::getSingleValueFromSql(query, "Couldn't read Settings");
}

// The option named by a stored index, or "" when the index is outside the list.
std::string storedOptionAt(const std::vector<std::string>& options, const std::string& stored) {
    // atoi gives 0 for empty or non-numeric text, so such a value shows the first option. In a
    // list of four, "3" names the last option, while "4" and "-1" give an empty string.
    const int index = std::atoi(stored.c_str());
    return index >= 0 && index < static_cast<int>(options.size()) ? L(options[index]) : std::string();
}

bool isTablet() { return ui::Device::isTablet(); }

std::shared_ptr<ui::Switch> makeSwitch(bool on, std::function<void()> action) {
    auto s = std::make_shared<ui::Switch>();
    // The starting state is set before the action is attached, so loading a stored value cannot
    // run the action and write it back.
    s->setOn(on);
    s->addTarget([action = std::move(action)](ui::Control&) { action(); }, ui::ControlEvent::ValueChanged);
    return s;
}

// The form in which the switch columns are stored; viewDidLoad compares with the same "Y".
std::string yesNo(bool on) { return on ? "Y" : "N"; }

}  // namespace

SettingsViewController2::SettingsViewController2() : TableViewController(ui::TableViewStyle::Grouped) {
    setTitle(L("Settings"));
}

void SettingsViewController2::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // The switches are kept as members, outside the cells, because a cell can be reused for
    // another row. Only a stored "Y" shows as on; any other value, an empty one included, shows as
    // off.
    keyboardClicksOnOff_ = makeSwitch(settingsValue("SELECT keyBoardClicks from Settings;") == "Y",
                                      [this] { keyboardClicksOnOffTapped(); });
    showAmountInNumbers_ = makeSwitch(settingsValue("SELECT showAmountInNumbers from Settings;") == "Y",
                                      [this] { showAmountInNumbersTapped(); });
    forecastRollover_ =
        makeSwitch(settingsValue("SELECT future4 from Settings;") == "Y", [this] { forecastRolloverTapped(); });
    keyboardClicksOnOff_->setAccessibilityLabel(L("Keyboard Clicks"));
    showAmountInNumbers_->setAccessibilityLabel(L("Amount in Numbers"));
    forecastRollover_->setAccessibilityLabel(L("Rollover in Forecast"));

    SideMenuControls::install(*this);
}

void SettingsViewController2::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Returning from a picker or another child lands here, so this reload is what shows a newly
    // stored value. childControllerDone counts on it and updates no cell itself.
    tableView()->reloadData();
    // pushChild blanks the title before it pushes a child, so it has to be set again.
    setTitle(L("Settings"));
}

int SettingsViewController2::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return section >= 0 && section < 5 ? kRowCounts[section] : 0;
}

std::optional<std::string> SettingsViewController2::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    static const char* const titles[] = {"General", "Family Sync", "Maintenance", "Support", "Misc"};
    if (section < 0 || section >= 5) return std::nullopt;
    return L(titles[section]);
}

// Gives the text of the value field, read afresh at each call. Rows without a case here, such as
// the guides and the switches, get an empty string and so a blank field.
std::string SettingsViewController2::valueForRow(ui::IndexPath ip) const {
    if (ip.section == General) {
        switch (ip.row) {
            case 0: {
                const std::string email = BVAppSettings::getEmail();
                return email.empty() ? L("Not set") : email;
            }
            case 1:
                return BVAppSettings::getPasswordOnOff() ? L("ON") : L("OFF");
            case 2:
                // The column holds an index into the options list, as written by
                // childControllerDone. Reordering the list would change what the stored values
                // mean.
                return storedOptionAt(Utilities::getStartPageOptions(),
                                      settingsValue("SELECT startPage from Settings;"));
            case 3:
                return fnd::format("%d", BVAppSettings::getMonthlyCycleStart());
            case 4:
                return Utilities::getSingleValueFromSql("SELECT currency FROM Settings", "Couldn't get currency");
        }
    }
    if (ip.section == FamilySync && ip.row == 0) {
        // The group name is read only when inAGroup is "Y"; any other result, an empty one
        // included, counts as not configured.
        if (Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") != "Y")
            return L("Not configured");
        return Utilities::getSingleValueFromSql("SELECT groupName FROM SyncInfo;", "Couldn't get groupName");
    }
    if (ip.section == Misc && ip.row == 2)
        return storedOptionAt(Utilities::getForecastOptions(), settingsValue("SELECT future2 from Settings;"));
    if (ip.section == Misc && ip.row == 3)
        return storedOptionAt(Utilities::getAccountForecastOptions(), settingsValue("SELECT future3 from Settings;"));
    return {};
}

// Works in two passes: whatever an earlier row may have left on a reused cell goes back to its
// default, then this row's values are set. A property that only some rows set needs a reset in the
// first pass, or it would turn up on other rows after scrolling.
ui::TableViewCellPtr SettingsViewController2::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto reused = std::dynamic_pointer_cast<SettingsCell>(table.dequeueReusableCell(kCellIdentifier));
    auto cell = reused ? reused : std::make_shared<SettingsCell>();
    const RowCaption& row = kSettingsRows[ip.section][ip.row];
    auto& field = cell->field();
    cell->caption().setTextColor(ui::Color::black());
    field.setTextColor(AppPalette::themeColor());
    field.setDelegate(this);
    field.setText({});
    field.setClearsOnBeginEditing(false);
    field.setKeyboardType(ui::KeyboardType::Default);
    field.setAccessibilityLabel({});
    cell->setAccessoryType(ui::AccessoryType::None);
    // Takes off a switch the cell may have carried for a Misc row; the member still holds the
    // switch for its next use.
    cell->setAccessoryView(nullptr);

    cell->caption().setText(L(row.caption));
    field.setText(valueForRow(ip));
    field.setTag(kFieldTagBase + ip.section * 10 + ip.row);
    const bool monthStart = ip.section == General && ip.row == 3;
    // Only the month start is typed in place. In the other rows the field merely displays text,
    // and being disabled it does not bring up the keyboard.
    field.setEnabled(monthStart);
    if (monthStart) {
        field.setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
        field.setAccessibilityLabel(L(row.caption));
    }
    // On a tablet the start screen cannot be chosen: the row is grey, has no arrow, and
    // tableViewDidSelectRow ignores a tap on it.
    const bool startScreenOnTablet = ip.section == General && ip.row == 2 && isTablet();
    if (startScreenOnTablet) {
        cell->caption().setTextColor(ui::Color::lightGray());
        field.setTextColor(ui::Color::lightGray());
    } else if (row.disclosure) {
        cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    }
    // These row numbers must agree with the places of the switch rows in kSettingsRows.
    if (ip.section == Misc) {
        if (ip.row == 0) cell->setAccessoryView(keyboardClicksOnOff_);
        if (ip.row == 1) cell->setAccessoryView(showAmountInNumbers_);
        if (ip.row == 4) cell->setAccessoryView(forecastRollover_);
    }
    return cell;
}

// Refuses selection for the rows that are worked in place: the month start field in General and
// the switch rows in Misc. The other three sections let every row through. Start Screen passes
// here on tablets too and is stopped later, in tableViewDidSelectRow.
std::optional<ui::IndexPath> SettingsViewController2::tableViewWillSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (ip.section == General) return ip.row == 3 ? std::nullopt : std::optional(ip);
    if (ip.section == Misc) return ip.row == 2 || ip.row == 3 ? std::optional(ip) : std::nullopt;
    return ip;
}

void SettingsViewController2::tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) {
    // Deselected at once, so no row is left highlighted when the user comes back from a child.
    table.deselectRow(ip, false);
    switch (ip.section) {
        case General:
            // The context strings given to the pickers here are compared exactly in
            // childControllerDone. If one were changed on one side alone, the answer would be
            // dropped while the picker still closed.
            if (ip.row == 0)
                openPicker({.screen = "GetName",
                            .title = L("Email"),
                            .caption = L("Email Address"),
                            .context = "Email",
                            .isEmail = true});
            if (ip.row == 1) openScreen("PasswordViewController");
            if (ip.row == 2 && !isTablet())
                openPicker({.screen = "SelectViewController",
                            .title = L("Start Page"),
                            .items = Utilities::getStartPageOptions(),
                            .context = "StartPage"});
            if (ip.row == 4)
                openPicker({.screen = "CurrencyCodePickerViewControllerMaster",
                            .title = L("Select Currency"),
                            .context = "PickDefaultCurrency"});
            break;
        case FamilySync:
            if (ip.row == 0) openFamilySync();
            if (ip.row == 1) Guides::open(Guides::kFamilySyncGuide);
            break;
        case Maintenance: {
            // Indexed by row, so the names must keep the order of the first three Maintenance
            // rows. Row 3 stands apart because it asks a question first instead of opening a
            // screen.
            static const char* const screens[] = {"EmailBackupViewController", "DBBackupRestoreVC",
                                                  "IconUploadViewController"};
            if (ip.row < 3) openScreen(screens[ip.row]);
            if (ip.row == 3) confirmFullReset();
            break;
        }
        case Support:
            if (ip.row == 0) Guides::open(Guides::kUserGuide);
            if (ip.row == 1) Guides::open(Guides::kFAQ);
            if (ip.row == 2) openScreen("SupportViewController");
            if (ip.row == 3) openScreen("AboutViewController");
            break;
        case Misc:
            if (ip.row == 2)
                openPicker({.screen = "SelectViewController",
                            .title = L("Forecast Period"),
                            .items = Utilities::getForecastOptions(),
                            .context = "ForecastPeriod"});
            if (ip.row == 3)
                openPicker({.screen = "SelectViewController",
                            .title = L("Account Forecast"),
                            .items = Utilities::getAccountForecastOptions(),
                            .context = "AccountForecastPeriod"});
            break;
    }
}

// The settings screen sits in a popover on tablets already, so its pickers are pushed on its own
// stack rather than shown in a popover of their own.
void SettingsViewController2::openPicker(const PickerSetup& setup) {
    // The catalogue returns a plain view controller, so the cast that succeeds tells which kind of
    // picker it is and which parts of the setup apply. For an unknown name the pointer is null,
    // every cast fails, and pushChild drops it.
    auto child = ScreenCatalogue::open(setup.screen);
    if (auto name = std::dynamic_pointer_cast<GetName>(child)) {
        name->titleString = setup.title;
        name->captionString = setup.caption;
        name->isEmail = setup.isEmail;
        name->delegate = this;
        name->delegateContext = setup.context;
    } else if (auto select = std::dynamic_pointer_cast<SelectViewController>(child)) {
        select->titleString = setup.title;
        select->items = setup.items;
        select->delegate = this;
        select->delegateContext = setup.context;
    } else if (auto currency = std::dynamic_pointer_cast<CurrencyCodePickerViewControllerMaster>(child)) {
        currency->delegate = this;
        currency->delegateContext = setup.context;
        currency->skipDefault = false;
    }
    pushChild(child);
}

void SettingsViewController2::openScreen(const std::string& name) { pushChild(ScreenCatalogue::open(name)); }

void SettingsViewController2::pushChild(std::shared_ptr<ui::ViewController> child) {
    // This check comes before the title is blanked, so a push that cannot happen leaves the screen
    // as it was.
    if (!child || !navigationController()) return;
    if (isTablet()) child->setContentSizeForViewInPopover({320, 416});
    setTitle({});
    navigationController()->pushViewController(child, true);
}

void SettingsViewController2::openFamilySync() {
    // Membership is checked before the network, so a member reaches the leave screen offline too;
    // only joining waits for a connection.
    if (Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") == "Y") {
        openScreen("LeaveGroupViewController");
    } else if (!svc::Reachability::isReachable()) {
        ui::AlertView::make(L("No network access at the moment"),
                            L("Please access the Family Sync menu when you have network access."), nullptr, L("OK"))
            ->show();
    } else {
        openScreen("JoinGroupViewController");
    }
}

void SettingsViewController2::popChild() {
    // Pops only when another screen lies on top. Without the check, an answer arriving after its
    // picker had gone would pop the settings screen itself.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() != this) nav->popViewController(true);
}

// Takes the answers of the name and list pickers. The second value must have the type its context
// expects, text for the e-mail and an integer for a list; otherwise nothing is stored. The pop
// comes last, so that the reload on return finds the new value.
void SettingsViewController2::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                  const fnd::Value& extraParam2, const fnd::Value&) {
    const std::string context = extraParam.asString();
    if (context == "Email" && extraParam2.isString()) BVAppSettings::updateEmail(extraParam2.asString());
    if (extraParam2.isInt()) {
        const auto index = static_cast<int>(extraParam2.asInt());
        // The index is checked against the same list the picker was given, so a number outside it
        // is not written: with four start pages, 0 to 3 are stored and 4 is ignored. Unlike the
        // forecast periods, this setting does not go through settingShown.
        if (context == "StartPage" && index >= 0 && index < static_cast<int>(Utilities::getStartPageOptions().size()))
            Utilities::runSql(fnd::sql("UPDATE Settings SET startPage = %d;", index), "Couldn't set startPage");
        // settingShown receives the result of the write, so an UPDATE reported as failed neither
        // clears the cache nor asks for a redraw.
        if (context == "ForecastPeriod" && index >= 0 &&
            index < static_cast<int>(Utilities::getForecastOptions().size()))
            settingShown(Utilities::runSql(fnd::sql("UPDATE Settings SET future2 = %d;", index),
                                           "Couldn't set forecast period"));
        if (context == "AccountForecastPeriod" && index >= 0 &&
            index < static_cast<int>(Utilities::getAccountForecastOptions().size()))
            settingShown(Utilities::runSql(fnd::sql("UPDATE Settings SET future3 = %d;", index),
                                           "Couldn't set account forecast period"));
    }
    popChild();
}

void SettingsViewController2::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                  const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                                                  const fnd::Value& extraParam4, const fnd::Value&) {
    // Both the code and the locale must be text before the currency changes; the nil values of a
    // cancel fail this test and the picker just closes.
    if (extraParam.asString() == "PickDefaultCurrency" && extraParam2.isString() && extraParam3.isString())
        HomeCurrency::change(extraParam2.asString(), extraParam3.asString(), extraParam4.asString());
    popChild();
}

void SettingsViewController2::keyboardClicksOnOffTapped() {
    // The switch has already flipped when its action runs, so isOn gives the new state. No refresh
    // follows, unlike for the other two switches.
    Utilities::runSql(fnd::sql("UPDATE Settings SET keyBoardClicks = %@;", yesNo(keyboardClicksOnOff_->isOn())),
                      "Couldn't set keyboardClicksOnOff");
}

void SettingsViewController2::showAmountInNumbersTapped() {
    Utilities::runSql(fnd::sql("UPDATE Settings SET showAmountInNumbers = %@;", yesNo(showAmountInNumbers_->isOn())),
                      "Couldn't set showAmountInNumbers");
    // Comes after the write and before the refresh, so that the other screens draw again only once
    // both are done.
    BVAppSettings::initCurrency();
    settingShown(true);
}

void SettingsViewController2::forecastRolloverTapped() {
    settingShown(Utilities::runSql(fnd::sql("UPDATE Settings SET future4 = %@;", yesNo(forecastRollover_->isOn())),
                                   "Couldn't set forecastRollover"));
}

// A setting that changes what other screens show: the home screen and the screen it shows draw
// again from the ledger.
void SettingsViewController2::settingShown(bool changed) {
    if (!changed) return;
    // The cache is emptied before the refresh is requested; the other way round, a home section
    // could be drawn again from old cached content.
    HomeViewCache::clearAll();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
}

namespace {
// Shared by the keystroke check and the check on Return, so both refusals read the same.
std::string monthStartRange() { return L("The month can start on a day from 1 to 28."); }
}  // namespace

// Only a day of the month below 29 can be typed: the text a keystroke leaves (over a selection,
// too) is at most two digits, read as a number up to 28. A refusal says so beside the field.
bool SettingsViewController2::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                              const std::string& replacement) {
    // Deleting is always allowed, even down to an empty field; storeMonthStart refuses an empty or
    // zero day on Return.
    if (replacement.empty()) return true;
    std::string result = field.text();
    // replace throws when its start lies past the end of the text, so the range is clamped first.
    // Typing 2 over the selected 5 of "15" gives "12" and passes; adding 9 after "2" gives "29"
    // and is refused.
    const std::size_t at = std::min(range.location, result.size());
    result.replace(at, std::min(range.length, result.size() - at), replacement);
    // Length and digits are tested before the number, so atoi sees two digits at most and cannot
    // overflow. "0" passes here because it may be the start of "05".
    const bool fits = result.size() <= 2 && result.find_first_not_of("0123456789") == std::string::npos &&
                      std::atoi(result.c_str()) <= 28;
    if (!fits) field.sayRefused(monthStartRange());
    return fits;
}

bool SettingsViewController2::textFieldShouldReturn(ui::TextField& field) {
    // The month start field is known by its tag, and its day is stored before the keyboard goes
    // away. When the day is refused, the method answers false without resigning, so the user can
    // go on typing.
    if (field.tag() == kFieldTagBase + General * 10 + 3 && !storeMonthStart(field)) return false;
    field.resignFirstResponder();
    return true;
}

bool SettingsViewController2::storeMonthStart(ui::TextField& field) {
    // An empty field reads as 0, so the lower bound refuses it just like a typed zero.
    const int day = std::atoi(field.text().c_str());
    if (day < 1 || day > 28) {
        // Only 1 to 28 are kept: the field keeps the keyboard and says so.
        field.sayRefused(monthStartRange());
        return false;
    }
    // The day already stored: nothing is stored again, and the alert said its word before.
    if (day == BVAppSettings::getMonthlyCycleStart()) return true;
    BVAppSettings::setMonthlyCycleStart(day);
    // A cycle that starts on day 1 is the plain calendar month: there is nothing to explain, and
    // day - 1 would put a 0 in the message.
    if (day != 1) {
        // The start day picks the wording and fills in both dates: 10 gives January 10 to February
        // 9, shown under January, and 20 gives January 20 to February 19, shown under February.
        const std::string message =
            day < 16 ? L("Please note this affects how expenses/income/budget appear under different months.\n\nFor "
                         "example, expenses for the period from January %d to February %d will appear under January "
                         "(as most days are in January).")
                     : L("Please note this affects how expenses/income/budget appear under different months.\n\nFor "
                         "example, expenses for the period from January %d to February %d will appear under February "
                         "(as most days are in February).");
        // This alert reports to the same handler as the reset question. Its only button has index
        // 0, which the handler ignores.
        ui::AlertView::make(L("Monthly cycle start date changed"), fnd::format(message, day, day - 1), this, L("OK"))
            ->show();
    }
    settingShown(true);
    return true;
}

void SettingsViewController2::confirmFullReset() {
    // "No" is passed as the cancel button and "Yes" as the other one. The handler takes every
    // index but 0 as consent, so the two must not change places.
    resetAlert_ = ui::AlertView::make(L("Fully reset Brivane?"),
                                      L("This will delete all data that you have entered and leave Brivane as if it "
                                        "was newly installed. Would you like to continue?"),
                                      this, L("No"), {L("Yes")});
    resetAlert_->show();
}

void SettingsViewController2::alertViewClickedButtonAtIndex(ui::AlertView&, int index) {
    // The handler does not look at which alert called it. Any further alert that names this screen
    // as its delegate must have no button beyond index 0, or that button would start a full reset.
    if (index != 0) fullReset();
}

void SettingsViewController2::fullReset() {
    const auto kept = FullReset::perform();
    // Without a result from the reset, the user is told and the method ends before
    // Suicide::commit. This alert has no delegate, so closing it does not come back to the handler
    // above.
    if (!kept) {
        ui::AlertView::make(L("Couldn't open the ledger"), UnopenedLedgerText::notKept(), nullptr, L("OK"))->show();
        return;
    }
    Suicide::commit(L("Brivane fully reset!"));
}
