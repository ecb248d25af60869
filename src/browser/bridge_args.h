// Argument routines of the bridge and the windows: the object name of an argument resolved to
// name/world, and bounded text copies.
//
// Invariants:
//  1. Every copy terminates its destination and never writes more than the size it is given.
//  2. A double-byte character (a lead byte of 128 or more and the byte after it) is copied
//     whole or not at all by copy_double_byte.
#pragma once

#include <cstddef>

#include "core/value.h"
#include "odb/format/object_model.h"

namespace quarn {

inline constexpr std::size_t kResolvedNameSize = 128;

enum ResolveResult : int {
  kResolveFound = 0,     // looked up: `full` is name/world of the object found
  kResolveFailed = 1,    // message 9 (empty name before a world) or 126 (not found) printed
  kResolveExplicit = 2,  // the argument named its world: `full` is the text as given
};

struct ResolvedName {
  char full[kResolvedNameSize] = {};
  char name[kNameBuffer] = {};
  char world[kWorldBuffer] = {};
};

// Resolves an argument holding a name. A "/" followed by a world of two or more characters not
// beginning with "*" is an explicit name/world; a world part of one character or "*" is dropped
// and the name is looked up in the current world first, then in the others. `world_hint`, when
// given, receives the world found (at most kWorldBuffer bytes).
int resolve_object_name(const Val* argument, ResolvedName* out, char* world_hint = nullptr);

// Copies at most size - 1 bytes of `src` and terminates `dst`. REQUIRES: size > 0.
void copy_bounded(char* dst, std::size_t size, const char* src);
// The same, and `src` is cut at the same place (a NUL written there when it was longer).
void copy_bounded_cutting(char* dst, std::size_t size, char* src);
// Copies at most n bytes, never splitting a double-byte character, and terminates `dst`.
// REQUIRES: `dst` holds n + 1 bytes.
void copy_double_byte(char* dst, std::size_t n, const char* src);

}  // namespace quarn
