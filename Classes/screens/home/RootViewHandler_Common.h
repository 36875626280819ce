#pragma once
// The frame of the user interface, owned by the application delegate for the whole process. The
// base class does nothing: its operations that answer an object answer nullptr.
#include <memory>

#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"

class RootViewHandler_Common {
public:
    RootViewHandler_Common() = default;
    virtual ~RootViewHandler_Common() = default;
    RootViewHandler_Common(const RootViewHandler_Common&) = delete;
    RootViewHandler_Common& operator=(const RootViewHandler_Common&) = delete;

    // Builds the frame on the first call and answers its view; later calls build nothing.
    virtual std::shared_ptr<ui::View> view() { return nullptr; }
    // Tablets: shows a new detail screen for the code (0..7) and answers it.
    virtual std::shared_ptr<ui::ViewController> setSecondVCinSVC(int /*code*/) { return nullptr; }
    // Hands a HomeSection code to the home screen.
    virtual void updateSection(int /*section*/) {}
    // Tablets: closes the home screen's popover.
    virtual void squishPopup() {}
    // Pops the front (phone) or detail (tablet) navigation stack to its root, without animation.
    virtual void popOutofSecureArea() {}
    // The container the window shows while the app is open (nullptr before view()).
    virtual std::shared_ptr<ui::ViewController> getRootViewController() { return nullptr; }
};
