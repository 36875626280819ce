#pragma once
// A month calendar's owner for tests: records what the calendar asks and, when it accepts month
// moves, moves the logic and slides the calendar as the bills screen does.
#include <memory>
#include <string>
#include <vector>

#include "Classes/screens/entry/ZelView.h"
#include "Platform/ui/ViewController.h"

namespace testenv {

struct ZelTestDelegate : ZelViewDelegate {
    void showPreviousMonth() override {
        ++previousAsked;
        if (!acceptsMoves || view->isSliding()) return;
        logic->retreatToPreviousMonth();
        view->slideDown();
    }
    void showFollowingMonth() override {
        ++followingAsked;
        if (!acceptsMoves || view->isSliding()) return;
        logic->advanceToFollowingMonth();
        view->slideUp();
    }
    void didSelectDate(ZelDate date) override { selected.push_back(date.ledgerDate().text()); }

    // A calendar of `frame` on a screen of its own, showing the month of `month` (today's when
    // not given).
    std::shared_ptr<ui::ViewController> makeScreen(ui::Rect frame, std::optional<ZelDate> month = std::nullopt,
                                                   int firstWeekday = 1) {
        logic = std::make_shared<ZelLogic>(firstWeekday);
        if (month) logic->moveToMonthForDate(*month);
        auto screen = std::make_shared<ui::ViewController>();
        view = std::make_shared<ZelView>(frame, this, logic);
        screen->view()->addSubview(view);
        return screen;
    }

    bool acceptsMoves = true;
    int previousAsked = 0;
    int followingAsked = 0;
    std::vector<std::string> selected;  // "yyyy-MM-dd"
    std::shared_ptr<ZelLogic> logic;
    std::shared_ptr<ZelView> view;
};

}  // namespace testenv
