#pragma once
// Every screen the app opens by name, and how each is made. Screens open each other through it,
// never by their classes.
//
//   auto detail = ScreenCatalogue::open("BillsViewController");
//   auto home = ScreenCatalogue::open<HomeViewController9>("HomeViewController9");
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/ViewController.h"

class ScreenCatalogue {
public:
    using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

    // The catalogued names, in the catalogue's order.
    static std::vector<std::string> names();
    static bool contains(const std::string& name);
    // A new screen of that name. A name the catalogue does not know is a programmer's mistake:
    // logged, and answered with nullptr.
    static std::shared_ptr<ui::ViewController> open(const std::string& name);
    template <typename T>
    static std::shared_ptr<T> open(const std::string& name) {
        return std::dynamic_pointer_cast<T>(open(name));
    }
    // A new screen of that name, given the request when it takes one through Input::takeRequest.
    template <typename Input, typename Request>
    static std::shared_ptr<ui::ViewController> openWith(const std::string& name, const Request& request) {
        auto screen = open(name);
        if (auto* input = dynamic_cast<Input*>(screen.get())) input->takeRequest(request);
        return screen;
    }

    // Adds an entry, or replaces the factory of one (a test puts a screen of its own in place). An
    // empty factory is a programmer's mistake: logged, and the catalogue stays as it was.
    static void add(const std::string& name, Factory factory);
    static void remove(const std::string& name);
};
