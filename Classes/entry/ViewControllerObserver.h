#pragma once
// How a form tells the list that opened it that it has finished: with itself, whether the list must
// read its rows again (YES after a save or a delete, NO after Cancel) and a value of the form's
// (none so far). The list closes the form.
#include "Platform/foundation/Value.h"

namespace ui {
class ViewController;
}

class ViewControllerObserver {
public:
    virtual ~ViewControllerObserver() = default;
    virtual void viewControllerObserverNeedsReload(ui::ViewController& controller, bool needsReload,
                                                   const fnd::Value& extraParam) = 0;
};
