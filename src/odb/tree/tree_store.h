// The resident state of the tree and the routines that move its records between memory and
// the world files: the registry, the 201 Mainwdesc rows and the 200 Pool rows with their
// recency lists. Internal to the tree: everything else goes through tree_request.h.
//
// Invariants:
//  1. A world is resident in at most one Mainwdesc row, whose number its registry entry holds;
//     row 0 holds the system world and is pinned.
//  2. A Pool row holds world string `number` of the world of Mainwdesc row `main_row`, and the
//     object block number - 1 of that main world names the row in its pool_row field. A main
//     world is dropped only after all its world strings (so no Pool row outlives its block).
//  3. A row with a hold count above zero is never chosen for eviction; holds last for one
//     request step (HoldSet) and a held Pool row keeps its main world held too.
//  4. A row whose state is changed is written back before it is reused; a row that cannot be
//     written stays resident and changed.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "odb/format/main_world.h"
#include "odb/format/odb_file.h"
#include "odb/format/world_registry.h"
#include "odb/format/wstg.h"

namespace quarn {

struct MainRow {
  MainWorld mw;
  int32_t world = -1;  // registry entry, -1 = empty row
  int32_t state = kRowAbsent;
  bool pinned = false;
  int32_t prev = -1, next = -1;
  int hold = 0;
};

struct PoolRow {
  Wstg w;
  int32_t world = -1;  // registry entry, -1 = empty row
  int32_t number = 0;  // world-string number (block number + 1)
  int32_t main_row = -1;
  int32_t state = kRowAbsent;
  int32_t prev = -1, next = -1;
  int hold = 0;
};

// One end of a search: an object named by world, world string, record and name.
struct Node {
  int32_t world = -1;
  int32_t wstg = 0;
  int32_t rec = -1;
  std::string name;
};

// A first-in first-out list of search nodes. Every holder search (one or more per message send)
// makes three, and most hold a node or two: the first nodes live inside the queue, the rest in
// a vector, so a short search allocates nothing for them (std::deque allocates even when empty).
class NodeQueue {
 public:
  bool empty() const { return head_ == size_; }
  Node& front() { return head_ < kInline ? inline_[head_] : more_[head_ - kInline]; }
  void push_back(Node n) {
    if (size_ < kInline) inline_[size_] = std::move(n);
    else more_.push_back(std::move(n));
    ++size_;
  }
  void pop_front() {
    ++head_;
    if (head_ == size_) {
      clear();
    } else if (head_ >= kInline + kCompactAfter && (head_ - kInline) * 2 >= more_.size()) {
      // Taken nodes are dropped in bulk, so a long search keeps only what is still queued.
      more_.erase(more_.begin(), more_.begin() + static_cast<std::ptrdiff_t>(head_ - kInline));
      head_ = kInline;
      size_ = kInline + more_.size();
    }
  }
  void clear() {
    more_.clear();
    head_ = size_ = 0;
  }

 private:
  static constexpr std::size_t kInline = 2;
  static constexpr std::size_t kCompactAfter = 32;
  Node inline_[kInline];
  std::vector<Node> more_;
  std::size_t head_ = 0;  // the front, counted over inline_ then more_
  std::size_t size_ = 0;
};

// The records visited by a search, per (world, world string): a bit per record. A search
// usually touches one or two world strings, which are kept inline and looked up in order;
// beyond that the entries move to a sorted vector (a std::map would allocate per entry).
class VisitMarks {
 public:
  uint16_t bits(int32_t world, int32_t wstg) const {
    if (sorted_.empty()) {
      for (int i = 0; i < count_; ++i)
        if (inline_[i].world == world && inline_[i].wstg == wstg) return inline_[i].bits;
      return 0;
    }
    auto it = lower(world, wstg);
    return it != sorted_.end() && it->world == world && it->wstg == wstg ? it->bits : 0;
  }
  // The bits of (world, wstg), entered as 0 when new. The reference lasts until the next entry.
  uint16_t& at(int32_t world, int32_t wstg) {
    if (sorted_.empty()) {
      for (int i = 0; i < count_; ++i)
        if (inline_[i].world == world && inline_[i].wstg == wstg) return inline_[i].bits;
      if (count_ < kInline) {
        inline_[count_] = Entry{world, wstg, 0};
        return inline_[count_++].bits;
      }
      sorted_.assign(inline_, inline_ + count_);
      std::sort(sorted_.begin(), sorted_.end(), [](const Entry& x, const Entry& y) {
        return std::pair{x.world, x.wstg} < std::pair{y.world, y.wstg};
      });
    }
    auto it = lower(world, wstg);
    if (it == sorted_.end() || it->world != world || it->wstg != wstg)
      it = sorted_.insert(it, Entry{world, wstg, 0});
    return it->bits;
  }

 private:
  struct Entry {
    int32_t world;
    int32_t wstg;
    uint16_t bits;
  };
  static bool before(const Entry& e, const std::pair<int32_t, int32_t>& k) {
    return std::pair{e.world, e.wstg} < k;
  }
  std::vector<Entry>::const_iterator lower(int32_t world, int32_t wstg) const {
    return std::lower_bound(sorted_.begin(), sorted_.end(), std::pair{world, wstg}, before);
  }
  std::vector<Entry>::iterator lower(int32_t world, int32_t wstg) {
    return std::lower_bound(sorted_.begin(), sorted_.end(), std::pair{world, wstg}, before);
  }
  static constexpr int kInline = 4;
  Entry inline_[kInline] = {};
  int count_ = 0;
  std::vector<Entry> sorted_;  // all the entries once there are more than kInline
};

// The breadth-first state of one search or iteration over the inheritance graph.
struct SearchCtx {
  Node start;
  std::string prop;
  uint8_t kind = 0;
  int32_t options = 0;
  NodeQueue q1, q2;
  VisitMarks visited;
  NodeQueue pending;  // candidates of the current step, in visiting order
  bool started = false;
  bool finished = false;
};

struct Tree {
  OdbFileSystem* fs = nullptr;
  Registry reg;
  MainRow main[kMainWorldRows];
  int32_t main_head = 0, main_tail = kMainWorldRows - 1;
  PoolRow pool[kWstgRows];
  int32_t pool_head = 0, pool_tail = kWstgRows - 1;
  bool trace = false;
  bool restore_mode = false;
  std::vector<std::pair<int32_t, int32_t>> restore_stack;  // (world, block number) freed
  std::vector<std::unique_ptr<SearchCtx>> iterations;
  char current_world[kWorldBuffer] = "TAVI";
  uint8_t world_protection = 0;
};

// Inline: every tree routine asks for it, several times per request.
inline Tree& tree() {
  static Tree* t = new Tree();  // lives for the whole run; never destroyed at exit
  return *t;
}

// Prints the routine's name when the tree trace is on.
void tree_trace(const char* routine);

// Holds rows for the rest of a scope (invariant 3).
class HoldSet {
 public:
  HoldSet() = default;
  HoldSet(const HoldSet&) = delete;
  HoldSet& operator=(const HoldSet&) = delete;
  ~HoldSet();
  void main_row(int32_t row);
  void pool_row(int32_t row);

 private:
  // The rows held, in order. A request step holds a handful, and several HoldSets are made
  // per message send, so the first few live inside the object instead of on the heap.
  class Rows {
   public:
    void add(int32_t row) {
      if (count_ < kInline) inline_[count_++] = row;
      else more_.push_back(row);
    }
    template <typename F>
    void each(F f) const {
      for (int i = 0; i < count_; ++i) f(inline_[i]);
      for (int32_t r : more_) f(r);
    }

   private:
    static constexpr int kInline = 8;
    int32_t inline_[kInline] = {};
    int count_ = 0;
    std::vector<int32_t> more_;
  };
  Rows main_, pool_;
};

// --- Paths ---------------------------------------------------------------------------------
std::string main_world_path(const char* world);
std::string wstg_path(const char* world, int32_t number);

// --- Residency -----------------------------------------------------------------------------
// Empties every row (nothing is written) and puts the recency lists in row order.
void reset_rows();
// getmainworld: 0 ok (*row set), 1 cannot read, 2 out of memory, 3 cannot write back the
// evicted world, 4 not registered.
int getmainworld(int32_t world, int32_t* row);
// getworld: the Pool row of the block's Wstg, reading it if needed: 0 ok, 1 cannot read,
// 2 out of memory (or every row held), 3 cannot write back the evicted Wstg.
int getworld(int32_t main_row, ObjectBlock* block, int32_t* prow);
// newwstg: a fresh Wstg for a new object block (its file is created empty). Codes as getworld.
int newwstg(int32_t main_row, ObjectBlock* block, int32_t* prow);
// newmainworld: registers and makes resident a new world. 0 ok, 2 exists, 3 file cannot be
// created, 4 no memory.
int newmainworld(const char* name, int32_t* world);
// Writes a row back: 0 ok, 1 cannot open, 2 short write.
int wrmainworld(int32_t row);
int wrwstg(int32_t prow);
// Writes back (if changed) and empties a Pool row; false when it could not be written.
bool drop_pool_row(int32_t prow);
// Drops a world's resident world strings, then its main world. False when one could not be
// written (the rest stays resident).
bool drop_main_row(int32_t row);
void mark_main_changed(int32_t row);
void mark_pool_changed(int32_t prow);

// --- Whole database ------------------------------------------------------------------------
// treestore: writes every changed world and the database file. 0 ok, 1 something could not be
// written (it stays resident and changed).
int treestore(const char* db_file);
// Reads the database file and rebases; 0 ok, 1 cannot read, 2 no memory.
int read_database(const char* db_file);
// Builds the empty database with the system world; 0 ok, 1 cannot create, 2 no system world.
int init_tree(int32_t first_block);

}  // namespace quarn
