// The Browser's state that outlives a single command: what is current in each column, the
// object-list mode, the open database, the pending pick mode, and the Browser switches of the
// Settings dialog. The bridge reads it for the requests that name the Browser's selection
// (refer: with a property, trace_on: with the break flag).
//
// Invariants:
//  1. Name texts are at most kStateNameMax characters, the full name and the database path at
//     most kStateFullNameMax; the setters cut longer texts.
//  2. `full_name` is empty or has the form name/world; `object` is its name part whenever the
//     object was selected from the object list.
//  3. `slot_arg` and `method_arg` are the names that the slot and method commands act on: the
//     slot or method selected last.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::size_t kStateNameMax = 79;
inline constexpr std::size_t kStateFullNameMax = 127;

enum class ObjectListMode { kTop, kAll, kSup, kSon };

// Pending pick mode: an open input box waits for the user to pick in the Browser.
enum class PickMode { kNone = 0, kObject = 1, kMethod = 2, kSlot = 3 };

// Rights bits as the Browser keeps them (from gettrace: and permit:).
inline constexpr int kRightTraced = 1;
inline constexpr int kRightReadDenied = 2;
inline constexpr int kRightWriteDenied = 4;
inline constexpr int kRightExecDenied = 8;
inline constexpr int kRightPrivate = 16;

struct BrowserSettings {
  bool world_prefix = false;  // "./&WORLD": Msg Input writes name/world
  bool hold_pattern = false;  // "Hold Pat": listings keep the object filter
  bool resize = false;        // "&Resize": shown, not used
  bool break_armed = false;   // the break state "b" of the tracer
};

struct BrowserState {
  std::string world;
  std::string object;
  std::string full_name;
  std::string slot;
  std::string method;
  std::string slot_arg;
  std::string method_arg;
  ObjectListMode mode = ObjectListMode::kTop;
  std::string mode_object;  // the object whose fathers or sons the list shows
  std::string database_path;
  int world_rights = 0;
  int object_rights = 0;
  int slot_rights = 0;
  int method_rights = 0;
  PickMode pick = PickMode::kNone;
  bool running = false;
  int up = 0;  // 2 once the message loop runs; notice: and query: refuse while it is 0
  bool filter_next_only = false;  // "filt next" was chosen last in the object header menu
  BrowserSettings settings;
};

BrowserState& browser_state();
// Back to the state of a Browser that has just been created.
void reset_browser_state();

// Cut copies (invariant 1).
std::string cut_state_name(std::string_view text);
std::string cut_state_full_name(std::string_view text);

}  // namespace quarn
