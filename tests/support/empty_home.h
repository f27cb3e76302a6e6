#pragma once

#include "scratch_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <cstdlib>
#include <string>

namespace testing_support {

// A HOME and XDG folders of the process's own, empty, for a test of what a program leaves
// there. Made before the QApplication, since Qt reads where the user's settings live once.
class EmptyHome
{
public:
    EmptyHome()
    {
        setenv("HOME", m_home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
        setenv("XDG_CACHE_HOME", m_config.path().c_str(), 1);
        setenv("XDG_DATA_HOME", m_config.path().c_str(), 1);
    }

    const std::string &home() const { return m_home.path(); }
    const std::string &config() const { return m_config.path(); }

private:
    ScratchFolder m_home;
    ScratchFolder m_config;
};

// Every file and folder below folder.
inline QStringList contents(const std::string &folder)
{
    QStringList found;
    QDirIterator it(QString::fromStdString(folder),
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace testing_support
