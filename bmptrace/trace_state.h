#pragma once

#include "neighbour_search.h"

#include "core/core_state.h"

namespace bmptrace {

// The process-wide values of bmptrace.
struct TraceState
{
    core::CoreState core;
    NeighbourSearch search; // keeps the chosen direction and the lift flag between steps
};

} // namespace bmptrace
