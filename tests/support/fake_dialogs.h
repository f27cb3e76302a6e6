#pragma once

#include "core/dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Dialogs answered from queues (an empty queue answers cancel, or No); every dialog and box
// is written to the log, such as
//   open "Bitmap file (*.bmp) | *.bmp" "." -> /tmp/a.bmp     save ... -> cancel
//   message "TITLE" "TEXT"   warning "TEXT" -> yes   error "TITLE" "TEXT"
class FakeDialogs : public core::Dialogs
{
public:
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<bool> warningAnswers;
    std::vector<std::string> log;

    // From Dialogs
    std::optional<std::string> openFile(std::string_view filter, std::string_view folder) override
    {
        return answer(openAnswers, "open", filter, folder);
    }
    std::optional<std::string> saveFile(std::string_view filter, std::string_view folder) override
    {
        return answer(saveAnswers, "save", filter, folder);
    }
    void message(std::string_view title, std::string_view text) override
    {
        log.push_back("message \"" + std::string(title) + "\" \"" + std::string(text) + "\"");
    }
    bool warningYesNo(std::string_view text) override
    {
        bool yes = false;
        if (!warningAnswers.empty()) {
            yes = warningAnswers.front();
            warningAnswers.pop_front();
        }
        log.push_back("warning \"" + std::string(text) + "\" -> " + (yes ? "yes" : "no"));
        return yes;
    }
    void error(std::string_view title, std::string_view text) override
    {
        log.push_back("error \"" + std::string(title) + "\" \"" + std::string(text) + "\"");
    }

private:
    std::optional<std::string> answer(std::deque<std::optional<std::string>> &queue,
            const char *kind, std::string_view filter, std::string_view folder)
    {
        std::optional<std::string> chosen;
        if (!queue.empty()) {
            chosen = queue.front();
            queue.pop_front();
        }
        log.push_back(std::string(kind) + " \"" + std::string(filter) + "\" \""
                + std::string(folder) + "\" -> " + (chosen ? *chosen : std::string("cancel")));
        return chosen;
    }
};

} // namespace testing_support
