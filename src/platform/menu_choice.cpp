/*
 * Turns a user's menu choice into a command number by reading the menu through the Backend, and
 * prints menus as text. ResolveMenuChoice goes by item texts if there is a path, else by number.
 * Both ways send opening events while they walk, and the handlers of these may change the menu, so
 * items are read again after an opening instead of being kept. DumpMenuItems sends no such events
 * and shows the menus as they stand.
 */
#include "platform/menu_choice.h"

#include <vector>

#include "platform/box_text.h"

namespace quarn::platform {
namespace {

// Bounds the recursion, so that a menu that contains itself cannot make the walks endless.
constexpr int kMaxDepth = 16;

std::string WithoutAmpersands(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '&') out.push_back(c);
  return out;
}

bool TextMatches(const std::string& item, const std::string& wanted) {
  // Ampersands are dropped on both sides, so "Update" and "&Update" name the same item.
  return item == wanted || WithoutAmpersands(item) == WithoutAmpersands(wanted);
}

bool IsCommand(const MenuItem& item, int command) {
  // An item with a submenu never matches, even if its own number is the wanted one.
  return item.submenu == kNoHandle && (item.flags & kMenuSeparator) == 0 && item.command == command;
}

void SendOpening(Backend& b, WindowHandle owner, MenuHandle menu) {
  Event e;
  e.kind = EventKind::kMenuOpening;
  e.window = owner;
  e.top = b.GetTopWindow(owner);
  e.menu = menu;
  // Passing true skips the router, so the event goes straight to the owner's handler or that of
  // its nearest ancestor with one.
  Deliver(e, true);
}

// The positions that lead from `menu` to an item with `command`, among the items present.
bool PathTo(Backend& b, MenuHandle menu, int command, std::vector<int>& path, int depth = 0) {
  if (depth > kMaxDepth) return false;
  for (int i = 0, n = b.MenuItemCount(menu); i < n; ++i) {
    std::optional<MenuItem> item = b.MenuItemAt(menu, i);
    if (!item) continue;
    // On success the position stays in the path; otherwise it is taken off again, so a failed
    // search leaves the path as it was.
    path.push_back(i);
    if (item->submenu != kNoHandle ? PathTo(b, item->submenu, command, path, depth + 1)
                                   : IsCommand(*item, command))
      return true;
    path.pop_back();
  }
  return false;
}

// Invariant 2, second half.
bool OpenAndFind(Backend& b, WindowHandle owner, MenuHandle menu, int command, int depth = 0) {
  if (depth > kMaxDepth) return false;
  // The whole level is checked before any submenu opens, and the handles are gathered first
  // because an opening may change this menu.
  std::vector<MenuHandle> subs;
  for (int i = 0, n = b.MenuItemCount(menu); i < n; ++i) {
    std::optional<MenuItem> item = b.MenuItemAt(menu, i);
    if (!item) continue;
    if (IsCommand(*item, command)) return true;
    if (item->submenu != kNoHandle) subs.push_back(item->submenu);
  }
  for (MenuHandle sub : subs) {
    SendOpening(b, owner, sub);
    if (OpenAndFind(b, owner, sub, command, depth + 1)) return true;
  }
  return false;
}

int ByNumber(Backend& b, MenuHandle menu, WindowHandle owner, int command, std::string& error) {
  std::vector<int> path;
  if (PathTo(b, menu, command, path)) {
    MenuHandle at = menu;
    // The last position is the command itself and opens nothing: the path {2, 0, 3} opens the
    // submenu of item 2, then that of item 0 within it.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      std::optional<MenuItem> item = b.MenuItemAt(at, path[i]);
      if (!item) break;
      at = item->submenu;
      SendOpening(b, owner, at);
    }
  } else if (!OpenAndFind(b, owner, menu, command)) {
    error = "no menu item has the command " + std::to_string(command);
    return 0;
  }
  // The openings may have refilled the menus: look again.
  std::vector<int> again;
  if (!PathTo(b, menu, command, again)) {
    error = "no menu item has the command " + std::to_string(command);
    return 0;
  }
  MenuHandle at = menu;
  std::optional<MenuItem> item;
  for (int pos : again) {
    item = b.MenuItemAt(at, pos);
    if (!item) break;
    at = item->submenu;
  }
  if (!item) {
    error = "no menu item has the command " + std::to_string(command);
    return 0;
  }
  // Grey is tested only now, as an opening handler may have just enabled or greyed the item.
  if (item->flags & kMenuGrey) {
    error = "the menu item " + QuoteText(item->text) + " is greyed";
    return 0;
  }
  return item->command;
}

int ByPath(Backend& b, MenuHandle menu, WindowHandle owner, const std::vector<std::string>& path,
           std::string& error) {
  MenuHandle at = menu;
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::optional<MenuItem> found;
    for (int k = 0, n = b.MenuItemCount(at); k < n; ++k) {
      std::optional<MenuItem> item = b.MenuItemAt(at, k);
      if (item && (item->flags & kMenuSeparator) == 0 && TextMatches(item->text, path[i])) {
        found = item;
        break;
      }
    }
    if (!found) {
      error = "the menu has no item " + QuoteText(path[i]);
      return 0;
    }
    if (found->flags & kMenuGrey) {
      error = "the menu item " + QuoteText(found->text) + " is greyed";
      return 0;
    }
    bool last = i + 1 == path.size();
    if (found->submenu != kNoHandle) {
      if (last) {
        error = "the menu item " + QuoteText(found->text) + " opens a submenu, not a command";
        return 0;
      }
      at = found->submenu;
      // The event goes out before the next round reads the item count, so that round sees a
      // freshly filled submenu.
      SendOpening(b, owner, at);
    } else {
      if (!last) {
        error = "the menu item " + QuoteText(found->text) + " has no submenu";
        return 0;
      }
      return found->command;
    }
  }
  // Reached only with an empty path, since the last step of any other returns inside the loop.
  return 0;
}

void DumpItems(Backend& b, MenuHandle menu, int depth, std::string& out) {
  if (depth > kMaxDepth) return;
  // Top items get two spaces, and each level below gets two more.
  std::string indent(2 * depth + 2, ' ');
  for (int i = 0, n = b.MenuItemCount(menu); i < n; ++i) {
    std::optional<MenuItem> item = b.MenuItemAt(menu, i);
    if (!item) continue;
    if (item->flags & kMenuSeparator) {
      out += indent + "---\n";
      continue;
    }
    out += indent + QuoteText(item->text);
    out += item->submenu != kNoHandle ? std::string(" >") : " " + std::to_string(item->command);
    if (item->flags & kMenuGrey) out += " grey";
    if (item->flags & kMenuChecked) out += " checked";
    out += "\n";
    if (item->submenu != kNoHandle) DumpItems(b, item->submenu, depth + 1, out);
  }
}

}  // namespace

int ResolveMenuChoice(Backend& b, MenuHandle menu, WindowHandle owner, const PopupChoice& choice,
                      std::string& error) {
  // Clearing first lets the caller tell a dismissal, 0 with no error, from a failure.
  error.clear();
  if (!choice.path.empty()) return ByPath(b, menu, owner, choice.path, error);
  if (choice.command == 0) return 0;
  return ByNumber(b, menu, owner, choice.command, error);
}

std::string DumpMenuItems(Backend& b, MenuHandle menu) {
  if (!b.IsMenu(menu)) return "no menu\n";
  std::string out = "menu\n";
  DumpItems(b, menu, 0, out);
  return out;
}

}  // namespace quarn::platform
