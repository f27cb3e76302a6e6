#include "core/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Listing, keepsLinesInOrder)
{
    core::Listing listing;
    EXPECT_TRUE(listing.empty());
    listing.append("G90 G80 G40 M3");
    listing.append("");
    listing.append("F120");
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_FALSE(listing.empty());
    EXPECT_EQ(listing.at(0), "G90 G80 G40 M3");
    EXPECT_EQ(listing.at(1), ""); // an empty line is a line
    EXPECT_EQ(listing.at(2), "F120");

    listing.clear();
    EXPECT_TRUE(listing.empty());
    listing.append("M30");
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing.at(0), "M30");
}

TEST(Listing, linesStayInPlaceAcrossBlocks)
{
    core::Listing listing;
    listing.append("first");
    const std::string_view first = listing.at(0);
    // Far more text than one block holds, and one line longer than a block.
    const std::string longLine(3u << 20, 'x');
    for (int i = 0; i < 200000; ++i)
        listing.append("G01 Z-.151 X" + std::to_string(i) + " Y40");
    listing.append(longLine);
    listing.append("last");

    ASSERT_EQ(listing.size(), 200003u);
    EXPECT_EQ(first, "first"); // a view taken before stays valid: blocks never move
    EXPECT_EQ(listing.at(1), "G01 Z-.151 X0 Y40");
    EXPECT_EQ(listing.at(123457), "G01 Z-.151 X123456 Y40");
    EXPECT_EQ(listing.at(200000), "G01 Z-.151 X199999 Y40");
    EXPECT_EQ(listing.at(200001), longLine);
    EXPECT_EQ(listing.at(200002), "last");
    EXPECT_GE(listing.memoryBytes(), longLine.size() + 200000 * 17);
}

TEST(Listing, movesWithItsLines)
{
    core::Listing listing;
    listing.append("M5");
    core::Listing moved(std::move(listing));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.at(0), "M5");

    core::Listing other;
    other.append("M30");
    other = std::move(moved);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other.at(0), "M5");
}

} // namespace
