#include "conversion_program.h"

#include "optimiser.h"
#include "raster_estimate.h"
#include "raster_generation.h"
#include "texts.h"

#include <memory>

namespace bmpraster {

namespace {

// One input's own process state: bitmap, aspect ratio, last emitted position.
class RasterSession final : public batch::Session
{
public:
    // From Session
    core::CoreState &coreState() override { return m_state; }
    void generate(core::FormPort &form, core::Dialogs &dialogs) override
    {
        bmpraster::generate(form, dialogs, m_state);
    }
    // The program's lines pass through the optimiser on their way, whose lines and tail are
    // the saved program.
    void streamInto(core::HeadlessForm &form, core::LineSink &program) override
    {
        m_optimiser = std::make_unique<OptimisingStream>(form);
        form.streamInto(core::ListBox::ListBox1, m_optimiser.get());
        form.streamInto(core::ListBox::ListBox2, &program);
    }
    std::uint64_t passBytes(const core::FormPort &form, int width, int height) const override
    {
        return streamingPassBytes(form, width, height);
    }

private:
    core::CoreState m_state;
    std::unique_ptr<OptimisingStream> m_optimiser;
};

} // namespace

batch::Program conversionProgram()
{
    return { texts::windowTitle, texts::programName, core::Windows::Raster, false,
        core::ListBox::ListBox2,
        { { "black-deepest", core::Box::CheckBox2, texts::blackDeepestCaption },
                { "compensate", core::Box::CheckBox3, texts::allowForCutterCaption } },
        [] { return std::make_unique<RasterSession>(); } };
}

} // namespace bmpraster
