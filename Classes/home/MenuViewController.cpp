#include "Classes/home/MenuViewController.h"

void MenuViewController::viewDidLoad() { view()->setBackgroundColor(ui::Color::whiteColor()); }
