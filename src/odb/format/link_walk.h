// Walking the index-linked lists of the tree records (hash chains, free lists, Awtab lists)
// when their links come from a file: every link is range-checked and a list longer than the
// number of entries is a loop.
#pragma once

#include <cstdint>

namespace quarn {

// Calls visit(i) for each entry of the list starting at `head`, where next(i) gives the link
// and -1 ends the list. False when a link leaves [0, count) or the list loops; visit may also
// stop the walk by returning false.
template <typename Next, typename Visit>
bool walk_links(int32_t head, int32_t count, Next&& next, Visit&& visit) {
  int32_t steps = 0;
  for (int32_t i = head; i != -1; i = next(i)) {
    if (i < 0 || i >= count || ++steps > count) return false;
    if (!visit(i)) return false;
  }
  return true;
}

}  // namespace quarn
