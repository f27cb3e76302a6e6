#include "conversion_program.h"

#include "hidden_preview.h"
#include "path_generation.h"
#include "texts.h"
#include "trace_state.h"
#include "walk_estimate.h"

namespace bmptrace {

namespace {

// One input's own process state: bitmap, last emitted position, search direction.
class TraceSession final : public batch::Session
{
public:
    // From Session
    core::CoreState &coreState() override { return m_state.core; }
    void generate(core::FormPort &form, core::Dialogs &) override
    {
        generatePath(form, m_preview, m_state);
    }
    void streamInto(core::HeadlessForm &form, core::LineSink &program) override
    {
        form.streamInto(core::ListBox::ListBox1, &program);
    }
    std::uint64_t passBytes(const core::FormPort &, int width, int height) const override
    {
        return walkPassBytes(width, height);
    }

private:
    TraceState m_state;
    HiddenPreview m_preview;
};

} // namespace

batch::Program conversionProgram()
{
    return { texts::windowTitle, texts::applicationTitle, core::Windows::Trace, true,
        core::ListBox::ListBox1,
        { { "diagonal", core::Box::CheckBox1, texts::diagonalCaption },
                { "follow", core::Box::CheckBox2, texts::directionCaption } },
        [] { return std::make_unique<TraceSession>(); } };
}

} // namespace bmptrace
