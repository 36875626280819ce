#pragma once
// Drives the screen as a user would, without a browser: find views by outlet name, accessibility
// label or shown text (topmost first; an open alert or sheet hides what is below it), tap, type,
// pick rows and buttons, read what is shown, and move the clock. The browser renderer feeds its
// input through the same calls. Every action answers whether it reached something that reacted:
// a test checks it (EXPECT_TRUE(d.tap("Save"))), so a step that silently missed fails there.
//
//   ui::Driver d;
//   d.tap("Add");                     // a bar button, button or row with that text
//   d.type("name", "Groceries");      // outlet name of a text field
//   d.pressAlertButton("OK");
//   EXPECT_EQ(d.title(), "Expenses");
//   d.advance(5);                      // run timers due in the next 5 seconds
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"

namespace ui {

class Window;

class Driver {
public:
    Window& window();
    // Runs the layout pass (the renderer and every look-up do this first).
    void layout();

    // Look-up: outlet name, accessibility label or shown text, among visible views.
    std::shared_ptr<View> find(const std::string& key);
    template <typename T>
    std::shared_ptr<T> find(const std::string& key) {
        for (auto& v : findAll(key))
            if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
        return nullptr;
    }
    std::vector<std::shared_ptr<View>> findAll(const std::string& key);
    bool exists(const std::string& key) { return find(key) != nullptr; }
    // The visible views, topmost layer first.
    std::vector<std::shared_ptr<View>> visibleViews();

    // Reading.
    std::string text(const std::string& key);
    std::vector<std::string> visibleTexts();
    // The title of the topmost navigation bar.
    std::string title();
    AlertView* alert();
    ActionSheet* sheet();
    bool popoverVisible();

    // Taps: the view, else the row it stands in, else the nearest ancestor that reacts.
    [[nodiscard]] bool tap(const std::string& key);
    [[nodiscard]] bool tap(View& view);
    [[nodiscard]] bool back();
    // A key of a computer's keyboard: presses the topmost enabled button that names it as the page
    // does (Button::setKeyEquivalents).
    [[nodiscard]] bool pressKey(const std::string& key);
    [[nodiscard]] bool type(const std::string& key, const std::string& text);
    [[nodiscard]] bool clearText(const std::string& key);
    [[nodiscard]] bool pressReturn(const std::string& key);
    // Replaces the text of the field as one edit (the page sends whole values): the differing
    // middle becomes one replacement the delegate may refuse.
    [[nodiscard]] bool editText(View& field, const std::string& newText);
    // The page's field went from `base` to `newText`: that change alone, applied to the field's text.
    [[nodiscard]] bool editText(View& field, const std::string& base, const std::string& newText);

    // Tables: the row showing `text`, or a row by index path in the topmost table.
    [[nodiscard]] bool selectRow(const std::string& text);
    [[nodiscard]] bool selectRow(IndexPath ip);
    [[nodiscard]] bool swipeToDelete(const std::string& rowText);
    TableView* table();
    TableViewCell* cell(const std::string& text);

    // Alerts and sheets.
    [[nodiscard]] bool pressAlertButton(const std::string& title);
    [[nodiscard]] bool pressSheetButton(const std::string& title);
    // A tap outside a popover or a tablet action sheet.
    [[nodiscard]] bool tapOutside();

    // Controls.
    [[nodiscard]] bool setSwitch(const std::string& key, bool on);
    [[nodiscard]] bool selectSegment(const std::string& key, int index);
    [[nodiscard]] bool slide(const std::string& key, double value);
    [[nodiscard]] bool pickDate(const std::string& key, double secondsSince1970);
    [[nodiscard]] bool pickRow(const std::string& key, int row, int component = 0);
    [[nodiscard]] bool pan(const std::string& key, double dx, double dy);
    [[nodiscard]] bool pan(View& view, double dx, double dy);
    [[nodiscard]] bool swipe(const std::string& key, SwipeDirection direction);
    [[nodiscard]] bool swipe(View& view, SwipeDirection direction);
    // A drag of the pointer from `view` (the page sends these): a leftward drag over a deletable
    // row offers its delete button, else pan gestures follow it, else it is a swipe.
    [[nodiscard]] bool drag(View& view, double dx, double dy);
    [[nodiscard]] bool longPress(const std::string& key);
    [[nodiscard]] bool longPress(View& view);
    [[nodiscard]] bool upload(std::vector<std::uint8_t> bytes, std::string mimeType);

    // Time and life cycle.
    void drain();
    void advance(double seconds);
    void enterBackground();
    void becomeActive();

private:
    std::vector<std::shared_ptr<View>> layers();
};

bool isShown(const View& view);

}  // namespace ui
