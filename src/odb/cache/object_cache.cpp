#include "odb/cache/object_cache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "core/interp.h"
#include "core/objref.h"
#include "core/varnames.h"
#include "core/catalogue.h"
#include "odb/cache/answers_counter.h"
#include "odb/format/object_file.h"
#include "odb/cache/stored_form.h"
#include "odb/tree/tree_memo.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

// One Hsob slot: the next slot of the same chain (0 = end) and the record (null = free).
struct HsobSlot {
  int32_t link = 0;
  sob* rec = nullptr;
};

// Where a claim from each home slot finds its slot without walking from the home. A link is
// only ever added at the end of a chain (or cut, after which all of this is forgotten), so the
// path from a home, slot by slot, stays what it was as it grows; each slot records the homes
// whose walks have passed it and its position on their paths.
//
// Invariant: for a home with a start (the slot its last walk took), every slot before the
// start on the home's path holds a record or is among the home's holes, the slots released
// since the walk passed them (a hole may have been taken again since: it is checked when it
// comes up). The first free hole, by position, is therefore the slot a walk from the home
// would find; without one, a walk from the start finds it.
struct HsobPaths {
  struct Visit {
    int32_t home;
    int32_t pos;   // on the home's path, the home being 0
    int32_t next;  // the slot's next visit in `visit_pool`, in the order recorded; -1: none
  };
  struct Hole {
    int32_t pos;
    int32_t slot;
    bool operator>(const Hole& o) const { return pos > o.pos; }
  };
  // The visits of each slot, chained through one pool (no allocation per slot).
  std::vector<Visit> visit_pool;
  std::vector<int32_t> first_visit = std::vector<int32_t>(kHsobSlots + 1, -1);
  std::vector<int32_t> last_visit = std::vector<int32_t>(kHsobSlots + 1, -1);
  std::vector<int32_t> start = std::vector<int32_t>(kHsobSlots + 1, -1);      // -1: the home
  std::vector<int32_t> start_pos = std::vector<int32_t>(kHsobSlots + 1, 0);
  std::vector<int32_t> walked = std::vector<int32_t>(kHsobSlots + 1, 0);  // positions recorded
  // Per home, a heap with the nearest hole on top.
  std::vector<std::vector<Hole>> holes = std::vector<std::vector<Hole>>(kHsobSlots + 1);

  // The visits and holes recorded; beyond kMaxRecorded everything is forgotten (the walks
  // start at their homes again), which bounds the memory when many homes share long chains.
  // A home with more than kMaxHoles holes (one that has not claimed for a long time) loses its
  // start and its holes instead: its next claim walks from the home.
  static constexpr std::size_t kMaxRecorded = std::size_t{1} << 20;
  static constexpr std::size_t kMaxHoles = 1024;
  static constexpr std::size_t kKeptVisitCapacity = std::size_t{1} << 16;
  std::size_t recorded = 0;
  // The slots with visits and the homes with a walk recorded: what forget() has to clear (a
  // home has a start or holes only after its walk was recorded).
  std::vector<int32_t> used_slots, used_homes;

  // The walk from `home` is at `slot`, position `pos` of its path.
  void visit(int32_t home, int32_t slot, int32_t pos) {
    if (pos < walked[home]) return;
    if (recorded >= kMaxRecorded) forget();
    if (first_visit[slot] < 0) used_slots.push_back(slot);
    if (walked[home] == 0) used_homes.push_back(home);
    auto at = static_cast<int32_t>(visit_pool.size());
    visit_pool.push_back(Visit{home, pos, -1});
    if (last_visit[slot] < 0) first_visit[slot] = at;
    else visit_pool[last_visit[slot]].next = at;
    last_visit[slot] = at;
    ++recorded;
    walked[home] = pos + 1;
  }
  void released(int32_t slot) {
    for (int32_t i = first_visit[slot]; i >= 0; i = visit_pool[i].next) {
      const Visit& v = visit_pool[i];
      if (start[v.home] < 0 || v.pos >= start_pos[v.home]) continue;  // a walk will see it
      std::vector<Hole>& h = holes[v.home];
      if (h.size() >= kMaxHoles) {
        start[v.home] = -1;
        recorded -= h.size();
        std::vector<Hole>().swap(h);
        continue;
      }
      h.push_back(Hole{v.pos, slot});
      std::push_heap(h.begin(), h.end(), std::greater<>());
      ++recorded;
    }
  }
  // The nearest free hole of `home`, taken out of its heap, or -1. `is_free` tells whether a
  // slot holds no record.
  template <typename IsFree>
  int32_t take_hole(int32_t home, IsFree is_free) {
    std::vector<Hole>& h = holes[home];
    while (!h.empty()) {
      Hole top = h.front();
      std::pop_heap(h.begin(), h.end(), std::greater<>());
      h.pop_back();
      --recorded;
      if (is_free(top.slot)) return top.slot;
    }
    return -1;
  }
  uint64_t forgotten = 0;  // counts forget()
  // After a chain was cut or the table emptied: every walk starts at its home again.
  void forget() {
    ++forgotten;
    recorded = 0;
    for (int32_t slot : used_slots) first_visit[slot] = last_visit[slot] = -1;
    // The pool keeps a modest capacity for the walks to come; a large one is given back.
    if (visit_pool.capacity() > kKeptVisitCapacity) std::vector<Visit>().swap(visit_pool);
    else visit_pool.clear();
    for (int32_t home : used_homes) {
      std::vector<Hole>().swap(holes[home]);
      start[home] = -1;
      start_pos[home] = 0;
      walked[home] = 0;
    }
    used_slots.clear();
    used_homes.clear();
  }
};

struct OpenFile {
  std::string world;
  bool writable = true;
};

// A power of two above the number of Hsob slots: the name chains stay about one record long.
constexpr std::size_t kNameBuckets = std::size_t{1} << 16;
static_assert(kNameBuckets > kHsobSlots);

struct Cache {
  OdbFileSystem* fs = nullptr;
  std::vector<HsobSlot> hsob = std::vector<HsobSlot>(kHsobSlots + 1);
  int nr_hsob = 0;
  sob* head = nullptr;  // Hsobkopf
  sob* tail = nullptr;
  std::vector<OpenFile> files;  // most recently used first
  uint64_t own_bytes = 0;
  bool swapping = false;  // a swap-out is running (its own allocations must not recurse)
  // The records that registered an objref handle (only they can come back from one), to
  // validate handles; a record joins when it gets its handle and leaves when it dies.
  std::unordered_set<const sob*> live;
  // The record last found under each front slot (front_slot): checked by name before it is
  // believed, cleared when the record dies, so a hit is the record Hsob would give.
  std::array<sob*, 1024> front{};
  // Every record entered in Hsob, chained through `name_next` in the bucket of its object
  // name (name_bucket), in the order they were entered: what a walk of its Hsob chain would
  // find, answered without the walk and without an allocation per record.
  std::vector<sob*> by_name = std::vector<sob*>(kNameBuckets, nullptr);
  HsobPaths paths;
};

Cache& cache() {
  static Cache* c = new Cache();  // lives for the whole run
  return *c;
}

constexpr int32_t kClosingSlot = kHsobSlots;

// The key "name/world" (cut to the buffer) is joined by hand: every lookup of a send comes here.
int home_slot(const char* name, const char* world) {
  char key[kNameBuffer + kWorldBuffer + 2];
  std::size_t n = 0;
  auto put = [&](const char* t, std::size_t len) {
    len = std::min(len, sizeof key - 1 - n);
    std::memcpy(key + n, t, len);
    n += len;
  };
  put(name, std::strlen(name));
  put("/", 1);
  put(world, std::strlen(world));
  key[n] = '\0';
  return hash_name(key, n, kHsobHome);
}

// FNV-1a over the text, continuing from `h`.
uint32_t fnv_text(uint32_t h, const char* t) {
  for (const char* p = t; *p != '\0'; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return h;
}
constexpr uint32_t kFnvStart = 2166136261u;

// `name_h` is fnv_text(kFnvStart, name): a lookup hashes the name once for both tables.
std::size_t name_bucket_of(uint32_t name_h) { return (name_h ^ (name_h >> 16)) & (kNameBuckets - 1); }
std::size_t name_bucket(const char* name) { return name_bucket_of(fnv_text(kFnvStart, name)); }

bool same_object(const sob* s, const char* name, const char* world) {
  return std::strcmp(s->name, name) == 0 && std::strcmp(s->world, world) == 0;
}

std::size_t front_slot_of(uint32_t name_h, const char* world) {
  uint32_t h = fnv_text(name_h, world);
  return (h ^ (h >> 16)) & 1023u;
}
std::size_t front_slot(const char* name, const char* world) {
  return front_slot_of(fnv_text(kFnvStart, name), world);
}

// --- Recency list --------------------------------------------------------------------------

void unlink_record(sob* s) {
  Cache& c = cache();
  if (s->prev != nullptr) s->prev->next = s->next; else if (c.head == s) c.head = s->next;
  if (s->next != nullptr) s->next->prev = s->prev; else if (c.tail == s) c.tail = s->prev;
  s->prev = s->next = nullptr;
}

void link_after(sob* s, sob* before) {
  Cache& c = cache();
  s->prev = before;
  s->next = before != nullptr ? before->next : c.head;
  if (s->next != nullptr) s->next->prev = s; else c.tail = s;
  if (before != nullptr) before->next = s; else c.head = s;
}

void move_to_tail(sob* s) {
  unlink_record(s);
  link_after(s, cache().tail);
}

// --- Hsob ----------------------------------------------------------------------------------

// A free slot after `from` (wrapping to slot 1; slot 0 is never an overflow slot, its number
// would read as the end of a chain). -1 when the table is full.
int32_t free_slot_after(int32_t from) {
  Cache& c = cache();
  for (int32_t i = from + 1; i < kClosingSlot; ++i)
    if (c.hsob[i].rec == nullptr && c.hsob[i].link == 0) return i;
  for (int32_t i = 1; i <= from && i < kClosingSlot; ++i)
    if (c.hsob[i].rec == nullptr && c.hsob[i].link == 0) return i;
  return -1;
}

// The walk of a claim for home slot `home`, from slot `i` at position `pos` of its path (the
// home or the start kept in HsobPaths): the first free slot on the chain, else a free slot
// linked to its end. *pos receives the position of the slot taken.
int32_t walk_claim(int32_t home, int32_t i, int32_t* pos) {
  Cache& c = cache();
  HsobPaths& paths = c.paths;
  paths.visit(home, i, *pos);
  if (c.hsob[i].rec == nullptr) return i;
  for (int steps = 0;; ++steps) {
    if (steps > kHsobSlots) {
      // A loop: cut the chain here. Every record on it stays reachable from its home slot
      // because records are only ever appended behind the slots visited so far.
      std::printf("+++++++++++++++++HASH LOOP!++++++++++++  Rpt=%d   \n\n", steps);
      c.hsob[i].link = 0;
      paths.forget();
      break;
    }
    int32_t next = c.hsob[i].link;
    if (next == 0) break;
    if (next == -1) {
      std::printf("CLAIM HASH next coli is -1 \n");
      c.hsob[i].link = 0;
      paths.forget();
      break;
    }
    if (next < 0 || next > kClosingSlot) {
      std::printf("Fatal Hsob Table full 0 !! nrHsob =%d\n", c.nr_hsob);
      return -2;
    }
    if (next == kClosingSlot) {
      std::printf("Fatal Hsob Table full 1 !! nrHsob =%d\n", c.nr_hsob);
      return -2;
    }
    i = next;
    ++*pos;
    paths.visit(home, i, *pos);
    if (c.hsob[i].rec == nullptr) return i;
  }
  int32_t f = free_slot_after(i);
  if (f < 0) return -1;
  c.hsob[i].link = f;
  ++*pos;
  paths.visit(home, f, *pos);
  return f;
}

// One attempt to claim a slot: the slot, -1 when the table is full, -2 on a fatal defect.
int32_t try_claim(sob* s) {
  Cache& c = cache();
  HsobPaths& paths = c.paths;
  const int32_t home = home_slot(s->name, s->world);
  if (paths.start[home] >= 0) {
    int32_t hole = paths.take_hole(home, [&](int32_t slot) { return c.hsob[slot].rec == nullptr; });
    if (hole >= 0) return hole;
  }
  int32_t i = paths.start[home] >= 0 ? paths.start[home] : home;
  int32_t pos = paths.start[home] >= 0 ? paths.start_pos[home] : 0;
  const uint64_t forgotten = paths.forgotten;
  int32_t slot = walk_claim(home, i, &pos);
  if (paths.forgotten != forgotten) {
    paths.forget();  // a cut chain: nothing of this walk is kept either
  } else if (slot >= 0) {
    paths.start[home] = slot;
    paths.start_pos[home] = pos;
  }
  return slot;
}

void destroy_nodes(PropertyNode* n) {
  while (n != nullptr) {
    PropertyNode* next = n->next;
    if (n->image) release_pool(n->image.get());
    delete n;
    n = next;
  }
}

struct MethodPin {
  sob* s;            // null once the record is gone
  spkette kept{};    // its method pool's blocks, when the record died while pinned
};

std::vector<MethodPin>& method_pins() {
  static std::vector<MethodPin> pins;
  return pins;
}

// A pinned record's method pool goes to its oldest pin (the one let go last).
void keep_pinned_method_pool(sob* s) {
  bool kept = false;
  for (MethodPin& p : method_pins()) {
    if (p.s != s) continue;
    if (!kept) {
      p.kept.kind = s->method_pool.kind;
      hand_over_blocks(&s->method_pool, &p.kept);
      kept = true;
    }
    p.s = nullptr;
  }
}

void forget_name(sob* s) {
  for (sob** p = &cache().by_name[name_bucket(s->name)]; *p != nullptr; p = &(*p)->name_next)
    if (*p == s) {
      *p = s->name_next;
      s->name_next = nullptr;
      return;
    }
}

// At the end of its bucket's chain, so that records of one name stay in the order entered.
void remember_name(sob* s) {
  sob** p = &cache().by_name[name_bucket(s->name)];
  while (*p != nullptr) p = &(*p)->name_next;
  *p = s;
  s->name_next = nullptr;
}

// Step 8 of a swap-out, and the end of every record: pools, slot, handle, memory.
void destroy_record(sob* s) {
  note_answers_changed();
  Cache& c = cache();
  unlink_record(s);
  if (s->hsob_slot >= 0) {
    c.hsob[s->hsob_slot].rec = nullptr;
    c.paths.released(s->hsob_slot);
    --c.nr_hsob;
  }
  if (sob*& f = c.front[front_slot(s->name, s->world)]; f == s) f = nullptr;
  if (s->hsob_slot >= 0) forget_name(s);
  if (!method_pins().empty()) keep_pinned_method_pool(s);
  release_pool(&s->method_pool);
  release_pool(&s->slot_pool);
  destroy_nodes(s->lost);
  destroy_nodes(s->slots);
  destroy_nodes(s->methods);
  if (s->handle != 0) {
    objref_release(s->handle);
    c.live.erase(s);
  }
  PoolCounters& pc = pool_counters();
  pc.object_bytes -= std::min(pc.object_bytes, s->charged_bytes);
  c.own_bytes -= std::min(c.own_bytes, s->charged_bytes);
  delete s;
}

uint64_t whole_blocks(uint64_t bytes) { return (bytes + kBlockSize - 1) / kBlockSize * kBlockSize; }

// A record without properties is charged one unit: a larger `sob` would change which records
// the budget swaps out, and with it the files written.
static_assert(sizeof(sob) <= kBlockSize);

uint64_t record_bytes(const sob& s) {
  uint64_t n = sizeof(sob);
  for (const PropertyNode* list : {s.lost, s.slots, s.methods})
    for (const PropertyNode* p = list; p != nullptr; p = p->next) n += sizeof(PropertyNode) + p->text.size();
  return n;
}

// --- Tree helpers ----------------------------------------------------------------------------

int32_t read_eofbnr(const char* world) {
  TreeRequest r;
  r.code = kCodeGetEof;
  r.world1 = world;
  tree_request(r);
  return r.result;
}

bool store_eofbnr(const char* world, int32_t eof) {
  TreeRequest r;
  r.code = kCodePutEof;
  r.world1 = world;
  r.result = eof;
  tree_request(r);
  return r.result >= 0;
}

bool store_first_block(const sob* s, int32_t first) {
  TreeRequest r;
  r.code = kCodeSetFirstBlock;
  r.name1 = s->name;
  r.world1 = s->world;
  r.result = first;
  tree_request(r);
  return r.result >= 0;
}

// The fathers for the stored form: the copy kept with the record while the tree's fathers
// generation has not moved (sob invariant 7), else the tree's answer, which is kept when it
// found the object. While the tree's trace is on the tree is always asked, so that the
// request prints its line.
const std::vector<Father>& fathers_of(sob* s) {
  const uint64_t generation = tree_fathers_generation();
  KeptFathers* kept = s->kept_fathers.get();
  if (kept != nullptr && kept->generation == generation && !tree_traced()) return kept->list;
  std::vector<std::pair<std::string, std::string>> pairs;
  TreeRequest r;
  r.code = kCodeFathers;
  r.name1 = s->name;
  r.world1 = s->world;
  r.pairs = &pairs;
  tree_request(r);
  std::vector<Father> out;
  out.reserve(pairs.size());
  for (auto& [name, world] : pairs) out.push_back({std::move(name), std::move(world)});
  // Request 90 answers -1 when it found the object; an error gives no fathers and is not kept.
  bool found = r.result == -1 && r.code == kCodeFathers;
  cache_keep_fathers(s, std::move(out), found ? generation : 0);
  return s->kept_fathers->list;
}

Status chain_last(OdbFileSystem& fs, const std::string& path, int32_t first, int32_t eof,
                  int32_t* last) {
  std::vector<uint8_t> ignored;
  return read_block_chain(fs, path, first, eof, &ignored, last);
}

// Releases the chains of compiled images dropped since the last write.
Status release_images(sob* s, const std::string& path, int32_t eof) {
  Cache& c = cache();
  while (!s->released_images.empty()) {
    int32_t first = s->released_images.back();
    if (first >= 0) {
      int32_t last = first;
      Status st = chain_last(*c.fs, path, first, eof, &last);
      if (st.ok()) st = release_object_chain(*c.fs, path, eof, first, last, save_state(s));
      if (!st.ok()) return st;
    }
    s->released_images.pop_back();
  }
  return Status::Ok();
}

// Writes every loaded compiled image into a chain of its own (the old chain is rewritten in
// place). Lost versions too: the stored form names their chains, and undo reads them back.
Status write_images(sob* s, const std::string& path, int32_t* eof) {
  Cache& c = cache();
  for (PropertyNode* list : {s->lost, s->slots, s->methods}) {
    for (PropertyNode* n = list; n != nullptr; n = n->next) {
      if (!(n->flags & kPropCompiled) || !n->parsed) continue;
      std::string text = property_text(*n, n->rec.kind);
      std::vector<uint8_t> bytes(text.begin(), text.end());
      int32_t old_last = -1;
      if (n->image_block >= 0) {
        Status st = chain_last(*c.fs, path, n->image_block, *eof, &old_last);
        if (!st.ok()) return st;
      }
      int32_t first = -1, last = -1;
      Status st = write_block_chain(*c.fs, path, n->image_block, old_last, bytes, eof, &first, &last);
      if (!st.ok()) return st;
      n->image_block = first;
    }
  }
  return Status::Ok();
}

// Step 7 of a swap-out (and the body of write all): 0 done (or nothing to do), 1 failed.
int write_back(sob* s) {
  Cache& c = cache();
  uint32_t st = save_state(s);
  bool rewrite = st == kSaveChanged || (st == kSaveUnchanged && (s->flags & kObjListObject));
  if (!(st == kSaveNew || rewrite || st == kSaveDeletedStored)) return 0;
  int open = cache_open_object_file(s->world);
  if (open < 0) return 1;
  if (open == 1 || !s->writable) {
    if (g.error_report) std::printf("File object %s/%s is protected\n", s->name, s->world);
    return 0;
  }
  int32_t eof = read_eofbnr(s->world);
  if (eof < 0) {
    std::printf("SW Feof == FNIL\n");
    return 1;
  }
  int32_t eof_before = eof;
  std::string path = object_file_path(s->world);
  Status status = release_images(s, path, eof);
  if (status.ok() && st == kSaveDeletedStored) {
    if (s->first_block >= 0) {
      int32_t last = s->last_block;
      if (last < 0) status = chain_last(*c.fs, path, s->first_block, eof, &last);
      if (status.ok())
        status = release_object_chain(*c.fs, path, eof, s->first_block, last, static_cast<int>(st));
    }
    if (status.ok()) s->first_block = s->last_block = -1;
  } else if (status.ok()) {
    status = write_images(s, path, &eof);
    std::vector<uint8_t> form;
    if (status.ok()) form = encode_stored_form(*s, fathers_of(s));
    bool fresh = st == kSaveNew || s->first_block < 0;
    int32_t first = -1, last = -1;
    if (status.ok())
      status = write_block_chain(*c.fs, path, fresh ? -1 : s->first_block,
                                 fresh ? -1 : s->last_block, form, &eof, &first, &last);
    if (status.ok() && first != s->first_block && !store_first_block(s, first))
      status = Status::Corruption("the tree refused the first block");
    if (status.ok()) {
      s->first_block = first;
      s->last_block = last;
    }
  }
  if (eof != eof_before && !store_eofbnr(s->world, eof) && status.ok())
    status = Status::Corruption("the tree refused the eofbnr");
  if (!status.ok()) return 1;
  if (st != kSaveDeletedStored) s->flags = (s->flags & ~kObjSaveStateMask) | kSaveUnchanged;
  return 0;
}

sob* pick_victim() {
  for (sob* s = cache().tail; s != nullptr; s = s->prev)
    if (!in_use(s) || is_deleted(s)) return s;
  return nullptr;
}

// Empties the table of open object files, closing each: 0, or 1 when one could not be closed.
int close_open_files() {
  Cache& c = cache();
  int rc = 0;
  for (const OpenFile& f : c.files)
    if (c.fs != nullptr && !c.fs->close_kept(object_file_path(f.world.c_str())).ok()) rc = 1;
  c.files.clear();
  return rc;
}

int swap_out_hook(void* owner) {
  if (cache().swapping) return 0;  // the write-back's own scratch blocks: a small overshoot
  return cache_make_room(static_cast<sob*>(owner));
}

}  // namespace

// --- Set-up ----------------------------------------------------------------------------------

void cache_attach(OdbFileSystem* fs) {
  cache_reset();
  cache().fs = fs;
  set_swap_out_hook(swap_out_hook);
}

OdbFileSystem* cache_file_system() { return cache().fs; }

void cache_reset() {
  Cache& c = cache();
  while (c.head != nullptr) destroy_record(c.head);
  for (HsobSlot& h : c.hsob) h = HsobSlot{};
  c.hsob[kClosingSlot].link = -1;
  c.paths.forget();
  c.nr_hsob = 0;
  c.front.fill(nullptr);
  std::fill(c.by_name.begin(), c.by_name.end(), nullptr);
  // The files are not closed here: the file layer may be gone already (its descriptors die
  // with it).
  c.files.clear();
  c.own_bytes = 0;
}

int cache_pin_methods(sob* s) {
  method_pins().push_back(MethodPin{s});
  return static_cast<int>(method_pins().size()) - 1;
}

void cache_unpin_methods(int token) {
  std::vector<MethodPin>& pins = method_pins();
  while (static_cast<int>(pins.size()) > token) {
    release_pool(&pins.back().kept);
    pins.pop_back();
  }
}

// --- Lookup ----------------------------------------------------------------------------------

sob* cache_lookup(const char* name, const char* world) {
  Cache& c = cache();
  uint32_t name_h = fnv_text(kFnvStart, name);
  sob*& f = c.front[front_slot_of(name_h, world)];
  if (f != nullptr && same_object(f, name, world)) return f;
  for (sob* s = c.by_name[name_bucket_of(name_h)]; s != nullptr; s = s->name_next)
    if (same_object(s, name, world)) {
      f = s;
      return s;
    }
  return nullptr;
}

sob* cache_record_of_handle(int32_t typ) {
  void* rec = objref_record(typ);
  if (rec == nullptr) return nullptr;
  // Only records that are still cached count: the handle table is shared with other records.
  auto* s = static_cast<sob*>(rec);
  return cache().live.count(s) != 0 ? s : nullptr;
}

int32_t cache_handle(sob* s) {
  if (s->handle == 0) {
    s->handle = objref_handle(s);
    if (s->handle != 0) cache().live.insert(s);
  }
  return s->handle;
}

void cache_touch(sob* s) {
  if (cache().head == s) return;
  unlink_record(s);
  link_after(s, nullptr);
}

namespace {

// Enters a record into Hsob (claiming a slot, swapping out when the table is full).
bool enter_record(sob* s) {
  Cache& c = cache();
  for (;;) {
    int32_t slot = try_claim(s);
    if (slot >= 0) {
      c.hsob[slot].rec = s;
      s->hsob_slot = slot;
      ++c.nr_hsob;
      remember_name(s);
      return true;
    }
    if (slot == -2) return false;
    std::printf("CLAIM Hsob No Hsobj Hashtable free\n");
    err_print(193);
    std::printf("nrHsob =%d\n", c.nr_hsob);
    if (cache_swap_out_one(s) != 0) {
      std::printf("Fatal Hsob Table full !! nrHsob =%d\n", c.nr_hsob);
      return false;
    }
  }
}

// A fresh record, charged and entered, placed by `place` (null: at the head).
sob* make_record(const char* name, const char* world, bool after_in_use) {
  auto* s = new sob();
  copy_cut(s->name, sizeof s->name, name);
  copy_cut(s->world, sizeof s->world, world);
  s->method_pool.owner = s;
  s->slot_pool.owner = s;
  sob* before = nullptr;
  if (after_in_use)
    for (sob* r = cache().head; r != nullptr && in_use(r); r = r->next) before = r;
  link_after(s, before);
  s->flags |= kObjInUse;  // a full table swaps out another record, never this one
  bool entered = enter_record(s);
  s->flags &= ~kObjInUse;
  if (!entered) {
    destroy_record(s);
    return nullptr;
  }
  return s;
}

// Compiled properties are read at once: each image chain holds the property's text. Nodes
// that have their values already are left alone.
bool read_images(sob* s, const std::string& path, int32_t eof) {
  Cache& c = cache();
  for (PropertyNode* list : {s->lost, s->slots, s->methods}) {
    for (PropertyNode* n = list; n != nullptr; n = n->next) {
      if (!(n->flags & kPropCompiled) || n->parsed || !n->text.empty()) continue;
      std::vector<uint8_t> data;
      int32_t last = -1;
      Status st = read_block_chain(*c.fs, path, n->image_block, eof, &data, &last);
      while (!data.empty() && data.back() == 0) data.pop_back();
      if (st.ok() && data.empty()) st = Status::Corruption(path + ": empty compiled image");
      if (!st.ok()) {
        std::printf("%s/%s: %s\n", s->name, s->world, st.message().c_str());
        return false;
      }
      n->text.assign(data.begin(), data.end());
      n->text += '\0';
      std::size_t z = n->text.find('\0');
      std::snprintf(n->rec.name, sizeof n->rec.name, "%s", n->text.substr(0, z).c_str());
      if (list == s->lost) n->rec.kind = lost_version_kind(n->text);
      n->image = std::make_unique<spkette>(spkette{nullptr, nullptr, nullptr, 0, kObjectPool, s});
    }
  }
  return true;
}

bool all_zero(const std::vector<uint8_t>& d) {
  return std::all_of(d.begin(), d.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

sob* cache_load(const char* name, const char* world, int32_t first_block) {
  Cache& c = cache();
  int open = cache_open_object_file(world);
  if (open < 0) return nullptr;
  int32_t eof = read_eofbnr(world);
  if (eof < 0) {
    std::printf("SW Feof == FNIL\n");
    return nullptr;
  }
  std::vector<uint8_t> data;
  int32_t last = -1;
  std::string path = object_file_path(world);
  Status st = read_block_chain(*c.fs, path, first_block, eof, &data, &last);
  if (!st.ok()) {
    std::printf("%s\n", st.message().c_str());
    return nullptr;
  }
  sob* s = make_record(name, world, false);
  if (s == nullptr) return nullptr;
  s->first_block = first_block;
  s->last_block = last;
  s->writable = open == 0;
  if (all_zero(data)) {
    // A chain that was allocated but never written (the system object right after init:):
    // an object without properties, to be written into that chain.
    s->flags = kSaveChanged;
  } else {
    st = decode_stored_form(data, s);
    if (!st.ok()) {
      if (st.is_not_found()) {
        std::size_t end = 0;
        while (end < data.size() && end < kMaxObjectName && data[end] != 0) ++end;
        std::string stored(reinterpret_cast<const char*>(data.data()), end);
        err_print(182, {stored.c_str(), name, "/", world});
      } else {
        std::printf("%s/%s: %s\n", name, world, st.message().c_str());
      }
      destroy_record(s);
      return nullptr;
    }
    s->flags = (s->flags & ~(kObjSaveStateMask | kObjInUse)) | kSaveUnchanged;
    if (!read_images(s, path, eof)) {
      destroy_record(s);
      return nullptr;
    }
  }
  if (cache_charge(s, record_bytes(*s)) != 0) {
    destroy_record(s);
    return nullptr;
  }
  return s;
}

sob* cache_new_object(const char* name, const char* world) {
  if (cache_lookup(name, world) != nullptr) return nullptr;
  sob* s = make_record(name, world, true);
  if (s == nullptr) return nullptr;
  s->flags = kSaveNew;

  if (cache_charge(s, record_bytes(*s)) != 0) {
    destroy_record(s);
    return nullptr;
  }
  return s;
}

// --- Save states -----------------------------------------------------------------------------

void cache_keep_fathers(sob* s, std::vector<Father> fathers, uint64_t generation) {
  if (s->kept_fathers == nullptr) s->kept_fathers = std::make_unique<KeptFathers>();
  s->kept_fathers->generation = generation;
  s->kept_fathers->list = std::move(fathers);
}

void cache_mark_changed(sob* s) {
  // A deleted record stays deleted: turning it into "changed" would write a removed object's
  // stored form back into a chain that is about to be released.
  uint32_t st = save_state(s);
  if (st != kSaveNew && !is_deleted(s)) s->flags = (s->flags & ~kObjSaveStateMask) | kSaveChanged;
}

void cache_mark_deleted(sob* s) {
  // The blocks of its compiled images are released with its chain.
  for (PropertyNode* list : {s->lost, s->slots, s->methods})
    for (PropertyNode* n = list; n != nullptr; n = n->next)
      if ((n->flags & kPropCompiled) && n->image_block >= 0) {
        s->released_images.push_back(n->image_block);
        n->image_block = -1;
      }
  uint32_t st = save_state(s) == kSaveNew ? kSaveDeletedNew : kSaveDeletedStored;
  if (is_deleted(s)) st = save_state(s);
  s->flags = (s->flags & ~kObjSaveStateMask) | st;
}

void cache_mark_read(sob* s) { s->flags = (s->flags & ~kObjSaveStateMask) | kSaveUnchanged; }
void cache_mark_in_use(sob* s) { s->flags |= kObjInUse; }
void cache_clear_in_use(sob* s) { s->flags &= ~kObjInUse; }

// --- Swapping --------------------------------------------------------------------------------

int cache_charge(sob* s, uint64_t bytes) {
  uint64_t want = whole_blocks(s->charged_bytes + bytes);
  if (want <= s->charged_bytes) return 0;
  uint64_t more = want - s->charged_bytes;
  PoolCounters& pc = pool_counters();
  if (pc.object_bytes + more > kCacheBudget - 1) {
    bool was = in_use(s);
    cache_mark_in_use(s);  // the growing record itself is not the one to go
    int rc = cache_make_room(s);
    if (!was) cache_clear_in_use(s);
    if (rc != 0) {
      err_print(185);
      err_print(186);
      return 1;
    }
  }
  pc.object_bytes += more;
  cache().own_bytes += more;
  s->charged_bytes = want;
  return 0;
}

int cache_make_room(sob* asking) {
  if (pool_counters().object_bytes <= kCacheBudget - 1) return 0;
  if (cache_swap_out_one(asking) != 0) return 1;
  for (int i = 0; i < 10; ++i)
    if (cache_swap_out_one(asking) != 0) break;
  return 0;
}

int cache_swap_out_one(sob* asking) {
  Cache& c = cache();
  if (c.head == nullptr) {
    err_print(191);
    return 1;
  }
  sob* victim = pick_victim();
  if (victim == nullptr) {
    std::printf("Last Obj=%s/%s Memory shortage!!! Fatal ", c.head->name, c.head->world);
    err_print(187);
    return 1;
  }
  if (asking != nullptr && victim != asking && same_object(victim, asking->name, asking->world))
    victim = asking;
  if (victim == asking && !is_deleted(victim)) {
    err_print(192, {victim->name, victim->world});
    cache_mark_in_use(victim);
    return cache_swap_out_one(asking);
  }
  move_to_tail(victim);
  bool was = c.swapping;
  c.swapping = true;
  int rc = write_back(victim);
  c.swapping = was;
  if (rc != 0) return 1;
  destroy_record(victim);
  return 0;
}

int cache_delete_object(sob* s, bool keep_images) {
  if (keep_images) {
    // The journal's copy names these chains; they stay allocated until the step is committed.
    for (PropertyNode* list : {s->lost, s->slots, s->methods})
      for (PropertyNode* n = list; n != nullptr; n = n->next) n->image_block = -1;
  }
  cache_mark_deleted(s);
  cache_clear_in_use(s);
  move_to_tail(s);
  Cache& c = cache();
  bool was = c.swapping;
  c.swapping = true;
  int rc = write_back(s);
  c.swapping = was;
  if (rc != 0) {
    std::printf("%s/%s Cannot be swapped\n", s->name, s->world);
    return 1;
  }
  destroy_record(s);
  return 0;
}

int cache_write_images(sob* s) {
  int open = cache_open_object_file(s->world);
  if (open < 0) return 1;
  if (open == 1 || !s->writable) return 0;  // nothing is written; the chains on disk stay
  int32_t eof = read_eofbnr(s->world);
  if (eof < 0) {
    std::printf("SW Feof == FNIL\n");
    return 1;
  }
  int32_t eof_before = eof;
  Cache& c = cache();
  bool was = c.swapping;
  c.swapping = true;
  Status st = write_images(s, object_file_path(s->world), &eof);
  c.swapping = was;
  if (eof != eof_before && !store_eofbnr(s->world, eof)) return 1;
  if (!st.ok()) {
    std::printf("%s/%s: %s\n", s->name, s->world, st.message().c_str());
    return 1;
  }
  return 0;
}

int cache_read_images(sob* s) {
  if (cache_open_object_file(s->world) < 0) return 1;
  int32_t eof = read_eofbnr(s->world);
  if (eof < 0) {
    std::printf("SW Feof == FNIL\n");
    return 1;
  }
  return read_images(s, object_file_path(s->world), eof) ? 0 : 1;
}

int cache_release_image_chains(const char* world, const std::vector<int32_t>& firsts) {
  if (firsts.empty()) return 0;
  int open = cache_open_object_file(world);
  if (open != 0) return 1;
  int32_t eof = read_eofbnr(world);
  if (eof < 0) return 1;
  Cache& c = cache();
  std::string path = object_file_path(world);
  int rc = 0;
  for (int32_t first : firsts) {
    int32_t last = first;
    Status st = chain_last(*c.fs, path, first, eof, &last);
    if (st.ok()) st = release_object_chain(*c.fs, path, eof, first, last, kSaveDeletedStored);
    if (!st.ok()) rc = 1;  // the others are still released
  }
  return rc;
}

int cache_write_all() {
  Cache& c = cache();
  bool was = c.swapping;
  c.swapping = true;
  int rc = 0;
  for (sob* s = c.tail; s != nullptr; s = s->prev) {
    if (is_deleted(s)) continue;  // their chains are released when they are swapped out
    if (write_back(s) != 0) {
      err_print(193);
      rc = 1;
      break;
    }
  }
  c.swapping = was;
  return rc;
}

int cache_swap_out_all() {
  Cache& c = cache();
  int rc = 0;
  for (sob* s = c.head; s != nullptr; s = s->next) cache_clear_in_use(s);
  while (c.tail != nullptr) {
    if (cache_swap_out_one(nullptr) != 0) {
      err_print(193);
      rc = 1;
      break;
    }
  }
  if (close_open_files() != 0) {
    err_print(194);
    rc = 1;
  }
  return rc;
}

void cache_end_of_pass() {
  Cache& c = cache();
  int n = 0;
  for (sob* s = c.head; s != nullptr; s = s->next) {
    cache_clear_in_use(s);
    ++n;
  }
  for (int excess = n - kCacheKeepAfterPass; excess > 0; --excess)
    if (cache_swap_out_one(nullptr) != 0) break;
}

// --- Inspection ------------------------------------------------------------------------------

int cache_count() { return cache().nr_hsob; }
sob* cache_head() { return cache().head; }
sob* cache_tail() { return cache().tail; }
uint64_t cache_own_bytes() { return cache().own_bytes; }

std::vector<std::string> cache_open_files() {
  std::vector<std::string> out;
  for (const OpenFile& f : cache().files) out.push_back(f.world);
  return out;
}

int cache_open_object_file(const char* world) {
  Cache& c = cache();
  auto it = std::find_if(c.files.begin(), c.files.end(),
                         [&](const OpenFile& f) { return f.world == world; });
  if (it != c.files.end()) {
    OpenFile f = *it;
    c.files.erase(it);
    c.files.insert(c.files.begin(), f);
    return f.writable ? 0 : 1;
  }
  std::string path = object_file_path(world);
  if (c.fs != nullptr) c.fs->keep_open(path);
  uint8_t link[4];
  std::size_t got = 0;
  if (c.fs == nullptr || !c.fs->read_at(path, 0, link, sizeof link, &got).ok() ||
      got != sizeof link) {
    if (c.fs != nullptr) (void)c.fs->close_kept(path);
    err_print(189, {path.c_str()});
    return -1;
  }
  // Opening for writing is tried by rewriting the first link word with its own value.
  bool writable = c.fs->write_at(path, 0, link, sizeof link).ok();
  if (!writable && g.error_report) std::printf("%s is read_only\n", path.c_str());
  if (c.files.size() >= static_cast<std::size_t>(kOpenFileSlots)) {
    const std::string& evicted = c.files.back().world;
    if (!c.fs->close_kept(object_file_path(evicted.c_str())).ok())
      err_print(190, {evicted.c_str()});
    c.files.pop_back();
  }
  c.files.insert(c.files.begin(), OpenFile{world, writable});
  return writable ? 0 : 1;
}

}  // namespace quarn
