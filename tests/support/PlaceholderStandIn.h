#pragma once
// While it lives, the catalogue opens `name` as a placeholder (which counts the refreshes it is
// sent); afterwards the screen's own factory is back.
//
//   testenv::PlaceholderStandIn bills("BillsViewController", [] { return std::make_shared<BillsViewController>(); });
#include <string>
#include <utility>

#include "Classes/screens/home/ScreenCatalogue.h"

namespace testenv {

class PlaceholderStandIn {
public:
    PlaceholderStandIn(std::string name, ScreenCatalogue::Factory factory)
        : name_(std::move(name)), factory_(std::move(factory)) {
        ScreenCatalogue::add(name_, nullptr);
    }
    ~PlaceholderStandIn() { ScreenCatalogue::add(name_, factory_); }
    PlaceholderStandIn(const PlaceholderStandIn&) = delete;
    PlaceholderStandIn& operator=(const PlaceholderStandIn&) = delete;

private:
    std::string name_;
    ScreenCatalogue::Factory factory_;
};

}  // namespace testenv
