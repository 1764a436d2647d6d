#pragma once
// The program's own start-up, run once the application object exists: initialise it, give it its
// title, build the main window, list the photographs named on the command line and run the event
// loop until the window closes.
#include <string>
#include <vector>

namespace kzm {

// photographs: the names given on the command line (PhotographArguments); their photographs are
// listed before the window is shown. Returns the process's exit status, 0.
int RunProgram(const std::vector<std::string>& photographs = {});

}  // namespace kzm
