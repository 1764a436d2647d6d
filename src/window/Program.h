#pragma once
// The program's own start-up, run once the application object exists: initialise it, give it its
// title, build the main window and run the event loop until the window closes.
namespace kzm {

// Returns the process's exit status, 0.
int RunProgram();

}  // namespace kzm
