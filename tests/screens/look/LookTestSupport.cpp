/*
 * Clears the remembered scheme request and the shared look around each test, then asks for the
 * scheme so later tests find the theme applied.
 */
#include "LookTestSupport.h"

#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Appearance.h"

namespace looktest {

void BeforeTheLookTest::SetUp() {
    ScreenFixture::SetUp();
    UIColor_myadditions::forgetSchemeRequestForTesting();
    ui::Appearance::reset();
}

void BeforeTheLookTest::TearDown() {
    UIColor_myadditions::forgetSchemeRequestForTesting();
    ui::Appearance::reset();
    // This must follow the reset, which would wipe the theme.
    UIColor_myadditions::getColorScheme();
    ScreenFixture::TearDown();
}

}  // namespace looktest
