#pragma once
// The app's look: the appearance every control of a kind takes, and the background colouring of
// form, table and popup screens (each asks for the colour scheme first; the scheme is always 1).
namespace ui {
class View;
class ViewController;
}  // namespace ui

class Theme {
public:
    // Sets the look of every control made afterwards: segmented controls and switches take the
    // accent colour, navigation titles the regular face at 18 points, and on system version 15 or
    // later navigation bars are opaque white with a medium 20-point title and table section headers
    // get no top padding. It also makes the app's own view classes (TRBackgroundView, TRTextField)
    // known to layout files. The scheme argument is not used. Called once, by the first
    // UIColor_myadditions::getColorScheme.
    static void customizeGlobalTheme(int scheme);
    // A form: on tablets its view grey (white level 0.97) and its inner panel white; on phones its
    // view white level 0.94 and the inner panel as it is. Forms call it when their view has loaded.
    static void customizeFormView(ui::ViewController& form, ui::View* innerView);
    // A table screen: nothing changes.
    static void customizeTableView(ui::ViewController& table);
    // A child or popup screen: its view grey (white level 0.97) on every device.
    static void customizePopupView(ui::ViewController& popup);
};
