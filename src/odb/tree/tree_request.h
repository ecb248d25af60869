// The single entry of the structure store (the `tree`): everything outside it asks through a
// `TreeRequest`, an operation code with names, options and room for the results.
//
// A failed request has result = -(error number). Errors that concern a world as a whole
// (kErrWorld*) also rewrite the code to kCodeWorldError (31). report_request turns a failed
// request into catalogue messages and tells the caller whether to give up.
//
// Ownership: the record belongs to the caller (usually on its stack) and lives for one call.
// Result lists are name cells `name/world` carved from the caller's pool `list_pool`; the
// caller releases them with that pool. Iterations (109 to 113) keep their state inside the
// tree between requests until 113 or 114.
//
// Invariants:
//  1. While no database is open (g.odb_open clear) every request answers -20 and changes
//     nothing.
//  2. A request never leaves a resident world string pointing at an object block that is no
//     longer resident.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "odb/format/object_model.h"

namespace quarn {

struct spkette;
class OdbFileSystem;

// Search options (bit values of `options`).
inline constexpr int32_t kOptOwnWorld = 1;     // 120: keep a list of the worlds searched
inline constexpr int32_t kOptOwnOnly = 2;      // look only at the object itself (120: no list)
inline constexpr int32_t kOptSkipSelf = 4;
inline constexpr int32_t kOptDirectFathers = 8;
inline constexpr int32_t kOptOtherWorlds = 16;
inline constexpr int32_t kOptViewedAs = 64;

// Operation codes.
enum TreeCode : int32_t {
  kCodeIntabMethod = 0, kCodeIntabSlotDef = 1, kCodeIntabSlotValue = 2,
  kCodeOuttabMethod = 3, kCodeOuttabSlotDef = 4, kCodeOuttabSlotValue = 5,
  kCodeSearchMethod = 9, kCodeSearchSlotDef = 10, kCodeSearchSlotValue = 11,
  kCodeWorldFlags = 12,
  kCodeStoreReopen = 13,
  kCodeCreateWorld = 14,
  kCodeDeleteWorld = 15,  // result = 1 on entry: force, for a main world that cannot be read
  kCodeOpen = 16,
  kCodeStore = 17,
  kCodeFirstAnyMethod = 21,  // 21..23
  kCodeInit = 24,
  kCodeNoop = 27,
  kCodeDeleteObject = 28,
  kCodeGetEof = 29,
  kCodePutEof = 30,
  kCodeWorldError = 31,
  kCodeAncestorHolders = 31,  // 31..33
  kCodeDescendantHolders = 34,  // 34..36
  kCodeAllHolders = 37,  // 37..39
  kCodeWorldHolders = 40,  // 40..42
  kCodeSetFirstBlock = 43,
  kCodeGetFirstBlock = 44,
  kCodeListWorlds = 46,
  kCodeFirstInWorld = 47,  // 47..49
  kCodeListObjects = 50,
  kCodeListTopObjects = 51,
  kCodeAddArc = 61,  // 61..65; with result 1 on entry the son is created, and world_flags
                     // receives the flags of its world
  kCodeRemoveArc = 81,  // 81..85
  kCodeFathers = 90,
  kCodeSons = 91,
  kCodeIsA = 92,
  kCodeTraceOff = 100,
  kCodeTraceOn = 101,
  kCodeIterStart = 109,  // 109..111
  kCodeIterNext = 112,
  kCodeIterEnd = 113,
  kCodeIterReleaseAll = 114,
  kCodeRestoreOff = 117,
  kCodeRestoreOn = 118,
  kCodeFindName = 120,
};

// World errors (with code 31).
inline constexpr int32_t kErrWorldNotRegistered = 5;
inline constexpr int32_t kErrWorldUnreadable = 10;
inline constexpr int32_t kErrWorldNoMemory = 11;
inline constexpr int32_t kErrWstgNoMemory = 12;
inline constexpr int32_t kErrWorldNotSaved = 13;
inline constexpr int32_t kErrListNoMemory = 15;
inline constexpr int32_t kResultNoDatabase = -20;
// A world or object name that is not usable (empty, too long, not a plain name): the message
// has been printed and the caller answers NIL.
inline constexpr int32_t kErrBadName = 21;

struct TreeRequest {
  int32_t code = kCodeNoop;
  int32_t options = 0;
  const char* name1 = nullptr;  // object name (the son, the start object)
  char name1_buf[kNameBuffer] = {};
  const char* prop = nullptr;  // property name
  char prop_buf[kNameBuffer] = {};
  const char* name2 = nullptr;  // second object (the father, the target, the viewed-as object)
  char name2_buf[kNameBuffer] = {};
  const char* world1 = nullptr;
  char world1_buf[kWorldBuffer] = {};
  const char* world2 = nullptr;
  char world2_buf[kWorldBuffer] = {};
  uint32_t world_flags = 0;
  int32_t result = 0;
  spkette* list_pool = nullptr;  // in: the pool for result lists
  Val* list = nullptr;           // out: a chain of name cells `name/world`
  // 120 with kOptOwnWorld: the registry numbers of the worlds already searched; the request
  // skips them and appends each world it searches. Owned by the caller.
  std::vector<int32_t>* searched = nullptr;
  // 90 and 91: when set, the fathers or sons go here as (name, world) pairs instead of into a
  // list (no list pool needed); the pairs are the list's `name/world` texts split at the slash.
  std::vector<std::pair<std::string, std::string>>* pairs = nullptr;
};

// The entry. REQUIRES: tree_attach has given a file layer.
void tree_request(TreeRequest& r);
// What every request does before it runs (the blocks freed outside undoable steps are
// forgotten), for a caller that answers a pure query from an answer it remembered itself.
void tree_request_answered_elsewhere();
// The file layer the tree reads and writes through (not owned). Resets the tree.
void tree_attach(OdbFileSystem* fs);
// Forgets every resident world and iteration without writing anything (tests, close).
void tree_reset();

// The variant (0 to 4) of a two-object operation for worlds a, b and the current world k;
// *same tells whether a equals b.
int tree_variant(const char* a, const char* b, const char* k, bool* same);

// True while the tree's own trace is on (requests 100 and 101): every request prints the name
// of its routine, so callers that could answer from fewer requests make them all.
bool tree_traced();

// The current world (searched first by 120, reopened by 13).
const char* tree_current_world();
void tree_set_current_world(const char* world);
// The current world's protection copy, stored by request 12 with values other than 300-303.
void tree_set_world_protection(uint8_t flags);

// Turns a failed request into messages: 1 give up (the caller fails), 0 answer NIL quietly.
int report_request(const TreeRequest& r);

}  // namespace quarn
