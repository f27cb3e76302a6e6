#pragma once

#include <QFont>

namespace forms {

// The windows were designed in "MS Sans Serif" 8 pt and a banner in "Arial Black" 16 pt; where
// those are missing, the nearest installed faces stand in (a condensed sans serif keeps every
// label within its designed width).
QFont formFont();
QFont bannerFont();

} // namespace forms
