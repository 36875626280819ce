#pragma once
// A text field that ignores touches: a tap neither starts editing nor reaches the screen behind it.
// Layout files name it "TRTextField" and give it the keys of "TextField".
#include "Platform/ui/TextField.h"

class TRTextField : public ui::TextField {
public:
    using TextField::TextField;
    bool tap() override { return false; }
    // Makes "TRTextField" a class of layout files (the theme does it at launch).
    static void registerLayoutClass();
};
