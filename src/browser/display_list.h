// The Browser's display lists: what the four columns (worlds, objects, slots, methods) and the
// fathers/sons submenus show, loaded from interpreter results through a filter pattern, with
// paging by the pseudo-entries "...more..." and "...back...".
//
// Invariants:
//  1. A column list holds at most kDisplayMax entries, pseudo-entries included; the menu list
//     at most kMenuMax and is never paged. Every entry is a non-empty text of its own (a copy,
//     never a pointer into interpreter cells).
//  2. `saved` is non-empty exactly while the list is paged: it then holds every element that
//     passed the filter, in result order, and `entries` is one page of it. A new load drops
//     the previous `saved` copy.
//  3. `page_start` is the index in `saved` of the first real entry on show: 0 on the first page,
//     kFirstPageSize on the second, and kFirstPageSize + k * kInnerPageSize on later ones.
//  4. `filter` holds at most kFilterMax characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace quarn {

inline constexpr int kDisplayMax = 100;
inline constexpr int kMenuMax = 9;
inline constexpr std::size_t kFilterMax = 15;
// The first page shows 99 real entries and "...more..."; later pages start with "...back..."
// and show at most 98.
inline constexpr int kFirstPageSize = kDisplayMax - 1;
inline constexpr int kInnerPageSize = kDisplayMax - 2;

inline constexpr char kMoreEntry[] = "...more...";
inline constexpr char kBackEntry[] = "...back...";

enum DisplayListId : int {
  kWorldList = 0,
  kObjectList = 1,
  kSlotList = 2,
  kMethodList = 3,
  kMenuList = 4,
  kDisplayListCount = 5,
};

struct DisplayList {
  std::vector<std::string> entries;
  std::string filter;
  int page_start = 0;
  std::vector<std::string> saved;
  bool menu = false;  // the menu list: at most kMenuMax entries, no paging

  int count() const { return static_cast<int>(entries.size()); }
  bool paged() const { return !saved.empty(); }
  void clear() {
    entries.clear();
    saved.clear();
    page_start = 0;
  }
};

// The five lists of the program (the Browser's columns and the menu list).
DisplayList& display_list(DisplayListId id);
// Empties every list and filter (Browser window creation).
void reset_display_lists();

// Sets a list's filter, cut to kFilterMax characters (a longer text typed into a header is
// truncated rather than refused, so that the user still sees its effect).
void set_filter(DisplayList& list, std::string_view pattern);

// True when `text` (matched up to its first "/") passes `pattern`:
//  - an empty pattern, or one beginning with a blank, matches (so does the rest after a "*");
//  - a pattern character matches an equal character, the upper-case form of a lower-case
//    pattern letter, and "?" matches any character;
//  - the text matches when it ends together with the pattern, or when a pattern "/" or "?"
//    meets the text's "/";
//  - "*" matches any run of characters up to and including the next "/" or the end;
//  - a text that ends while the pattern continues matches only if the pattern continues with a
//    blank.
bool filter_matches(std::string_view pattern, std::string_view text);

enum PageStep : int { kPreviousPage = -1, kNextPage = 1 };

// Loads `result` (a T_LIST's elements, or the chain itself; NIL or null: empty) into `list`
// through its filter; pages when more than kFirstPageSize elements pass.
void scanFromRidorid(const Val* result, DisplayList& list);
// Shows the next or previous page of a paged list; nothing when there is none in that direction.
void scanFromRidorid(PageStep step, DisplayList& list);

// The text an element of a result contributes to a list (names and strings as stored, other
// values as printed); empty for elements that give no entry.
std::string element_text(const Val* element);

}  // namespace quarn
