#include "conversion.h"

#include "core/errors.h"
#include "core/fields.h"
#include "core/image_formats.h"
#include "core/loading.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace batch {

namespace {

// Answers no dialog and keeps the text of the first box that opens.
class RecordingDialogs final : public core::Dialogs
{
public:
    // From Dialogs
    std::optional<std::string> openFile(std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::optional<core::SaveChoice> saveFile(std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::optional<core::ControllerSettings> controllerSettings(
            core::Controller, const core::ControllerSettings &) override
    {
        return std::nullopt;
    }
    void message(std::string_view, std::string_view text) override { keep(text); }
    bool warningYesNo(std::string_view text) override
    {
        keep(text);
        return false;
    }
    void error(std::string_view, std::string_view text) override { keep(text); }

    const std::optional<std::string> &first() const { return m_first; }

private:
    void keep(std::string_view text)
    {
        if (!m_first)
            m_first = std::string(text);
    }

    std::optional<std::string> m_first;
};

void typeIfGiven(core::HeadlessForm &form, const FieldTexts &fields, core::Field field)
{
    if (const std::optional<std::string> &text = fields[field])
        form.setText(field, *text);
}

// The field texts and the boxes as given; the width is typed and not left.
void typeFields(core::HeadlessForm &form, const FieldTexts &fields)
{
    for (const core::FieldRow &row : core::fieldRows)
        if (row.field != core::Field::Edit1)
            typeIfGiven(form, fields, row.field);
    for (std::size_t box = 0; box < core::boxCount; ++box)
        form.setChecked(static_cast<core::Box>(box), fields.boxes[box]);
}

ConversionResult failed(std::string message)
{
    ConversionResult result;
    result.message = std::move(message);
    return result;
}

} // namespace

ConversionResult convertImage(const Program &program, const std::string &path,
        const FieldTexts &fields, const StatePreparation &prepare, core::GaugeObserver *observer,
        core::LineSink *stream)
{
    const std::unique_ptr<Session> session = program.newSession();
    if (prepare)
        prepare(session->coreState());
    return convertImage(program, *session, path, fields, observer, stream);
}

ConversionResult convertImage(const Program &program, Session &session, const std::string &path,
        const FieldTexts &fields, core::GaugeObserver *observer, core::LineSink *stream)
{
    core::CoreState &state = session.coreState();
    core::HeadlessForm form;
    form.setGaugeObserver(observer);
    if (stream)
        session.streamInto(form, *stream);
    RecordingDialogs dialogs;
    try {
        if (!core::loadBitmapFile(
                    form, dialogs, state, path, program.windowTitle, program.enablesGenerate))
            return failed(dialogs.first().value_or(""));
        // The load has written the bitmap's width; a typed width replaces it. Leaving the
        // field recomputes the height either way, as it does whenever the focus leaves it.
        typeIfGiven(form, fields, core::Field::Edit1);
        form.leaveWidthField(state);
        typeFields(form, fields);
        session.generate(form, dialogs);
    } catch (const std::exception &error) {
        // What the window's default error box would show (out of memory included).
        return failed(error.what());
    }
    if (dialogs.first())
        return failed(*dialogs.first());
    ConversionResult result;
    result.converted = true;
    result.program = form.takeLines(program.savedListing);
    for (const core::FieldRow &row : core::fieldRows)
        result.fieldTexts[static_cast<std::size_t>(row.field)] = form.text(row.field);
    return result;
}

std::optional<ConversionNeed> conversionNeed(
        Session &session, const std::string &path, const FieldTexts &fields)
{
    const std::optional<core::ImageNeed> need =
            core::imageNeed(path, session.coreState().imageDecoder);
    if (!need)
        return std::nullopt;
    core::HeadlessForm form;
    typeIfGiven(form, fields, core::Field::Edit1);
    typeFields(form, fields);
    const std::uint64_t bitmap = static_cast<std::uint64_t>(need->width)
            * static_cast<std::uint64_t>(need->height) * sizeof(core::Colour);
    const std::uint64_t pass = session.passBytes(form, need->width, need->height);
    return ConversionNeed{ need->loadBytes,
        std::max(need->loadBytes, bitmap + pass) + conversionBufferBytes };
}

std::optional<ConversionNeed> conversionNeed(const Program &program, const std::string &path,
        const FieldTexts &fields, const StatePreparation &prepare)
{
    const std::unique_ptr<Session> session = program.newSession();
    if (prepare)
        prepare(session->coreState());
    return conversionNeed(*session, path, fields);
}

} // namespace batch
