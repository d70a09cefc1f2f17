#pragma once
// Lines for the program's trace file from layers below it (the window layer), which may have
// something to say before the trace file is set up: they wait here, and the trace file takes
// them as it opens (core/TraceFile.h).
#include <string>
#include <vector>

namespace ormidon {

// Keeps `line` for the trace file. Any thread.
void TraceLater(std::string line);
// The lines kept so far, oldest first; they are kept no longer.
std::vector<std::string> TakeTraceLines();

}  // namespace ormidon
