#pragma once

#include "fake_form.h"

#include <new>
#include <string_view>

namespace testing_support {

// A form whose append to one listing fails as memory running out would, at the given append
// (counted from 1) of that listing; 0 never fails.
class FailingForm : public FakeForm
{
public:
    void append(core::ListBox listBox, std::string_view line) override
    {
        if (listBox == failIn && ++m_appends == failAt)
            throw std::bad_alloc();
        FakeForm::append(listBox, line);
    }

    core::ListBox failIn = core::ListBox::ListBox1;
    int failAt = 0;

private:
    int m_appends = 0;
};

} // namespace testing_support
