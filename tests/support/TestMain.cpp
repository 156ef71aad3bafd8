/*
 * Sets up the headless scratch environment before running the tests.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    keva_test::InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
