#include "conversion_state.h"

#include "decimal_separator.h"
#include "image_decoder.h"

namespace platform {

void prepareConversionState(core::CoreState &state)
{
    // Read once, by whichever thread comes first; it never changes afterwards.
    static const char localeSeparator = localeDecimalSeparator();
    state.decimalSeparator = localeSeparator;
    installImageDecoder(state);
}

} // namespace platform
