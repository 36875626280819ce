#pragma once
// How a child screen (a picker, a small form) answers the screen that opened it: with itself, a
// reload flag, the opener's context tag (handed back unchanged as extraParam) and the values its
// class documents; a null value is no choice. The child keeps the opener as a delegate it does not
// own. It never closes itself: the opener closes it on the answer (ChildScreenHost), and a child left
// by Back or by a tap outside its popover answers nothing.
#include "Platform/foundation/Value.h"

namespace ui {
class ViewController;
}

class ChildViewControllerDelegate {
public:
    virtual ~ChildViewControllerDelegate() = default;
    virtual void childControllerDone(ui::ViewController& controller, bool parentNeedsReload,
                                     const fnd::Value& extraParam, const fnd::Value& extraParam2,
                                     const fnd::Value& extraParam3) = 0;
};

// The same answer with two values more.
class ChildViewControllerDelegate2 {
public:
    virtual ~ChildViewControllerDelegate2() = default;
    virtual void childControllerDone(ui::ViewController& controller, bool parentNeedsReload,
                                     const fnd::Value& extraParam, const fnd::Value& extraParam2,
                                     const fnd::Value& extraParam3, const fnd::Value& extraParam4,
                                     const fnd::Value& extraParam5) = 0;
};
