#include "file_filter.h"

#include "text.h"

#include <QStringList>

namespace platform {

QString qtFileFilter(std::string_view filter)
{
    const QStringList parts = toQString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (pattern.isEmpty()) {
            entries.append(description);
            continue;
        }
        const QString bracketed = QLatin1Char('(') + pattern + QLatin1Char(')');
        if (description.endsWith(bracketed))
            entries.append(description);
        else if (description.isEmpty())
            entries.append(bracketed);
        else
            entries.append(description + QLatin1Char(' ') + bracketed);
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace platform
