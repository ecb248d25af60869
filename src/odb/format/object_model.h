// The vocabulary of the object database: how objects, worlds and properties are named, their
// limits, and the flag bits that the tree, the object cache and the primitives share.
//
// A database is one directory holding one subdirectory per world and the database file. An
// object is named `name/world`; it belongs to exactly one world. The tree (tree_request.h)
// knows worlds, objects, property names and arcs; the object cache holds property values.
//
// Invariants:
//  1. A world name is 1 to 12 bytes and a plain file name: it is neither "." nor "..", and it
//     holds no "/", no "\" and no control character. Such a name can never lead out of the
//     database directory, however it is joined into a path.
//  2. An object name is 1 to 127 bytes without "/"; a property name is matched on at most its
//     first 127 bytes.
//  3. Names compare byte for byte, case-sensitively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarn {

// --- Limits --------------------------------------------------------------------------------

inline constexpr int kMaxObjectName = 127;  // bytes, without the terminating zero
inline constexpr int kMaxPropertyName = 127;
inline constexpr int kMaxWorldName = 12;
inline constexpr int kWorldNameField = 13;  // world name with its zero, as stored
inline constexpr int kMaxDirPath = 126;     // the ODB directory path is under 127 bytes
inline constexpr int kNameBuffer = 128;     // request buffers for object and property names
inline constexpr int kWorldBuffer = 16;

inline constexpr int kObjectsPerWstg = 16;
inline constexpr int kRegistryInitial = 500;  // worlds registered before the first growth
inline constexpr int kRegistryGrowth = 30;
inline constexpr int kRegistryBuckets = 1011;
inline constexpr int kMainWorldRows = 201;  // row 0 is the system world, pinned
inline constexpr int kWstgRows = 200;
inline constexpr long kObjectCacheBytes = 25'600'000;
inline constexpr int kCachedObjectsAfterPass = 1000;
inline constexpr int kOpenObjectFiles = 7;

inline constexpr char kSystemWorld[] = "TAVI";
inline constexpr char kSystemObject[] = "TAVI";

// --- World flags (one byte in the world-name registry; on disk, must not change) ----------

inline constexpr uint8_t kWorldTraced = 1;
inline constexpr uint8_t kWorldReadProtected = 2;
inline constexpr uint8_t kWorldWriteProtected = 4;
inline constexpr uint8_t kWorldExecProtected = 8;

// --- Object flags (low 16 bits of an object's flags word; stored with the object: on disk,
//     must not change). The high 16 bits in memory are a copy of the world flags. -------

inline constexpr uint32_t kObjSaveStateMask = 0x7;
inline constexpr uint32_t kObjAlias = 0x8;
inline constexpr uint32_t kObjTraced = 0x10;
inline constexpr uint32_t kObjReadProtected = 0x20;
inline constexpr uint32_t kObjWriteProtected = 0x40;
inline constexpr uint32_t kObjExecProtected = 0x80;
inline constexpr uint32_t kObjListObject = 0x1000;
inline constexpr uint32_t kObjInUse = 0x2000;

// Save states (the low three bits; on disk, must not change).
inline constexpr uint32_t kSaveNew = 0;
inline constexpr uint32_t kSaveChanged = 1;
inline constexpr uint32_t kSaveUnchanged = 2;
inline constexpr uint32_t kSaveDeletedStored = 3;
inline constexpr uint32_t kSaveDeletedNew = 4;

// --- Properties ----------------------------------------------------------------------------

// Kinds of a PropertyRecord (in memory and in compiled images; must not change).
inline constexpr int kKindSlot = 64;
inline constexpr int kKindMethod = 128;

// Property flags (16 bits per property; on disk, must not change).
inline constexpr uint16_t kPropCompiled = 0x1;
inline constexpr uint16_t kPropReference = 0x2;
inline constexpr uint16_t kPropImageLoaded = 0x10;
inline constexpr uint16_t kPropReadProtected = 0x20;
inline constexpr uint16_t kPropWriteProtected = 0x40;
inline constexpr uint16_t kPropExecProtected = 0x80;
inline constexpr uint16_t kPropPrivate = 0x100;

// Kind letters of the tree (on disk, must not change): the table "mdwci" indexed by the
// request code modulo 3 gives the property kinds m (method), d (slot definition) and w (slot
// value); objects are t (top object of its world) or c (any other); a free object entry is n.
inline constexpr char kKindLetters[] = "mdwci";
inline constexpr uint8_t kLetterMethod = 'm';
inline constexpr uint8_t kLetterSlotDef = 'd';
inline constexpr uint8_t kLetterSlotValue = 'w';
inline constexpr uint8_t kLetterTop = 't';
inline constexpr uint8_t kLetterChild = 'c';
inline constexpr uint8_t kLetterFree = 'n';
inline constexpr uint8_t kLetterReleased = 0;  // a property entry given back

// --- Names ---------------------------------------------------------------------------------

enum class NameCheck : uint8_t { kOk, kEmpty, kTooLong, kNotPlain };

// Checks a world name against invariant 1.
NameCheck check_world_name(const char* name);
// The same, printing the refusal when `report` is set: "World name is too long\n" for an
// overlong name, "World name ... is not a plain name\n" for the others. True when usable.
bool world_name_usable(const char* name, bool report);
// Checks an object name against invariant 2 (a "/" counts as not plain).
NameCheck check_object_name(const char* name);

// An object identifier split into its parts.
struct ObjectId {
  char name[kNameBuffer] = {};
  char world[kWorldBuffer] = {};
  // No world part, or one of a single character or beginning with "*": any world will do
  // (the current world first).
  bool any_world = false;
};

// Splits "name/world" (or "name"). 0 ok; 1 the object name is empty or longer than 127
// bytes; 2 the world part is longer than 12 bytes.
int parse_object_id(const char* text, ObjectId* out);

}  // namespace quarn
