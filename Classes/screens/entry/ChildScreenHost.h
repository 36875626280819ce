#pragma once
// Shows the child screens of one opener and closes them, the same way on every screen:
//   - phones: the child is pushed, animated, on the opener's navigation stack;
//   - tablets: any popover the opener still holds is released, the child goes into a navigation
//     controller of its own in a popover of 320 × 416 points, presented from the tapped field with
//     the arrow pointing right.
// A child never closes itself. The opener closes it with close() when the child has answered; Back
// (phones) or a tap outside the popover (tablets) closes it without an answer.
//
//   class ExpenseForm : public ui::ViewController, public ChildViewControllerDelegate {
//       void pickDate(ui::View& field) {
//           auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
//           picker->delegate = this;
//           picker->delegateContext = "SelectDate";
//           children_.open(picker, field);
//       }
//       void childControllerDone(ui::ViewController&, bool, const fnd::Value& tag, const fnd::Value& date,
//                                const fnd::Value&) override {
//           if (tag.asString() == "SelectDate" && date.isDate()) showDate(*date.date());
//           children_.close();
//       }
//       ChildScreenHost children_{*this};
//   };
#include <memory>

#include "Platform/ui/PopoverController.h"

class ChildScreenHost : public ui::PopoverControllerDelegate {
public:
    explicit ChildScreenHost(ui::ViewController& opener) : opener_(opener) {}
    ChildScreenHost(const ChildScreenHost&) = delete;
    ChildScreenHost& operator=(const ChildScreenHost&) = delete;
    ~ChildScreenHost() override;

    // Shows `child` from `field` (a view of the opener's screen) the device's way.
    void open(std::shared_ptr<ui::ViewController> child, ui::View& field, unsigned arrows = ui::ArrowRight);
    // Closes the child that answered: dismisses the popover (tablets) or pops the opener's stack back
    // to the opener (phones), animated.
    void close();
    // The popover of the child shown on a tablet, or nullptr.
    ui::PopoverController* popover() const { return popover_.get(); }

    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

private:
    ui::ViewController& opener_;
    std::shared_ptr<ui::PopoverController> popover_;
};
