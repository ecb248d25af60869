/*
 * Moves worlds and their world strings between files and two fixed tables of rows. A request makes
 * a main world resident with getmainworld, then one of its strings with getworld. On a miss, a row
 * nobody holds is taken from the old end of the recency list, its changed contents are written
 * out, the file is read, and only then is the new owner entered. Registry entries and object
 * blocks point back at the rows, so the drop routines clear those links too. treestore flushes
 * everything and writes the database file last; read_database starts from empty rows and rebases
 * files written at another base.
 */
#include "odb/tree/tree_store.h"

#include <cstdio>
#include <cstring>

#include "odb/format/byte_order.h"

namespace quarn {

void tree_trace(const char* routine) {
  if (tree().trace) std::printf("%s\n", routine);
}

// Takes back one hold for each time a row was added, so a row held twice, or by nested HoldSets,
// stays protected until the last of them ends.
HoldSet::~HoldSet() {
  Tree& t = tree();
  main_.each([&](int32_t r) { --t.main[r].hold; });
  pool_.each([&](int32_t r) { --t.pool[r].hold; });
}

void HoldSet::main_row(int32_t row) {
  ++tree().main[row].hold;
  main_.add(row);
}

// The main world is held along with its string: otherwise pick_main_row could offer it, and
// drop_main_row would empty some of its other strings before stopping at the held one.
void HoldSet::pool_row(int32_t row) {
  Tree& t = tree();
  ++t.pool[row].hold;
  pool_.add(row);
  if (t.pool[row].main_row >= 0) main_row(t.pool[row].main_row);
}

std::string main_world_path(const char* world) { return std::string(world) + "/" + world; }

// For world TAVI, string 3 lives in "TAVI/3TAVI", next to the main world file "TAVI/TAVI".
std::string wstg_path(const char* world, int32_t number) {
  return std::string(world) + "/" + std::to_string(number) + world;
}

// --- Recency lists -------------------------------------------------------------------------

namespace {

// The row must be linked: prev = -1 is read as "this is the head" and next = -1 as "this is the
// tail", so unlinking a loose row would overwrite both ends of the list.
template <typename Row>
void lru_unlink(Row* rows, int32_t& head, int32_t& tail, int32_t r) {
  if (rows[r].prev >= 0) rows[rows[r].prev].next = rows[r].next; else head = rows[r].next;
  if (rows[r].next >= 0) rows[rows[r].next].prev = rows[r].prev; else tail = rows[r].prev;
  rows[r].prev = rows[r].next = -1;
}

template <typename Row>
void lru_to_front(Row* rows, int32_t& head, int32_t& tail, int32_t r) {
  if (head == r) return;
  lru_unlink(rows, head, tail, r);
  rows[r].next = head;
  rows[r].prev = -1;
  if (head >= 0) rows[head].prev = r;
  head = r;
  if (tail < 0) tail = r;
}

// With n = 3 the order is 0, 1, 2 and the tail is 2, so after a reset the highest row numbers are
// handed out first.
template <typename Row>
void lru_in_row_order(Row* rows, int32_t n, int32_t& head, int32_t& tail) {
  for (int32_t i = 0; i < n; ++i) {
    rows[i].prev = i - 1;
    rows[i].next = i + 1 < n ? i + 1 : -1;
  }
  head = 0;
  tail = n - 1;
}

void main_to_front(int32_t r) {
  Tree& t = tree();
  lru_to_front(t.main, t.main_head, t.main_tail, r);
}

void pool_to_front(int32_t r) {
  Tree& t = tree();
  lru_to_front(t.pool, t.pool_head, t.pool_tail, r);
}

const char* world_name(int32_t world) { return tree().reg.at(world).name; }

// The least recently used row that may be reused for a non-system world: not row 0, not
// pinned, not held. -1 when there is none.
int32_t pick_main_row() {
  Tree& t = tree();
  for (int32_t r = t.main_tail; r >= 0; r = t.main[r].prev)
    if (r != 0 && !t.main[r].pinned && t.main[r].hold == 0) return r;
  return -1;
}

int32_t pick_pool_row() {
  Tree& t = tree();
  for (int32_t r = t.pool_tail; r >= 0; r = t.pool[r].prev)
    if (t.pool[r].hold == 0) return r;
  return -1;
}

// Frees a main row for `world` (0 for the system world): 0 ok, 2 none free, 3 cannot write.
int make_main_row(int32_t world, int32_t* row) {
  Tree& t = tree();
  bool system = std::strcmp(world_name(world), kSystemWorld) == 0;
  // The system world goes to row 0, which pick_main_row never offers, so no other world can push
  // it out.
  int32_t r = system ? 0 : pick_main_row();
  if (r < 0) return 2;
  if (t.main[r].world >= 0 && !drop_main_row(r)) {
    std::printf("The world %s cannot be swapped\n", world_name(t.main[r].world));
    return 3;
  }
  *row = r;
  return 0;
}

// Called only once the row's contents are good. Until then the registry does not name the row, so
// a failed read leaves an empty row that can simply be taken again.
void occupy_main_row(int32_t r, int32_t world, int32_t state) {
  Tree& t = tree();
  MainRow& m = t.main[r];
  m.world = world;
  m.state = state;
  m.pinned = r == 0;
  t.reg.at(world).row = r;
  main_to_front(r);
}

// A corrupt file counts as unreadable (1); only lack of memory gets its own code.
int status_to_read_code(const Status& s) { return s.is_no_memory() ? 2 : 1; }

int status_to_write_code(const Status& s) { return s.is_not_found() ? 1 : 2; }

int readmainworld(int32_t world, int32_t row) {
  tree_trace("readmainworld");
  Tree& t = tree();
  std::vector<uint8_t> bytes;
  Status s = t.fs->read_file(main_world_path(world_name(world)), &bytes);
  if (s.ok()) s = t.main[row].mw.decode(bytes);
  if (!s.ok()) {
    t.main[row].mw.release();
    if (s.is_no_memory())
      std::printf("RdMainW malloc Error sizeof(CHAR *) * Mainwdesc[mwstgnr].Nbtabgroesse=%ld\n",
                  static_cast<long>(t.main[row].mw.nbtab.size()));
    return status_to_read_code(s);
  }
  return 0;
}

// The mask of the used entries of an object block (the records its Wstg must have).
uint16_t used_mask(const ObjectBlock& b) {
  uint16_t m = 0;
  for (int i = 0; i < kObjectsPerWstg; ++i)
    if (b.entry[i].used()) m |= record_bit(i);
  return m;
}

int readwstg(int32_t world, int32_t number, int32_t prow, const ObjectBlock& block) {
  tree_trace("readwstg");
  Tree& t = tree();
  std::vector<uint8_t> bytes;
  Status s = t.fs->read_file(wstg_path(world_name(world), number), &bytes);
  if (s.ok()) s = t.pool[prow].w.decode(bytes, kPoolBase);
  // The string must hold exactly the records its block marks as used. If the block uses entries 0
  // and 2 but the string has only record 0, the read fails as corrupt instead of handing out a
  // missing record.
  if (s.ok() && t.pool[prow].w.present != used_mask(block))
    s = Status::Corruption("world string and object block disagree");
  if (!s.ok()) {
    t.pool[prow].w.release();
    if (s.is_no_memory()) std::printf("Rdwstg  I=%ld Pool[wstnr].nbtabgroesse=%ld\n", 0L, 0L);
    return status_to_read_code(s);
  }
  return 0;
}

// Takes a Pool row for a Wstg: 0 ok, 2 none free, 3 the evicted one cannot be written.
int make_pool_row(int32_t* prow) {
  Tree& t = tree();
  int32_t r = pick_pool_row();
  if (r < 0) return 2;
  if (t.pool[r].world >= 0 && !drop_pool_row(r)) {
    std::printf("fatal error \n");
    std::printf("Die Welt %s konnte nicht \n", world_name(t.pool[r].world));
    std::printf("gerettet werden\n");
    return 3;
  }
  *prow = r;
  return 0;
}

// Sets the links in both directions: the row names its main row and number, the block names the
// row. String numbers are one above block numbers, so block 4 owns string 5.
void occupy_pool_row(int32_t prow, int32_t main_row, ObjectBlock* block, int32_t state) {
  Tree& t = tree();
  PoolRow& p = t.pool[prow];
  p.world = t.main[main_row].world;
  p.number = block->number + 1;
  p.main_row = main_row;
  p.state = state;
  block->pool_row = prow;
  pool_to_front(prow);
}

}  // namespace

// Must not run while a HoldSet is alive: the counts are zeroed here, and its destructor would then
// take them below zero.
void reset_rows() {
  Tree& t = tree();
  for (auto& m : t.main) {
    m.mw.release();
    m.world = -1;
    m.state = kRowAbsent;
    m.pinned = false;
    m.hold = 0;
  }
  for (auto& p : t.pool) {
    p.w.release();
    p.world = -1;
    p.number = 0;
    p.main_row = -1;
    p.state = kRowAbsent;
    p.hold = 0;
  }
  lru_in_row_order(t.main, kMainWorldRows, t.main_head, t.main_tail);
  lru_in_row_order(t.pool, kWstgRows, t.pool_head, t.pool_tail);
  for (int32_t i = 0; i < t.reg.capacity(); ++i) t.reg.at(i).row = -1;
}

int getmainworld(int32_t world, int32_t* row) {
  tree_trace("getmainworld");
  Tree& t = tree();
  if (!t.reg.valid(world)) return 4;
  int32_t r = t.reg.at(world).row;
  if (r >= 0) {
    main_to_front(r);
    *row = r;
    return 0;
  }
  int code = make_main_row(world, &r);
  if (code == 3) {
    std::printf("fatal error \n");
    return 3;
  }
  if (code != 0) return 2;
  // The old world has already left the row at this point. If the read fails, the row stays empty
  // and the requested world stays non-resident.
  code = readmainworld(world, r);
  if (code != 0) return code;
  occupy_main_row(r, world, kRowLoaded);
  *row = r;
  return 0;
}

int getworld(int32_t main_row, ObjectBlock* block, int32_t* prow) {
  tree_trace("getworld");
  Tree& t = tree();
  int32_t world = t.main[main_row].world;
  // pool_row is only a hint. It is believed when the row still holds this world and this string
  // number; otherwise it is cleared and the string is read again.
  if (block->pool_row >= 0) {
    PoolRow& p = t.pool[block->pool_row];
    if (p.world == world && p.number == block->number + 1) {
      pool_to_front(block->pool_row);
      *prow = block->pool_row;
      return 0;
    }
    block->pool_row = -1;
  }
  HoldSet keep;
  keep.main_row(main_row);  // evicting a Wstg never drops this main world
  int32_t r = -1;
  int code = make_pool_row(&r);
  if (code != 0) return code;
  code = readwstg(world, block->number + 1, r, *block);
  if (code != 0) return code;
  occupy_pool_row(r, main_row, block, kRowLoaded);
  *prow = r;
  return 0;
}

int newwstg(int32_t main_row, ObjectBlock* block, int32_t* prow) {
  tree_trace("newwstg");
  Tree& t = tree();
  HoldSet keep;
  keep.main_row(main_row);
  int32_t r = -1;
  int code = make_pool_row(&r);
  if (code != 0) return code;
  int32_t world = t.main[main_row].world;
  if (!t.fs->create_empty(wstg_path(world_name(world), block->number + 1)).ok()) return 1;
  if (!t.pool[r].w.init()) return 2;
  // Entered as changed because the file is still empty: the contents reach it only when the row is
  // written back.
  occupy_pool_row(r, main_row, block, kRowChanged);
  *prow = r;
  return 0;
}

// The name is checked and a row is freed before anything is created on disk, and the registry
// entry comes after the files, so a failed creation leaves no entry without files.
int newmainworld(const char* name, int32_t* world) {
  tree_trace("newmainworld");
  Tree& t = tree();
  if (t.reg.find(name) >= 0) return 2;
  bool system = std::strcmp(name, kSystemWorld) == 0;
  int32_t r = system ? 0 : pick_main_row();
  if (r < 0) return 4;
  if (t.main[r].world >= 0 && !drop_main_row(r)) {
    std::printf("The world %s cannot be swapped\n", world_name(t.main[r].world));
    return 3;
  }
  if (!t.fs->make_dir(name).ok() || !t.fs->create_empty(main_world_path(name)).ok()) return 3;
  int32_t w = t.reg.add(name);
  if (w < 0) return 4;
  t.main[r].mw.release();
  occupy_main_row(r, w, kRowChanged);
  *world = w;
  return 0;
}

int wrmainworld(int32_t row) {
  tree_trace("wrmainworld");
  Tree& t = tree();
  MainRow& m = t.main[row];
  std::vector<uint8_t> bytes;
  // The address of the world's registry entry, counted from kRegistryBase: entry 3 lies three
  // entry sizes above it. The sum is made unsigned because signed overflow would be undefined.
  int32_t reg_address = static_cast<int32_t>(static_cast<uint32_t>(kRegistryBase) +
                                             static_cast<uint32_t>(kWorldNameEntrySize * m.world));
  m.mw.encode(bytes, reg_address, m.state, m.prev, m.next);
  Status s = t.fs->write_at(main_world_path(world_name(m.world)), 0, bytes.data(), bytes.size());
  if (!s.ok()) return status_to_write_code(s);
  // The state changes only after a successful write, so a failed row still counts as changed and
  // is tried again later.
  m.state = kRowLoaded;
  return 0;
}

int wrwstg(int32_t prow) {
  tree_trace("wrwstg");
  Tree& t = tree();
  PoolRow& p = t.pool[prow];
  std::vector<uint8_t> bytes;
  p.w.encode(bytes, kPoolBase);
  Status s = t.fs->write_at(wstg_path(world_name(p.world), p.number), 0, bytes.data(), bytes.size());
  if (!s.ok()) return status_to_write_code(s);
  p.state = kRowLoaded;
  return 0;
}

// An empty row counts as dropped, a held one is refused. The write comes first, so on failure the
// row and its links are untouched.
bool drop_pool_row(int32_t prow) {
  Tree& t = tree();
  PoolRow& p = t.pool[prow];
  if (p.world < 0) return true;
  if (p.hold > 0) return false;
  if (p.state == kRowChanged && wrwstg(prow) != 0) return false;
  if (p.main_row >= 0) {
    ObjectBlock* b = t.main[p.main_row].mw.block_number(p.number - 1);
    // The block may already point at another row or at none; only a link to this very row is
    // cleared.
    if (b != nullptr && b->pool_row == prow) b->pool_row = -1;
  }
  p.w.release();
  p.world = -1;
  p.number = 0;
  p.main_row = -1;
  p.state = kRowAbsent;
  return true;
}

// Strings go first because drop_pool_row looks up their blocks in this main world. On failure the
// strings already dropped stay dropped, while the main world remains usable. Pinning is not
// checked here; pick_main_row and treestore do that.
bool drop_main_row(int32_t row) {
  Tree& t = tree();
  MainRow& m = t.main[row];
  if (m.world < 0) return true;
  if (m.hold > 0) return false;
  for (int32_t p = 0; p < kWstgRows; ++p)
    if (t.pool[p].world >= 0 && t.pool[p].main_row == row && !drop_pool_row(p)) return false;
  if (m.state == kRowChanged && wrmainworld(row) != 0) return false;
  m.mw.release();
  // Must come before m.world is reset, since that number finds the registry entry.
  t.reg.at(m.world).row = -1;
  m.world = -1;
  m.state = kRowAbsent;
  m.pinned = false;
  return true;
}

// Needed after every change to a resident row: the drop routines discard a row that is not marked
// without writing it.
void mark_main_changed(int32_t row) { tree().main[row].state = kRowChanged; }
void mark_pool_changed(int32_t prow) { tree().pool[prow].state = kRowChanged; }

// --- Whole database ------------------------------------------------------------------------

int treestore(const char* db_file) {
  tree_trace("treestore");
  Tree& t = tree();
  bool ok = true;
  for (int32_t p = 0; p < kWstgRows; ++p) {
    PoolRow& row = t.pool[p];
    if (row.world < 0) continue;
    if (row.state == kRowChanged && wrwstg(p) != 0) {
      std::printf("Fatal error Wstg: Die Welt %s konnte nicht gerettet werden\n",
                  world_name(row.world));
      ok = false;
      continue;  // stays resident and changed: nothing is lost
    }
    // The row is no longer marked changed here, so this only empties it; a held row stays
    // resident.
    drop_pool_row(p);
  }
  for (int32_t r = 0; r < kMainWorldRows; ++r) {
    MainRow& row = t.main[r];
    if (row.world < 0) continue;
    if (row.state == kRowChanged && wrmainworld(r) != 0) {
      std::printf("Fatal error: Die Welt %s konnte nicht gerettet werden\n",
                  world_name(row.world));
      ok = false;
      continue;
    }
    // The system world is written but stays resident. If a string of this world failed above,
    // drop_main_row tries it once more and keeps the main world when it fails again.
    if (!row.pinned) drop_main_row(r);
  }
  // Written last, over the old file (never emptied first), so that a world that could not be
  // written leaves a database file that still describes the files on disk.
  std::vector<uint8_t> bytes = t.reg.encode(kPoolBase, kRegistryBase);
  if (!t.fs->write_at(db_file, 0, bytes.data(), bytes.size()).ok()) ok = false;
  return ok ? 0 : 1;
}

namespace {

// Reads one world string written against base `p0` and writes it back against this
// program's base (transadr). A file already at this program's base (an earlier rebasing that
// was interrupted) is left alone.
bool rebase_wstg(const char* world, int32_t number, int32_t p0) {
  Tree& t = tree();
  std::string path = wstg_path(world, number);
  std::vector<uint8_t> bytes;
  if (!t.fs->read_file(path, &bytes).ok()) return false;
  Wstg w;
  Status s = w.decode(bytes, p0);
  if (!s.ok()) {
    bool already = w.decode(bytes, kPoolBase).ok();
    w.release();
    return already;
  }
  std::vector<uint8_t> out;
  w.encode(out, kPoolBase);
  w.release();
  return t.fs->write_at(path, 0, out.data(), out.size()).ok();
}

// Works on the files directly, past the row tables, which read_database has just emptied. A
// defective world or block is reported and skipped, so the others are still converted.
void transadr(int32_t p0) {
  tree_trace("transadr");
  Tree& t = tree();
  for (int32_t i = 0; i < t.reg.capacity(); ++i) {
    if (!t.reg.valid(i)) continue;
    const char* name = t.reg.at(i).name;
    std::vector<uint8_t> bytes;
    MainWorld mw;
    if (!t.fs->read_file(main_world_path(name), &bytes).ok() || !mw.decode(bytes).ok()) {
      mw.release();
      std::printf("The world %s is defect; delete it by delw: and shell rm -r\n", name);
      continue;
    }
    for (const auto& b : mw.blocks)
      if (!rebase_wstg(name, b->number + 1, p0))
        std::printf("The block %d of the world %s is defect\n", static_cast<int>(b->number), name);
    mw.release();
  }
}

}  // namespace

int read_database(const char* db_file) {
  tree_trace("read_database");
  Tree& t = tree();
  reset_rows();
  std::vector<uint8_t> bytes;
  Status s = t.fs->read_file(db_file, &bytes);
  int32_t p0 = 0;
  bool rebased = false;
  if (s.ok()) s = t.reg.decode(bytes, &p0, &rebased);
  if (!s.ok()) {
    t.reg.init(0);
    return status_to_read_code(s);
  }
  bool shifted = p0 != kPoolBase;
  if (shifted) transadr(p0);
  // The database file gets the new base only after the strings have been converted. If the run
  // stops earlier, the old base is still recorded, the next opening repeats transadr, and
  // rebase_wstg accepts the files already done.
  if (rebased || shifted) {
    std::vector<uint8_t> out = t.reg.encode(kPoolBase, kRegistryBase);
    if (!t.fs->write_at(db_file, 0, out.data(), out.size()).ok())
      std::printf("The database file %s cannot be rewritten at the new base\n", db_file);
  }
  return 0;
}

}  // namespace quarn
