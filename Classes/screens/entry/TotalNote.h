#pragma once
// The short line a list shows under its home-currency total when the total leaves amounts out for
// want of an exchange rate (HomeTotal::leftOutLine), as the list's table header; none when the total
// leaves nothing out. The line leads to the rate: a tap opens the rate form of the first currency whose
// missing rate left an amount out (HomeTotal::lackingRates: an amount in dollars counted in an account
// in pounds lacks the rate of pounds); the rate given there is stored, every figure counted with rates
// is made afresh, and the list runs its refresh. The home currency is never asked, nor a currency that
// has a rate. A list keeps one note for as long as it lives.
#include <functional>
#include <memory>
#include <string>

#include "Classes/ledger/core/HomeTotal.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/View.h"

class TotalNote : public ChildViewControllerDelegate {
public:
    static constexpr double kHeight = 24;

    TotalNote(ui::ViewController& list, std::function<void()> refresh)
        : children_(list), refresh_(std::move(refresh)) {}

    // The line of `total` for a table `width` points wide; nullptr when it leaves nothing out.
    std::shared_ptr<ui::View> make(double width, const HomeTotal& total);

    // The rate form's answer.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

private:
    static std::string currencyToAsk(const HomeTotal& total);
    void askForRate(ui::View& line);

    ChildScreenHost children_;
    std::function<void()> refresh_;
    std::string currency_;  // the currency the line asks the rate of; "" when none may be asked
};
