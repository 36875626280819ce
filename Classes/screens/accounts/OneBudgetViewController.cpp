/*
 * Shows the stored total budget in a field that can't be typed into and changes it through the
 * amount pad. A tap on the button over the field opens the pad; its answer comes back in
 * aiControllerDone, which puts it in the field and has saveOneBudgetSettings read it from there.
 * storedBudget_ remembers the last amount known to be in the ledger, so that confirming the same
 * amount writes nothing.
 */
#include "Classes/screens/accounts/OneBudgetViewController.h"

#include <cmath>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/accounts/BudgetAmountPad.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"

void OneBudgetViewController::loadView() {
    auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 416});
    view->setBackgroundColor(ui::Color::whiteColor());
    view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setView(view);
}

void OneBudgetViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("One Budget"));
    // Centres the 320-point column on wider phones: a width of 375 gives floor(27.5) = 27. The max
    // below keeps a view narrower than 320 from pushing the column off the left edge.
    const double x = ui::Device::isTablet() ? 0 : std::floor((view()->bounds().width - 320) / 2);
    auto container = std::make_shared<ui::View>(ui::Rect{std::max(0.0, x), 0, 320, 750});
    view()->addSubview(container);

    budgetAmountCaption_ = std::make_shared<ui::Label>(ui::Rect{72, 20, 175, 21}, L("Total Budget Amount"));
    budgetAmountCaption_->setTextAlignment(ui::TextAlignment::Center);
    budgetAmountCaption_->setFont(ui::Font::system(16));
    budgetAmountCaption_->setBackgroundColor(ui::Color::clear());

    budgetAmount_ = std::make_shared<ui::TextField>(ui::Rect{94, 42, 132, 39});
    budgetAmount_->setOutletName("budgetAmount");
    budgetAmount_->setBorderStyle(ui::BorderStyle::RoundedRect);
    budgetAmount_->setTextAlignment(ui::TextAlignment::Right);
    budgetAmount_->setFont(ui::Font::boldSystem(22));
    budgetField_.bind(*budgetAmount_);
    // One read feeds both the field and storedBudget_, so the comparison made when saving starts
    // from the amount on show.
    const std::string stored =
        Utilities::getSingleValueFromSql("SELECT initialBudget FROM Settings;", "Couldn't get initialBudget");
    budgetField_.showPadAnswer(stored, BVAppSettings::getNativeCurrency());
    storedBudget_ = Money::fromStoredText(stored, BVAppSettings::getNativeCurrency());
    budgetAmount_->setClearsOnBeginEditing(ui::Device::isTablet());
    // The field only displays; input comes through enterAmountButton_, which has the same frame.
    budgetAmount_->setEnabled(false);

    currency_ = std::make_shared<ui::Label>(ui::Rect{189, 68, 29, 12}, BVAppSettings::getNativeCurrency());
    currency_->setTextAlignment(ui::TextAlignment::Right);
    currency_->setTextColor(ui::Color::lightGray());
    currency_->setBackgroundColor(ui::Color::clear());
    currency_->setFont(ui::Font::boldSystem(9));

    infoButton_ = std::make_shared<ui::Button>(ui::ButtonType::InfoDark, ui::Rect{32, 40, 40, 40});
    infoButton_->setAccessibilityLabel(L("Total Budget Amount"));
    infoButton_->addTarget([this](ui::View&) { infoButtonPressed(); });
    enterAmountButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{94, 42, 132, 39});
    enterAmountButton_->setAccessibilityLabel(L("Enter total budget"));
    enterAmountButton_->addTarget([this](ui::View&) { enterAmount(); });

    container->addSubview(budgetAmountCaption_);
    container->addSubview(budgetAmount_);
    container->addSubview(infoButton_);
    container->addSubview(currency_);
    // Added after the field, so it lies on top of it and takes the taps.
    container->addSubview(enterAmountButton_);
}

void OneBudgetViewController::viewWillAppear(bool) { setTitle(L("One Budget")); }

void OneBudgetViewController::enterAmount() {
    BudgetAmountPad::open(children_, *this, *this, L("OneBudget"), currency_->text(),
                          budgetField_.forPad(currency_->text()), *budgetAmount_, ui::ArrowLeft);
}

void OneBudgetViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                               const std::string& currencyAmount, const std::string&) {
    // The order matters: saveOneBudgetSettings takes no argument and reads the field, so the
    // answer must be in it first.
    budgetField_.showPadAnswer(currencyAmount, currency);
    currency_->setText(currency);
    saveOneBudgetSettings();
    // The pad closes whether or not the amount was saved.
    children_.close();
}

void OneBudgetViewController::saveOneBudgetSettings() {
    // Asked before anything is read or written; on a no, both the ledger and storedBudget_ stay as
    // they are.
    if (!SyncServer::primaryOpOkayForSync()) return;
    const Money::Reading amount =
        budgetField_.read(BVAppSettings::getNativeCurrency(), L("The amount is not a number."));
    // Returns nothing, so the checks below can show the alert and leave the method in one
    // statement.
    const auto refuse = [](const std::string& message) {
        ui::AlertView::make(L("One Budget"), message, nullptr, L("OK"), {})->show();
    };
    if (!amount.money) return refuse(amount.refusal);
    // If storedBudget_ holds no value it equals no amount that was read, and the write goes ahead.
    if (amount.money == storedBudget_) return;  // the budget it has
    if (!BudgetSync::setOneBudget(amount.money->plain()))
        return refuse(WriteRules::failureText(L("Couldn't save the total budget.")));
    // Updated only after a successful write. After a failed one the old value stays, so confirming
    // the same amount again is another attempt and not taken for unchanged.
    storedBudget_ = amount.money;
}

void OneBudgetViewController::infoButtonPressed() {
    ui::AlertView::make(L("Total Budget Amount"),
                        L("You can set one total budget amount instead of setting budget amounts at the "
                          "Category/Subcategory level."),
                        nullptr, L("OK"), {})
        ->show();
}
