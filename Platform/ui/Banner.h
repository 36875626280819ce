#pragma once
// The banner of a local notification that fell due, shown at the top of the window.
#include <vector>

#include "Platform/ui/LocalNotification.h"
#include "Platform/ui/View.h"

namespace ui {

class Window;

class Banner : public View {
public:
    explicit Banner(LocalNotification n);
    ViewKind kind() const override { return ViewKind::Banner; }
    const LocalNotification& notification() const { return notification_; }
    std::string displayedText() const override { return notification_.alertBody; }
    bool tap() override;
    void describe(fnd::Value& node) const override;

    // Shows one banner per delivered notification, newest on top, and drops the rest.
    static void sync(Window& window, const std::vector<LocalNotification>& delivered);

private:
    LocalNotification notification_;
};

}  // namespace ui
