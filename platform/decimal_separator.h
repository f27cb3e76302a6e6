#pragma once

namespace platform {

// The decimal separator of the C run-time's numeric locale, which constructing the Qt
// application has taken from the environment (LC_ALL, LC_NUMERIC, LANG): the first character
// of its decimal point, or '.' when that is not a single punctuation character a number can
// carry (empty, several bytes, a sign).
char localeDecimalSeparator();

// The rule above for a given decimal-point text; null counts as empty.
char decimalSeparatorFrom(const char *decimalPoint);

} // namespace platform
