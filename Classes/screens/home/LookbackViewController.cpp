/*
 * Compares budget, expenses and income over a date range and draws the result as an HTML page in a
 * web view. The text of the two date fields is the one source of the range: updateView has
 * computeAmounts convert it to SQLite dates and refill amounts_, then chartPage or tablesPage
 * builds the page from those amounts, as webViewMode_ says. Appearing, switching the mode and, on
 * tablets, a date picker's answer lead to updateView. When the page has loaded, the web view's
 * callback stops the spinner and brings the mode button in line with it.
 */
#include "Classes/screens/home/LookbackViewController.h"

#include <cmath>
#include <cstdint>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/home/HomeFigures.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Classes/screens/home/LookbackCategoryViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Both end days count. The type belongs to the subcategory, not to the expense, hence the
// subquery: giving a subcategory another type moves its past expenses along with it. Rows whose
// isDetailEntry is not 'Y' are left out.
double expenseOfType(int type, const std::string& start, const std::string& end) {
    return HomeFigures::sum(fnd::sql("select sum(amount) from Expense where isDetailEntry = 'Y' and date >= date(%@) "
                                     "and date <= date(%@) and subcatKey in (Select key from SubCategory where "
                                     "expenseType = %d);",
                                     start, end, type),
                            "Couldn't get expenses of the expense type");
}

// The tables paste these strings straight into markup, so a character such as & or < in a printed
// amount has to be escaped here.
std::string lookbackAmount(double value) {
    return fnd::HtmlEscape::text(BVAppSettings::getPrintStringForAmount(value));
}
// A balance of exactly 0 still gets the green.
const char* balanceColor(double balance) { return balance >= 0 ? "#42CD00" : "#FF2D55"; }
// Cuts toward zero instead of rounding: 99.9 becomes 99 and -99.9 becomes -99. The chart takes
// these whole numbers, while the tables print the amounts uncut.
std::int64_t truncated(double value) { return static_cast<std::int64_t>(std::trunc(value)); }

// The balance is budget minus expense, so a budget of 500 with expenses of 620 shows -120 in red.
std::string typeRow(const std::string& name, double budget, double expense) {
    return fnd::format(
        "<tr><td align=\"center\">%@</td><td align=\"right\">%@</td><td align=\"right\">%@</td><td align=\"right\" "
        "style=\"color: %@\">%@</td></tr>",
        name, lookbackAmount(budget), lookbackAmount(expense), balanceColor(budget - expense),
        lookbackAmount(budget - expense));
}

// The third column is income minus spent, and the caller's headings decide what that means. With
// income 3000 and expenses of 1200 fixed, 500 variable and 400 discretionary, the table of all
// expenses shows 900 and the one of essential expenses 1300.
std::string balanceTable(const std::string& first, const std::string& second, const std::string& third, double income,
                         double spent) {
    return fnd::format(
        "<table class=\"prettytable\"><tr><th style=\"width:70px\">%@</th><th style=\"width:70px\">%@</th><th "
        "style=\"width:70px\">%@</th><tr><tr><td align=\"center\">%@</td><td align=\"center\">%@</td><td "
        "align=\"center\" style=\"color: %@\">%@</td></tr></table>",
        first, second, third, lookbackAmount(income), lookbackAmount(spent), balanceColor(income - spent),
        lookbackAmount(income - spent));
}

}  // namespace

// The strings are the names by which the layout finds its outlets and actions, so renaming one
// here means renaming it in the layout too. viewDidLoad uses the outlets without null checks and
// relies on their being filled by then.
LookbackViewController::LookbackViewController() : ViewController(ui::Layout::forDevice("LookBackView")) {
    outlet("lookbackStartDateCaption", lookbackStartDateCaption);
    outlet("lookbackEndDateCaption", lookbackEndDateCaption);
    outlet("lookbackStartDate", lookbackStartDate);
    outlet("lookbackEndDate", lookbackEndDate);
    outlet("lookbackStartDateButton", lookbackStartDateButton);
    outlet("lookbackEndDateButton", lookbackEndDateButton);
    outlet("webView", webView_);
    outlet("activityIndicator", activityIndicator);
    outlet("lookbackCategoryButton", lookbackCategoryButton);
    outlet("lookbackInfoButton", lookbackInfoButton);
    outlet("innerView", innerView);
    action("selectLookbackStartDate", [this](ui::View&) { selectLookbackStartDate(); });
    action("selectLookbackEndDate", [this](ui::View&) { selectLookbackEndDate(); });
    action("lookbackCategoryButtonPressed", [this](ui::View&) { lookbackCategoryButtonPressed(); });
    action("lookbackInfoButtonPressed", [this](ui::View&) { lookbackInfoButtonPressed(); });
}

// webView() hands out shared ownership, so the web view can outlive this screen; clearing the
// delegate keeps its callbacks from reaching a destroyed object.
LookbackViewController::~LookbackViewController() {
    if (webView_) webView_->setDelegate(nullptr);
}

void LookbackViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // The button made below starts with the table icon because it shows the mode a tap leads to,
    // not the one on screen. The two must be changed together.
    webViewMode_ = kBarChart;
    lookbackStartDateCaption->setText(L("Start date"));
    lookbackEndDateCaption->setText(L("End date"));
    lookbackCategoryButton->setTitle(L("Lookback by Category"));

    chartModeButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    if (auto image = ImageCache::getTemplateImage("Number.png")) chartModeButton_->setBackgroundImage(*image);
    chartModeButton_->setAccessibilityLabel(L("Table"));
    chartModeButton_->addTarget([this](ui::Control&) { modeButtonPressed(); });
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(chartModeButton_));

    for (const auto& label : {lookbackStartDateCaption, lookbackEndDateCaption}) label->setFont(ui::Font::system(14));
    for (const auto& field : {lookbackStartDate, lookbackEndDate}) {
        field->setFont(ui::Font::system(14));
        field->setEnabled(false);  // picked, never typed
    }
    // Set before the first page is loaded in viewWillAppear, so that this load already drives the
    // spinner and the mode button.
    webView_->setDelegate(this);

    // An oldest expense on the 17th of a month makes the range start on the 1st of that month.
    std::string oldest = Utilities::getSingleValueFromSql(
        "SELECT date(date, 'start of month') FROM Expense ORDER BY date LIMIT 1;", "Couldn't get the oldest expense");
    // With no expense in the ledger the query gives no value, and the range falls back to the
    // current month alone.
    if (oldest.empty())
        oldest = Utilities::getSingleValueFromSql("SELECT date('now', 'localtime', 'start of month')",
                                                  "Couldn't get this month's start");
    lookbackStartDate->setText(Utilities::getLocaleMediumDateFromDate(oldest));
    // SQLite applies the modifiers from left to right. Going to the 1st before adding a month
    // matters: from 31 January, a month added first would land in early March. From 1 February, a
    // month on and a day back gives the last day of February, in leap years too.
    lookbackEndDate->setText(Utilities::getLocaleMediumDateFromDate(Utilities::getSingleValueFromSql(
        "SELECT date('now', 'localtime', 'start of month', '+1 month', '-1 day')", "Couldn't get this month's end")));

    // Enlarges the button by 25 on each side around the same centre: a 20 by 20 frame at (280, 40)
    // becomes 70 by 70 at (255, 15).
    const ui::Rect info = lookbackInfoButton->frame();
    lookbackInfoButton->setFrame({info.x - 25, info.y - 25, info.width + 50, info.height + 50});
    Theme::customizeFormView(*this, innerView.get());
    if (auto disclosure = ImageCache::getTemplateImage("Disclosure.png"))
        for (const auto& button : {lookbackStartDateButton, lookbackEndDateButton}) {
            button->setImage(*disclosure);
            button->setImage(*disclosure, ui::ControlState::Highlighted);
            button->setContentAlignment(ui::TextAlignment::Right);
        }
    if (!ui::Device::isTablet()) view()->setBackgroundColor(ui::Color::whiteColor());
}

// Runs at each appearance, not just the first, so the amounts take in a newly picked range and
// changes made to the ledger meanwhile. The title is set here because opening the category list
// blanks it.
void LookbackViewController::viewWillAppear(bool) {
    setTitle(L("Lookback"));
    updateView();
    BVAppSettings::setScreenMajor(2);
}

bool LookbackViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return ScreenLook::allowsOrientation(orientation);
}

// ---- The amounts and the page ----

void LookbackViewController::computeAmounts() {
    // The fields hold the locale's display form, which SQL cannot compare, so both ends are
    // converted back before use.
    const std::string start = Utilities::getSQLiteDateFromMediumDate(lookbackStartDate->text());
    const std::string end = Utilities::getSQLiteDateFromMediumDate(lookbackEndDate->text());
    Amounts& a = amounts_;
    // The type numbers 0, 1 and 2 stand for fixed, variable and discretionary, and must agree with
    // the calls of expenseOfType below.
    a.budgetFixed = BudgetCalc::getBudgetForExpenseType(0, start, end);
    a.budgetVariable = BudgetCalc::getBudgetForExpenseType(1, start, end);
    a.budgetDiscretionary = BudgetCalc::getBudgetForExpenseType(2, start, end);
    a.budgetTotal = a.budgetFixed + a.budgetVariable + a.budgetDiscretionary;
    a.expenseFixed = expenseOfType(0, start, end);
    a.expenseVariable = expenseOfType(1, start, end);
    a.expenseDiscretionary = expenseOfType(2, start, end);
    // A sum of the three types, not a query of its own: an expense whose subcategory has some
    // other type is missing from the total as well.
    a.expenseTotal = a.expenseFixed + a.expenseVariable + a.expenseDiscretionary;
    a.incomeTotal = HomeFigures::sum(
        fnd::sql("select sum(amount) from Income WHERE date >= date(%@) and date <= date(%@);", start, end),
        "Couldn't get income of the range");
}

void LookbackViewController::updateView() {
    // Queries the ledger again even when just the mode has changed, so both pages show current
    // amounts.
    computeAmounts();
    const std::string page = webViewMode_ == kBarChart ? chartPage() : tablesPage();
    // An empty page means that the template could not be read; the web view then keeps what it was
    // showing.
    if (!page.empty()) webView_->loadHTMLString(page, HtmlTemplate::baseURL());
}

std::string LookbackViewController::chartPage() const {
    auto page = HtmlTemplate::read(ui::Device::isTablet() ? "LookbackBar_iPad" : "LookbackBar");
    if (!page) return {};
    const Amounts& a = amounts_;
    // The budgetType values are fixed English keys and stay untranslated; the translated names go
    // into the page separately through the placeholders below.
    const std::string data = fnd::format(
        "{ budgetType: \"Fixed\", budget: %d, expense: %d },{ budgetType: \"Variable\", budget: %d, expense: %d},{ "
        "budgetType: \"Discretionary\", budget: %d, expense: %d}",
        truncated(a.budgetFixed), truncated(a.expenseFixed), truncated(a.budgetVariable), truncated(a.expenseVariable),
        truncated(a.budgetDiscretionary), truncated(a.expenseDiscretionary));
    // The escaping follows the place of each text: scriptString for names that land inside script,
    // text for the message that lands in markup.
    HtmlTemplate::replace(*page, "BODY_COLOR_STRING", UIColor_myadditions::appBodyPageColorHex2());
    HtmlTemplate::replace(*page, "FIXED_STRING", fnd::HtmlEscape::scriptString(L("Fixed")));
    HtmlTemplate::replace(*page, "VARIBALE_STRING", fnd::HtmlEscape::scriptString(L("Variable")));
    HtmlTemplate::replace(*page, "DISCRETIONARY_STRING", fnd::HtmlEscape::scriptString(L("Discretionary")));
    HtmlTemplate::replace(*page, "NO_EXPENSE_DATA_STRING", fnd::HtmlEscape::text(L("No Expense Data")));
    HtmlTemplate::replace(*page, "BV_COLOR_SCHEME", fnd::format("%d", UIColor_myadditions::getColorScheme()));
    // Filled in last, so the replacements above cannot touch anything inside the chart data.
    // tablesPage keeps the same order for its table body.
    HtmlTemplate::replace(*page, "BAR_CHART_BODY_1", data);
    return *page;
}

std::string LookbackViewController::tablesPage() const {
    auto page = HtmlTemplate::read("lookbacktable");
    if (!page) return {};
    const Amounts& a = amounts_;
    std::string body = fnd::format(
        "<table class=\"prettytable\"><tr><th style=\"width:70px\">%@</th><th style=\"width:70px\">%@</th><th "
        "style=\"width:70px\">%@</th><th style=\"width:70px\">%@</th><tr>",
        L("Expense Type"), L("Budget"), L("Expense"), L("Balance"));
    body += typeRow(L("Fixed"), a.budgetFixed, a.expenseFixed);
    body += typeRow(L("Variable"), a.budgetVariable, a.expenseVariable);
    body += typeRow(L("Discretionary"), a.budgetDiscretionary, a.expenseDiscretionary);
    // The total row goes through typeRow as well, so its balance is total budget minus total
    // expense, and the table is closed here.
    body += typeRow(L("Total"), a.budgetTotal, a.expenseTotal) + "</table>";
    body += balanceTable(L("Total Income"), L("Total Expense"), L("Balance"), a.incomeTotal, a.expenseTotal);
    // Essential expenses leave out the discretionary ones, so this table differs from the one
    // before by exactly that amount.
    body += balanceTable(L("Total Income"), L("Essential Expenses"), L("Disposable Income"), a.incomeTotal,
                         a.expenseFixed + a.expenseVariable);
    const bool tablet = ui::Device::isTablet();
    HtmlTemplate::replace(
        *page, "BODY_COLOR_STRING",
        tablet ? UIColor_myadditions::appBodyPageColorHex() : UIColor_myadditions::appBodyPageColorHex2());
    HtmlTemplate::replace(*page, "BV_DEVICE_WIDTH", tablet ? "447" : "320");
    HtmlTemplate::replace(*page, "TABLE_BODY_1", body);
    return *page;
}

void LookbackViewController::modeButtonPressed() {
    // Works because the two modes are 0 and 1: 1 - 1 gives the tables, 1 - 0 the chart. A third
    // mode would need another way to switch.
    webViewMode_ = 1 - webViewMode_;
    updateView();
}

void LookbackViewController::webViewDidStartLoad(ui::WebView&) { activityIndicator->startAnimating(); }

// The button changes here and not in modeButtonPressed, so until the new page has loaded it still
// matches the old one. As at the start, it shows the other mode: the table icon over a chart, the
// chart icon over the tables.
void LookbackViewController::webViewDidFinishLoad(ui::WebView&) {
    activityIndicator->stopAnimating();
    const bool chart = webViewMode_ == kBarChart;
    if (auto image = ImageCache::getTemplateImage(chart ? "Number.png" : "BarChart.png"))
        chartModeButton_->setBackgroundImage(*image);
    chartModeButton_->setAccessibilityLabel(chart ? L("Table") : L("Bar Chart"));
}

// ---- The range ----

void LookbackViewController::selectLookbackStartDate() {
    pickDate("StartDate", L("Lookback Start Date"), *lookbackStartDate);
}

void LookbackViewController::selectLookbackEndDate() { pickDate("EndDate", L("Lookback End Date"), *lookbackEndDate); }

// Both date buttons share this. The context travels through the picker and comes back as
// extraParam, which is how childControllerDone knows the field to write.
void LookbackViewController::pickDate(const char* context, const std::string& caption, ui::TextField& field) {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = context;
    // The picker opens on the day the field shows, read back from its text.
    picker->date = Utilities::getNSDateFromMediumStringDate(field.text());
    picker->labelString = caption;
    children_.open(picker, field, ui::ArrowUp);
}

void LookbackViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                 const fnd::Value& extraParam2, const fnd::Value&) {
    const std::string context = extraParam.asString();
    // After Cancel there is no date, so both fields stay as they are.
    if (extraParam2.isDate()) {
        // The day is kept in two forms: the locale's for the field, and SQLite's year-month-day
        // for the comparisons, where text order is also date order.
        const std::string chosen = Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date());
        const std::string day = Utilities::getSQLiteDateFromNSDate(*extraParam2.date());
        if (context == "StartDate") {
            lookbackStartDate->setText(chosen);
            // With a range of 1 to 31 January, picking 10 February as the start moves the end to
            // 10 February too, which leaves a range of one day. Picking an end before the start
            // pulls the start back in the same way.
            if (day > Utilities::getSQLiteDateFromMediumDate(lookbackEndDate->text()))
                lookbackEndDate->setText(lookbackStartDate->text());
        } else if (context == "EndDate") {
            lookbackEndDate->setText(chosen);
            if (Utilities::getSQLiteDateFromMediumDate(lookbackStartDate->text()) > day)
                lookbackStartDate->setText(lookbackEndDate->text());
        }
    }
    // Runs after Cancel too, where it draws the unchanged range again.
    if (ui::Device::isTablet()) updateView();
    // Phones pop back to the screen, whose appearance computes and draws the new range.
    children_.close();
}

// ---- The category list and the info ----

void LookbackViewController::lookbackCategoryButtonPressed() {
    auto categories = ScreenCatalogue::open<LookbackCategoryViewController>("LookbackCategoryViewController");
    // Checked before the title is touched, so a failed opening leaves this screen as it was.
    if (!categories || !navigationController()) return;
    categories->startDate = lookbackStartDate->text();
    categories->endDate = lookbackEndDate->text();
    categories->categoryKey = 0;
    // Stays blank until viewWillAppear sets it again on the way back.
    setTitle("");
    navigationController()->pushViewController(categories, true);
}

void LookbackViewController::lookbackInfoButtonPressed() {
    ui::AlertView::make(
        L("Lookback"),
        L("1. Budget amounts for the period are calculated from the monthly budget amounts.\n\n2. Essential expenses "
          "are calculated as the sum of fixed and variable expenses.\n\n3. Disposable income is defined as income "
          "remaining after paying for all essential expenses; it is income remaining for spending and saving. It is "
          "also referred to as discretionary income. Please look up this term in Google for additional information."),
        nullptr, L("OK"), {})
        ->show();
}
