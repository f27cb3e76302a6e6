#include "core/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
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

// A snapshot is read on another thread while the window goes on appending to the listing and
// clears it for the next program: it keeps the lines it was taken with, whole.
TEST(Listing, aSnapshotKeepsItsLinesWhileTheListingGoesOn)
{
    core::Listing listing;
    for (int i = 0; i < 100000; ++i)
        listing.append("X" + std::to_string(i));
    const core::Listing::Snapshot snapshot = listing.snapshot();
    ASSERT_EQ(snapshot.size(), 100000u);
    std::size_t wrong = 0;
    std::thread reader([&] {
        for (int pass = 0; pass < 5; ++pass)
            for (std::size_t i = 0; i < snapshot.size(); ++i)
                wrong += snapshot.at(i) != "X" + std::to_string(i);
    });
    for (int i = 0; i < 200000; ++i)
        listing.append("Y" + std::to_string(i)); // into the last block the snapshot shares
    listing.clear();
    for (int i = 0; i < 1000; ++i)
        listing.append("Z");
    reader.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(snapshot.at(99999), "X99999");
    EXPECT_EQ(listing.size(), 1000u);
    EXPECT_TRUE(core::Listing().snapshot().empty());
}

TEST(Listing, indexGrowsByWholeChunks)
{
    core::Listing listing;
    listing.append("G00 Z2");
    const std::size_t oneChunk = listing.memoryBytes();
    // 65536 entries of 12 bytes and one text block of 1 MiB.
    EXPECT_EQ(oneChunk, (std::size_t(1) << 16) * 12 + (std::size_t(1) << 20));
    for (int i = 1; i < (1 << 16); ++i)
        listing.append("G00 Z2");
    EXPECT_EQ(listing.memoryBytes(), oneChunk); // the first chunk is full, not outgrown
    listing.append("X1 Y1");
    EXPECT_EQ(listing.memoryBytes(), oneChunk + (std::size_t(1) << 16) * 12);
    EXPECT_EQ(listing.at(0), "G00 Z2");
    EXPECT_EQ(listing.at(1 << 16), "X1 Y1");
}

struct ShapeCase
{
    const char *name;
    std::size_t lines;
    std::size_t lineLength;
};

TEST(Listing, bytesForCoversWhatTheListingHolds)
{
    const ShapeCase cases[] = {
        { "one short line", 1, 6 },
        { "raster lines across blocks and chunks", 300000, 23 },
        { "empty lines", 70000, 0 },
        { "lines of 100 kB", 25, 100000 },
        { "lines of 600 kB, more than half a block", 5, 600000 },
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        core::Listing listing;
        const std::string line(c.lineLength, 'x');
        for (std::size_t i = 0; i < c.lines; ++i)
            listing.append(line);
        const std::size_t bound =
                core::Listing::bytesFor(c.lines, c.lines * c.lineLength, c.lineLength);
        EXPECT_GE(bound, listing.memoryBytes());
        // and close to it where lines are many and short
        if (c.lines > 1000) {
            EXPECT_LE(bound, listing.memoryBytes() + listing.memoryBytes() / 20);
        }
    }
}

} // namespace
