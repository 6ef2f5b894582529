// Entry of the tests without windows: the locale is fixed before any test runs.
#include <gtest/gtest.h>

#include "TestLocale.h"

int main(int argc, char **argv)
{
    if (!PinTestLocale())
        return TestSkippedExitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
