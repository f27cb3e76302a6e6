#pragma once

#include "core/dialogs.h"

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace scenario {

// The dialogs of a scenario: each is answered from its own queue of scripted answers, first in
// first out, and written to out as one line the moment it opens, such as
//   open-dialog filter="Bitmap file (*.bmp) | *.bmp" folder="." -> fixtures/line10.bmp
//   warning text="The file /work/out/dot.txt already exists. Overwite?" -> no (no answer)
// A chosen path reaches the program made absolute against the current folder and normalised,
// as a file dialog gives it; the line shows it as the scenario wrote it.
class ScenarioDialogs : public core::Dialogs
{
public:
    explicit ScenarioDialogs(std::ostream &out);

    // Queue the answer of the next dialog of its kind; line is where the scenario gave it.
    void answerOpen(int line, std::optional<std::string> path);
    void answerSave(int line, std::optional<std::string> path);
    void answerWarning(int line, bool yes);

    // The scenario lines of the answers that no dialog has taken, in the order they were given.
    std::vector<int> unusedAnswers() const;

    // From Dialogs
    std::optional<std::string> openFile(std::string_view filter, std::string_view folder) override;
    std::optional<std::string> saveFile(std::string_view filter, std::string_view folder) override;
    void message(std::string_view title, std::string_view text) override;
    bool warningYesNo(std::string_view text) override;
    void error(std::string_view title, std::string_view text) override;

private:
    template <typename T> struct Answer
    {
        int line;
        T value;
    };
    using PathQueue = std::deque<Answer<std::optional<std::string>>>;

    std::optional<std::string> fileDialog(
            const char *kind, PathQueue &answers, std::string_view filter, std::string_view folder);

    std::ostream &m_out;
    PathQueue m_openAnswers;
    PathQueue m_saveAnswers;
    std::deque<Answer<bool>> m_warningAnswers;
};

} // namespace scenario
