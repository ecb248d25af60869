// The object cache: the `sob` records of the objects in use, found through `Hsob`, ordered by a
// recency list, kept under the 25,600,000-byte budget shared with the cell pools, and written
// back to their worlds' object files (swapping). Also the table of the 7 open object files.
//
// Ownership: the cache owns every `sob` (sob.h). A pointer handed out stays valid until the
// record is swapped out; callers that keep one across a call that may make room mark the
// record in use (cache_mark_in_use) first. Outside code never deletes a `sob`.
//
// Invariants:
//  1. Every cached record is in the recency list (head = most recently used) and in exactly one
//     `Hsob` slot; `Hsob` has kHsobSlots slots plus a closing slot holding -1 in both words; the
//     home slot of an object is hash_name("name/world", kHsobHome).
//  2. A record in use (flag 0x2000) is never swapped out, except when it is deleted.
//  3. After a write-back the record's save state is unchanged (2): a record written as new is
//     never written as new again, which would orphan its first chain.
//  4. A write-back that fails leaves the record in memory with its save state untouched.
//  5. An object whose world's object file opens only for reading is never written: its changes
//     are dropped at swap-out with "File object %s/%s is protected\n".
//  6. Lookups by name answer from an index of the records entered in Hsob (and a small front
//     table checked by name); both hold exactly the records that hold an Hsob slot, so they
//     give the record a walk of its Hsob chain would give. Hsob itself still decides which
//     slots are claimed and when the table is full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odb/format/odb_file.h"
#include "odb/cache/sob.h"

namespace quarn {

inline constexpr int kHsobSlots = 53002;
inline constexpr int kHsobHome = 50000;
inline constexpr uint64_t kCacheBudget = 25'600'000;
inline constexpr int kCacheKeepAfterPass = 1000;
inline constexpr int kOpenFileSlots = 7;

// --- Set-up ----------------------------------------------------------------------------------

// The file layer the object files are reached through (not owned); also empties the cache
// without writing anything and closes the open-file table.
void cache_attach(OdbFileSystem* fs);
OdbFileSystem* cache_file_system();
// Forgets every record and open file without writing (tests; after a failed open).
void cache_reset();

// --- Lookup ----------------------------------------------------------------------------------

// The cached record of name/world, or null. Does not touch the recency list.
sob* cache_lookup(const char* name, const char* world);
// The record behind an objref handle (a cell's Typ above 5000), or null when the handle is
// free. The caller must still compare name and world: a stale handle may have been reused.
sob* cache_record_of_handle(int32_t typ);
// The handle for a cached record (creating it on first use); 0 when none can be had.
int32_t cache_handle(sob* s);
// Moves a record to the head of the recency list.
void cache_touch(sob* s);

// Reads name/world from the object file starting at `first_block` into a new record at the
// head of the recency list and in Hsob. Null after a message when the file cannot be opened or
// read, or the stored name differs (message 182).
sob* cache_load(const char* name, const char* world, int32_t first_block);

// new: a record for a freshly created object (save state 0), put after the leading run of
// records in use and entered into Hsob. Null when no room can be made.
sob* cache_new_object(const char* name, const char* world);

// Keeps `fathers`, the tree's answer to request 90 for `s` in fathers generation `generation`
// (tree_memo.h): the write-back takes them instead of asking while that generation lasts.
void cache_keep_fathers(sob* s, std::vector<Father> fathers, uint64_t generation);

// --- Save states -----------------------------------------------------------------------------

void cache_mark_changed(sob* s);   // 0 stays 0, 3 and 4 stay deleted, 1 and 2 become 1
void cache_mark_deleted(sob* s);   // 0 becomes 4, every other state 3
void cache_mark_read(sob* s);      // 2
void cache_mark_in_use(sob* s);
void cache_clear_in_use(sob* s);

// --- Swapping --------------------------------------------------------------------------------

// Makes room before `asking` (may be null) grows: while more than kCacheBudget - 1 bytes are in
// use, swaps out one object, then up to 10 more until one fails. 0 or 1.
int cache_make_room(sob* asking);
// Swaps out the least recently used record that is not in use (or is deleted). 0 done, 1 failed.
int cache_swap_out_one(sob* asking);
// delob: marks the record deleted, clears its in-use mark, moves it to the tail and swaps it
// out at once (its chain in the object file is released). The chains of its compiled images
// are released with it unless `keep_images` (an undoable step holds a copy that names them;
// cache_release_image_chains gives them back when the step is committed). 0, or 1 after
// "%s/%s Cannot be swapped\n".
int cache_delete_object(sob* s, bool keep_images = false);
// Writes the loaded compiled images of `s` (lost versions included) into their chains, so
// that a copy of its stored form names chains that hold its present values. Nothing is
// written when the object file is read-only. 0, or 1 when the file cannot be written.
int cache_write_images(sob* s);
// Reads the images of the compiled nodes of `s` that have no values yet (an object rebuilt
// from a copy). 0, or 1 after a message.
int cache_read_images(sob* s);
// Releases image chains (given by their first blocks) in the object file of `world`. 0, or 1
// when the file cannot be written or a chain is damaged (the others are released still).
int cache_release_image_chains(const char* world, const std::vector<int32_t>& firsts);
// save: writes every changed record back (tail to head) without removing it. 0, or 1 after
// message 193.
int cache_write_all();
// close: / load: writes back and removes every record, then closes every object file. 0 or 1.
int cache_swap_out_all();
// The upkeep after each read-eval pass: clears every in-use mark and swaps out one record for
// each record above kCacheKeepAfterPass.
void cache_end_of_pass();

// --- Inspection ------------------------------------------------------------------------------

int cache_count();        // nrHsob: records entered
sob* cache_head();        // most recently used
sob* cache_tail();
uint64_t cache_own_bytes();  // bytes charged for the records' own memory
// The worlds whose object files are open, most recently used first.
std::vector<std::string> cache_open_files();
// Opens (or finds) the object file of `world`: 0 read-write, 1 read-only, -1 cannot be opened
// (message 189 printed).
int cache_open_object_file(const char* world);

// --- Method pools pinned by running bodies ----------------------------------------------------

// A method body runs in place, in its owner's method pool, instead of being copied out. While
// a pin is held, the owner's method pool outlives the record: when the record is destroyed
// (swapped out, deleted, the database closed or loaded), the pool's blocks go to the oldest
// pin held on that record and are released when that pin is let go. Pins nest like the calls
// that take them. Returns the pin's token for cache_unpin_methods.
int cache_pin_methods(sob* s);
void cache_unpin_methods(int token);

// Charges `bytes` more of a record's own memory against the budget, making room first when
// it is exceeded. 0, or 1 when no room could be made (nothing charged).
int cache_charge(sob* s, uint64_t bytes);

}  // namespace quarn
