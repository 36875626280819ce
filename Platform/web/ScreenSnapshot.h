#pragma once
// Turns the window's view tree into the JSON the page draws, and keeps the id → view index the
// page's input is routed through. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/ui/View.h"

namespace web {

class ScreenSnapshot {
public:
    // Lays out and describes the whole window: {"window": {...node...}}. Hidden views are left out.
    std::string render();
    fnd::Value describeTree(ui::View& view);
    // The view drawn under `id` in the last render, if it still exists.
    std::shared_ptr<ui::View> viewFor(std::uint64_t id) const;

private:
    std::map<std::uint64_t, std::weak_ptr<ui::View>> index_;
};

}  // namespace web
