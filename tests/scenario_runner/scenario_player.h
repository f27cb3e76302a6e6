#pragma once

#include "scenario_file.h"

#include <ostream>
#include <string>
#include <vector>

namespace scenario {

// Plays the actions of one scenario file against a fresh program whose windows are shown and
// active, writes what the user would have seen to out and complaints to err (each prefixed
// with fileName and the line), and closes the windows. Returns the exit status of the file:
// 0, 2 when an answer was left unused, 1 when the runner could not carry out an action.
int playScenario(const std::vector<Action> &actions, const std::string &fileName, std::ostream &out,
        std::ostream &err);

} // namespace scenario
