#pragma once
// AccountNavBarView with its title in the medium face at 17 points, in the default text colour.
#include "Classes/screens/entry/AccountNavBarView.h"

class AccountNavBarView2 : public AccountNavBarView {
public:
    explicit AccountNavBarView2(ui::Rect frame);
};
