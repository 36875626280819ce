#pragma once
// A screen that shows what the ledger holds. While it is on show (the root, a pane, the top of a
// stack, a modal screen or a popover), every change of the ledger (a write from any screen, a change
// received from the family, a new day) redraws it through updateView(): its title and totals with
// its rows, as a fresh opening would show them (ScreenRefresh).
class UpdatableScreen {
public:
    virtual ~UpdatableScreen() = default;
    virtual void updateView() = 0;
};
