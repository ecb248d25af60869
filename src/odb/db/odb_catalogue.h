// The catalogue of databases "ODB.qrn": one database directory per line, appended by init: and
// read by the Browser to offer the known databases.
//
// Where it lives: the directory named by QUARNODB when that is set and not empty, else the
// user's data directory ($XDG_DATA_HOME/quarn when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/quarn). init: and the Browser use the same file.
//
// Invariants:
//  1. Every line is an absolute path, so the catalogue means the same from any working
//     directory; a path is listed at most once.
//  2. init: only ever appends lines; the Browser rewrites the catalogue when the program is
//     closed from its File menu, with the open database first (browser_menus.h).
#pragma once

#include <string>
#include <vector>

namespace quarn {

inline constexpr char kCatalogueFileName[] = "ODB.qrn";

// The catalogue's directory (empty when neither QUARNODB nor HOME give one).
std::string odb_catalogue_dir();
// The user's data directory ($XDG_DATA_HOME/quarn or $HOME/.local/share/quarn), which also
// holds the bundled demonstration database.
std::string user_data_dir();
std::string odb_catalogue_path();

// Adds `database_dir` (made absolute) as a line, creating the directory and file as needed.
// False when the catalogue cannot be written.
bool odb_catalogue_add(const std::string& database_dir);
// The listed database directories, in catalogue order (empty when there is no catalogue).
std::vector<std::string> odb_catalogue_entries();

// Makes the settings that name directories (HOME, QUARNODB, TMPDIR) absolute against the
// working directory when they are relative. The working directory follows the open database,
// so this runs once at start-up, while it is still the directory the program was started in:
// the catalogue, the history and the undo journal's files then stay where the user meant.
void anchor_directory_settings();

// `path` made absolute against the working directory (unchanged when it is absolute already).
std::string absolute_path(const std::string& path);
// `path` made absolute against the absolute directory `base`.
std::string absolute_path(const std::string& path, const std::string& base);
// Creates every missing directory of `path` (mode 0777 less the umask). True when it exists
// afterwards.
bool make_directories(const std::string& path);

}  // namespace quarn
