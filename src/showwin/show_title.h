// Titles of show windows: "%s", "%s %s" or "%s %s %s" of what is shown (receiver, kind and
// name, e.g. "Counter/Demo met inc:", "Notes/Demo card", "c:\pics\map.bmp File"), and the
// words read back from them.
#pragma once

#include <string>
#include <string_view>

namespace quarn::showwin {

struct TitleWords {
  std::string receiver;  // the first blank-separated word
  std::string kind;      // the second, or empty
  std::string name;      // the third, or empty
};

// The title of a window showing `text` with the kind and name that are not empty.
std::string make_show_title(std::string_view text, std::string_view kind, std::string_view name);

// The first three blank-separated words (runs of blanks separate one word).
TitleWords split_title(std::string_view title);

// The file name part of a bitmap window's title: after its last backslash (or slash, the
// separator of this platform's paths), up to the first blank.
std::string file_name_part(std::string_view title);

// True when `text` ends with ".bmp" (a picture to open in a bitmap window).
bool names_bitmap(std::string_view text);

}  // namespace quarn::showwin
