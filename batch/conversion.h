#pragma once

#include "core/core_state.h"
#include "core/dialogs.h"
#include "core/fields.h"
#include "core/form_port.h"
#include "core/headless_form.h"
#include "core/line_stream.h"
#include "core/listing.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace batch {

// One program's generate command over the state of one input, which no other input shares.
class Session
{
public:
    virtual ~Session() = default;
    // What a load fills and the generate command reads.
    virtual core::CoreState &coreState() = 0;
    // The generate command (Button2Click) as the window runs it.
    virtual void generate(core::FormPort &form, core::Dialogs &dialogs) = 0;
    // Makes form send the lines that "Elmentés" saves into program as the generate command
    // makes them, keeping none of the program's lines (core::HeadlessForm::streamInto): what
    // the command reads back of a listing is done on the way. The session holds what that
    // takes until it ends.
    virtual void streamInto(core::HeadlessForm &form, core::LineSink &program) = 0;
    // At most the bytes the generate command holds besides the bitmap, for a bitmap of width x
    // height pixels and the fields of form, while its program streams: what a batch counts for
    // an input before it loads it.
    virtual std::uint64_t passBytes(const core::FormPort &form, int width, int height) const = 0;
};

// A check box of the window that a command-line option ticks.
struct BoxOption
{
    const char *name; // the option, without its dashes
    core::Box box;
    const char *caption; // the box's caption on the window
};

// What converting without a window needs to know of a program.
struct Program
{
    const char *windowTitle; // also the title of the load's "File read error !" box
    const char *name; // the program's own name, which a program written for a controller names
    core::Windows window; // which of the two windows it is: the fields it has
    bool enablesGenerate; // a load enables Button2
    core::ListBox savedListing; // what "Elmentés" saves
    std::vector<BoxOption> boxes;
    std::function<std::unique_ptr<Session>()> newSession;
};

// The field texts a conversion types, by field; a field not given keeps the window's initial
// text, and the width field the width the load wrote.
struct FieldTexts
{
    std::array<std::optional<std::string>, core::fieldCount> texts;
    std::array<bool, core::boxCount> boxes{}; // by core::Box: ticked

    std::optional<std::string> &operator[](core::Field field)
    {
        return texts[static_cast<std::size_t>(field)];
    }
    const std::optional<std::string> &operator[](core::Field field) const
    {
        return texts[static_cast<std::size_t>(field)];
    }
};

// Gives the state of a new input what the program's start-up gives its one process state.
// Called from the thread that converts the input.
using StatePreparation = std::function<void(core::CoreState &)>;

struct ConversionResult
{
    bool converted = false;
    std::string message; // when not converted: the text of the box the window would show
    // When converted and not streamed: the lines "Elmentés" would save.
    core::Listing program;
    // When converted: every field's text as it stands when "Elmentés" would be pressed.
    std::array<std::string, core::fieldCount> fieldTexts;
};

// Does in a new state what a person does in a freshly started window: loads the image at path
// (UTF-8), types the field texts, ticks the boxes, leaves the width field and clicks
// "G-Code Generálás". The first box the window would show (the load's read error, an error
// that ends a handler) ends the conversion with that box's text. observer, if not null, sees
// the gauge move. With a stream, the lines "Elmentés" would save go into it as they are made
// and none is kept (Session::streamInto), so that the memory a conversion takes does not grow
// with its program: the stream then holds the lines of a conversion that failed part-way
// too, which it must let go.
ConversionResult convertImage(const Program &program, const std::string &path,
        const FieldTexts &fields, const StatePreparation &prepare, core::GaugeObserver *observer,
        core::LineSink *stream = nullptr);
// The same in a session made by program.newSession() and prepared, which nothing has used yet
// but conversionNeed.
ConversionResult convertImage(const Program &program, Session &session, const std::string &path,
        const FieldTexts &fields, core::GaugeObserver *observer, core::LineSink *stream = nullptr);

// What a streamed conversion holds at most at once, told before its image is loaded.
struct ConversionNeed
{
    std::uint64_t load = 0; // what the load holds (core::imageNeed)
    // The load or the bitmap with what the generate command holds beside it for the fields
    // (Session::passBytes), whichever is larger, and conversionBufferBytes.
    std::uint64_t total = 0;
};
// The need of the image at path in session (made and prepared, as convertImage takes it), which
// it leaves as it was. Nothing when the image's headers do not tell its size: its load then
// says why, or checks its own need.
std::optional<ConversionNeed> conversionNeed(
        Session &session, const std::string &path, const FieldTexts &fields);
// The same in a session of its own.
std::optional<ConversionNeed> conversionNeed(const Program &program, const std::string &path,
        const FieldTexts &fields, const StatePreparation &prepare);

// What a conversion holds besides its image and its pass, whatever their size: the buffers on
// the program's way to its file (the file's, the copy kept on disk, a controller's reading: a
// mebibyte each) and its thread's stack.
inline constexpr std::uint64_t conversionBufferBytes = std::uint64_t(16) << 20;

} // namespace batch
