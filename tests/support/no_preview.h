#pragma once

#include "bmptrace/preview.h"

#include <string>

namespace testing_support {

// A preview window that shows nothing, for walks run without a window.
class NoPreview : public bmptrace::Preview
{
public:
    // From Preview
    void show(int, int, const std::string &, int, int) override { }
    void draw(const core::Bitmap &) override { }
    void paint(int, int, core::Colour) override { }
    void hide() override { }
};

} // namespace testing_support
