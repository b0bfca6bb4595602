/*
 * Pins the values of a default FontDefinition and the numbers behind the alignment enumerators, so
 * that a changed default or a reordered enumerator is noticed.
 */
#include "stage/foundation/FontDefinition.h"

#include <gtest/gtest.h>

namespace stage {
namespace {

TEST(FontDefinitionTest, DefaultIsCentredTopWhiteWithoutShadowOrStroke) {
    FontDefinition d;
    EXPECT_EQ(d.fontName, "");
    EXPECT_EQ(d.fontSize, 0);
    // The casts check the raw numbers: 1 lies between LEFT (0) and RIGHT (2), and 0 comes before
    // the vertical CENTER (1).
    EXPECT_EQ(static_cast<int>(d.fontAlignmentH), 1);
    EXPECT_EQ(static_cast<int>(d.fontAlignmentV), 0);
    EXPECT_EQ(d.fontDimensions.width, 0.0f);
    EXPECT_EQ(d.fontDimensions.height, 0.0f);
    EXPECT_EQ(d.fontFillColor, Color3B::WHITE);
    EXPECT_FALSE(d.shadowEnabled);
    EXPECT_EQ(d.shadowOffset.width, 0.0f);
    EXPECT_EQ(d.shadowOffset.height, 0.0f);
    EXPECT_EQ(d.shadowBlur, 0.0f);
    EXPECT_EQ(d.shadowOpacity, 0.0f);
    EXPECT_FALSE(d.strokeEnabled);
    EXPECT_EQ(d.strokeColor, Color3B::BLACK);
    EXPECT_EQ(d.strokeSize, 0.0f);
}

TEST(FontDefinitionTest, AlignmentValuesAreTheScriptNumbers) {
    // Code that passes alignments as plain integers depends on these numbers, so a new enumerator
    // must not shift the existing ones.
    EXPECT_EQ(static_cast<int>(TextHAlignment::LEFT), 0);
    EXPECT_EQ(static_cast<int>(TextHAlignment::RIGHT), 2);
    EXPECT_EQ(static_cast<int>(TextVAlignment::CENTER), 1);
    EXPECT_EQ(static_cast<int>(TextVAlignment::BOTTOM), 2);
}

}  // namespace
}  // namespace stage
