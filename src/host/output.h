// The current output file: where results and `print:` output go instead of the console.
//
// Invariants:
//  1. The state is either "console" (no file) or one open file with its path (at most 127
//     characters); it starts as "console".
//  2. The console stream itself is never closed by these operations.
#pragma once

#include <cstdio>
#include <string>

namespace quarn {

inline constexpr std::size_t kMaxOutputPath = 127;

// The open output file, or null for the console.
std::FILE* current_output_file();
const std::string& current_output_path();
// Closes an open file; then, for a non-empty path, opens it for appending. False (state
// "console", "Open error %s" printed) when it cannot be opened.
bool choose_output_file(const std::string& path);
// Back to the console.
void output_to_console();

}  // namespace quarn
