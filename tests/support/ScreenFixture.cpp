#include "support/ScreenFixture.h"

#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/Window.h"

namespace testenv {

void ScreenFixture::SetUp() {
    DbTest::SetUp();
    ui::Application::shared().reset();
    ui::Device::setKind(kind());
    ui::Layout::setStrict(true);
    // The first screen to ask for an icon decides whether the process keeps it as a template: each
    // test starts with no icon asked for, as the app does.
    ImageCache::clearCache();
    // The look the launch sets up (the theme is applied once per process, as at launch).
    setUpPaletteColors();
    UIColor_myadditions::getColorScheme();
}

void ScreenFixture::TearDown() {
    ui::Layout::setStrict(false);
    ui::Application::shared().reset();
    DbTest::TearDown();
}

ui::Application& ScreenFixture::app() { return ui::Application::shared(); }

ui::Window& ScreenFixture::window() { return app().window(); }

void ScreenFixture::show(std::shared_ptr<ui::ViewController> root) {
    window().setRootViewController(std::move(root));
    window().makeKeyAndVisible();
}

std::string deviceKindName(const ::testing::TestParamInfo<ui::DeviceKind>& info) {
    std::string name = ui::Device::kindName(info.param);
    for (auto& c : name)
        if (c == '-') c = '_';
    return name;
}

}  // namespace testenv
