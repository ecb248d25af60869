// Object-reference handles: a name cell whose `Typ` is above 5000 caches the object it denotes.
// The cell's 32-bit type field cannot hold a 64-bit address, so it holds a handle instead: an
// index into the table of object records, numbered from 5001.
//
// Invariants:
//  1. A handle is either free or denotes exactly one live record; handles of released records
//     are reused, so a stale handle finds no record rather than another object's (the owner
//     releases a handle only when no cell can hold it any more).
//  2. Consumers that do not need the object treat every handle as T_NAME (value.h).
#pragma once

#include <cstdint>

namespace quarn {

// A handle for `record` (registering the same record twice gives the same handle); 0 when the
// 32-bit range is exhausted.
int32_t objref_handle(void* record);
// The record of a handle, or null for a free handle or a value that is no handle.
void* objref_record(int32_t typ);
void objref_release(int32_t typ);

}  // namespace quarn
