// Converting without a window writes each program as it is made, never holding it: the same
// bytes as the program made in memory and then saved, as the window does, for random images
// and options of both programs, for every controller too, and the same box where one fails.

#include "batch/runner.h"
#include "bmpraster/conversion_program.h"
#include "bmptrace/conversion_program.h"
#include "core/controller_save.h"
#include "core/saving.h"
#include "core/version.h"
#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "view/controller_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using core::Field;
using testing_support::fileText;
using testing_support::ScratchFolder;

// A random image of one of the kinds the programs meet: noise, strokes on white, or a few
// greys in large patches; small, so that many of them convert quickly.
core::Bitmap randomImage(std::mt19937 &random)
{
    const int width = std::uniform_int_distribution(1, 40)(random);
    const int height = std::uniform_int_distribution(1, 30)(random);
    core::Bitmap bitmap(width, height);
    const int kind = std::uniform_int_distribution(0, 2)(random);
    std::uniform_int_distribution grey(0, 255);
    std::uniform_int_distribution percent(0, 99);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            int value = 255;
            if (kind == 0)
                value = percent(random) < 20 ? 255 : grey(random);
            else if (kind == 1)
                value = percent(random) < 15 ? 0 : 255;
            else
                value = ((column / 7 + row / 5) % 3) * 100;
            bitmap.setColour(column, row, core::greyColour(value));
        }
    return bitmap;
}

template <typename T> const T &pick(std::mt19937 &random, const std::vector<T> &choices)
{
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

// Field texts as the options type them, the window's own when nothing is picked; now and then
// one that stops the conversion (a text that is no number, a value out of range), at the start
// or part-way.
batch::FieldTexts randomFields(std::mt19937 &random, const batch::Program &program)
{
    using Texts = std::vector<std::optional<std::string>>;
    const std::nullopt_t none = std::nullopt;
    batch::FieldTexts fields;
    fields[Field::Edit1] = pick(random, Texts{ none, none, "37", "120", "4000" });
    fields[Field::Edit3] = pick(random, Texts{ none, none, "0.25", "1,5", "2" });
    fields[Field::Edit4] = pick(random, Texts{ none, none, "3", "2,5", "" });
    fields[Field::Edit5] = pick(random, Texts{ none, none, "300", "45.5" });
    fields[Field::Edit6] = pick(random, Texts{ none, none, "0.8", "3" });
    std::bernoulli_distribution half(0.5);
    const bool raster = program.window == core::Windows::Raster;
    if (raster) {
        fields[Field::ComboBox1] =
                pick(random, Texts{ none, none, "síkmaró", "gömbvégű", "V-maró" });
        fields[Field::Edit8] = pick(random, Texts{ none, "90", "45" });
        fields[Field::ComboBox2] =
                pick(random, Texts{ none, none, "sorok", "oszlopok", "sorok, majd oszlopok" });
        fields[Field::Edit9] = pick(random, Texts{ none, none, "0.1", "0.7" });
        fields[Field::Edit10] = pick(random, Texts{ none, none, "2", "0.5" });
        fields.boxes[static_cast<std::size_t>(core::Box::CheckBox2)] = half(random);
        fields.boxes[static_cast<std::size_t>(core::Box::CheckBox3)] = half(random);
    } else {
        fields.boxes[static_cast<std::size_t>(core::Box::CheckBox1)] = half(random);
        fields.boxes[static_cast<std::size_t>(core::Box::CheckBox2)] = half(random);
    }
    if (std::bernoulli_distribution(0.15)(random)) {
        std::vector<std::pair<Field, const char *>> bad = { { Field::Edit1, "abc" },
            { Field::Edit3, "x" }, { Field::Edit4, "y" }, { Field::Edit6, "-1" },
            { Field::Edit5, "" } };
        if (raster)
            bad.insert(bad.end(), { { Field::Edit8, "200" }, { Field::Edit9, "0" } });
        const auto &[field, text] = pick(random, bad);
        fields[field] = text;
        if (field == Field::Edit8)
            fields[Field::ComboBox1] = "V-maró";
    }
    return fields;
}

// The listing as it stands (nothing), or a controller with settings of its own.
std::optional<batch::ControllerOutput> randomController(std::mt19937 &random)
{
    const int which = std::uniform_int_distribution(0, 5)(random);
    if (which >= 3)
        return std::nullopt;
    const core::Controller controller = core::controllerRows[which].controller;
    batch::ControllerOutput output{ controller, core::defaultSettings(controller),
        &view::controllerWriter() };
    std::bernoulli_distribution half(0.5);
    output.settings.comments = half(random);
    output.settings.mergeRuns = half(random);
    output.settings.zero = half(random) ? core::WorkZero::Controller : core::WorkZero::ToolAtStart;
    output.settings.park = half(random) ? core::Park::Origin : core::Park::Stay;
    output.settings.spindleSpeed = pick(random, std::vector<int>{ 10000, 24000 });
    return output;
}

// What the window writes after the same clicks: the program made in memory, then saved with
// the save's own ways (for a controller: its fields read first, the listing read twice). The
// message when it fails.
std::string inMemory(const batch::Program &program, const std::string &input,
        const std::string &output, const batch::RunOptions &options)
{
    batch::ConversionResult result =
            batch::convertImage(program, input, options.fields, {}, nullptr);
    if (!result.converted)
        return result.message;
    try {
        if (!options.controller) {
            core::writeListing(output, result.program);
            return {};
        }
        core::ControllerJob job;
        job.controller = options.controller->controller;
        job.settings = options.controller->settings;
        job.description = core::describeFields(
                [&result](
                        Field field) { return result.fieldTexts[static_cast<std::size_t>(field)]; },
                std::string(program.name) + " " + core::programVersion(), "image.bmp",
                program.window);
        job.commasAsPoints = true;
        core::writeForController(
                output, view::controllerWriter(), core::ListingSource(result.program), job);
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

// The same conversion run as --convert runs it, into output; its message when it fails.
std::string streamed(const batch::Program &program, const std::string &input,
        const std::string &output, const batch::RunOptions &options)
{
    std::ostringstream messages;
    batch::runJobs(program, { { input, output, {} } }, options, {}, messages);
    const std::string text = messages.str();
    const std::string prefix = input + ": ";
    return text.starts_with(prefix) ? text.substr(prefix.size(), text.size() - prefix.size() - 1)
                                    : text;
}

// The same with the program on standard output, which the child sends into a file.
std::string streamedToStandardOutput(const batch::Program &program, const std::string &input,
        const std::string &output, const batch::RunOptions &options)
{
    const std::optional<std::string> result = testing_support::inChild([&]() -> std::string {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            return "no standard output";
        const std::string message = streamed(program, input, batch::standardOutputName, options);
        // A program that failed has written nothing there.
        return message;
    });
    return result.value_or("did not end");
}

struct ProgramCase
{
    const char *name;
    batch::Program (*program)();
    std::uint32_t seed;
};

TEST(Streaming, writesTheBytesOfTheProgramMadeInMemory)
{
    const ProgramCase programs[] = {
        { "bmptrace", bmptrace::conversionProgram, 2501 },
        { "bmpraster", bmpraster::conversionProgram, 2502 },
    };
    for (const ProgramCase &c : programs) {
        const batch::Program program = c.program();
        std::mt19937 random(c.seed);
        int converted = 0;
        int failed = 0;
        for (int i = 0; i < 80; ++i) {
            ScratchFolder folder;
            const std::string input = folder / "image.bmp";
            testing_support::writeBmpFile(input, randomImage(random));
            batch::RunOptions options;
            options.fields = randomFields(random, program);
            options.controller = randomController(random);
            const bool toStandardOutput = i % 5 == 4;
            SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(i)
                    + (options.controller ? " for a controller" : "")
                    + (toStandardOutput ? " on standard output" : ""));

            const std::string expected = inMemory(program, input, folder / "memory.out", options);
            const std::string message = toStandardOutput
                    ? streamedToStandardOutput(program, input, folder / "streamed.out", options)
                    : streamed(program, input, folder / "streamed.out", options);
            EXPECT_EQ(message, expected);
            if (expected.empty()) {
                ++converted;
                EXPECT_TRUE(fileText(folder / "streamed.out") == fileText(folder / "memory.out"));
            } else {
                ++failed;
                if (toStandardOutput)
                    EXPECT_EQ(fileText(folder / "streamed.out"), "");
                else
                    EXPECT_FALSE(testing_support::fileExists(folder / "streamed.out"));
            }
        }
        // Both ways of ending are met, and mostly the converted one.
        EXPECT_GT(converted, 40) << c.name;
        EXPECT_GT(failed, 0) << c.name;
    }
}

} // namespace
