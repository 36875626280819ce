#pragma once
// What the income and recurring-entry forms share: the look of their captions, arrow and trash
// buttons and notes; the account currency check; and, in a sync group, whether this
// device may change a row.
#include <string>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"

class EntryFormControls {
public:
    // The system font of `size`, the form's text colour and its shadow one point down.
    static void captionLook(ui::Label& label, double size);
    // "BlueArrow.png", normal and highlighted.
    static void arrowLook(ui::Button& button);
    // "Garbage.png" as a template image.
    static void trashLook(ui::Button& button);
    // Rounded corners, a light border and the fields' background.
    static void notesLook(ui::TextView& notes);
    static ui::Color fieldBackground() { return ui::Color::rgb(250, 250, 250); }
    // While the notes are edited the form's view moves up, out of the keyboard's way: by
    // `phoneAmount` on phones, by `tabletAmount` on tablets in landscape (not at all in portrait);
    // it moves back when the editing ends.
    static void moveForNotes(ui::View& view, bool up, double phoneAmount, double tabletAmount);

    // The name of the account `key` ("" when there is none).
    static std::string accountName(int key);

    // Whether an entry in `currency` may go to the account: always without one (key below 1), else
    // when the account's currency (the home currency when it has none) is `currency` or the home one.
    static bool currencyFitsAccount(int accountKey, const std::string& currency, const std::string& homeCurrency);

    // Outside a sync group always; in one, whether the server lets this device change the row `key`
    // of `table` (forced: the stricter check of rows with entries generated in advance).
    static bool mayChangeRow(const std::string& table, int key, bool forced = false);
};
