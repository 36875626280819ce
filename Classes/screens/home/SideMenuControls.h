#pragma once
// What the phone's screens opened from the side menu (and the phone home screen) carry: a 40 by 30
// point "menu" button as their left bar item that opens and closes the menu, and the reveal
// container's pan and tap gestures on the front screen (a horizontal pan slides it, a tap on it
// closes the open menu). Tablets have neither.
//
//   void ForecastVC::viewDidLoad() { SideMenuControls::install(*this); ... }
#include "Platform/ui/ViewController.h"

class SideMenuControls {
public:
    // Phones only: the menu button and the gestures; nothing on tablets.
    static void install(ui::ViewController& screen);
    // The reveal container's pan and tap gestures, installed once on its front screen's view.
    static void requestGestures(ui::ViewController& screen);
};
