#include "Classes/screens/entry/TotalNote.h"

#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Label.h"

std::shared_ptr<ui::View> TotalNote::make(double width, const std::string& line) {
    if (line.empty()) return nullptr;
    auto note = std::make_shared<ui::View>(ui::Rect{0, 0, width, kHeight});
    auto label = std::make_shared<ui::Label>(ui::Rect{15, 0, width - 30, kHeight}, line);
    label->setFont(ui::Font::system(12));
    label->setTextColor(UIColor_myadditions::appTextColor2());
    label->setAutoresizingMask(ui::FlexibleWidth);
    note->addSubview(label);
    return note;
}
