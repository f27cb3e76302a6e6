#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ChildOutcome
{
    int status = -1; // the exit status; 128 + the signal when a signal ended it
    std::string out;
    std::string err;
};

struct ChildSettings
{
    std::string folder; // the working folder; the test's own when empty
    // Variables to set (a value) or to remove (nothing), over the test's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    bool errorOnTerminal = false; // standard error is a terminal (a pseudo-terminal)
    int timeoutSeconds = 120; // then the child is killed
};

// Runs a program to its end and gives its exit status and what it wrote.
ChildOutcome runChild(
        const std::vector<std::string> &arguments, const ChildSettings &settings = {});

// The environment changes that take every display away: no X server, no Wayland, no Qt
// platform named.
std::vector<std::pair<std::string, std::optional<std::string>>> withoutDisplay();

} // namespace testing_support
