#pragma once
// How a finished recurring form answers the list that opened it: with itself, whether the list
// must read its rows again, and an extra value. The list closes the form.
#include "Platform/foundation/Value.h"

namespace ui {
class ViewController;
}

class ViewControllerObserver {
public:
    virtual ~ViewControllerObserver() = default;
    virtual void viewController(ui::ViewController& controller, bool observerNeedsReload,
                                const fnd::Value& extraParam) = 0;
};
