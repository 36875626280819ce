#pragma once
// What the month calendar asks of its owner: month moves (the owner moves the logic and slides the
// calendar, or refuses) and the day the user selected.
#include "Classes/screens/entry/ZelDate.h"

class ZelViewDelegate {
public:
    virtual ~ZelViewDelegate() = default;
    virtual void showPreviousMonth() = 0;
    virtual void showFollowingMonth() = 0;
    virtual void didSelectDate(ZelDate date) = 0;
};
