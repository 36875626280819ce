#pragma once
// A fresh ledger (empty caches), a fresh application of the device kind the test is instantiated
// with, strict layouts and the driver: the ground for tests of the app's screens on every device.
//
//   class ExpenseListTest : public testenv::ScreenFixture {};
//   TEST_P(ExpenseListTest, ShowsTheMonth) { show(ScreenCatalogue::open("ExpenseViewController")); ... }
//   INSTANTIATE_TEST_SUITE_P(EveryDevice, ExpenseListTest, testenv::everyDeviceKind(), testenv::deviceKindName);
//
// What the device kind does not change (a rule, what is stored, what is sent) runs once, on the
// phone, with the same fixture:
//
//   using ExpenseListOnPhoneTest = testenv::OnPhone<ExpenseListTest>;
//   TEST_F(ExpenseListOnPhoneTest, DeletingARowUpdatesTheTotal) { ... }
#include <memory>
#include <string>

#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/Window.h"
#include "support/TestEnv.h"

namespace testenv {

class ScreenFixture : public DbTest, public ::testing::WithParamInterface<ui::DeviceKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual ui::DeviceKind kind() const { return GetParam(); }
    ui::Application& app();
    ui::Window& window();
    // Makes `root` the window's root screen and the window visible.
    void show(std::shared_ptr<ui::ViewController> root);

    ui::Driver d;
};

// A screen fixture on the phone alone, for TEST_F.
template <class Fixture>
class OnPhone : public Fixture {
protected:
    ui::DeviceKind kind() const override { return ui::DeviceKind::Phone; }
};

// Phone, larger phone and tablet, for INSTANTIATE_TEST_SUITE_P.
inline auto everyDeviceKind() {
    return ::testing::Values(ui::DeviceKind::Phone, ui::DeviceKind::LargePhone, ui::DeviceKind::Tablet);
}
// "phone", "large_phone", "tablet": the test names' suffixes.
std::string deviceKindName(const ::testing::TestParamInfo<ui::DeviceKind>& info);

}  // namespace testenv
