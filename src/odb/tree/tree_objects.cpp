// Finding, placing and removing objects, and the world-string routines shared by the requests.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/pool.h"
#include "odb/tree/tree_ops.h"

namespace quarn {

// --- Finding -------------------------------------------------------------------------------

int world_error_of_main(int code) {
  // Any code not listed reads as an unregistered world, 0 included, so 0 must be filtered out
  // first, as main_of does.
  switch (code) {
    case 1: return kErrWorldUnreadable;
    case 2: return kErrWorldNoMemory;
    case 3: return kErrWorldNotSaved;
    default: return kErrWorldNotRegistered;
  }
}

// Differs from the main-world mapping in its default: an unlisted code reads as a world that was
// not saved. Callers pass only nonzero codes.
int world_error_of_wstg(int code) {
  switch (code) {
    case 1: return kErrWorldUnreadable;
    case 2: return kErrWstgNoMemory;
    default: return kErrWorldNotSaved;
  }
}

// The error leaves negated in `result` under kCodeWorldError. tree_memo_note tests for that code,
// so such an answer is not remembered.
void set_world_error(TreeRequest& r, int err) {
  r.code = kCodeWorldError;
  r.result = -err;
}

// Returns 0 with the row in *mrow, or a kErr value that can go straight into *world_err. The
// callers here put the row into their HoldSet before they load anything else.
int main_of(int32_t world, int32_t* mrow) {
  int code = getmainworld(world, mrow);
  return code == 0 ? 0 : world_error_of_main(code);
}

// World numbers in Awtab entries come from files: one that names no registered world (a
// defect arc) reads as an empty name.
const char* world_text(int32_t world) {
  return tree().reg.valid(world) ? tree().reg.at(world).name : "";
}

const char* object_name(const Located& l) {
  const char* t = tree().main[l.mrow].mw.nbtab.text(l.blk->entry[l.rec].name);
  return t ? t : "";
}

// `wstg` counts from one while block numbers count from zero: an object in block 2 gets wstg 3.
// resolve takes the one off again.
Node node_of(const Located& l) {
  Node n;
  n.world = l.world;
  n.wstg = l.blk->number + 1;
  n.rec = l.rec;
  n.name = object_name(l);
  return n;
}

// An object is spread over two rows, its entry in the main world's block and its record in the
// pool, so a change marks both.
void mark_changed(const Located& l) {
  mark_main_changed(l.mrow);
  mark_pool_changed(l.prow);
}

// The shared last step of locate_in and resolve: loads the pool row that belongs to the object's
// block, holds it and fills every field of *out but `world`, which the callers have set before. On
// failure only *world_err is written.
static Where finish_locate(int32_t mrow, ObjectBlock* blk, int entry, HoldSet& holds,
                           Located* out, int* world_err) {
  int32_t prow = -1;
  int code = getworld(mrow, blk, &prow);
  if (code != 0) {
    *world_err = world_error_of_wstg(code);
    return Where::kWorldError;
  }
  holds.pool_row(prow);
  out->mrow = mrow;
  out->blk = blk;
  out->rec = entry;
  out->prow = prow;
  return Where::kOk;
}

// Separates a world that is not registered (kNoWorld) from one that cannot be read (kWorldError,
// reason in *world_err) and from a missing name in a readable world (kNoObject).
Where locate_in(int32_t world, const char* name, HoldSet& holds, Located* out, int* world_err) {
  int32_t mrow = -1;
  int err = main_of(world, &mrow);
  if (err != 0) {
    *world_err = err;
    return err == kErrWorldNotRegistered ? Where::kNoWorld : Where::kWorldError;
  }
  holds.main_row(mrow);
  // Set before the search, so the world number is there for the caller even when the answer is
  // kNoObject.
  out->world = world;
  MainWorld& mw = tree().main[mrow].mw;
  int e = -1;
  ObjectBlock* b = mw.find_object(name, &e);
  if (b == nullptr) return Where::kNoObject;
  mw.touch(b);
  return finish_locate(mrow, b, e, holds, out, world_err);
}

// *world_err is preset because the early returns below reach no code that would set it. A null
// world or name counts as an unknown world.
Where locate(const char* world, const char* name, HoldSet& holds, Located* out, int* world_err) {
  *world_err = kErrWorldNotRegistered;
  if (world == nullptr || name == nullptr) return Where::kNoWorld;
  int32_t w = tree().reg.find(world);
  if (w < 0) return Where::kNoWorld;
  return locate_in(w, name, holds, out, world_err);
}

// Finds an object by its stored position instead of by a name search. Unlike in locate_in, an
// unregistered world number gives kNoObject, and every failure of main_of gives kWorldError.
Where resolve(const Node& n, HoldSet& holds, Located* out, int* world_err) {
  *world_err = kErrWorldNotRegistered;
  if (!tree().reg.valid(n.world)) return Where::kNoObject;
  int32_t mrow = -1;
  int err = main_of(n.world, &mrow);
  if (err != 0) {
    *world_err = err;
    return Where::kWorldError;
  }
  holds.main_row(mrow);
  MainWorld& mw = tree().main[mrow].mw;
  ObjectBlock* blk = mw.block_number(n.wstg - 1);
  if (blk == nullptr || n.rec < 0 || n.rec >= kObjectsPerWstg || !blk->entry[n.rec].used())
    return Where::kNoObject;
  const char* t = mw.nbtab.text(blk->entry[n.rec].name);
  // The entry may have been given back and taken by another object since the node was made, so the
  // position counts only while the name there still agrees.
  if (t == nullptr || n.name != t) return Where::kNoObject;
  out->world = n.world;
  return finish_locate(mrow, blk, n.rec, holds, out, world_err);
}

// The bases must stay in descending order: the first one not above the code wins, and 0 in front
// would catch everything. The distance modulo 3 picks the letter: code 10 has base 9 and takes
// letter 1, code 12 has base 9 too and wraps to letter 0. Negative codes fall through to the
// method letter.
uint8_t kind_of_request(int code) {
  static const int kBases[] = {109, 47, 40, 37, 34, 31, 21, 9, 3, 0};
  for (int base : kBases)
    if (code >= base) return static_cast<uint8_t>(kKindLetters[(code - base) % 3]);
  return kLetterMethod;
}

// --- Lists ---------------------------------------------------------------------------------

std::string id_text(const std::string& name, int32_t world) {
  return name + "/" + world_text(world);
}

// Cuts a text that does not fit and always ends it with a NUL: with size 8, a text of 10
// characters keeps its first 7. `size` must be at least 1, since size - 1 would wrap at 0.
void copy_out(char* buf, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(buf, text, n);
  buf[n] = 0;
}

// No names is a success with a null list, even without a pool. On failure r.list is null too, so
// no half-built chain gets out, and r carries the world error.
bool build_list(TreeRequest& r, const std::vector<std::string>& names) {
  r.list = nullptr;
  if (names.empty()) return true;
  if (r.list_pool == nullptr) {
    set_world_error(r, kErrListNoMemory);
    return false;
  }
  Val* first = nullptr;
  Val* last = nullptr;
  for (const std::string& n : names) {
    Val* v = new_text(T_NAME, n.c_str(), r.list_pool);
    if (v == nullptr) {
      r.list = nullptr;
      set_world_error(r, kErrListNoMemory);
      return false;
    }
    v->next = nullptr;
    if (last) last->next = v; else first = v;
    last = v;
  }
  r.list = first;
  return true;
}

// --- Names of world strings and main worlds ------------------------------------------------

void wstg_release_name(Wstg& w, NamePos pos) {
  // A block number that is not negative means that block is to be compacted. The callback must
  // then reach every name position kept in this table, here those of the property and awtab
  // entries, because compaction may rewrite them. The entry whose name is released must be out of
  // use before the call, or its dead position would be visited.
  int block = w.nbtab.release(pos);
  if (block < 0) return;
  w.nbtab.compact(block, [&](auto&& fn) {
    for (auto& pb : w.pblocks)
      for (PropertyEntry& e : pb->entry)
        if (e.in_use()) fn(e.name);
    for (AwtabEntry& a : w.awtab)
      if (a.in_use()) fn(a.name);
  });
}

// Works like wstg_release_name for the main world's table, whose positions are kept in the object
// entries. ou_ob therefore gives the entry back before it calls this.
void main_release_name(MainWorld& mw, NamePos pos) {
  int block = mw.nbtab.release(pos);
  if (block < 0) return;
  mw.nbtab.compact(block, [&](auto&& fn) {
    for (auto& b : mw.blocks)
      for (ObjectEntry& e : b->entry)
        if (e.used()) fn(e.name);
  });
}

// --- Properties ----------------------------------------------------------------------------

static int place_slot(uint8_t kind) {
  // The index of a kind's block number in the six integers of a place, with the entry number right
  // behind it: slot definitions use 2 and 3. Kinds that give -1 are not indexed and are searched
  // by scanning.
  switch (kind) {
    case kLetterMethod: return 0;
    case kLetterSlotDef: return 2;
    case kLetterSlotValue: return 4;
    default: return -1;
  }
}

// True when entry e of block b is the name's entry of that kind (what PropertyBlock::find
// checks).
static bool place_holds(const Wstg& w, int32_t b, int32_t e, const char* name, uint8_t kind) {
  // A place is only a hint that can be outdated, so its range, kind and text are all checked
  // against the entries as they are now.
  if (b < 0 || e < 0 || e >= kObjectsPerWstg || static_cast<std::size_t>(b) >= w.pblocks.size())
    return false;
  const PropertyEntry& pe = w.pblocks[b]->entry[e];
  if (pe.kind != kind) return false;
  const char* t = w.nbtab.text(pe.name);
  return t != nullptr && std::strcmp(t, name) == 0;
}

// Once the places are complete, prop_find takes a missing place as proof that there is no such
// property. Code that creates a property entry must therefore note its place here, or the entry
// will not be found. The kinds of a new name that are not noted stay at -1, which means absent.
void note_prop_place(const Wstg& w, const char* name, uint8_t kind, int32_t block, int32_t entry) {
  int slot = place_slot(kind);
  if (slot < 0) return;
  auto known = w.prop_places.find(std::string_view(name));
  if (known == w.prop_places.end())
    known = w.prop_places.emplace(name, std::array<int32_t, 6>{-1, -1, -1, -1, -1, -1}).first;
  known->second[slot] = block;
  known->second[slot + 1] = entry;
}

// Enters every entry in use, so that the places are complete.
static void complete_places(const Wstg& w) {
  w.prop_places.clear();
  for (std::size_t b = 0; b < w.pblocks.size(); ++b) {
    const PropertyBlock& pb = *w.pblocks[b];
    for (int e = 0; e < kObjectsPerWstg; ++e) {
      if (!pb.entry[e].in_use()) continue;
      const char* t = w.nbtab.text(pb.entry[e].name);
      if (t == nullptr) continue;
      // The first entry of a name and kind in block order is the one a search finds.
      int slot = place_slot(pb.entry[e].kind);
      auto known = w.prop_places.find(std::string_view(t));
      if (slot >= 0 && known != w.prop_places.end() && known->second[slot] >= 0) continue;
      note_prop_place(w, t, pb.entry[e].kind, static_cast<int32_t>(b), e);
    }
  }
  // From here on a missing place is an answer in itself, so this may be set only after the whole
  // walk.
  w.prop_places_complete = true;
}

// Three cases for an indexed kind: a place that still holds answers at once, no place means the
// property is absent, and an outdated place leads to a scan of the blocks that corrects it.
bool prop_find(const Wstg& w, const char* name, uint8_t kind, int* block, int* entry) {
  PropertyName p(name);
  int slot = place_slot(kind);
  if (slot >= 0 && !w.prop_places_complete) complete_places(w);
  auto known = slot >= 0 ? w.prop_places.find(std::string_view(p.text)) : w.prop_places.end();
  if (known != w.prop_places.end()) {
    int32_t b = known->second[slot], e = known->second[slot + 1];
    if (place_holds(w, b, e, p.text, kind)) {
      *block = b;
      *entry = e;
      return true;
    }
  }
  if (slot >= 0 && (known == w.prop_places.end() || known->second[slot] < 0))
    return false;  // complete: no entry of this name and kind
  for (std::size_t b = 0; b < w.pblocks.size(); ++b) {
    int e = w.pblocks[b]->find(w.nbtab, p.text, kind);
    if (e >= 0) {
      *block = static_cast<int>(b);
      *entry = e;
      note_prop_place(w, p.text, kind, static_cast<int32_t>(b), e);
      return true;
    }
  }
  // The scan found nothing, so the outdated place becomes -1 and the next search for this name and
  // kind ends without a scan.
  if (known != w.prop_places.end()) known->second[slot] = known->second[slot + 1] = -1;
  return false;
}

// One entry serves all objects of the Wstg that have the property. Finding it is not enough: the
// record's bit in the entry's mask tells whether this object is among them. *own is written only
// on success.
bool holds_prop(const Wstg& w, int rec, const char* name, uint8_t kind, int32_t* own) {
  int b = 0, e = 0;
  if (!prop_find(w, name, kind, &b, &e)) return false;
  if (!(w.pblocks[b]->mask[e] & record_bit(rec))) return false;
  if (own) *own = w.pblocks[b]->entry[e].own;
  return true;
}

// Clears a record's bit from every property mask, giving back entries no object holds.
static void prop_clear_record(Wstg& w, int rec) {
  // `count` goes down with each bit cleared: an entry held by two objects stays with count 1, and
  // one held by this record alone is given back. prop_places is left as it is, since prop_find
  // checks a place before using it.
  for (auto& pb : w.pblocks) {
    for (int e = 0; e < kObjectsPerWstg; ++e) {
      if (!pb->entry[e].in_use() || !(pb->mask[e] & record_bit(rec))) continue;
      pb->mask[e] = static_cast<uint16_t>(pb->mask[e] & ~record_bit(rec));
      if (--pb->entry[e].count > 0) continue;
      // Read before give_back, which takes the entry out of use. The name is released only after
      // that, so that a compaction no longer visits this entry.
      NamePos pos = pb->entry[e].name;
      pb->give_back(e, w.nbtab);
      wstg_release_name(w, pos);
    }
  }
}

// --- Awtab ---------------------------------------------------------------------------------

static bool aw_names(const Wstg& w, int32_t e, int32_t world, const char* name) {
  // An entry whose position addresses no text matches no name here, whereas aw_is_member treats it
  // as having the empty name.
  const char* t = w.nbtab.text(w.awtab[e].name);
  return w.awtab[e].world == world && t != nullptr && std::strcmp(t, name) == 0;
}

// The name an entry's member key holds: its text, or the empty text when its position
// addresses none.
static const char* aw_member_text(const Wstg& w, int32_t e) {
  const char* t = w.nbtab.text(w.awtab[e].name);
  return t != nullptr ? t : "";
}

// 32-bit FNV-1a over the four bytes of the world number, lowest first, and then the name. The last
// step folds high bits into the low ones, since the tables use only the low bits as an index.
static std::size_t aw_member_hash(int32_t world, const char* name) {
  uint32_t h = 2166136261u;
  auto u = static_cast<uint32_t>(world);
  for (int i = 0; i < 4; ++i, u >>= 8) h = (h ^ (u & 0xffu)) * 16777619u;
  for (const char* p = name; *p != '\0'; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return h ^ (h >> 15);
}

// Below this many entries a chain has no member table: its entries are compared one by one.
constexpr std::size_t kAwMemberTableFrom = 8;

static bool aw_is_member(const Wstg& w, int32_t e, int32_t world, const char* name) {
  return w.awtab[e].world == world && std::strcmp(aw_member_text(w, e), name) == 0;
}

// `head` is the chain's head field; the chain info is of this generation, so the chain ends.
static bool aw_has_member(const Wstg& w, const Wstg::AwChain& c, const int32_t* head,
                          int32_t world, const char* name) {
  if (c.members.empty()) {
    for (int32_t e = *head; e != -1; e = w.awtab[e].next)
      if (aw_is_member(w, e, world, name)) return true;
    return false;
  }
  // Table sizes are powers of two, so the mask acts as a modulo. The probing has no other end than
  // a match or a free slot, and it finds one because the table is at most half full.
  std::size_t mask = c.members.size() - 1;
  for (std::size_t i = aw_member_hash(world, name) & mask;; i = (i + 1) & mask) {
    int32_t e = c.members[i];
    if (e < 0) return false;
    if (aw_is_member(w, e, world, name)) return true;
  }
}

// Does not look for duplicates and needs a free slot: the caller has checked membership and size
// before.
static void aw_place_member(const Wstg& w, std::vector<int32_t>& slots, int32_t e) {
  std::size_t mask = slots.size() - 1;
  std::size_t i = aw_member_hash(w.awtab[e].world, aw_member_text(w, e)) & mask;
  while (slots[i] >= 0) i = (i + 1) & mask;
  slots[i] = e;
}

// Entry `e` has just been linked at the end of the chain at `head`; the table, when there is
// one, stays at most half full.
static void aw_add_member(const Wstg& w, Wstg::AwChain& c, const int32_t* head, int32_t e) {
  // `e` is already linked, so the eighth entry builds the table by a walk that includes it, and
  // the function returns without placing it again.
  ++c.count;
  if (c.members.empty()) {
    if (c.count < kAwMemberTableFrom) return;
    std::vector<int32_t> table(32, -1);  // room for 16 before it grows
    for (int32_t m = *head; m != -1; m = w.awtab[m].next) aw_place_member(w, table, m);
    c.members.swap(table);
    return;
  }
  // The count includes `e` but the table does not yet: in a table of 32 the 17th entry makes 34 >
  // 32, the size doubles to 64, the old members are placed anew and `e` follows below.
  if (c.count * 2 > c.members.size()) {
    std::vector<int32_t> grown(std::max<std::size_t>(16, c.members.size() * 2), -1);
    for (int32_t m : c.members)
      if (m >= 0) aw_place_member(w, grown, m);
    c.members.swap(grown);
  }
  aw_place_member(w, c.members, e);
}

// The chain info of `head` for this generation, built by a walk when there is none; null when
// `head` is not a head field of the Wstg's records or the chain does not end.
static Wstg::AwChain* aw_chain_of(Wstg& w, int32_t* head) {
  // The byte offset of the head field within the records is the key, so each chain of each record
  // has its own info. Info of an older generation is rebuilt from the chain. The step limit ends
  // the walk on a chain that loops.
  const char* base = reinterpret_cast<const char*>(&w.rec[0]);
  const char* at = reinterpret_cast<const char*>(head);
  if (at < base || at >= base + sizeof w.rec) return nullptr;
  Wstg::AwChain& c = w.aw_chains[at - base];
  if (c.generation == w.aw_generation) return &c;
  c.members.clear();
  c.count = 0;
  c.tail = -1;
  int32_t e = *head;
  for (int32_t steps = 0; e != -1; ++steps, e = w.awtab[e].next) {
    if (steps > static_cast<int32_t>(w.awtab.size()) || e < 0 ||
        static_cast<std::size_t>(e) >= w.awtab.size())
      return nullptr;
    ++c.count;
    c.tail = e;
  }
  if (c.count >= kAwMemberTableFrom) {
    // At least twice the count, rounded up to a power of two: 8 entries get 32 slots, 20 entries
    // get 64.
    std::vector<int32_t> table(std::bit_ceil(std::max<std::size_t>(32, c.count * 2)), -1);
    for (e = *head; e != -1; e = w.awtab[e].next) aw_place_member(w, table, e);
    c.members.swap(table);
  }
  // Set last, so that a walk broken off above leaves the old generation and its partial info is
  // not taken as valid.
  c.generation = w.aw_generation;
  return &c;
}

// Returns 0 when the node was appended, 1 when the chain already names it and 2 when the table or
// the name store has no room. Without chain info it walks the chain and compares each entry.
int aw_append(Wstg& w, int32_t* head, const Node& other) {
  Wstg::AwChain* chain = aw_chain_of(w, head);
  int32_t* link = head;
  if (chain != nullptr) {
    if (aw_has_member(w, *chain, head, other.world, other.name.c_str())) return 1;
    if (chain->tail != -1) link = &w.awtab[chain->tail].next;
  } else {
    for (int32_t steps = 0; *link != -1 && steps <= static_cast<int32_t>(w.awtab.size()); ++steps) {
      if (aw_names(w, *link, other.world, other.name.c_str())) return 1;
      link = &w.awtab[*link].next;
    }
  }
  if (w.aw_free == -1) {
    std::size_t old = w.awtab.size();
    if (old + kAwtabGrowth > static_cast<std::size_t>(kMaxAwtab)) return 2;
    // Growing moves the table: the link into it is found again afterwards. (`head` is a
    // field of an ObjectRecord, never inside the table.)
    w.awtab.resize(old + kAwtabGrowth);
    // The new entries are linked in ascending order as the free list, which was empty, so the
    // first one taken is `old`.
    for (std::size_t i = old; i < w.awtab.size(); ++i) {
      w.awtab[i] = AwtabEntry();
      w.awtab[i].next_free = i + 1 < w.awtab.size() ? static_cast<int32_t>(i + 1) : -1;
    }
    w.aw_free = static_cast<int32_t>(old);
    link = head;
    if (chain != nullptr && chain->tail != -1) link = &w.awtab[chain->tail].next;
    else while (*link != -1) link = &w.awtab[*link].next;
  }
  NamePos pos;
  // Copied before an entry leaves the free list, so that a failure here leaves the chain and the
  // free list consistent.
  if (!w.nbtab.copy(other.name.c_str(), &pos)) return 2;
  int32_t e = w.aw_free;
  w.aw_free = w.awtab[e].next_free;
  AwtabEntry& a = w.awtab[e];
  a.world = other.world;
  a.name = pos;
  a.wstg = other.wstg;
  a.record = other.rec;
  a.next = -1;
  a.next_free = -1;
  *link = e;
  ++w.aw_in_use;
  // Appending changes no other chain: only this chain's info is brought up to date.
  if (chain != nullptr) {
    // Must come after the entry is linked, because building the table walks the chain from its
    // head and has to meet `e`.
    aw_add_member(w, *chain, head, e);
    chain->tail = e;
  }
  return 0;
}

// Makes the info of every chain outdated, even when no name matches. A freed entry can reappear in
// another chain, and the member tables have no way to delete, so each chain is walked anew at its
// next append.
bool aw_remove(Wstg& w, int32_t* head, int32_t world, const char* name) {
  ++w.aw_generation;
  int32_t* link = head;
  for (int32_t steps = 0; *link != -1 && steps <= static_cast<int32_t>(w.awtab.size()); ++steps) {
    int32_t e = *link;
    if (aw_names(w, e, world, name)) {
      *link = w.awtab[e].next;
      // Saved before the entry is reset. The release comes last because compaction visits the
      // entries in use, and this one must no longer be among them.
      NamePos pos = w.awtab[e].name;
      w.awtab[e] = AwtabEntry();
      w.awtab[e].next_free = w.aw_free;
      w.aw_free = e;
      --w.aw_in_use;
      wstg_release_name(w, pos);
      return true;
    }
    link = &w.awtab[e].next;
  }
  return false;
}

Node aw_node(const Wstg& w, const AwtabEntry& e) {
  const char* t = w.nbtab.text(e.name);
  Node n;
  n.world = e.world;
  n.wstg = e.wstg;
  n.rec = e.record;
  n.name = t ? t : "";
  return n;
}

// The nodes are copies, so a caller may change the chain while going through them, as ou_ob does.
std::vector<Node> aw_nodes(const Wstg& w, int32_t head) {
  std::vector<Node> out;
  for_each_aw(w, head, [&](const AwtabEntry& e) { out.push_back(aw_node(w, e)); });
  return out;
}

// --- Matrices and dense order --------------------------------------------------------------

void topsort(Wstg& w) {
  tree_trace("topsort");
  // Each round places the lowest record that has no unplaced ancestor, so the ancestor rows must
  // be up to date. With records 0, 1 and 2 where 2 is an ancestor of 0, the order is 1, 2, 0, and
  // record 0 gets dense number 2.
  uint16_t unplaced = w.present;
  int next = 0;
  for (int round = 0; round < kObjectsPerWstg && unplaced; ++round) {
    int pick = -1;
    for (int r = 0; r < kObjectsPerWstg && pick < 0; ++r)
      if ((unplaced & record_bit(r)) && !(w.anc[r] & unplaced)) pick = r;
    if (pick < 0) break;  // cannot happen: the ancestor matrix has no cycle
    w.rec[pick].dense = next;
    w.dense_table[next++] = pick;
    unplaced = static_cast<uint16_t>(unplaced & ~record_bit(pick));
  }
  for (int d = next; d < kObjectsPerWstg; ++d) w.dense_table[d] = -1;
}

// Rebuilds the ancestor rows from the father rows. A record waits until all its fathers are done,
// hence the rounds: with 1 the father of 0 and 2 the father of 1, round one finishes 2, round two
// 1 and round three 0. A father bit of an absent record would block its sons for good and leave
// their old rows. Dense numbers are not changed.
void V_delbits(Wstg& w) {
  tree_trace("V_delbits");
  // Fathers come before sons in dense order, so one pass in that order sees every father's
  // row complete before its sons use it. The order is recomputed first from the father rows.
  uint16_t done = 0;
  for (int round = 0; round < kObjectsPerWstg; ++round) {
    for (int r = 0; r < kObjectsPerWstg; ++r) {
      if (!(w.present & record_bit(r)) || (done & record_bit(r))) continue;
      if ((w.fath[r] & ~done) != 0) continue;
      uint16_t row = 0;
      for (int f = 0; f < kObjectsPerWstg; ++f)
        if (w.fath[r] & record_bit(f)) row |= static_cast<uint16_t>(record_bit(f) | w.anc[f]);
      w.anc[r] = row;
      done |= record_bit(r);
    }
  }
}

// Gives the records of the mask with sons before their ancestors, the reverse of the order topsort
// made. Free places in the table hold -1 and are skipped.
DenseList by_dense_desc(const Wstg& w, uint16_t mask) {
  DenseList out;
  if (mask == 0) return out;
  for (int d = kObjectsPerWstg - 1; d >= 0 && out.count < kObjectsPerWstg; --d) {
    int r = w.dense_table[d];
    if (r >= 0 && r < kObjectsPerWstg && (mask & record_bit(r))) out.rec[out.count++] = r;
  }
  return out;
}

// --- Placing and removing objects ----------------------------------------------------------

static int32_t restore_block(int32_t world) {
  // In restore mode, the block of the latest removal in this world, searched from the top of the
  // stack that ou_ob fills. The entry stays on the stack. -1 means no preference.
  Tree& t = tree();
  if (!t.restore_mode) return -1;
  for (auto it = t.restore_stack.rbegin(); it != t.restore_stack.rend(); ++it)
    if (it->first == world) return it->second;
  return -1;
}

// Places a new object in a block with room, or in a new block with its own Wstg. The name is
// checked first, so kExists changes nothing. *out is filled only with kOk, and the caller links
// the object to its fathers.
InOb in_ob(int32_t mrow, const char* name, uint8_t kind, int32_t preferred, HoldSet& holds,
           Located* out, int* world_err) {
  tree_trace("in_ob");
  Tree& t = tree();
  MainWorld& mw = t.main[mrow].mw;
  if (int e = -1; mw.find_object(name, &e) != nullptr) return InOb::kExists;
  int32_t world = t.main[mrow].world;
  int32_t restore = restore_block(world);
  if (restore >= 0) preferred = restore;
  ObjectBlock* blk = mw.block_with_room(preferred);
  int32_t prow = -1;
  if (blk == nullptr) {
    if (mw.blocks.size() >= static_cast<std::size_t>(kMaxObblocks)) return InOb::kNoMemory;
    std::unique_ptr<ObjectBlock> fresh = object_block_cache().take();
    if (!fresh) return InOb::kNoMemory;
    fresh->init(static_cast<int32_t>(mw.blocks.size()));
    blk = mw.add_block(std::move(fresh));
    int code = newwstg(mrow, blk, &prow);
    if (code != 0) {
      // Takes the block just added out again, so that the main world keeps no block without a
      // Wstg.
      mw.drop_block(blk);
      *world_err = world_error_of_wstg(code);
      return code == 2 ? InOb::kNoMemory : InOb::kWorldError;
    }
    mark_main_changed(mrow);
  } else {
    int code = getworld(mrow, blk, &prow);
    if (code != 0) {
      *world_err = world_error_of_wstg(code);
      return InOb::kWorldError;
    }
  }
  holds.pool_row(prow);
  NamePos pos;
  if (!mw.nbtab.copy(name, &pos)) return InOb::kNoMemory;
  int rec = blk->take(pos, name, kind);
  mw.name_taken(name, blk, rec);
  Wstg& w = t.pool[prow].w;
  w.reset_record(rec);
  // Counted before the new bit is set: with objects numbered 0 to 2 the new one gets 3. That
  // number is free because topsort closes the gaps after a removal, and the last place is right
  // for an object that has no sons yet.
  int dense = std::popcount(w.present);
  w.present |= record_bit(rec);
  w.rec[rec].dense = dense;
  w.dense_table[dense] = rec;
  out->world = world;
  out->mrow = mrow;
  out->blk = blk;
  out->rec = rec;
  out->prow = prow;
  mark_changed(*out);
  return InOb::kOk;
}

// Clears what the object's own record and the shared masks and matrices hold of it. Chains of
// other objects that name it are not touched here.
void ou_ob(const Located& l) {
  tree_trace("ou_ob");
  Tree& t = tree();
  Wstg& w = wstg_of(l);
  ObjectRecord& r = record_of(l);
  int32_t* heads[4] = {&r.fath_same, &r.son_same, &r.fath_other, &r.son_other};
  for (int32_t* h : heads) {
    for (const Node& n : aw_nodes(w, *h)) aw_remove(w, h, n.world, n.name.c_str());
    *h = -1;
  }
  prop_clear_record(w, l.rec);
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    w.fath[i] = static_cast<uint16_t>(w.fath[i] & ~record_bit(l.rec));
    w.anc[i] = static_cast<uint16_t>(w.anc[i] & ~record_bit(l.rec));
  }
  w.reset_record(l.rec);
  w.present = static_cast<uint16_t>(w.present & ~record_bit(l.rec));
  topsort(w);  // keeps the dense numbers 0..k-1, so a new object's number is free
  MainWorld& mw = t.main[l.mrow].mw;
  // Position and text are taken while the entry is still in use, the text as a copy that outlives
  // the table's own. The name index is told next, and the release with its possible compaction
  // comes last.
  NamePos pos = l.blk->entry[l.rec].name;
  const char* released = mw.nbtab.text(pos);
  std::string released_name = released != nullptr ? released : "";
  l.blk->give_back(l.rec, mw.nbtab);
  if (released != nullptr) mw.name_released(released_name.c_str(), l.blk);
  main_release_name(mw, pos);
  // Remembered so that in_ob can put an object of this world back into the same block in restore
  // mode.
  t.restore_stack.emplace_back(l.world, l.blk->number);
  mark_changed(l);
}

// Starts over with empty rows and a new registry, then creates the system world and its top
// object. Returns 0, or 1 when the world and 2 when the object could not be made; in both cases
// the current world is not set.
int init_tree(int32_t first_block) {
  tree_trace("init_tree");
  Tree& t = tree();
  t.iterations.clear();
  t.restore_stack.clear();
  t.reg.init(kRegistryInitial);
  reset_rows();
  int32_t world = -1;
  if (newmainworld(kSystemWorld, &world) != 0) return 1;
  HoldSet holds;
  Located l;
  int err = 0;
  if (in_ob(t.reg.at(world).row, kSystemObject, kLetterTop, -1, holds, &l, &err) != InOb::kOk)
    return 2;
  record_of(l).first_block = first_block;
  t.reg.at(world).eofbnr = 0;
  tree_set_current_world(kSystemWorld);
  return 0;
}

}  // namespace quarn
