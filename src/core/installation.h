// Files that come with the installation rather than with a database.
//
// The program's own file names are written as installed on the system it was first made for,
// under the installation root "c:\quarn\" (the help files "c:\quarn\man\b-browhlp.rtf" and
// "c:\quarn\man\b-sendMsg.rtf", which databases may also name). Here the installation root is
// the data directory: ERROR when it is set (as for the catalogue), otherwise the directory the
// build installs its data into.
//
// Invariants:
//  1. Only a name that starts with the root (letters in any case, either slash) is changed;
//     every other name is returned as it is.
//  2. The mapped name is the data directory, "/", and the rest of the name with its
//     backslashes turned into slashes; ".." parts are kept out (the name stays inside the
//     data directory or is returned unmapped).
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The directory of the installed data files (ERROR.msg, the system script, man/).
std::string data_directory();

// `name` with the installation root replaced by the data directory (invariants 1 and 2).
std::string installed_file_path(std::string_view name);

}  // namespace quarn
