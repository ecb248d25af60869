// The answers of the structure store's pure queries, remembered until the store changes: the
// holder searches (9, 10, 11; for a send this is the method lookup, keyed by the object
// searched first, the method key, the options and the viewed-as object), the first block and
// world flags of an object (44, the object-name resolution of every refer_to) and the reading
// of a world's flags (12 with 300).
//
// Invariants:
//  1. `tree_generation` grows with every request that may change what any query answers:
//     every code but the pure queries, and the property-name requests 0 to 2 unless they
//     answered that the name was there already; also tree_reset and the setters of the
//     current world and of the world protection. A remembered answer belongs to one
//     generation and is never given in another.
//  2. Only answers that found what was asked, or that it is missing, are remembered; world
//     and file errors are asked again every time.
//  3. While the tree's own trace is on nothing is answered from memory, so that every
//     request prints its trace line.
//  4. A remembered answer reproduces every output field of the request (code, result,
//     world_flags, the name buffers) as the store wrote them.
//  5. `tree_located_generation` grows with `tree_generation` except at the requests that
//     leave every object the store holds where it is, in its world, with its world's flags:
//     adding an arc (61 to 65: links objects or places a new son), entering a property name
//     (0 to 2), storing a first block (43) and storing an end-of-file block (30). An object
//     found in one located generation is therefore still there, with the same world flags,
//     while that generation lasts (its first block may have been stored anew).
//  6. `tree_fathers_generation` grows with `tree_generation` except at the requests that leave
//     the fathers of every object the store held before as they were: entering a property
//     name (0 to 2), storing a first or end-of-file block (43, 30), and an arc request that
//     created its son (61 to 65 with result 1 on entry) and succeeded: only the new object has
//     fathers it did not have, and they are the one father named. The fathers of an object
//     read in one fathers generation are therefore the store's answer to request 90 while
//     that generation lasts.
#pragma once

#include <cstdint>
#include <string>

namespace quarn {

struct TreeRequest;

uint64_t tree_generation();
uint64_t tree_located_generation();
uint64_t tree_fathers_generation();
// Advances every generation.
void tree_changed();

// Before the store runs r: builds r's memo key into *key (empty when r is not a remembered
// kind of query) and, when the answer is remembered, writes it into r and returns true.
bool tree_memo_answer(TreeRequest& r, std::string* key);
// After the store ran r, which had `code_in` and `result_in` on entry: remembers the answer
// under `key`, or advances the generation when r may have changed the store.
void tree_memo_note(int32_t code_in, int32_t result_in, const std::string& key, const TreeRequest& r);

}  // namespace quarn
