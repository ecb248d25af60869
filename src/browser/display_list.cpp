/*
 * Turns interpreter results into the texts that the Browser's lists show. A load walks the element
 * chain, keeps the texts that pass the list's filter, and puts them straight into `entries` or,
 * when they exceed one page, into `saved`, from which page one is copied. Paging then works from
 * `saved` alone, so a changed filter shows only after the next load.
 */
#include "browser/display_list.h"

#include <algorithm>
#include <cctype>

#include "core/printer.h"

namespace quarn {
namespace {

DisplayList lists[kDisplayListCount];

bool text_ends(const char* e) { return *e == '\0' || *e == '/'; }

bool char_matches(char p, char e) {
  if (p == '?' || p == e) return true;
  // The cast to unsigned char is needed because tolower is undefined for negative char values
  // other than EOF.
  return p == static_cast<char>(std::tolower(static_cast<unsigned char>(e)));
}

// `p` and `e` are NUL-terminated; the text's own end is its NUL or its first "/".
bool match_rest(const char* p, const char* e) {
  for (;;) {
    if (*p == '*') {
      const char* rest = p + 1;
      if (*rest == '\0' || *rest == ' ') return true;
      // Tries the rest of the pattern at each position, the text's end included. With "a*c" and
      // "abc/w", the rest "c" fails at "b" and matches at "c", where the "/" ends the text.
      for (const char* q = e;; ++q) {
        if (match_rest(rest, q)) return true;
        if (text_ends(q)) return false;
      }
    }
    if (text_ends(e)) {
      if (*p == '\0' || *p == ' ') return true;
      return *e == '/' && (*p == '/' || *p == '?');
    }
    if (*p == '\0' || !char_matches(*p, *e)) return false;
    ++p;
    ++e;
  }
}

// Needs at least kFirstPageSize saved texts, since it copies that many without checking.
void show_first_page(DisplayList& list) {
  list.page_start = 0;
  list.entries.assign(list.saved.begin(), list.saved.begin() + kFirstPageSize);
  list.entries.emplace_back(kMoreEntry);
}

// A later page starting at `start` (> 0): "...back...", at most kInnerPageSize entries and,
// when more remain, "...more...".
void show_page_at(DisplayList& list, int start) {
  // With 250 saved texts, start 99 leaves 151 and shows 98 between both pseudo-entries; start 197
  // leaves 53 and gets no "...more...".
  int total = static_cast<int>(list.saved.size());
  int remaining = total - start;
  int shown = std::min(remaining, kInnerPageSize);
  list.page_start = start;
  list.entries.clear();
  list.entries.emplace_back(kBackEntry);
  list.entries.insert(list.entries.end(), list.saved.begin() + start,
                      list.saved.begin() + start + shown);
  if (remaining > kInnerPageSize) list.entries.emplace_back(kMoreEntry);
}

}  // namespace

DisplayList& display_list(DisplayListId id) {
  // Set on each access, so the menu list has its limit even before the first reset.
  lists[kMenuList].menu = true;
  return lists[id];
}

void reset_display_lists() {
  for (int i = 0; i < kDisplayListCount; ++i) {
    lists[i].clear();
    lists[i].filter.clear();
    lists[i].menu = i == kMenuList;
  }
}

void set_filter(DisplayList& list, std::string_view pattern) {
  list.filter.assign(pattern.substr(0, std::min(pattern.size(), kFilterMax)));
}

bool filter_matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty() || pattern[0] == ' ') return true;
  std::string p(pattern);
  std::string e(text);
  return match_rest(p.c_str(), e.c_str());
}

std::string element_text(const Val* element) {
  if (element == nullptr || element->Typ == T_NIL) return {};
  if (is_text_type(element->Typ) && element->tep != nullptr) return text_of(element);
  // A shallow copy with its link cut makes the printer see this element alone and leaves the
  // interpreter's chain untouched.
  Val single = *element;
  single.next = nullptr;
  return print_to_string(&single, kModeDisplay, false);
}

void scanFromRidorid(const Val* result, DisplayList& list) {
  list.clear();
  if (result == nullptr || is_one(result) || result->Typ == T_NIL) return;
  const Val* first = result->Typ == T_LIST ? sub_of(result) : result;
  std::vector<std::string> kept;
  for (const Val* e = first; e != nullptr && !is_one(e); e = e->next) {
    if (e->Typ == T_COMMENT) continue;
    std::string text = element_text(e);
    if (text.empty() || !filter_matches(list.filter, text)) continue;
    kept.push_back(std::move(text));
    if (list.menu && static_cast<int>(kept.size()) == kMenuMax) break;
  }
  if (list.menu || static_cast<int>(kept.size()) <= kFirstPageSize) {
    list.entries = std::move(kept);
    return;
  }
  list.saved = std::move(kept);
  show_first_page(list);
}

void scanFromRidorid(PageStep step, DisplayList& list) {
  if (!list.paged()) return;
  int total = static_cast<int>(list.saved.size());
  if (step == kNextPage) {
    int start = list.page_start == 0 ? kFirstPageSize : list.page_start + kInnerPageSize;
    // With 197 texts, page two starts at 99 and shows the last 98; the next start, 197, equals the
    // total, so the page stays.
    if (start >= total) return;
    show_page_at(list, start);
    return;
  }
  if (list.page_start == 0) return;
  if (list.page_start <= kFirstPageSize) {
    show_first_page(list);
    return;
  }
  show_page_at(list, list.page_start - kInnerPageSize);
}

}  // namespace quarn
