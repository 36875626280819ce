/*
 * Shows a two-button alert and passes the answer on to the caller's callback.
 */
#include "Classes/screens/entry/RateQuestion.h"

#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/AlertView.h"

void RateQuestion::ask(const std::string& currency, const std::string& in,
                       const std::weak_ptr<ui::ViewController>& asker, std::function<void(ui::ViewController&)> enter) {
    auto alert = ui::AlertView::make(
        L("No exchange rate"),
        fnd::format(L("No exchange rate is known for %@ in %@: enter it, then save again."), currency, in), nullptr,
        L("Cancel"), {L("Enter Rate")});
    alert->setHandler([asker, enter = std::move(enter)](ui::AlertView& shown, int index) {
        if (index != shown.firstOtherButtonIndex()) return;
        // The asker is held weakly while the alert is up, and lock keeps it alive while enter
        // runs. If it has gone by then, the answer is dropped.
        if (const auto alive = asker.lock()) enter(*alive);
    });
    alert->show();
}
