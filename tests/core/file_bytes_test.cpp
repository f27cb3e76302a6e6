#include "core/bmp_decoder.h"
#include "core/errors.h"
#include "core/file_bytes.h"
#include "core/loading.h"

#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

const char *const traceTitle = "Bmp / G-Code Trazor 2D v1.3 by XJQ";
constexpr std::size_t bmpHeadBytes = 14 + 124;

// The headers of a bottom-up 32-bit BI_RGB file of width x height, pixels from byte 54.
Bytes header32(std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t imageSize = width * 4 * height;
    testing_support::BmpFields fields;
    fields.width = static_cast<std::int32_t>(width);
    fields.height = static_cast<std::int32_t>(height);
    fields.bitCount = 32;
    fields.imageSize = imageSize;
    fields.fileSize = 54 + imageSize;
    return fields.file();
}

class FileBytes : public testing::Test
{
protected:
    std::string path(const std::string &name) const { return folder / name; }

    std::string write(const std::string &name, const Bytes &bytes) const
    {
        testing_support::writeBytes(path(name), bytes);
        return path(name);
    }

    // The headers followed by a hole up to size bytes: a large file that costs no disk and
    // reads as zeros (black pixels).
    std::string writeSparse(const std::string &name, const Bytes &headers, std::uint64_t size) const
    {
        const std::string file = write(name, headers);
        EXPECT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
        return file;
    }

    testing_support::ScratchFolder folder;
};

TEST_F(FileBytes, readsTheWholeFileAndHandsTheHeadOverFirst)
{
    for (const std::size_t size : { 0, 5, 137, 138, 139, 100000 }) {
        SCOPED_TRACE(size);
        Bytes content(size);
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const std::string file = write("file", content);

        EXPECT_EQ(core::readFileBytes(file, 1u << 20), content);

        Bytes seenHead;
        std::uint64_t seenSize = 0;
        int calls = 0;
        const Bytes bytes = core::readFileBytes(file, 1u << 20, bmpHeadBytes,
                [&](std::span<const std::uint8_t> head, std::uint64_t fileSize) {
                    seenHead.assign(head.begin(), head.end());
                    seenSize = fileSize;
                    ++calls;
                });
        EXPECT_EQ(bytes, content);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seenSize, size);
        EXPECT_EQ(seenHead, Bytes(content.begin(), content.begin() + std::min(size, bmpHeadBytes)));
    }
}

TEST_F(FileBytes, aRefusedHeadOrAnOversizedFileEndsTheRead)
{
    const std::string file = write("file", Bytes(1000, 1));
    EXPECT_TRUE(testing_support::throwsWith<core::ReadError>(
            [&] {
                core::readFileBytes(
                        file, 1u << 20, 16, [](std::span<const std::uint8_t>, std::uint64_t) {
                            throw core::ReadError("refused by its head");
                        });
            },
            "refused by its head"));
    EXPECT_THROW(core::readFileBytes(file, 999), core::ReadError);
    EXPECT_EQ(core::readFileBytes(file, 1000).size(), 1000u);
    EXPECT_THROW(core::readFileBytes(path("missing"), 1000), core::ReadError);
}

// Each of these would block a read for ever or feed it without end; every one has to be
// refused at once, by the reader and by the load command. Run in a child with a timeout, so
// that a reader that does block fails the test instead of hanging the suite.
TEST_F(FileBytes, streamsFoldersAndDevicesAreRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(path("fifo.bmp").c_str(), 0600), 0);
    std::filesystem::create_symlink(path("fifo.bmp"), path("link-to-fifo.bmp"));
    std::filesystem::create_directory(path("folder.bmp"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.bmp");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    const std::string box = "message \"" + std::string(traceTitle) + "\" \"File read error !\"";
    for (const std::string &target : { path("fifo.bmp"), path("link-to-fifo.bmp"),
                 path("folder.bmp"), socketPath, std::string("/dev/zero"),
                 std::string("/dev/urandom"), std::string("/dev/null") }) {
        SCOPED_TRACE(target);
        const std::optional<std::string> reader = testing_support::inChild(
                [&] {
                    try {
                        core::readFileBytes(target, std::uint64_t(1) << 40);
                        return std::string("read");
                    } catch (const core::ReadError &error) {
                        return std::string(error.what());
                    }
                },
                std::chrono::seconds(10));
        ASSERT_TRUE(reader.has_value()) << "the read blocked";
        EXPECT_EQ(*reader, "not a regular file");

        const std::optional<std::string> load = testing_support::inChild(
                [&] {
                    testing_support::FakeForm form;
                    testing_support::FakeDialogs dialogs;
                    core::CoreState state;
                    const bool loaded =
                            core::loadBitmapFile(form, dialogs, state, target, traceTitle, true);
                    std::string log = loaded ? "loaded" : "refused";
                    for (const std::string &line : dialogs.log)
                        log += "; " + line;
                    for (const std::string &line : form.log)
                        log += "; " + line;
                    return log;
                },
                std::chrono::seconds(10));
        ASSERT_TRUE(load.has_value()) << "the load blocked";
        EXPECT_EQ(*load, "refused; " + box);
    }
    ::close(listening);
}

// The 16384 x 16384 32-bit file, a byte short of its last row: the header alone refuses it,
// before a buffer of the file's size (1 GiB) is allocated, so a child that may grow by no more
// than 64 MiB sees the header's refusal and not an allocation failure.
TEST_F(FileBytes, aHeaderClaimingMoreThanTheFileIsRefusedBeforeThePixelsAreRead)
{
    if (!testing_support::addressSpaceLimitsWork)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    const std::uint64_t side = 16384;
    const std::string file =
            writeSparse("short.bmp", header32(side, side), 54 + side * side * 4 - 1);
    const std::optional<std::string> result = testing_support::inChild([&] {
        if (!testing_support::limitAddressSpaceGrowth(64ull << 20))
            return std::string("no limit");
        try {
            core::readBmpFile(file);
            return std::string("loaded");
        } catch (const core::ReadError &error) {
            return std::string(error.what());
        }
    });
    EXPECT_EQ(result, "pixel rows do not fit in the file");
}

// A valid 8192 x 8192 32-bit file (256 MiB) loads in a child that may grow by the decoded
// bitmap (256 MiB) and 32 MiB more: the rows go from the file into the bitmap a few at a time,
// and the file is never held beside it.
TEST_F(FileBytes, aLargeFileLoadsWithLittleMoreThanTheBitmap)
{
    if (!testing_support::addressSpaceLimitsWork)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    const std::uint64_t side = 8192;
    const std::uint64_t fileBytes = 54 + side * side * 4;
    const std::uint64_t bitmapBytes = side * side * 4;
    const std::string file = writeSparse("large.bmp", header32(side, side), fileBytes);
    const std::optional<std::string> result = testing_support::inChild([&] {
        if (!testing_support::limitAddressSpaceGrowth(bitmapBytes + (32ull << 20)))
            return std::string("no limit");
        const std::optional<core::Bitmap> bitmap = core::readBitmap(file);
        if (!bitmap)
            return std::string("refused");
        return std::to_string(bitmap->width()) + " x " + std::to_string(bitmap->height())
                + ", corner " + std::to_string(bitmap->red(0, 0)) + ", "
                + std::to_string(bitmap->red(8191, 8191));
    });
    EXPECT_EQ(result, "8192 x 8192, corner 0, 0");
}

} // namespace
