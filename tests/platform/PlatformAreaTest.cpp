#include <gtest/gtest.h>

// Placeholder until the first platform class lands; keeps the platform test program alive.
TEST(PlatformArea, Links) { SUCCEED(); }
