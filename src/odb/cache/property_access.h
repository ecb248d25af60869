// Property access and protection: `refer_to` finds an object and checks world and object
// protection, `getprop` reads one property with the property-level checks and follows
// references, `PutProp` creates, changes or deletes one property and keeps the versions that
// undo needs. Every read or write of a slot or method goes through these three.
//
// Ownership: values handed out by getprop live in the object's pools; they stay valid until
// the next PutProp on that object, its compaction or its swap-out. Callers copy what they
// keep. PutProp copies the values it is given; the caller keeps its own.
//
// Invariants:
//  1. A set protection bit refuses the access (world 2/4/8, object 0x20/0x40/0x80, property
//     0x20/0x40/0x80; 0x100 private).
//  2. Inside an undoable step (g.undo_level > 0) a property written in an earlier step is never
//     changed in place: the old node moves to the object's lost-property list, so undo can put
//     it back; outside steps (and for nodes written in the current step) values are replaced in
//     place and a single cell of the same shape is overwritten without allocating.
//  3. The slot pool is compacted when its change counter exceeds kCompactAbove; compaction
//     copies the live slot values into a fresh pool and releases the old one.
#pragma once

#include <cstdint>

#include "core/value.h"
#include "odb/format/object_model.h"
#include "odb/cache/sob.h"

namespace quarn {

struct TreeRequest;

inline constexpr int kCompactAbove = 300;

// Access masks (invariant 1).
inline constexpr uint32_t kWorldReadMask = kWorldReadProtected;
inline constexpr uint32_t kWorldWriteMask = kWorldWriteProtected;
inline constexpr uint32_t kWorldExecMask = kWorldExecProtected;
inline constexpr uint32_t kObjReadMask = kObjReadProtected;
inline constexpr uint32_t kObjWriteMask = kObjWriteProtected;
inline constexpr uint32_t kObjExecMask = kObjExecProtected;

// --- The running method ----------------------------------------------------------------------

// The current receiver and the current method owner, maintained by the method send. While no
// method runs, `running` is false and the owner is empty.
struct CurrentMethod {
  bool running = false;
  char receiver[kNameBuffer] = {};
  char receiver_world[kWorldBuffer] = {};
  char owner[kNameBuffer] = {};
  char owner_world[kWorldBuffer] = {};
};
CurrentMethod& current_method();

// --- refer_to --------------------------------------------------------------------------------

enum ReferStatus : int {
  kReferFound = 0,
  kReferMissing = 1,    // the object does not exist, or the access is refused
  kReferHardError = 2,  // a message has been printed (read error, deleted record, ...)
};

// Finds name/world: through the hint (a cell's Typ above 5000, see objref.h) when it still
// names that object, else through Hsob, else by reading it from its object file. Refreshes the
// world flags, moves the record to the head of the recency list, checks the world mask against
// the world flags and the object mask against the object flags, and follows an alias
// (object flag 8). Returns the record (status kReferFound) or null with *status set.
sob* refer_to(const char* name, const char* world, int32_t hint, uint32_t world_mask,
              uint32_t object_mask, int* status);

// refer_to from the lookup by name on, for a caller that has the record cache_lookup(name,
// world) answers now (null: none is cached) without looking it up.
sob* refer_to_record(sob* cached, const char* name, const char* world, uint32_t world_mask,
                     uint32_t object_mask, int* status);

// refer_to(s->name, s->world, hint, masks) for the record `s` behind the handle `hint`
// (REQUIRES: cache_record_of_handle(hint) == s), with the same answer and effects.
sob* refer_to_hinted_record(sob* s, uint32_t world_mask, uint32_t object_mask, int* status);

// refer_to(s->name, s->world, hint) without masks, for the record `s` behind the handle `hint`
// (REQUIRES: cache_record_of_handle(hint) == s), with the same answer and effects.
sob* refer_to_through_handle(sob* s, int32_t hint, int* status);

// Resolves `text` ("name/world" or "name") to an object id: a name without a usable world part
// is found by tree request 120 (the current world first). 0 ok; 1 no such object; 2 unusable
// text (message printed when error output is on).
int resolve_object_name(const char* text, ObjectId* out);

// True when a holder search (tree requests 9 to 11, 109 to 112) answered a holder: its name is
// in the request's buffers. The result then holds the holder's first block, which is -1 for an
// object never stored, so the result alone cannot tell a holder from error 1.
bool holder_found(const TreeRequest& r);

// --- getprop ---------------------------------------------------------------------------------

enum GetPropResult : int {
  kPropFound = 0,
  kPropHardError = 1,
  kPropRefused = 2,
  kPropNotFound = 3,
  kPropViaReference = 4,
};

// A fresh answer holds no values and an empty referenced name; only the name's first
// character is set (the rest is read only after a reference was followed, which writes the
// name whole), so that declaring one per read costs no clearing of the whole buffer.
struct PropValue {
  PropValue() { referenced_name[0] = '\0'; }

  Val* first = nullptr;
  Val* second = nullptr;
  PropertyNode* node = nullptr;  // the node read (in the referenced object for kPropViaReference)
  sob* referenced = nullptr;     // kPropViaReference: the object whose property was read
  char referenced_name[kNameBuffer];
};

// Reads property `name` of kind `kind` (kKindSlot or kKindMethod). `*pos`, when non-null, is
// where the search starts (it wraps round to the head); on success it is set to the node.
// `access_mask` holds the property bits that refuse the read; `report` asks for messages
// (printed only while error output is on); the world and object masks are used when a
// reference is followed.
int getprop(PropertyNode** pos, sob* s, int kind, const char* name, uint16_t access_mask,
            bool report, uint32_t world_mask, uint32_t object_mask, PropValue* out);

// True when list `kind` of `s` holds a node named `name` (cut as getprop cuts it), whatever
// its bits. getprop's kPropNotFound does not tell a missing node from a reference that led
// nowhere (after its message); this does, and it prints, charges and moves nothing.
bool has_property_node(sob* s, int kind, const char* name);

// --- PutProp ---------------------------------------------------------------------------------

// Bits of `what`.
inline constexpr int kPutSlot = 0x40;
inline constexpr int kPutMethod = 0x80;
inline constexpr int PNEW = 0x10;
inline constexpr int kPutChange = 8;
inline constexpr int PDEL = 4;
inline constexpr int kPutFirstValue = 1;  // with kPutChange: replace the first value instead

enum PutPropResult : int {
  kPutDone = 0,
  kPutHardError = 1,
  kPutRefused = 2,
  kPutNotFound = 3,
};

// Creates (PNEW), changes (kPutChange, the second value or with kPutFirstValue the first) or
// deletes (PDEL) one property. A null value stands for an empty value (NIL for a slot's value).
int PutProp(PropertyNode** pos, sob* s, const char* name, int what, const Val* first,
            const Val* second, uint16_t access_mask, bool report);

// PutProp(nullptr, s, n->rec.name, kPutSlot | kPutChange, nullptr, value, mask, report) for
// the node `n` that its lookup finds there (the only slot node of that name in `s`), when
// neither the mask nor the private test refuses it: the same change, marks and compaction.
int put_found_slot_value(sob* s, PropertyNode* n, const Val* value);

// Copies the live slot values into a fresh pool and releases the old one. 0, or 1 when memory
// ran out (the old pool then stays in use, unchanged).
int compact_slot_pool(sob* s);

// Parses an unparsed node now (message 142 on a malformed text). 0 or 1.
int parse_node(sob* s, PropertyNode* n);

// --- Journal hook ----------------------------------------------------------------------------

// Journal codes written by PutProp.
inline constexpr int kJournalChangeMethod = 0;
inline constexpr int kJournalChangeSlot = 1;
inline constexpr int kJournalCreateMethod = 3;
inline constexpr int kJournalCreateSlot = 4;
inline constexpr int kJournalDeleteMethod = 6;
inline constexpr int kJournalDeleteSlot = 7;

// The undo journal's entry: 0 recorded, 1 failed (the change is then taken back and PutProp
// fails). Null (the default) records nothing.
using PropJournalFn = int (*)(int step, const char* object, const char* world, const char* prop,
                              int code);
void set_prop_journal(PropJournalFn fn);

// For the undo journal: puts back the newest lost version of property `name` (kind) written
// before step `step`, replacing the current node (or re-linking it when the property was
// deleted). 0 done, 1 no such version.
int restore_lost_property(sob* s, int kind, const char* name, int step);
// For the undo journal: removes the property created in `step` without journaling. 0 or 1.
int drop_property_unjournaled(sob* s, int kind, const char* name);

}  // namespace quarn
