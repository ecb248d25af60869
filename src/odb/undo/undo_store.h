// The undo object store and the private directory of the undo journal's temporary files.
//
// The store "OTMP<pid>" holds copies of objects deleted inside undoable steps. It has the
// layout of an object file (object_file.h): 512-byte blocks, each a 4-byte link and 508 bytes
// of data; block 0 is the initial end-of-file block with link -1, and the store keeps its own
// eofbnr (starting at 0). A copy is an object's stored form (stored_form.h) written as for a
// new object, so its first block is all that is needed to read it back.
//
// Both temporary files ("OTMP<pid>" here, "STMP<pid>" in undo_journal.cpp) live in one
// directory private to the process (mkdtemp under $TMPDIR, else /tmp), so that two processes
// never share one, and never in the working directory, where they would litter the user's
// files. The directory and everything in it are removed at exit (atexit); an interrupt ends
// the program through the normal exit path, so it is removed then as well.
//
// Invariants:
//  1. The store exists from the first saved copy until close_undo_store (the end of the
//     outermost undoable step); a copy's first block is valid only while it exists.
//  2. Saving a copy never changes the object: its first and last block and save state stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odb/cache/sob.h"
#include "odb/cache/stored_form.h"

namespace quarn {

// The private directory, an absolute path (created on first use, removed at exit); empty
// when it cannot be made.
const std::string& undo_temp_dir();
// The path of a temporary file `base` followed by the process number, in the private
// directory; empty when the directory cannot be made.
std::string undo_temp_path(const char* base);

// `save copy`: writes the stored form of `s` (with `fathers`) into the store, creating the
// store first. 0 and *first set; 1 after message 227 (store cannot be created), 228 (its first
// block cannot be written) or 229 (the copy cannot be written).
int save_copy(const sob& s, const std::vector<Father>& fathers, int32_t* first);
// Reads the copy that starts at `first`. 0, or 1 when it cannot be read.
int read_copy(int32_t first, std::vector<uint8_t>* data);
// Closes and removes the store (nothing when there is none).
void close_undo_store();
bool undo_store_exists();

}  // namespace quarn
