// The windows' side of a run: which program runs in windows (the Browser), and the front end
// (desktop or headless) it runs on. The driver starts it after the start-up file when the run
// has windows; without a window program the run stays on the terminal console.
//
// Invariants:
//  1. At most one window program is registered; it runs at most once per process (`xwin:`
//     refuses a second Browser through BrowserLink).
//  2. The window program owns the message loop from its start until the program closes; it
//     returns the loop's code.
#pragma once

#include <string>

namespace quarn {

// start_mode 0: plain start; 2: a database was named on the command line (the window program
// opens it after the first click, as the console opens it before its prompt).
using WindowProgram = int (*)(int start_mode, const std::string& start_file);
void set_window_program(WindowProgram program);
WindowProgram window_program();
// Registers the window programs that are built in (the Browser adds itself here).
void register_window_programs();

}  // namespace quarn
