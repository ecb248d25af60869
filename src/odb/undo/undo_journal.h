// The undo journal: every database change made inside an undoable step (g.undo_level > 0) is
// recorded here, so that the step can be undone (its records replayed backwards) or committed
// (handed to the enclosing step, or dropped at the outermost one).
//
// Journal record (392 bytes, little-endian; this is also its layout in the journal file, and
// must not change):
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 step number (in the count record before code 11: the number of
//                 father records)
//        4     4  int32 code (in the count record: the first block of the object's copy)
//        8   128  first text: object name (or world name)
//      136   128  second text: world name
//      264   128  third text: property name
//
// Codes: 0/1 method/slot changed, 3/4 created, 6/7 deleted (PutProp); 10 object created;
// 11 object deleted; 12 object flags changed (text3: the old flags in decimal); 20 current
// world changed (text1: the old current world); 21 world made
// (text2: the current world before); 22 world deleted; 60 arc removed, 80 arc added (son; the
// father is in the record before); -1 a father record (before 11, 60, 80).
//
// Storage: records 0 to 58 are held in memory; from the 60th on they go to the journal file
// "STMP<pid>" in the private temporary directory (undo_store.h), record n at byte
// (n - 59) * 512. The file is created when the 60th record is written and removed when the
// journal shrinks back below 60 records.
//
// Invariants:
//  1. Every record of code 0, 1, 6 or 7 moved exactly one node to the object's lost-property
//     list, and the records and the lost list are both newest-first: undoing a record puts
//     back the newest lost node of that property.
//  2. The journal is empty outside undoable steps. After a step is committed or undone no
//     record has a step number above the enclosing step, and no property node carries a
//     version above it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odb/format/object_model.h"

namespace quarn {

inline constexpr int kJournalRecordSize = 392;
inline constexpr int kJournalFileStride = 512;
inline constexpr int kJournalInMemory = 59;
inline constexpr int kJournalText = 128;

// Journal codes (on disk; they must not change). The property codes are in property_access.h.
inline constexpr int kJournalNewObject = 10;
inline constexpr int kJournalDeleteObject = 11;
inline constexpr int kJournalObjectFlags = 12;
inline constexpr int kJournalChangeWorld = 20;
inline constexpr int kJournalMakeWorld = 21;
inline constexpr int kJournalDeleteWorld = 22;
inline constexpr int kJournalRemoveArc = 60;
inline constexpr int kJournalAddArc = 80;
inline constexpr int kJournalFather = -1;

struct JournalRecord {
  int32_t step = 0;
  int32_t code = 0;
  char text1[kJournalText] = {};
  char text2[kJournalText] = {};
  char text3[kJournalText] = {};
};
static_assert(sizeof(JournalRecord) == kJournalRecordSize);

// `journal`: appends a record. 0, or 1 after message 225 when the journal file cannot be
// created or written (nothing is appended then).
int journal(int step, const char* text1, const char* text2, const char* text3, int code);
// `unjournal`: drops the newest record (message 226 when the journal file cannot be removed
// on the way back below 60 records).
void unjournal();
int journal_size();
// Record n (0 = oldest). False when n is out of range or the file cannot be read.
bool journal_record(int n, JournalRecord* out);
bool journal_file_exists();

// `undo step`: undoes every record of `step` and above, newest first. 0 done; 1 when a record
// could not be undone (message 223; the others are still undone, the database is left in the
// state reached).
int undo_step(int step);
// `commit step`: hands the records of `step` to step - 1, or drops them when `step` is the
// outermost (1), releasing the old versions they kept. 0.
int commit_step(int step);
// Forgets every record and removes the temporary files (a database is closed or opened).
void journal_reset();

// --- For the primitives that change the database ---------------------------------------------
// Each returns 0 when recorded (or when no step is open), 1 when the record could not be
// written (the caller takes its change back and fails). The undo functions take back what
// the matching call recorded.

// new: an object created (code 10).
int journal_new_object(const char* name, const char* world);
// narc:/new: (code 80) or darc: (code 60) one arc son -> father.
int journal_arc(int code, const ObjectId& son, const ObjectId& father);
// delob:/darc: an object about to be deleted (or just taken out of the tree by darc:, its
// record still cached): its fathers, a copy of it in the undo store and code 11. The fathers
// are asked from the tree unless `fathers` gives them. *records receives the number of
// records written (for unjournal_records).
int journal_delete_object(const char* name, const char* world,
                          const std::vector<ObjectId>* fathers, int* records);
void unjournal_records(int n);
// An object's flags (protection, alias) about to change (code 12).
int journal_object_flags(const char* name, const char* world, uint32_t old_flags);
// chw: (code 20, the old current world), mkw: (21), delw: (22).
int journal_world(int code, const char* world);

// Installs the journal: PutProp's journal entry and the undo hooks of undo: and of the
// all-holders sends. Idempotent.
void install_undo_journal();

}  // namespace quarn
