#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

// The core's texts are UTF-8; Qt's are UTF-16.
QString toQString(std::string_view utf8);
std::string toUtf8(const QString &text);

} // namespace platform
