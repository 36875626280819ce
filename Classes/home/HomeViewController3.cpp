#include "Classes/home/HomeViewController3.h"

#include "Platform/foundation/Localize.h"

HomeViewController3::HomeViewController3() { setTitle(L("Brivane")); }

void HomeViewController3::viewDidLoad() { view()->setBackgroundColor(ui::Color::whiteColor()); }

void HomeViewController3::updateSection(int section) {
    lastSection_ = section;
    ++sectionUpdates_;
}

void HomeViewController3::squishPopup() {}
