// Choosing from a menu as a user does, read through the platform interface so that every
// backend's driver resolves a choice alike: by a path of item texts, or by a command number.
//
// Invariants:
//  1. Every submenu that the choice opens gets kMenuOpening (sent to the owner, past the
//     router) before its items are looked at, so that dynamic menus fill themselves first.
//  2. By number, the items present are searched first; only when none has the number are the
//     submenus opened one by one, depth first, until one has it.
//  3. A greyed item, a separator, a submenu as the last step, or a command before the last
//     step is never chosen.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/ui_driver.h"

namespace quarn::platform {

// The chosen command, or 0 with `error` set (0 without error: the choice dismisses the menu).
int ResolveMenuChoice(Backend& b, MenuHandle menu, WindowHandle owner, const PopupChoice& choice,
                      std::string& error);
// The items of a menu and its submenus, one a line: "menu", then "  \"&Update\" 40010",
// "  ---", "  \"&Load\" >" with the submenu's items indented below, " grey", " checked".
std::string DumpMenuItems(Backend& b, MenuHandle menu);

}  // namespace quarn::platform
