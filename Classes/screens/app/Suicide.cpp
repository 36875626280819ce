/*
 * Asks the person to restart and ends the process on the answer. commit() shows a one-button alert
 * whose delegate passes the click to alertView(), which notes the request and runs the terminator,
 * or stops the application and the main run loop when none is set.
 */
#include "Classes/screens/app/Suicide.h"

#include "Classes/ledger/core/UnopenedLedgerText.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Application.h"

namespace {

struct State {
    bool restartRequested = false;
    std::function<void()> terminator;
};

State& state() {
    static State s;
    return s;
}

class PromptDelegate : public ui::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override { Suicide::alertView(index); }
};

// The alert gets a bare pointer and is answered after commit() has returned, so the delegate has
// to live on.
PromptDelegate& promptDelegate() {
    static PromptDelegate d;
    return d;
}

void stopMainRunLoop() {
    ui::Application::shared().terminate();
    fnd::RunLoop::main().stop();
}

}  // namespace

void Suicide::commit(const std::string& title) {
    const std::string restart = L("Brivane needs to be restarted before proceeding. Press OK to restart the app.");
    ui::AlertView::make(title, UnopenedLedgerText::withKeptNote(restart), &promptDelegate(), L("OK"))->show();
}

void Suicide::alertView(int) {
    // With two prompts up, the second OK would otherwise run the terminator again.
    if (state().restartRequested) return;
    state().restartRequested = true;
    fnd::Log::write("Brivane is ending for a restart");
    if (state().terminator)
        state().terminator();
    else
        stopMainRunLoop();
}

bool Suicide::restartRequested() { return state().restartRequested; }
void Suicide::setTerminator(std::function<void()> terminator) { state().terminator = std::move(terminator); }
void Suicide::resetForTesting() { state() = State{}; }
