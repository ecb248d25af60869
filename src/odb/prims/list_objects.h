// List objects and type tests: listobj: stores a list as an object whose slots "00", "01", ...
// hold its elements; listmsg: reads and changes such an object in place; <<<: >>>: <<<=: ask
// whether a value is an instance of a built-in class or of an object of the database.
//
// Invariants:
//  1. The slots of a list object are named in element order with two characters, each running
//     through the codes '0' (48) to 'z' (122); at most 75 * 75 elements.
//  2. A list object carries object flag 0x1000 and is therefore written back at every save.
#pragma once

#include <string>

#include "core/value.h"

namespace quarn {

inline constexpr int kListSlotFirst = '0';
inline constexpr int kListSlotLast = 'z';
inline constexpr int kListSlotSpan = kListSlotLast - kListSlotFirst + 1;  // 75
inline constexpr int kListObjectMax = kListSlotSpan * kListSlotSpan;

// The slot name of element i (0-based): "00", "01", ... "0z", "10", ...
std::string list_slot_name(int i);

// The instance test: true when `value` (one cell or a chain) is an instance of the class named
// by `class_name` (a built-in class "Integer", "List", ... with or without "/TAVI", or an object
// of the database, by the is-a relation).
bool value_is_instance(const Val* value, const Val* class_name);

void register_list_object_prims();

}  // namespace quarn
