#pragma once
// Shared ground of the look's tests.
#include "support/ScreenFixture.h"

namespace looktest {

// A screen test whose process has not asked for the colour scheme yet: no theme applied, no look set.
// Afterwards the look is applied again, as the launch leaves it for the tests that follow.
class BeforeTheLookTest : public testenv::ScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace looktest
