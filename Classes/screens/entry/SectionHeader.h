#pragma once
// The header of a section that opens and closes, as the sectioned lists draw it: a 40-point
// button at the left showing whether the section is open (it carries the caption as its label and
// the section number as its tag), a thin line above every section but the first, the caption, and
// the section's total at the right; a tap anywhere on it opens or closes the section: a home amount, or a total's own
// text (HomeTotal::shown, which names beside it what the total left out for want of a rate).
#include <functional>
#include <memory>
#include <string>

#include "Platform/ui/Label.h"

struct SectionHeader {
    std::shared_ptr<ui::View> view;
    std::shared_ptr<ui::Label> amount;  // for owners that colour the total

    static SectionHeader make(double width, double height, int section, bool expanded, const std::string& caption,
                              double total, std::function<void()> toggle);
    static SectionHeader make(double width, double height, int section, bool expanded, const std::string& caption,
                              const std::string& totalText, std::function<void()> toggle);
};
