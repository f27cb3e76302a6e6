#pragma once

#include <QString>

#include <string_view>

namespace platform {

// A dialog filter written as description and pattern separated by bars
// ("Bitmap file (*.bmp) | *.bmp") in the form Qt's file dialog reads ("Bitmap file (*.bmp)"):
// the blanks around each bar are dropped, every description keeps its text and gets its
// pattern in brackets unless it already ends with them, and entries are joined by ";;".
QString qtFileFilter(std::string_view filter);

} // namespace platform
