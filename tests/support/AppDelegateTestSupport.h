#pragma once
// A fresh ledger, a fresh application on the manual clock and the real application delegate.
#include <memory>

#include "Classes/screens/app/iBrivaneAppDelegate.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "support/TestEnv.h"

namespace testenv {

class AppDelegateTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Turns the password lock on with the password and the grace period (seconds).
    static void setLock(const std::string& password, int graceSeconds);
    // Creates the delegate and launches the application as the given device kind.
    void launch(ui::DeviceKind kind = ui::DeviceKind::Tablet);

    ui::Application& app() { return ui::Application::shared(); }
    ui::Window& window() { return app().window(); }
    bool lockShown();
    bool frameShown();

    std::unique_ptr<iBrivaneAppDelegate> delegate;
    ui::Driver d;
};

}  // namespace testenv
