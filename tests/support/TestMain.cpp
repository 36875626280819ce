/*
 * Runs the tests inside one TestProcess, which outlives them all.
 */
#include <gtest/gtest.h>

#include "support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const testenv::TestProcess process;
    return RUN_ALL_TESTS();
}
