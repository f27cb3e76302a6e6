// Loads under the limits a process may meet: no thread to be had, an address space too small
// for the image. Each ends, with the image or with the memory box (the memory refusal's text
// and its figures), never with "File read error !" and never waiting for ever. Children of the
// test carry the limits (and, for the thread limit, run as an unprivileged user, since the
// limit does not bind root); not under valgrind, whose own address space the limits would
// measure.

#include "image_fixtures.h"

#include "core/errors.h"
#include "core/image_formats.h"
#include "core/loading.h"
#include "core/memory_budget.h"
#include "core/texts.h"
#include "platform/image_decoder.h"
#include "support/child_process.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "support/files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using image_fixtures::bytesOf;
using image_fixtures::written;

constexpr std::uint64_t mib = 1ull << 20;

// Pixels that every format keeps as they are (flat 8 x 8 blocks of two greys), over more than
// two of the 64 KiB segments from which Qt hands a conversion to its thread pool.
QImage wideImage()
{
    QImage image(4104, 96, QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            image.setPixel(column, row,
                    (column / 8 + row / 8) % 2 != 0 ? qRgb(40, 40, 40) : qRgb(210, 210, 210));
    return image;
}

QByteArray orientedTiff(const QImage &image)
{
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(image);
    return tiff;
}

// The decoded size and a checksum of the colours, or why the file was refused.
std::string summary(const QByteArray &file)
{
    try {
        const core::Bitmap bitmap = core::decodeImage(bytesOf(file), &platform::imageDecoder());
        const uLong sum = crc32(0, reinterpret_cast<const Bytef *>(bitmap.data()),
                static_cast<uInt>(std::size_t(bitmap.width()) * bitmap.height() * 4));
        return std::to_string(bitmap.width()) + "x" + std::to_string(bitmap.height()) + " "
                + std::to_string(sum);
    } catch (const std::exception &error) {
        return error.what();
    }
}

// Gives up root's power over limits as the user nobody; false when that fails.
bool withoutPrivileges()
{
    constexpr uid_t nobody = 65534;
    return ::geteuid() != 0
            || (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0);
}

bool threadsCanStart()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// Not one more thread may start, and every format still loads, to the very same pixels: the
// conversion (and the orientation) never hand work to Qt's thread pool, which would wait for
// ever for a thread it cannot start.
TEST(ThreadLimit, everyFormatLoadsWhenNoThreadCanStart)
{
    const QImage image = wideImage();
    const QImage deep = image.convertToFormat(QImage::Format_RGBA64);
    const QImage palette = image.convertToFormat(QImage::Format_Indexed8);
    const QImage mono = image.convertToFormat(QImage::Format_Mono);
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.write(image);
    }
    const std::vector<std::pair<const char *, QByteArray>> files = {
        { "png", written(image, "png") },
        { "png 16 bits", written(deep, "png") },
        { "png palette", written(palette, "png") },
        { "jpeg", written(image, "jpeg", 100) },
        { "jpeg progressive", progressive },
        { "jpeg turned", image_fixtures::withOrientation(written(image, "jpeg", 100), 6) },
        { "tiff turned", orientedTiff(image) },
        { "tiff 16 bits", written(deep, "tiff") },
        { "tiff 1 bit", written(mono, "tiff") },
        { "webp", written(image, "webp", 100) },
        { "ppm", written(image, "ppm") },
        { "pgm", written(image.convertToFormat(QImage::Format_Grayscale8), "pgm") },
        { "pbm", written(mono, "pbm") },
        { "gif",
                image_fixtures::gifFile(
                        [] {
                            image_fixtures::GifLayout layout;
                            layout.screenWidth = layout.width = 4104;
                            layout.screenHeight = layout.height = 64;
                            return layout;
                        }(),
                        image_fixtures::lzwImageData(std::vector<std::uint8_t>(4104 * 64, 7), 8)) },
    };
    std::string expected;
    for (const auto &[name, file] : files)
        expected += std::string(name) + ": " + summary(file) + "\n";
    const std::optional<std::string> underLimit = testing_support::inChild([&] {
        if (!withoutPrivileges())
            return std::string("no unprivileged user");
        const rlimit one{ 1, 1 };
        if (::setrlimit(RLIMIT_NPROC, &one) != 0 || threadsCanStart())
            return std::string("no thread limit");
        std::string result;
        for (const auto &[name, file] : files)
            result += std::string(name) + ": " + summary(file) + "\n";
        return result;
    });
    ASSERT_TRUE(underLimit.has_value()) << "a load waited for a thread that never started";
    if (*underLimit == "no unprivileged user" || *underLimit == "no thread limit")
        GTEST_SKIP() << *underLimit << ": the thread limit cannot be set here";
    EXPECT_EQ(*underLimit, expected);
}

// The programs' command line under the same limit, as an unprivileged user: the conversion
// runs on the one thread there is and writes the very program it writes without the limit.
TEST(ThreadLimit, theCommandLineConvertsWhenNoThreadCanStart)
{
    const bool root = ::geteuid() == 0;
    if (root && !testing_support::fileExists("/usr/bin/setpriv"))
        GTEST_SKIP() << "no setpriv to run the programs as an unprivileged user";
    const testing_support::ScratchFolder folder;
    // Readable by the unprivileged user.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    testing_support::writeText(folder / "wide.png", written(wideImage(), "png").toStdString());
    testing_support::ChildSettings settings;
    settings.folder = folder.path();
    settings.environment = testing_support::withoutDisplay();
    // Under AddressSanitizer the leak check needs a thread of its own at the end, which the
    // limit does not give it; the rest of the sanitizer still watches the run.
    if (!testing_support::addressSpaceLimitsWork)
        settings.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    settings.timeoutSeconds = 60;
    for (const char *program : { BMPTRACE_PROGRAM, BMPRASTER_PROGRAM }) {
        SCOPED_TRACE(program);
        const std::vector<std::string> convert = { program, "--convert", "wide.png", "-o", "-" };
        const testing_support::ChildOutcome free = testing_support::runChild(convert, settings);
        ASSERT_EQ(free.status, 0) << free.err;
        std::vector<std::string> limited = { "/usr/bin/prlimit", "--nproc=1" };
        if (root)
            limited.insert(limited.begin(),
                    { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
        limited.insert(limited.end(), convert.begin(), convert.end());
        const testing_support::ChildOutcome run = testing_support::runChild(limited, settings);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == free.out) << "a different program under the thread limit";
    }
}

// A PNG of side x side grey pixels, all 0, made without holding its rows.
QByteArray blankPng(std::uint32_t side)
{
    z_stream stream{};
    deflateInit(&stream, 9);
    std::vector<Bytef> row(side + 1, 0);
    std::vector<Bytef> out(1 << 16);
    QByteArray packed;
    for (std::uint32_t r = 0; r <= side; ++r) {
        stream.next_in = row.data();
        stream.avail_in = r < side ? static_cast<uInt>(row.size()) : 0;
        const int flush = r < side ? Z_NO_FLUSH : Z_FINISH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            packed.append(reinterpret_cast<const char *>(out.data()),
                    static_cast<qsizetype>(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    image_fixtures::PngLayout layout;
    layout.width = side;
    layout.height = side;
    return image_fixtures::pngFile(layout, packed);
}

// Says nothing of the memory there is: the load's own estimate lets everything pass, so that
// only the allocations themselves meet the limit.
class SilentMemory final : public core::MemoryProbe
{
public:
    core::MemoryFigures figures() const noexcept override { return {}; }
};

// What a load in a child that may grow by at most extraBytes ends with: the size it loaded,
// "File read error !" as the load's box says it, or the memory box's text.
std::string loadUnderLimit(const std::string &path, std::uint64_t extraBytes, bool estimateFits)
{
    const std::optional<std::string> result = testing_support::inChild([&] {
        const SilentMemory silent;
        std::optional<core::ScopedMemoryProbe> scope;
        if (estimateFits)
            scope.emplace(silent);
        testing_support::FakeForm form;
        testing_support::FakeDialogs dialogs;
        core::CoreState state;
        platform::installImageDecoder(state);
        state.bitmap = core::Bitmap(2, 1);
        state.hasBitmap = true;
        if (!testing_support::limitAddressSpaceGrowth(extraBytes))
            return std::string("no limit");
        try {
            if (core::loadBitmapFile(form, dialogs, state, path, "title", true))
                return std::to_string(state.bitmap.width()) + " x "
                        + std::to_string(state.bitmap.height());
            return dialogs.log.empty() ? std::string("refused") : dialogs.log.front();
        } catch (const core::MemoryError &error) {
            // The previous bitmap stays, as after any failed load; no box was shown but this.
            if (state.bitmap.width() != 2 || !dialogs.log.empty() || !form.log.empty())
                return std::string("changed something");
            return std::string(error.what());
        }
    });
    return result.value_or("blocked");
}

class MemoryLimits : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!testing_support::addressSpaceLimitsWork)
            GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    }

    std::string save(const char *name, const QByteArray &bytes)
    {
        const std::string path = m_folder / name;
        testing_support::writeText(path, bytes.toStdString());
        return path;
    }

    const testing_support::ScratchFolder &folder() const { return m_folder; }

private:
    testing_support::ScratchFolder m_folder;
};

// 16384 x 16384: the reader's image of 256 MiB and the bitmap of 1 GiB, 1280 MiB and the file.
TEST_F(MemoryLimits, anImageThatDoesNotFitGivesTheMemoryBoxWhereverItFails)
{
    const std::string png = save("huge.png", blankPng(16384));
    const std::string needs = "a képhez kb. 1281 MiB kell";
    // The estimate, before anything is allocated.
    const std::string refused = loadUnderLimit(png, 256 * mib, false);
    EXPECT_EQ(refused.rfind("Nincs elég memória: " + needs + ", de csak ", 0), 0u) << refused;
    EXPECT_TRUE(refused.ends_with(" MiB áll rendelkezésre. Semmi sem változott.")) << refused;
    // Past the estimate: the reader cannot allocate its image (it fails without a word), or the
    // bitmap cannot be allocated after it.
    for (const std::uint64_t extra : { 64 * mib, 512 * mib }) {
        SCOPED_TRACE(extra / mib);
        EXPECT_EQ(loadUnderLimit(png, extra, true),
                "Elfogyott a memória: " + needs + ". Semmi sem változott.");
    }
    // With room for it all, it loads.
    EXPECT_EQ(loadUnderLimit(png, 1600 * mib, false), "16384 x 16384");
}

// A 32-bit .bmp of 8192 x 8192 (a sparse file): its rows go into the bitmap a block at a time,
// so it loads with room for the bitmap and not for the file beside it, and where the bitmap
// does not fit the box names the bitmap and one block of rows.
TEST_F(MemoryLimits, aBmpWhoseBitmapDoesNotFitGivesTheMemoryBox)
{
    const std::uint32_t side = 8192;
    const std::uint64_t pixelBytes = std::uint64_t(side) * side * 4;
    QByteArray header("BM", 2);
    auto put32 = [&header](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(static_cast<std::uint32_t>(54 + pixelBytes));
    put32(0);
    put32(54);
    put32(40);
    put32(side);
    put32(side);
    header.append("\x01\x00\x20\x00", 4); // one plane, 32 bits
    for (int i = 0; i < 6; ++i)
        put32(0);
    const std::string path = save("large.bmp", header);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(54 + pixelBytes)), 0);
    EXPECT_EQ(loadUnderLimit(path, pixelBytes + 32 * mib, true), "8192 x 8192");
    // The bitmap, 256 MiB, and a mebibyte of rows.
    EXPECT_EQ(loadUnderLimit(path, pixelBytes - 32 * mib, true),
            "Elfogyott a memória: a képhez kb. 257 MiB kell. Semmi sem változott.");
}

// The command line names the failure as the window's box does, after the input's name.
TEST_F(MemoryLimits, theCommandLineGivesTheMemoryRefusal)
{
    save("huge.png", blankPng(16384));
    testing_support::ChildSettings settings;
    settings.folder = folder().path();
    settings.environment = testing_support::withoutDisplay();
    for (const char *program : { BMPTRACE_PROGRAM, BMPRASTER_PROGRAM }) {
        SCOPED_TRACE(program);
        const testing_support::ChildOutcome run =
                testing_support::runChild({ "/usr/bin/prlimit", "--as=1073741824", program,
                                                  "--convert", "huge.png", "-o", "-" },
                        settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(
                          "huge.png: Nincs elég memória: a képhez kb. 1281 MiB kell, de csak ", 0),
                0u)
                << run.err;
        EXPECT_EQ(run.err.find(core::texts::fileReadError), std::string::npos);
    }
}

} // namespace
