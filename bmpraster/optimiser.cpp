#include "optimiser.h"

namespace bmpraster {

void optimise(core::FormPort &form)
{
    using core::ListBox;
    const core::Listing &program = form.lines(ListBox::ListBox1);
    Optimiser<std::string_view> optimiser(form);
    for (std::size_t i = 0; i < program.size(); ++i)
        optimiser.take(program.at(i));
    for (std::string_view line : optimisedTail)
        form.append(ListBox::ListBox2, line);
    form.refresh(ListBox::ListBox2);
}

} // namespace bmpraster
