#include "scenario_dialogs.h"

#include "scenario_file.h"

#include <QDir>
#include <QString>

#include <algorithm>

namespace scenario {

namespace {

// The full path a file dialog gives for a name typed in the current folder.
std::string absolutePath(const std::string &path)
{
    const QString absolute = QDir::current().absoluteFilePath(QString::fromStdString(path));
    return QDir::cleanPath(absolute).toStdString();
}

} // namespace

ScenarioDialogs::ScenarioDialogs(std::ostream &out) : m_out(out) { }

void ScenarioDialogs::answerOpen(int line, std::optional<std::string> path)
{
    m_openAnswers.push_back({ line, std::move(path) });
}

void ScenarioDialogs::answerSave(int line, std::optional<std::string> path)
{
    m_saveAnswers.push_back({ line, std::move(path) });
}

void ScenarioDialogs::answerWarning(int line, bool yes)
{
    m_warningAnswers.push_back({ line, yes });
}

std::vector<int> ScenarioDialogs::unusedAnswers() const
{
    std::vector<int> lines;
    for (const auto &answer : m_openAnswers)
        lines.push_back(answer.line);
    for (const auto &answer : m_saveAnswers)
        lines.push_back(answer.line);
    for (const auto &answer : m_warningAnswers)
        lines.push_back(answer.line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::optional<std::string> ScenarioDialogs::openFile(
        std::string_view filter, std::string_view folder)
{
    return fileDialog("open-dialog", m_openAnswers, filter, folder);
}

std::optional<std::string> ScenarioDialogs::saveFile(
        std::string_view filter, std::string_view folder)
{
    return fileDialog("save-dialog", m_saveAnswers, filter, folder);
}

void ScenarioDialogs::message(std::string_view title, std::string_view text)
{
    m_out << "message title=" << quoted(title) << " text=" << quoted(text) << '\n' << std::flush;
}

bool ScenarioDialogs::warningYesNo(std::string_view text)
{
    m_out << "warning text=" << quoted(text) << " -> ";
    if (m_warningAnswers.empty()) {
        m_out << "no (no answer)\n" << std::flush;
        return false;
    }
    const bool yes = m_warningAnswers.front().value;
    m_warningAnswers.pop_front();
    m_out << (yes ? "yes" : "no") << '\n' << std::flush;
    return yes;
}

void ScenarioDialogs::error(std::string_view, std::string_view text)
{
    m_out << "error text=" << quoted(text) << '\n' << std::flush;
}

std::optional<std::string> ScenarioDialogs::fileDialog(
        const char *kind, PathQueue &answers, std::string_view filter, std::string_view folder)
{
    m_out << kind << " filter=" << quoted(filter) << " folder=" << quoted(folder) << " -> ";
    if (answers.empty()) {
        m_out << "cancel (no answer)\n" << std::flush;
        return std::nullopt;
    }
    const std::optional<std::string> path = answers.front().value;
    answers.pop_front();
    m_out << (path ? *path : std::string("cancel")) << '\n' << std::flush;
    if (!path)
        return std::nullopt;
    return absolutePath(*path);
}

} // namespace scenario
