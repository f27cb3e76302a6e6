#include "work_area.h"

#include "conversion.h"
#include "extended.h"
#include "number_text.h"
#include "texts.h"

#include <cmath>

namespace core {

// The quotient keeps its extended precision up to the truncation: 500 / 1.6666666666666667
// lies just below 300 and gives 299.
long double heightForWidth(int workWidth, double aspectRatio)
{
    return std::trunc(quotient(workWidth, aspectRatio));
}

// The digit 0 in front depends on d itself, so 0.999 reads "01" although it rounds to 1.
std::string readoutText(double diameter, char separator)
{
    std::string text = texts::readoutStart;
    if (!(diameter >= 1.0))
        text += '0';
    text += numberText(diameter, 2, separator);
    text += texts::readoutEnd;
    return text;
}

void recomputeHeight(FormPort &form, const CoreState &state)
{
    const int workWidth = toInt(form.text(Field::Edit1));
    const long double height = heightForWidth(workWidth, state.aspectRatio);
    form.setText(Field::Edit2, generalText(height, state.decimalSeparator));
    showReadout(form, state);
}

void showReadout(FormPort &form, const CoreState &state)
{
    const int workHeight = toInt(form.text(Field::Edit2));
    const double rowHeight = stored(quotient(workHeight, state.bitmap.height()));
    const double diameter = 2.0 * rowHeight;
    form.setText(Field::Edit7, readoutText(diameter, state.decimalSeparator));
}

} // namespace core
