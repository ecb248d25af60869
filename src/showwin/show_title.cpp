/*
 * Joins the parts of a window title with single blanks and cuts titles back into words or a file
 * name.
 */
#include "showwin/show_title.h"

namespace quarn::showwin {
namespace {

// The next blank-separated word at or after `at`; `at` moves past it.
std::string next_word(std::string_view s, std::size_t& at) {
  while (at < s.size() && s[at] == ' ') ++at;
  std::size_t start = at;
  while (at < s.size() && s[at] != ' ') ++at;
  return std::string(s.substr(start, at - start));
}

}  // namespace

std::string make_show_title(std::string_view text, std::string_view kind, std::string_view name) {
  std::string title(text);
  if (!kind.empty()) title.append(" ").append(kind);
  if (!name.empty()) title.append(" ").append(name);
  return title;
}

TitleWords split_title(std::string_view title) {
  std::size_t at = 0;
  TitleWords w;
  // The calls share `at`, so their order decides which word goes where; past the end next_word
  // returns an empty string.
  w.receiver = next_word(title, at);
  w.kind = next_word(title, at);
  w.name = next_word(title, at);
  return w;
}

std::string file_name_part(std::string_view title) {
  std::size_t sep = title.find_last_of("\\/");
  std::string_view rest = sep == std::string_view::npos ? title : title.substr(sep + 1);
  // Without a blank, find gives npos and the whole rest is kept. "c:\pics\map.bmp File" gives
  // "map.bmp".
  return std::string(rest.substr(0, rest.find(' ')));
}

bool names_bitmap(std::string_view text) { return text.ends_with(".bmp"); }

}  // namespace quarn::showwin
