/*
 * Brings up the real application delegate on a fresh ledger and takes it down again; launch must
 * come before lockShown and frameShown, which both go through the delegate it creates.
 */
#include "support/AppDelegateTestSupport.h"

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/home/PwVC.h"
#include "Classes/screens/home/RootViewHandler_Common.h"
#include "Platform/foundation/Format.h"
#include "Platform/services/Biometrics.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/Window.h"

namespace testenv {

void AppDelegateTest::SetUp() {
    DbTest::SetUp();
    ui::Application::shared().reset();
    ui::Layout::setStrict(true);
    svc::Biometrics::setAvailableForTesting(false);
    Suicide::resetForTesting();
}

void AppDelegateTest::TearDown() {
    // The application lets go of the delegate before delegate.reset() destroys it, so it is not
    // left with a pointer to a dead object.
    app().setDelegate(nullptr);
    ui::Application::shared().reset();
    ui::Layout::setStrict(false);
    delegate.reset();
    ui::Device::reset();
    svc::Biometrics::setAvailableForTesting(false);
    Suicide::resetForTesting();
    DeviceIdentity::forgetDeviceIDForTests();  // the launch reads it once per process
    DbTest::TearDown();
}

void AppDelegateTest::setLock(const std::string& password, int graceSeconds) {
    // The password goes in escaped, so that a quote in it, as in a'b, does not end the SQL
    // literal.
    exec(fnd::format("UPDATE Settings SET passwordOnOff = 1, password = '%@', future1 = '%d';",
                     fnd::sqlEscape(password), graceSeconds));
}

void AppDelegateTest::launch(ui::DeviceKind kind) {
    ui::Device::setKind(kind);
    delegate = std::make_unique<iBrivaneAppDelegate>();
    app().setDelegate(delegate.get());
    app().launch();
    d.drain();
}

bool AppDelegateTest::lockShown() {
    return delegate->pwvc() && window().rootViewController() == delegate->pwvc() && d.exists("passwordField");
}

bool AppDelegateTest::frameShown() {
    auto frame = delegate->rootViewHandler()->getRootViewController();
    // Without the test for null, a window with no root would equal a missing frame and count as
    // showing it.
    return frame && window().rootViewController() == frame;
}

}  // namespace testenv
