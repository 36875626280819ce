#pragma once
// The look the entry forms share: captions, the arrow and trash buttons, the notes box, the amount
// field and the field background.
#include <string>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"

class EntryFormLook {
public:
    // The system font of `size` points (bold when asked), the form's text colour and shadow.
    static void caption(ui::Label& label, double size, bool bold = false);
    // The image `name` for the normal and highlighted states.
    static void buttonImage(ui::Button& button, const std::string& name, bool template_ = false);
    // The arrow at the right end of a button that covers the field it fills.
    static void arrowButton(ui::Button& button);
    // Rounded, bordered notes on a light background; the form as their delegate.
    static void notes(ui::TextView& notes, ui::TextViewDelegate* delegate);
    // The large amount field: bold 22 points, 8 points taller. It shows the amount and never takes
    // typing or the focus: amounts come from the amount pad alone.
    static void amountField(ui::TextField& field);
    // The light background of an entry field.
    static void fieldBackground(ui::View& field);
};
