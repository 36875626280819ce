/*
 * Lets the user see, fetch or type the exchange rate between two currencies and returns it to a
 * delegate. Choosing a currency or flipping the pair starts a fetch on operationQueue_, whose
 * answer comes back to rateFetched on the main thread. Every rate reaches the field through
 * showRate, which remembers the rate and the exact text shown, so that saving can tell an
 * untouched field from a typed one. The opener sets the currencies, the flags and the delegate
 * before the view loads.
 */
#include "Classes/screens/entry/ExchangeRateViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/CurrencyCodePickerViewController.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Uses one image for both states, so pressing the button does not change its picture; if the image
// is missing the button is left alone.
void setTemplateImage(ui::Button& button, const std::string& name) {
    if (auto image = ImageCache::getTemplateImage(name)) {
        button.setImage(*image, ui::ControlState::Normal);
        button.setImage(*image, ui::ControlState::Highlighted);
    }
}

void styleRateCaption(ui::Label& label) {
    label.setFont(ui::Font::system(14));
    label.setTextColor(ui::Color::rgb(76, 86, 108));
    label.setShadowColor(ui::Color::whiteColor());
    label.setShadowOffset({0, 1});
}

}  // namespace

ExchangeRateViewController::ExchangeRateViewController() : ViewController("ExchangeRateView") {
    outlet("label1", label1_);
    outlet("label2", label2_);
    outlet("label3", label3_);
    outlet("status", status_);
    outlet("paidCurrencyField", paidCurrencyField_);
    outlet("defaultCurrencyField", defaultCurrencyField_);
    outlet("exchangeRateField", exchangeRateField_);
    outlet("selectCurrencyButton", selectCurrencyButton_);
    outlet("flipCurrencyButton", flipCurrencyButton_);
    outlet("fetchRateButton", fetchRateButton_);
    outlet("activityIndicator", activityIndicator_);
    action("pickPaidCurrency", [this](ui::View&) { pickPaidCurrency(); });
    action("flipCurrency", [this](ui::View&) { flipCurrency(); });
    action("fetchExchangeRate", [this](ui::View&) { fetchExchangeRate(); });
}

// Prepares the form for one given currency against the home currency. currencyFixed hides both
// ways of changing the pair, so the rate that comes back belongs to `currency`. The caller still
// has to show the form, and gets null when the catalogue has none.
std::shared_ptr<ExchangeRateViewController> ExchangeRateViewController::askingForRateOf(
    const std::string& currency, ChildViewControllerDelegate* delegate, const std::string& context) {
    auto form = ScreenCatalogue::open<ExchangeRateViewController>("ExchangeRateViewController");
    if (!form) return nullptr;
    form->delegate = delegate;
    form->delegateContext = context;
    form->paidCurrency = currency;
    form->defaultCurrency = BVAppSettings::getNativeCurrency();
    form->currencyFixed = true;
    return form;
}

// Meant for the values this form answers with: "Cancel" sends nulls, which fail the isString
// tests, so nothing is stored. ratesChanged runs only after storeRate has reported success.
void ExchangeRateViewController::storeAskedRate(const fnd::Value& currency, const fnd::Value& rate) {
    if (currency.isString() && rate.isString() && HomeCurrency::storeRate(currency.asString(), rate.asString()))
        HomeCurrency::ratesChanged();
}

void ExchangeRateViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Currency"));
    for (auto* label : {label1_.get(), label2_.get(), label3_.get(), status_.get()}) styleRateCaption(*label);
    for (auto* field : {paidCurrencyField_.get(), defaultCurrencyField_.get(), exchangeRateField_.get()})
        field->setFont(ui::Font::system(14));
    paidCurrencyField_->setText(paidCurrency);
    defaultCurrencyField_->setText(defaultCurrency);
    // The opener's rate goes through showRate as well, so saving it untouched returns that same
    // rate and not a second reading of its text.
    showRate(Rate::fromText(exchangeRate));
    status_->setText(statusText);
    status_->setHidden(statusText.empty());
    // Codes come from the list or the flip only.
    paidCurrencyField_->setEnabled(false);
    defaultCurrencyField_->setEnabled(false);
    // At most one of the two buttons is visible: a transfer shows the flip, another entry shows
    // the currency list, and a fixed currency hides both.
    selectCurrencyButton_->setHidden(forTransfer || currencyFixed);
    flipCurrencyButton_->setHidden(!forTransfer || currencyFixed);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { saveExchangeRate(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    setTemplateImage(*selectCurrencyButton_, "Disclosure.png");
    setTemplateImage(*flipCurrencyButton_, "Swap.png");
    setTemplateImage(*fetchRateButton_, "Download.png");
    Theme::customizePopupView(*this);
    exchangeRateField_->setDelegate(this);
    exchangeRateField_->setMaxLength(TypingBounds::kRate);
    exchangeRateField_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    exchangeRateField_->setReturnKeyType(ui::ReturnKeyType::Done);
}

bool ExchangeRateViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void ExchangeRateViewController::pickPaidCurrency() {
    auto list = ScreenCatalogue::open<CurrencyCodePickerViewController>("CurrencyCodePickerViewController");
    // The list is pushed on the navigation stack, so without a navigation controller there is
    // nowhere to show it.
    if (!list || !navigationController()) return;
    list->delegate = this;
    list->delegateContext = "PickPaidCurrency";
    if (ui::Device::isTablet()) list->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(list, true);
}

void ExchangeRateViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& context,
                                                     const fnd::Value& code, const fnd::Value&) {
    // A cancelled list sends no code: the old currency and its rate stay, and only the pop below
    // happens. A chosen code must be in the field before the fetch, which reads its pair from the
    // fields.
    if (context.asString() == "PickPaidCurrency" && code.isString()) {
        paidCurrencyField_->setText(code.asString());
        fetchExchangeRate();
    }
    if (navigationController()) navigationController()->popViewController(true);
}

// The pair is swapped through a copy, because the first setText overwrites the paid currency: EUR
// to USD becomes USD to EUR. The fetch follows both writes so that it asks for the new direction.
void ExchangeRateViewController::flipCurrency() {
    const std::string paid = paidCurrencyField_->text();
    paidCurrencyField_->setText(defaultCurrencyField_->text());
    defaultCurrencyField_->setText(paid);
    fetchExchangeRate();
}

void ExchangeRateViewController::fetchExchangeRate() {
    status_->setText(L("Fetching exchange rate.."));
    status_->setHidden(false);
    activityIndicator_->setHidden(false);
    activityIndicator_->startAnimating();
    // The codes are copied here, on the calling thread, so the background job works on its own
    // strings and never touches the controls.
    const std::string paid = paidCurrencyField_->text(), target = defaultCurrencyField_->text();
    // The operation holds the screen until its answer has been handled on the main thread.
    auto self = std::static_pointer_cast<ExchangeRateViewController>(shared_from_this());
    // The lambda is mutable so that it can move `self` on into the posted answer. A copy would
    // leave the job with a hold of its own, and the screen might then be destroyed on the
    // background thread.
    operationQueue_.add([self, paid, target]() mutable {
        auto rate = Utilities::fetchExchangeRateFrom(paid, target);
        fnd::logf("Exchange %@ to %@ rate: %@", paid, target, rate.value_or("(none)"));
        // The last hold on the screen goes with the answer, on the main thread.
        fnd::RunLoop::main().post(
            [self = std::move(self), paid, target, rate] { self->rateFetched(paid, target, rate); });
    });
}

// Runs even if the user has left the screen meanwhile, so a fetched rate can still be stored. It
// files the rate under the codes the request was made with and does not read them from the fields
// again.
void ExchangeRateViewController::rateFetched(const std::string& paid, const std::string& target,
                                             const std::optional<std::string>& rate) {
    if (rate) {
        showRate(Rate::fromText(*rate));
        status_->setText("");
        status_->setHidden(true);
        // Only rates into the home currency are kept: with home currency USD, a fetched EUR to USD
        // rate is stored, while USD to EUR is just shown. A failed store skips the change notice.
        if (target == BVAppSettings::getNativeCurrency() && HomeCurrency::storeRate(paid, *rate))
            HomeCurrency::ratesChanged();
    } else {
        // After a failed fetch the field falls back to the rate already known for this pair, or is
        // blanked when there is none, and the message invites the user to type one.
        const auto stored = Utilities::knownExchangeRateFrom(paid, target);
        showRate(stored);
        status_->setText(L("Couldn't get latest rate. Please enter manually."));
        status_->setHidden(false);
    }
    activityIndicator_->stopAnimating();
    activityIndicator_->setHidden(true);
}

// shownRate_ and shownText_ must change together, since fieldRate relies on the text standing for
// that rate. With no rate the text is empty and the field is cleared.
void ExchangeRateViewController::showRate(const std::optional<Rate>& rate) {
    shownRate_ = rate;
    shownText_ = rate ? rate->typed(BVAppSettings::getLocale()) : "";
    exchangeRateField_->setText(shownText_);
}

Rate::Reading ExchangeRateViewController::fieldRate() const {
    // While the text is still what showRate wrote, the remembered rate is returned as it is, so
    // nothing is lost by formatting it for the locale and reading it back. Any edit leads to a
    // fresh reading, which may end in a refusal.
    if (shownRate_ && exchangeRateField_->text() == shownText_) return {shownRate_, {}};
    return Rate::read(exchangeRateField_->text(), BVAppSettings::getLocale());
}

void ExchangeRateViewController::saveExchangeRate() {
    const Rate::Reading typed = fieldRate();
    // A refused text keeps the form open with the reason in the status line, and the delegate is
    // not called.
    if (!typed.rate) {
        status_->setText(typed.refusal);
        status_->setHidden(false);
        return;
    }
    if (delegate)
        delegate->childControllerDone(*this, false, delegateContext, paidCurrencyField_->text(), typed.rate->plain());
}

// Null for both currency and rate is how the receiver recognises that nothing was chosen;
// storeAskedRate ignores such an answer.
void ExchangeRateViewController::returnToPrevious() {
    if (delegate) delegate->childControllerDone(*this, false, delegateContext, nullptr, nullptr);
}

// Return just ends the typing; the text is not checked until "Save" is pressed.
bool ExchangeRateViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }
