// The Browser's two output commands on the current output file (output.h): choosing a file
// through the file dialog "Specify Output File-Name", and switching back to the console.
//
// Invariants:
//  1. A cancelled dialog counts as the empty path: an open file is closed and the output goes
//     to the console; nothing else changes.
#pragma once

#include "platform/platform.h"

namespace quarn {

inline constexpr char kOutputDialogTitle[] = "Specify Output File-Name";
inline constexpr char kOutputDialogFilters[] =
    "Log Files (*.TXT)|*.txt|Log Files (*.qrn)|*.qrn|All Files (*.*)|*.*|";

// The Browser's "&OpenFile" (40006): asks for the file, then chooses it (output.h).
void choose_output_file_from_dialog(platform::WindowHandle owner);
// The Browser's "&CloseFile" (40014).
void output_back_to_console();

}  // namespace quarn
