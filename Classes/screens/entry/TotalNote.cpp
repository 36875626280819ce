/*
 * Builds the tappable line for the amounts a total leaves out and takes the rate form's answer
 * back to the list. make picks the currency to ask and keeps it in currency_, which the tap
 * handler reads later, so the latest make that produced a line decides what a tap asks.
 */
#include "Classes/screens/entry/TotalNote.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Button.h"

std::shared_ptr<ui::View> TotalNote::make(double width, const HomeTotal& total) {
    const std::string line = total.leftOutLine();
    if (line.empty()) return nullptr;
    currency_ = currencyToAsk(total);
    auto note = std::make_shared<ui::View>(ui::Rect{0, 0, width, kHeight});
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{15, 0, width - 30, kHeight});
    button->setOutletName("missingRate");
    button->setTitle(line);
    button->setFont(ui::Font::system(12));
    button->setTitleColor(UIColor_myadditions::appTextColor2());
    button->setContentAlignment(ui::TextAlignment::Left);
    button->setAutoresizingMask(ui::FlexibleWidth);
    // The handler captures this, so the note must outlive the button it is given to.
    button->addTarget([this](ui::View& tapped) { askForRate(tapped); });
    button->setEnabled(!currency_.empty());
    note->addSubview(button);
    return note;
}

// The first currency whose missing rate left something out and still has none: never the home
// currency (its rate is 1 by definition), never one whose rate was given meanwhile.
std::string TotalNote::currencyToAsk(const HomeTotal& total) {
    for (const std::string& code : total.lackingRates())
        if (!Utilities::rateToHome(code)) return code;
    return "";
}

void TotalNote::askForRate(ui::View& line) {
    // The rate may have been stored since the line was made, so it is looked up again before a
    // form opens.
    if (currency_.empty() || Utilities::rateToHome(currency_)) return;
    if (auto rates = ExchangeRateViewController::askingForRateOf(currency_, this, "MissingRate"))
        children_.open(rates, line);
}

void TotalNote::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value& currency,
                                    const fnd::Value& rate) {
    ExchangeRateViewController::storeAskedRate(currency, rate);
    children_.close();
    // The refresh runs last, so that the list recounts with the rate already stored.
    if (refresh_) refresh_();
}
