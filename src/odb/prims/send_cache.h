// The method-lookup cache of message sends: for a receiver's record, an option word and a
// method key, the holder's record and the method's node that the lookup answered; and, per
// record, that it holds no ".vas" slot. Both are remembered with the value of the answers
// counter (odb/cache/answers_counter.h) and given only while the counter keeps that value.
//
// Invariants:
//  1. An answer is given only in the counter value it was remembered in. So its records and
//     node are alive, the node is still the only one of its name in the holder's method list,
//     the holder search from the receiver with those options and that key answers the same
//     holder, and a record known without ".vas" still has no slot of that name.
//  2. What the counter does not cover is the caller's to check on every use: the flag bits of
//     the holder and of the node (protection, private, alias, compiled, reference) and the
//     values the node holds, which are read from it at each use.
//  3. Both tables are direct-mapped: a new answer replaces the one in its place; an entry of
//     an older counter value is never given. A small table of hints, keyed by the address of
//     the key's text, names the entry last found for that address; an entry reached through a
//     hint passes the same checks as one reached by hashing the key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "odb/cache/sob.h"

namespace quarn {

struct SendAnswer {
  sob* holder = nullptr;
  PropertyNode* node = nullptr;  // the method, in the holder's method list
};

// The answer remembered for the send (receiver, options, key), or null.
const SendAnswer* send_cache_find(const sob* receiver, int options, const char* key,
                                  std::size_t key_length);
// Remembers the answer of the send in the present counter value.
void send_cache_remember(const sob* receiver, int options, const char* key,
                         std::size_t key_length, const SendAnswer& answer);

// True when `s` was found to hold no ".vas" slot in the present counter value.
bool known_without_vas(const sob* s);
void note_without_vas(const sob* s);

}  // namespace quarn
