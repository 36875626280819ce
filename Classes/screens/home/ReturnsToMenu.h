#pragma once
// A screen that the phone's side menu opens and other screens open too (the trend and look-back
// screen, the report export): told that the menu opened it, it carries the side menu's button and
// gestures (SideMenuControls) when it loads.
class ReturnsToMenu {
public:
    virtual ~ReturnsToMenu() = default;
    virtual void setReturnToMenu(bool returnToMenu) = 0;
};
