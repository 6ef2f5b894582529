#include <gtest/gtest.h>

#include "uTextHelpers.h"

TEST(IsZero, BoundaryIsStrict)
{
    EXPECT_FALSE(IsZero(1e-8));
    EXPECT_TRUE(IsZero(-9.9e-9));
}
