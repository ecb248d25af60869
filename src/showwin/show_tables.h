// The show-window table and the bitmap-window table (50 slots each), and the decisions of
// opening a show or bitmap window that need no toolkit.
//
// Invariants:
//  1. Show-window slots are taken first-empty-or-free, so every empty slot comes after every
//     used or free one; a window is in at most one slot.
//  2. The show-window count is the number of open rich-edit show windows, 0 to 50; it is
//     kept apart from the slots (help windows count without taking a slot).
//  3. A bitmap slot is used exactly when its window is not kNoWindow; it owns its picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "showwin/bmp_reader.h"

namespace quarn::showwin {

// A top-level window as the window layer names it (a platform handle); 0 is none.
using WindowId = std::uint32_t;
inline constexpr WindowId kNoWindow = 0;

inline constexpr int kShowTableSize = 50;
inline constexpr int kBitmapTableSize = 50;

// The warnings and messages of this layer, in the system's words.
inline constexpr std::string_view kTooManyShowWindows = "Too many show windows, delete some of them";
inline constexpr std::string_view kWarningTitle = "Warning";
inline constexpr std::string_view kLoadOdbFirst = "Load ODB first";
inline constexpr std::string_view kTooMuchBmpWindow = "Too much bmp window\n";

enum class SlotState { kEmpty, kFree, kUsed };

struct ShowSlot {
  SlotState state = SlotState::kEmpty;
  WindowId window = kNoWindow;
};

struct ShowTable {
  std::array<ShowSlot, kShowTableSize> slots{};
  int count = 0;  // open rich-edit show windows
};

struct BitmapSlot {
  WindowId window = kNoWindow;
  BmpResult bitmap;  // headers, palette and pixels of the picture shown
};

struct BitmapTable {
  std::array<BitmapSlot, kBitmapTableSize> slots{};
  bool opened_before = false;  // a bitmap window was opened in this process
};

ShowTable& show_table();
BitmapTable& bitmap_table();

// The first empty or free slot, or -1.
int find_show_slot(const ShowTable& table);
void put_show_window(ShowTable& table, int slot, WindowId window);
// A show window was destroyed: its slot becomes free, the count goes down (to 0 at least).
// `counted` is false for windows that did not add to the count.
void show_window_destroyed(ShowTable& table, WindowId window, bool counted = true);
bool show_windows_full(const ShowTable& table);  // count at 50
// "&shows": the windows to destroy, from the first slot up to the first empty one; the count
// becomes 0 and those slots free.
std::vector<WindowId> take_all_show_windows(ShowTable& table);

// The first unused bitmap slot, or -1.
int find_bitmap_slot(const BitmapTable& table);
void put_bitmap_window(BitmapTable& table, int slot, WindowId window, BmpResult bitmap);
void bitmap_window_destroyed(BitmapTable& table, WindowId window);
const BitmapSlot* bitmap_slot_of(const BitmapTable& table, WindowId window);

struct WindowRect {
  int x = -1;  // -1: the window layer's default position
  int y = -1;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The frame of a new bitmap window for a picture of that size: width + 8 by height + 26;
// the first bitmap window of the process goes to 300, 200 and is 395 by 258. Notes the first.
WindowRect bitmap_window_rect(BitmapTable& table, int picture_width, int picture_height);

enum class ShowAction {
  kNothing,      // a rich-edit window is refreshing itself: its own request writes the text
  kRefuseFull,   // no slot: warning kTooManyShowWindows titled kWarningTitle
  kOpenBitmap,   // a bitmap window for the file `text`
  kOpenText,     // a show window loading "shtmp"
  kWarnLoadOdb,  // no database open: warning kLoadOdbFirst
};

struct ShowDecision {
  ShowAction action = ShowAction::kNothing;
  std::string title;
  int slot = -1;  // the slot the new window goes into
};

// What `show_text_or_picture` does for text, kind and name.
ShowDecision decide_show(const ShowTable& table, std::string_view text, std::string_view kind,
                         std::string_view name, bool refreshing, bool database_open);

}  // namespace quarn::showwin
