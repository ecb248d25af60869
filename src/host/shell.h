// The `shell:` primitive: runs an operating-system command line through the command
// interpreter, optionally sending its output to a file, and appending it to the current output
// file when one is chosen.
//
// Invariants:
//  1. The command line holds at most kMaxCommandLine characters. A line that would be longer is
//     refused whole; it is never cut, so a cut can never run a different command.
//  2. The file names added to the command line (the argument file and the output file's path)
//     are quoted for the shell, so that a file name only ever names a file and cannot change
//     what the command does.
//  3. Everything printed before the command is on the console or in the output file before the
//     command writes, and the output file is open again (or the state is "console") after it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::size_t kMaxCommandLine = 127;

// `text` as one word of the POSIX shell: in single quotes, each single quote written as '\''.
std::string shell_quote(std::string_view text);

// The command line of `shell:`: the command; then "  >  " and the quoted argument file, when
// given; then "  >>  " and the quoted output path, when not empty. None when the result would be
// longer than kMaxCommandLine.
std::optional<std::string> assemble_command_line(std::string_view command,
                                                 const std::string* argument_file,
                                                 const std::string& output_path);

}  // namespace quarn
