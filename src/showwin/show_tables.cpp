/*
 * Keeps the bookkeeping of open windows in two process-wide tables and decides what a show request
 * leads to, without touching a window itself. A caller gets a free index from decide_show or
 * find_bitmap_slot, creates the window, and then records it with the matching put function; the
 * destroyed functions release it again. Finding an index reserves nothing, so it holds only until
 * the table next changes.
 */
#include "showwin/show_tables.h"

#include "showwin/show_title.h"

namespace quarn::showwin {
namespace {

constexpr WindowRect kFirstBitmapRect{300, 200, 395, 258};
constexpr int kBitmapFrameWidth = 8;
constexpr int kBitmapFrameHeight = 26;

}  // namespace

ShowTable& show_table() {
  static ShowTable table;
  return table;
}

BitmapTable& bitmap_table() {
  static BitmapTable table;
  return table;
}

int find_show_slot(const ShowTable& table) {
  for (int i = 0; i < kShowTableSize; ++i)
    if (table.slots[i].state != SlotState::kUsed) return i;
  return -1;
}

void put_show_window(ShowTable& table, int slot, WindowId window) {
  if (slot < 0 || slot >= kShowTableSize || window == kNoWindow) return;
  table.slots[slot] = {SlotState::kUsed, window};
}

void show_window_destroyed(ShowTable& table, WindowId window, bool counted) {
  // The count is lowered before the slot search because a counted window may hold no slot; the
  // test keeps it at 0 when take_all_show_windows has already reset it.
  if (counted && table.count > 0) --table.count;
  if (window == kNoWindow) return;
  for (ShowSlot& s : table.slots)
    if (s.state == SlotState::kUsed && s.window == window) s = {SlotState::kFree, kNoWindow};
}

bool show_windows_full(const ShowTable& table) { return table.count >= kShowTableSize; }

std::vector<WindowId> take_all_show_windows(ShowTable& table) {
  std::vector<WindowId> windows;
  for (ShowSlot& s : table.slots) {
    // Slots fill from the front and are released as kFree, not kEmpty, so no used slot can follow
    // the first empty one.
    if (s.state == SlotState::kEmpty) break;
    if (s.state == SlotState::kUsed) windows.push_back(s.window);
    s = {SlotState::kFree, kNoWindow};
  }
  table.count = 0;
  return windows;
}

int find_bitmap_slot(const BitmapTable& table) {
  for (int i = 0; i < kBitmapTableSize; ++i)
    if (table.slots[i].window == kNoWindow) return i;
  return -1;
}

void put_bitmap_window(BitmapTable& table, int slot, WindowId window, BmpResult bitmap) {
  if (slot < 0 || slot >= kBitmapTableSize || window == kNoWindow) return;
  table.slots[slot] = {window, std::move(bitmap)};
}

void bitmap_window_destroyed(BitmapTable& table, WindowId window) {
  if (window == kNoWindow) return;
  for (BitmapSlot& s : table.slots)
    if (s.window == window) s = BitmapSlot{};
}

const BitmapSlot* bitmap_slot_of(const BitmapTable& table, WindowId window) {
  if (window == kNoWindow) return nullptr;
  for (const BitmapSlot& s : table.slots)
    if (s.window == window) return &s;
  return nullptr;
}

WindowRect bitmap_window_rect(BitmapTable& table, int picture_width, int picture_height) {
  if (!table.opened_before) {
    // The first call ignores the picture's size; after it a 100 by 50 picture gives 108 by 76 at
    // the default position.
    table.opened_before = true;
    return kFirstBitmapRect;
  }
  return {-1, -1, picture_width + kBitmapFrameWidth, picture_height + kBitmapFrameHeight};
}

ShowDecision decide_show(const ShowTable& table, std::string_view text, std::string_view kind,
                         std::string_view name, bool refreshing, bool database_open) {
  ShowDecision d;
  if (refreshing) return d;
  d.title = make_show_title(text, kind, name);
  d.slot = find_show_slot(table);
  if (d.slot < 0) {
    d.action = ShowAction::kRefuseFull;
  } else if (names_bitmap(text)) {
    d.action = ShowAction::kOpenBitmap;
  } else if (database_open) {
    d.action = ShowAction::kOpenText;
  } else {
    d.action = ShowAction::kWarnLoadOdb;
  }
  // A slot found for a request that ends in a warning is dropped, so the caller sees -1 whenever
  // no window is to open.
  if (d.action != ShowAction::kOpenBitmap && d.action != ShowAction::kOpenText) d.slot = -1;
  return d;
}

}  // namespace quarn::showwin
