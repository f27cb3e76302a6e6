#include "fonts.h"

#include <QStringList>

namespace forms {

QFont formFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
            QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont bannerFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("Liberation Sans") });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(16);
    font.setWeight(QFont::Black);
    return font;
}

} // namespace forms
