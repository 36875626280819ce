#pragma once
// The short line a list shows under its home-currency total when the total leaves amounts out for
// want of an exchange rate (HomeTotal::leftOutLine), as the list's table header; none when the
// total leaves nothing out.
#include <memory>
#include <string>

#include "Platform/ui/View.h"

struct TotalNote {
    static constexpr double kHeight = 24;

    static std::shared_ptr<ui::View> make(double width, const std::string& line);
};
