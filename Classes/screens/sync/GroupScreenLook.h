#pragma once
// What the Family Sync screens share: the look of their form captions and status label, the
// characters a group name or password may hold, the x of a row's right label by screen size, and
// closing when the device leaves its group.
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class GroupScreenLook {
public:
    // Every character but letters, digits, space, underscore, hyphen, apostrophe and full stop:
    // group names and passwords go into request paths and queries.
    static bool holdsBlockedCharacter(const std::string& text);

    // The bar tint, fonts of 14 points, and (when the colour change is off) the form colours for
    // captions and the status label; the screen becomes the delegate of every field.
    static void styleForm(ui::ViewController& screen, const std::vector<std::shared_ptr<ui::Label>>& captions,
                          const std::vector<std::shared_ptr<ui::TextField>>& fields, ui::Label& status,
                          ui::TextFieldDelegate* delegate);

    // An alert with the title, the message and "OK".
    static void showNotice(const std::string& title, const std::string& message);

    // The x of a row's right label: on phones whose longer screen side is 736 points, on phones of
    // 667 points or screens 812 points high, and on the others.
    static double byScreen(double at736, double at667, double other);

    // Once this device has left its group (DbSync::kGroupLeft), however it learnt of it, `screen`
    // and every screen above it on its navigation stack close: they show a group the device is no
    // longer in, and the screen below (the settings) offers joining one. `screen` stops observing
    // by removeObserver(&screen).
    static void closeWhenTheGroupIsLeft(ui::ViewController& screen);
};
