/*
 * Presents a fixed series of help slides in a web view, with a button on either side of the
 * slide's number. slideIndex_ holds the current position: the button handlers keep it in range and
 * move it, and showSlide() renders whatever index it is given. The slide texts are constants,
 * localised and put into an HTML template each time a slide is shown.
 */
#include "Classes/screens/home/HelpViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/home/SlidesTemplate.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

namespace {

// Both strings are HTML and serve as lookup keys for L(), so editing one here also changes the key
// its translation is found by. The array is sized by kNumSlides: with fewer entries than that it
// would still compile, but the last slides would hold null pointers, so the two must be changed
// together.
struct Slide {
    const char* title;
    const char* body;
};

// Titles are looked up by their literal; each body is one localised fragment of list items.
constexpr Slide kSlides[HelpViewController::kNumSlides] = {
    {"<b>Overview</b>",
     "<li>Brivane is an integrated set of features to manage your expenses and cash flow.</li>"
     "<li>Track expenses and income with budgets, accounts, payees and bill tracking.</li>"
     "<li>Learn it step by step, starting with Expenses, and look through the User Guide.</li>"},
    {"<b>Overview (contd.)</b>",
     "<li>Paying a bill creates an expense and adjusts the account balance at the same time.</li>"
     "<li>Family Sync lets family members share one budget and the data entry, across all features including "
     "bills and accounts.</li>"
     "<li>The next slides introduce the eight main screens.</li>"},
    {"<b>8 Screens",
     "<li>Expense: enter and review expenses.</li><li>Income: record income.</li>"
     "<li>Budget: set budgets by category.</li><li>Bills and Payee: track bills and payments.</li>"
     "<li>Accounts: balances of your accounts.</li>"
     "<li>Reports: charts, and export by e-mail or Wi-Fi.</li><li>Search: find any expense.</li>"},
    {"<b>To Get Started:",
     "<li>Enter expenses first and watch the charts under Reports.</li>"
     "<li>Then add income, bills and payees, and accounts.</li>"
     "<li>Finally set budgets, beginning with the single total budget.</li>"},
    {"<b>Recurring Entries",
     "<li>Recurring expenses, income, bills and transfers are generated on the day they fall due, so only "
     "incurred expenses are shown.</li>"
     "<li>A recurring bill's next bill is generated on the current bill's due date.</li>"},
    {"<b>Multiple Currencies",
     "<li>Enter amounts in any currency chosen on the amount pad; the rate is fetched from the Internet by "
     "default.</li>"
     "<li>Each account has a base currency, set when it is created.</li>"
     "<li>An entry linked to an account must be in the home currency or the account's currency.</li>"},
    {"<b>Accounts",
     "<li>Keep checking, savings, credit, debit and cash accounts.</li>"
     "<li>Link expenses and income to them: expenses lower and income raises the balance.</li>"
     "<li>Set the opening balance in the account's currency with its as-of date.</li>"},
    {"<b>Payees and Bill Tracking",
     "<li>Keep your payees and the payments made to each.</li>"
     "<li>Enter bills as they come, and mark one paid by entering the matching expense.</li>"},
    {"<b>Recurring Expenses and Bills",
     "<li>Use recurring expenses for fixed automatic payments that need no reminder.</li>"
     "<li>Use recurring bills for varying amounts with reminders; they may be generated without an "
     "amount.</li>"},
    {"<b>Lookback",
     "<li>Expenses are classed as fixed, variable or discretionary, from which disposable income is "
     "computed.</li>"
     "<li>The look-back shows budget against expenses by category between a start and an end date.</li>"},
    {"<b>Budget Rollover",
     "<li>Turn it on from the budget menu with a start month and year.</li>"
     "<li>Unspent or overspent amounts carry over to the next month.</li>"
     "<li>Each category shows the amount available at the start of the month, the month's expenses and the "
     "balance.</li>"},
    {"<b>Family Sync",
     "<li>One device is the primary and creates the group; the others join it.</li>"
     "<li>The primary sends the initial data; from then on the devices sync by themselves.</li>"},
    {"<b>Thank you!",
     "<li>Please read the User Guide on brivane.app for more.</li>"
     "<li>We welcome your suggestions: write to support@brivane.app.</li>"},
};

// The left edge that the other x positions are measured from. The web view spans 20 to 300, so its
// middle is 160; the number label runs from 150 to 170, and the buttons, 26 wide, start at 120 and
// 174. Their centres, 133 and 187, are each 27 points from that middle.
constexpr double kSlideLeft = 20;

// Makes one of the two round buttons. A missing image leaves the button without a picture, but it
// still works and has its spoken label. The y of 347 puts its centre at 360, level with the number
// label, which is 40 high from 340.
std::shared_ptr<ui::Button> ringButton(const std::optional<ui::Image>& image, double x, const char* label,
                                       std::function<void()> action) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{x, 347, 26, 26});
    if (image) button->setBackgroundImage(*image);
    button->setAccessibilityLabel(L(label));
    // The action is moved into the handler, so the button owns it for as long as it exists.
    button->addTarget([action = std::move(action)](ui::Control&) { action(); });
    return button;
}

}  // namespace

HelpViewController::HelpViewController() { setTitle(L("Brivane")); }

void HelpViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Brivane"));
    webView_ = std::make_shared<ui::WebView>(ui::Rect{kSlideLeft, 20, 280, 320});
    prevButton_ =
        ringButton(iOS7Theme::appRingLeftImage(), kSlideLeft + 100, "Previous", [this] { leftButtonPressed(); });
    nextButton_ =
        ringButton(iOS7Theme::appRingRightImage(), kSlideLeft + 154, "Next", [this] { rightButtonPressed(); });
    // Has to exist before showSlide(0) below, which writes the slide's number into it as well as
    // loading the web view.
    slideNumber_ = std::make_shared<ui::Label>(ui::Rect{kSlideLeft + 130, 340, 20, 40});
    slideNumber_->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 16));
    slideNumber_->setTextAlignment(ui::TextAlignment::Center);
    slideNumber_->setBackgroundColor(ui::Color::clear());
    slideNumber_->setTextColor(ui::Color::black());
    // showSlide() doesn't set the index itself, so it is put to 0 here to match the slide being
    // shown.
    slideIndex_ = 0;
    showSlide(0);
    // The list's element type is spelled out because the members point to different view classes,
    // from which no common type could be deduced.
    for (const auto& v :
         std::initializer_list<std::shared_ptr<ui::View>>{webView_, prevButton_, nextButton_, slideNumber_})
        view()->addSubview(v);
    Theme::customizePopupView(*this);
}

// Stored on each appearance and not just at load, so coming back to the slides sets it again.
void HelpViewController::viewWillAppear(bool) { BVAppSettings::setScreenMajor(4); }

// Doesn't check the index: callers must pass 0 to kNumSlides - 1, or kSlides is read out of
// bounds.
void HelpViewController::showSlide(int index) {
    webView_->loadHTMLString(SlidesTemplate::fill(L(kSlides[index].title), L(kSlides[index].body),
                                                  UIColor_myadditions::appSlideBodyColorHex(),
                                                  UIColor_myadditions::appSlideBorderColorHex()),
                             SlidesTemplate::baseURL());
    // The number shown counts from 1, so index 0 appears as 1 and the thirteenth and last slide,
    // index 12, as 13.
    slideNumber_->setText(fnd::format("%d", index + 1));
}

void HelpViewController::leftButtonPressed() {
    // The index is lowered before it is passed on, so from 1 it shows slide 0. On the first slide
    // a tap does nothing; there is no wrap to the end.
    if (slideIndex_ > 0) showSlide(--slideIndex_);
}

void HelpViewController::rightButtonPressed() {
    // Stops one short of the count. With 13 slides, index 11 still moves on to 12, and at 12 a tap
    // leaves the last slide in place.
    if (slideIndex_ < kNumSlides - 1) showSlide(++slideIndex_);
}
