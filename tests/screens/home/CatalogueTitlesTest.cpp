// Every catalogued screen on every device kind shows its title again once a child screen or picker it
// opened has closed: closed without an answer (Back, a tap outside its popover), the title is the
// one the screen showed before; answered (a row picked, its Save or Done), the screen still has one.
//
// Each screen is explored as a person would: every button, bar button and row it offers is tapped
// in turn; what opens is closed, or answered (which may offer more: the Transfer form's amount once
// both accounts are picked). An alert or a sheet is cancelled. A tap that closes the screen itself
// (its Save, its Cancel) opens it afresh, and the answers given so far are given again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/InputGate.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationBar.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TableViewCell.h"
#include "Platform/ui/Window.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {
namespace titles {

// Two accounts to move money between, a payee and an expense: enough for the pickers to offer rows.
constexpr const char* kLedger[] = {
    "INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum) "
    "VALUES (700, 'Wallet', 'Cash', 50, '2026-12-01', 'Y', 'Y', 0);",
    "INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum) "
    "VALUES (701, 'Savings', 'Bank', 900, '2026-12-01', 'Y', 'Y', 1);",
    "INSERT INTO Payee (key, name) VALUES (800, 'Grocer');",
    "INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, payFrom) "
    "VALUES ('2026-12-10', 1, 1, 12, 'Bread', 'Y', 700);",
};

// How many taps one screen's exploration may take: every screen offers far fewer.
constexpr int kTapsPerScreen = 400;

// The words a title view shows (a month and its total, a segmented choice).
void wordsOf(const ui::View& v, std::string& out) {
    if (v.isHidden() || v.alpha() <= 0) return;
    if (auto text = v.displayedText(); !text.empty()) out += (out.empty() ? "" : " | ") + text;
    for (const auto& s : v.subviews()) wordsOf(*s, out);
}

bool tappable(const ui::View& v) {
    return dynamic_cast<const ui::Button*>(&v) || dynamic_cast<const ui::TableViewCell*>(&v);
}

}  // namespace titles

class CatalogueTitlesTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        for (const char* sql : titles::kLedger) exec(sql);
    }

    // What the screen's navigation bar shows as its title: its title view's words, else its title.
    std::string shownTitle() {
        d.layout();
        auto& bar = nav_->navigationBar();
        if (auto tv = screen_->navigationItem().titleView(); tv && tv->superview() == &bar) {
            std::string words;
            titles::wordsOf(*tv, words);
            return words;
        }
        return bar.titleLabel()->isHidden() ? std::string() : bar.titleLabel()->text();
    }

    void open(const std::string& name) {
        screen_ = ScreenCatalogue::open(name);
        nav_ = ui::NavigationController::withRoot(screen_);
        show(nav_);
        d.drain();
        // What the screen says on opening (a first-use note) is answered first.
        for (int i = 0; i < 5 && cancelAlertOrSheet(); ++i) {
        }
        title_ = shownTitle();
    }

    // Whether the screen has left its stack (its own Save or Cancel) or the window.
    bool screenGone() {
        const auto& stack = nav_->viewControllers();
        return window().rootViewController() != nav_ || std::find(stack.begin(), stack.end(), screen_) == stack.end();
    }
    // Whether something the screen opened covers it: a screen pushed above it, presented, or a popover.
    bool childOpen() {
        return !screenGone() && (nav_->topViewController() != screen_ || nav_->presentedViewController() ||
                                 screen_->presentedViewController() || d.popoverVisible());
    }

    // The controls of the screen a person can tap now, each under a key that names it the same way
    // each time the screen is opened: "name#n" for the n-th of that name.
    std::vector<std::pair<std::string, std::shared_ptr<ui::View>>> controls() {
        d.layout();
        std::vector<std::pair<std::string, std::shared_ptr<ui::View>>> out;
        std::map<std::string, int> seen;
        const auto add = [&](const std::shared_ptr<ui::View>& v) {
            const std::string key = fnd::format("%@#%d", testenv::viewName(*v), seen[testenv::viewName(*v)]++);
            if (!ui::inputRefusal(*v, ui::InputKind::Touch)) out.emplace_back(key, v);
        };
        // Not the back button: it would leave the screen, not open a child.
        std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
            if (v->isHidden() || v->alpha() <= 0 || v == nav_->navigationBar().backButton()) return;
            if (titles::tappable(*v)) add(v);
            for (const auto& s : v->subviews()) walk(s);
        };
        walk(nav_->view());
        return out;
    }

    // Cancels an alert or a sheet; answers whether there was one.
    bool cancelAlertOrSheet() {
        if (auto* alert = d.alert()) {
            alert->pressButton(alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : 0);
            d.drain();
            return true;
        }
        if (auto* sheet = d.sheet()) {
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
            d.drain();
            return true;
        }
        return false;
    }

    // Closes whatever the screen opened, as a person leaves it: Back, a tap outside a popover, a
    // presented screen dismissed.
    void closeChildren() {
        for (int i = 0; i < 20 && (childOpen() || d.alert() || d.sheet()); ++i) {
            if (cancelAlertOrSheet()) continue;
            if (d.popoverVisible()) {
                if (!d.tapOutside()) break;
            } else if (auto presented = nav_->presentedViewController()) {
                presented->dismissViewController(false);
            } else if (nav_->topViewController() != screen_ && !d.back()) {
                nav_->popToViewController(*screen_, false);
            }
            d.drain();
        }
    }

    // Answers the child on top: picks its first row, else presses the last button of its bar.
    void answerChild() {
        if (auto* table = d.table()) {
            for (int s = 0; s < table->numberOfSections(); ++s)
                if (table->numberOfRowsInSection(s) > 0 && table->tapRow({s, 0})) return d.drain();
        }
        for (auto& v : d.visibleViews()) {
            auto* bar = dynamic_cast<ui::NavigationBar*>(v.get());
            if (!bar) continue;
            std::shared_ptr<ui::View> last;
            for (auto& s : bar->subviews())
                if (s->kind() == ui::ViewKind::BarItem && !s->isHidden() &&
                    !ui::inputRefusal(*s, ui::InputKind::Touch) && (!last || s->frame().x > last->frame().x))
                    last = s;
            if (last) (void)d.tap(*last);
            break;
        }
        d.drain();
    }

    // Taps the control under `key` on the screen; answers whether a child opened.
    bool tapControl(const std::string& key) {
        for (auto& [k, v] : controls()) {
            if (k != key) continue;
            (void)d.tap(*v);
            d.drain();
            cancelAlertOrSheet();
            return childOpen();
        }
        return false;
    }

    // Every tap on `name` that opens a child, with the title seen after it closed where it is not
    // the one expected: "control, closed|answered: shown (expected)".
    std::vector<std::string> explore(const std::string& name) {
        std::vector<std::string> faults;
        std::set<std::string> tried;
        std::vector<std::string> answers;  // the keys whose answered child the screen now reflects
        open(name);
        for (int taps = 0; taps < titles::kTapsPerScreen; ++taps) {
            std::string next;
            for (auto& [key, view] : controls())
                if (!tried.count(key)) {
                    next = key;
                    break;
                }
            if (next.empty()) break;
            tried.insert(next);
            const std::string before = title_;
            if (tapControl(next)) {
                closeChildren();
                if (const std::string now = shownTitle(); now != before)
                    faults.push_back(fnd::format("%@ \"%@\", closed: \"%@\" (\"%@\")", name, next, now, before));
                if (tapControl(next)) {
                    answerChild();
                    closeChildren();
                    answers.push_back(next);
                    if (const std::string now = shownTitle(); !screenGone() && now.empty() && !before.empty())
                        faults.push_back(fnd::format("%@ \"%@\", answered: no title (\"%@\")", name, next, before));
                }
            }
            closeChildren();
            if (screenGone()) {
                open(name);
                for (const auto& key : answers)
                    if (tapControl(key)) {
                        answerChild();
                        closeChildren();
                    }
            }
            title_ = shownTitle();
        }
        closeChildren();
        show(nullptr);
        return faults;
    }

    std::shared_ptr<ui::ViewController> screen_;
    std::shared_ptr<ui::NavigationController> nav_;
    std::string title_;
};

}  // namespace

TEST_P(CatalogueTitlesTest, EveryScreenShowsItsTitleAgainAfterEachChildItOpensHasClosed) {
    std::string faults;
    for (const auto& name : ScreenCatalogue::names())
        for (const auto& f : explore(name)) faults += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults;
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, CatalogueTitlesTest, testenv::everyDeviceKind(), testenv::deviceKindName);
