/*
 * Base fixture that resets the one shared Application around each test, so a controller given to
 * show() does not stay behind for the next one; a fixture that overrides SetUp has to call this
 * one first.
 */
#pragma once
// A fresh application and window for each screen test, on the manual clock, with strict layouts.
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/Window.h"
#include "support/TestEnv.h"

class ScreenTest : public testenv::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ui::Application::shared().reset();
        ui::Device::setKind(ui::DeviceKind::Phone);
        ui::Layout::setStrict(true);
    }
    void TearDown() override {
        // Strictness is global to ui::Layout, so it must not outlast the test.
        ui::Layout::setStrict(false);
        ui::Application::shared().reset();
        AppTest::TearDown();
    }
    void show(std::shared_ptr<ui::ViewController> root) {
        window().setRootViewController(std::move(root));
        window().makeKeyAndVisible();
    }
    ui::Window& window() { return ui::Application::shared().window(); }
    ui::Driver d;
};
