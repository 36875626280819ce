#pragma once
// The question a screen asks before it counts an amount of a currency without a known rate: "No
// exchange rate is known for X in Y: enter it, then save again.", with Cancel and Enter Rate. Enter
// Rate runs the asker's `enter` (which opens the rate screen), while the asker is still there; Cancel
// does nothing. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "Platform/ui/ViewController.h"

class RateQuestion {
public:
    static void ask(const std::string& currency, const std::string& in, const std::weak_ptr<ui::ViewController>& asker,
                    std::function<void(ui::ViewController&)> enter);
};
