#pragma once
// A navigation title view of two lines: the title and, under it, a subtitle.
#include "Platform/ui/Label.h"

class AccountNavBarView : public ui::View {
public:
    explicit AccountNavBarView(ui::Rect frame);

    std::shared_ptr<ui::Label> label;   // the title
    std::shared_ptr<ui::Label> label2;  // the subtitle
};
