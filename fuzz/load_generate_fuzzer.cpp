// Feeds arbitrary bytes to the .bmp decoder and, when it accepts them, runs both programs'
// generate commands on the image, so that a file from anywhere can neither crash nor hang
// loading or generating.

#include "bmpraster/raster_generation.h"
#include "bmptrace/path_generation.h"
#include "core/bmp_decoder.h"
#include "core/errors.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

class NoPreview : public bmptrace::Preview
{
public:
    void show(int, int, const std::string &, int, int) override { }
    void draw(const core::Bitmap &) override { }
    void paint(int, int, core::Colour) override { }
    void hide() override { }
};

// Keeps each run short: the generators are linear in the pixels, so small images find the
// same faults.
constexpr long long maxGeneratedPixels = 128 * 128;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    core::Bitmap bitmap;
    try {
        bitmap = core::decodeBmp(std::span<const std::uint8_t>(data, size));
    } catch (const core::ReadError &) {
        return 0;
    }
    if (static_cast<long long>(bitmap.width()) * bitmap.height() > maxGeneratedPixels)
        return 0;

    const bool option = size > 0 && (data[size - 1] & 1);

    testing_support::FakeForm rasterForm;
    rasterForm.recording = false;
    rasterForm.tick(core::Box::CheckBox2, option);
    rasterForm.set(core::Field::Edit1, std::to_string(bitmap.width()));
    rasterForm.set(core::Field::Edit2, std::to_string(bitmap.height()));
    testing_support::FakeDialogs dialogs;
    core::CoreState rasterState;
    rasterState.bitmap = bitmap;
    rasterState.hasBitmap = true;
    rasterState.aspectRatio = static_cast<double>(bitmap.width()) / bitmap.height();
    bmpraster::generate(rasterForm, dialogs, rasterState);

    testing_support::FakeForm traceForm;
    traceForm.recording = false;
    traceForm.tick(core::Box::CheckBox1, option);
    traceForm.tick(core::Box::CheckBox2, size > 1 && (data[size - 2] & 1));
    traceForm.set(core::Field::Edit1, std::to_string(bitmap.width()));
    traceForm.set(core::Field::Edit2, std::to_string(bitmap.height()));
    bmptrace::TraceState traceState;
    traceState.core.bitmap = std::move(bitmap);
    traceState.core.hasBitmap = true;
    NoPreview preview;
    bmptrace::generatePath(traceForm, preview, traceState);
    return 0;
}
