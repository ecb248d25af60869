/*
 * Checks a stored database for consistency and repairs what can be mended without guessing. A
 * Checker decodes the registry, then takes the worlds through one pass after another: main worlds,
 * world strings, arcs between objects, block chains of the object files. The passes leave their
 * results in one WorldData per registered world, and later ones rely on earlier ones. The repair
 * runs the same passes, then works from the bad arcs and lost blocks they collected and writes
 * through a journal that it commits at the end.
 */
#include "odb/tools/odb_check.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "odb/db/database.h"
#include "odb/format/byte_order.h"
#include "odb/format/main_world.h"
#include "odb/format/object_file.h"
#include "odb/format/rollback_journal.h"
#include "odb/format/world_registry.h"
#include "odb/format/wstg.h"
#include "odb/tree/tree_store.h"

namespace quarn {
namespace {

// Where the main world puts an object. check_arcs compares it with an arc, whose Wstg number is
// one higher: block 2, entry 5 matches an arc to Wstg 3, record 5.
struct ObjectPlace {
  int32_t block = -1;  // object block number (Wstg number - 1)
  int entry = -1;
};

struct BadArc {
  int32_t wstg;   // Wstg number
  int32_t entry;  // Awtab entry
};

struct WorldData {
  std::string name;
  // Number of the end-of-file block, and so also the count of blocks before it: with 10, chains
  // may use blocks 0 to 9 and the file must hold at least 11.
  int32_t eofbnr = -1;
  bool main_ok = false;
  MainWorld mw;
  std::map<std::string, ObjectPlace> objects;
  std::map<int32_t, std::unique_ptr<Wstg>> wstgs;  // by Wstg number, the readable ones
  std::vector<BadArc> bad_arcs;
  std::vector<int32_t> lost;       // object-file blocks on no chain
  // Also cleared for an unreadable stored form or world string. The repair asks it before it
  // treats a block without an owner as free to release.
  bool chains_sound = true;        // every chain could be followed to its end
  ~WorldData() {
    mw.release();
    for (auto& [n, w] : wstgs) w->release();
  }
};

struct Checker {
  OdbFileSystem& fs;
  CheckReport report;
  Registry reg;
  int32_t p0 = 0;
  // Arcs name a world by its registry entry, so the index must stay the entry number, with null at
  // the free ones.
  std::vector<std::unique_ptr<WorldData>> worlds;  // by registry entry (null: free)
  // Raised before each chain is followed, so the first gets 1 and 0 is left to mean an unclaimed
  // block.
  int32_t chain_id = 0;

  void find(const std::string& place, const std::string& what, bool repairable = false) {
    report.findings.push_back({place, what, repairable});
  }

  WorldData* world_at(int32_t entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= worlds.size()) return nullptr;
    return worlds[static_cast<std::size_t>(entry)].get();
  }

  // On failure main_ok stays false and the later passes leave the world out, so one finding stands
  // for what cannot be checked there.
  void read_main_world(WorldData& w) {
    std::string path = main_world_path(w.name.c_str());
    std::vector<uint8_t> bytes;
    Status s = fs.read_file(path, &bytes);
    if (s.ok()) s = w.mw.decode(bytes);
    if (!s.ok()) {
      find(path, s.message());
      return;
    }
    w.main_ok = true;
    for (const auto& b : w.mw.blocks)
      for (int i = 0; i < kObjectsPerWstg; ++i) {
        const ObjectEntry& e = b->entry[i];
        if (!e.used()) continue;
        const char* name = w.mw.nbtab.text(e.name);
        if (name == nullptr) continue;  // the decoder refuses such a block
        w.objects[name] = ObjectPlace{b->number, i};
        ++report.objects;
      }
  }

  // Each block of the main world has a Wstg file with a number one higher. One that fails to
  // decode is not stored, and check_object_file notices the gap by comparing the two counts.
  void read_world_strings(WorldData& w) {
    for (const auto& b : w.mw.blocks) {
      std::string path = wstg_path(w.name.c_str(), b->number + 1);
      std::vector<uint8_t> bytes;
      auto ws = std::make_unique<Wstg>();
      Status s = fs.read_file(path, &bytes);
      if (s.ok()) s = ws->decode(bytes, p0);
      if (!s.ok()) {
        find(path, s.message());
        ws->release();
        continue;
      }
      // Entry and record are two statements about the same object and must agree in both
      // directions. The finding is not marked repairable, since nothing here shows which side is
      // right.
      for (int i = 0; i < kObjectsPerWstg; ++i) {
        bool entry_used = b->entry[i].used();
        bool record_used = (ws->present & record_bit(i)) != 0;
        if (entry_used != record_used)
          find(path + " record " + std::to_string(i),
               entry_used ? "the object of the main world has no record"
                          : "a record without an object in the main world");
      }
      w.wstgs[b->number + 1] = std::move(ws);
    }
  }

  // Arcs that leave a world string must lead to a registered world and an object there.
  void check_arcs(WorldData& w) {
    for (auto& [number, ws] : w.wstgs) {
      std::string path = wstg_path(w.name.c_str(), number);
      for (std::size_t i = 0; i < ws->awtab.size(); ++i) {
        const AwtabEntry& e = ws->awtab[i];
        if (!e.in_use()) continue;
        std::string place = path + " arc entry " + std::to_string(i);
        const char* target = ws->nbtab.text(e.name);
        std::string tname = target != nullptr ? target : "?";
        WorldData* other = reg.valid(e.world) ? world_at(e.world) : nullptr;
        if (other == nullptr) {
          find(place, "arc to " + tname + " in a world that does not exist (registry entry " +
                          std::to_string(e.world) + ")", true);
          w.bad_arcs.push_back({number, static_cast<int32_t>(i)});
          continue;
        }
        if (!other->main_ok) continue;  // reported with that world
        auto it = other->objects.find(tname);
        // The name alone is not enough: the arc also stores a place, and an object of that name in
        // another block or entry makes it a bad arc too.
        if (it == other->objects.end() || it->second.block != e.wstg - 1 ||
            it->second.entry != e.record) {
          find(place, "arc to " + tname + "/" + other->name + ", which is not there", true);
          w.bad_arcs.push_back({number, static_cast<int32_t>(i)});
        }
      }
    }
  }

  // Follows one chain of the object file, marking its blocks in `owned` with a number of its
  // own; false when it cannot be followed to its end.
  bool follow_chain(WorldData& w, const std::string& path, int32_t first, const std::string& owner,
                    std::vector<int32_t>& owned, std::vector<uint8_t>* data) {
    // A block keeps the id of the first chain to reach it, which also ends loops: for blocks 4, 7,
    // 4 under id 3, the second visit to 4 finds 3 and reports a loop, while a different id means
    // that another chain holds the block.
    int32_t id = ++chain_id;
    for (int32_t b = first; b != -1;) {
      // Must come before owned is indexed. The end-of-file block itself is out of range, as no
      // chain may run through it.
      if (b < 0 || b >= w.eofbnr) {
        find(path + " block " + std::to_string(b),
             owner + ": the chain leaves the file (eofbnr " + std::to_string(w.eofbnr) + ")");
        return false;
      }
      int32_t& mark = owned[static_cast<std::size_t>(b)];
      if (mark != 0) {
        find(path + " block " + std::to_string(b),
             owner + (mark == id ? ": the chain loops" : ": the chain shares a block with another chain"));
        return false;
      }
      mark = id;
      ++report.blocks;
      int32_t link = 0;
      uint8_t block[kObjBlockData];
      Status s = read_object_block(fs, path, b, &link, block);
      if (!s.ok()) {
        find(path + " block " + std::to_string(b), owner + ": " + s.message());
        return false;
      }
      if (data != nullptr) data->insert(data->end(), block, block + kObjBlockData);
      b = link;
    }
    return true;
  }

  // The structure of a stored form; the first blocks of its compiled images go to `images`.
  bool parse_stored_form(const std::vector<uint8_t>& d, const std::string& name,
                         std::vector<int32_t>* images, std::string* why) {
    // Layout as read here: the object's name closed by a zero byte, 4 bytes passed over, three
    // property lists each closed by @, then the fathers, closed by @ as well. What follows the
    // last @ is not looked at, since the data comes in whole blocks.
    std::size_t at = 0;
    while (at < d.size() && d[at] != 0) ++at;
    if (at >= d.size()) return *why = "the object name is not closed", false;
    if (std::string(reinterpret_cast<const char*>(d.data()), at) != name)
      return *why = "it holds the object " + std::string(reinterpret_cast<const char*>(d.data()), at), false;
    at += 1 + 4;
    for (int list = 0; list < 3; ++list) {
      for (;;) {
        if (at >= d.size()) return *why = "a property list is not closed", false;
        uint8_t tag = d[at++];
        if (tag == '@') break;
        // A property starts with P and 8 bytes, of which the last 4 are the flags. The length is
        // tested before they are read, so a form that is cut short is refused instead of read past
        // its end.
        if (tag != 'P' || at + 8 > d.size()) return *why = "a property entry is damaged", false;
        int32_t flags = get_i32(d.data() + at + 4);
        at += 8;
        if (flags & kPropCompiled) {
          if (at + 4 > d.size()) return *why = "a compiled entry is cut short", false;
          images->push_back(get_i32(d.data() + at));
          at += 4;
        }
        while (at < d.size() && d[at] != '\n') ++at;
        if (at >= d.size()) return *why = "a property text is not closed", false;
        ++at;
      }
    }
    for (;;) {
      if (at >= d.size()) return *why = "the fathers are not closed", false;
      if (d[at] == '@') return true;
      for (int part = 0; part < 2; ++part) {
        while (at < d.size() && d[at] != 0) ++at;
        if (at >= d.size()) return *why = "a father's name is not closed", false;
        ++at;
      }
    }
  }

  void check_object_file(WorldData& w) {
    std::string path = object_file_path(w.name.c_str());
    uint64_t size = 0;
    Status s = fs.file_size(path, &size);
    if (!s.ok()) {
      find(path, s.message());
      w.chains_sound = false;
      return;
    }
    // The end-of-file block has to be there as well, hence the + 1. The cast makes the product 64
    // bits wide, so a large block number cannot overflow it.
    if (w.eofbnr < 0 || size < (static_cast<uint64_t>(w.eofbnr) + 1) * kObjBlockSize) {
      find(path, "the file ends before its end-of-file block " + std::to_string(w.eofbnr) +
                     " (" + std::to_string(size) + " bytes)");
      w.chains_sound = false;
      return;
    }
    std::vector<int32_t> owned(static_cast<std::size_t>(w.eofbnr), 0);
    int32_t free_head = 0;
    uint8_t scratch[kObjBlockData];
    // The link of the end-of-file block is the head of the chain of released blocks; its data part
    // is not used.
    if (!(s = read_object_block(fs, path, w.eofbnr, &free_head, scratch)).ok()) {
      find(path + " block " + std::to_string(w.eofbnr), s.message());
      w.chains_sound = false;
      return;
    }
    if (!follow_chain(w, path, free_head, "the chain of released blocks", owned, nullptr))
      w.chains_sound = false;
    for (auto& [number, ws] : w.wstgs) {
      const ObjectBlock* b = w.mw.block_number(number - 1);
      for (int i = 0; i < kObjectsPerWstg; ++i) {
        if (!(ws->present & record_bit(i)) || b == nullptr || !b->entry[i].used()) continue;
        const char* name = w.mw.nbtab.text(b->entry[i].name);
        std::string owner = std::string(name != nullptr ? name : "?") + "/" + w.name;
        int32_t first = ws->rec[i].first_block;
        if (first == -1) continue;  // never stored
        std::vector<uint8_t> data;
        if (!follow_chain(w, path, first, owner, owned, &data)) {
          w.chains_sound = false;
          continue;
        }
        std::vector<int32_t> images;
        std::string why;
        if (!parse_stored_form(data, name != nullptr ? name : "", &images, &why)) {
          find(path + " block " + std::to_string(first), owner + ": unreadable stored form: " + why);
          w.chains_sound = false;
          continue;
        }
        for (int32_t img : images)
          if (!follow_chain(w, path, img, owner + " (compiled property)", owned, nullptr))
            w.chains_sound = false;
      }
    }
    // Objects of an unread world string were not followed, so their blocks look unowned. Clearing
    // the flag keeps the repair from releasing blocks that are in use.
    if (w.wstgs.size() != w.mw.blocks.size()) w.chains_sound = false;  // unread world strings
    for (int32_t b = 0; b < w.eofbnr; ++b)
      if (!owned[static_cast<std::size_t>(b)]) w.lost.push_back(b);
    if (!w.lost.empty())
      find(path, std::to_string(w.lost.size()) + " lost block(s) on no chain, the first " +
                     std::to_string(w.lost.front()), w.chains_sound);
  }

  // Without a readable registry there is no world to go on with, so the run ends with that
  // finding. Each pass finishes for the whole database before the next begins, since arcs lead
  // from one world into another.
  void run(const std::string& db_file) {
    if (fs.exists(kJournalFile))
      find(kJournalFile, "left by a session that ended without a save (opening the database "
                         "rolls it back)", true);
    std::vector<uint8_t> bytes;
    Status s = fs.read_file(db_file, &bytes);
    bool rebased = false;
    if (s.ok()) s = reg.decode(bytes, &p0, &rebased);
    if (!s.ok()) {
      find(db_file, s.message());
      return;
    }
    worlds.resize(static_cast<std::size_t>(reg.capacity()));
    for (int32_t i = 0; i < reg.capacity(); ++i) {
      if (!reg.valid(i)) continue;
      auto w = std::make_unique<WorldData>();
      w->name = reg.at(i).name;
      w->eofbnr = reg.at(i).eofbnr;
      worlds[static_cast<std::size_t>(i)] = std::move(w);
      ++report.worlds;
    }
    for (auto& w : worlds)
      if (w) read_main_world(*w);
    for (auto& w : worlds)
      if (w && w->main_ok) read_world_strings(*w);
    for (auto& w : worlds)
      if (w && w->main_ok) check_arcs(*w);
    for (auto& w : worlds)
      if (w && w->main_ok) check_object_file(*w);
  }
};

// Takes Awtab entry `e` off every list of `ws` it lies on and puts it on the free list.
void remove_arc(Wstg& ws, int32_t e) {
  // The four lists alternate between fathers and sons, so an even index lowers the count of
  // fathers and an odd one that of sons. Walking by the address of the link lets the head in the
  // record and a next field be rewritten alike.
  for (ObjectRecord& r : ws.rec) {
    int32_t* lists[4] = {&r.fath_same, &r.son_same, &r.fath_other, &r.son_other};
    for (int l = 0; l < 4; ++l) {
      for (int32_t* link = lists[l]; *link != -1;) {
        if (*link == e) {
          *link = ws.awtab[static_cast<std::size_t>(e)].next;
          if (l % 2 == 0) --r.fathers;
          else --r.sons;
          continue;
        }
        link = &ws.awtab[static_cast<std::size_t>(*link)].next;
      }
    }
  }
  AwtabEntry& a = ws.awtab[static_cast<std::size_t>(e)];
  // This clears next as well, so it must wait until the entry has been unlinked from the lists
  // above.
  a = AwtabEntry{};
  ++ws.aw_generation;  // a removal: the chains' remembered tails and members are void
  a.next_free = ws.aw_free;
  ws.aw_free = e;
  --ws.aw_in_use;
}

// Takes the first free name, so earlier copies are kept: with copies 1 and 2 present, the new one
// gets 3. False when the copy fails or the numbers up to 999 are used up.
bool copy_aside(const std::string& dir, std::string* copy) {
  for (int n = 1; n < 1000; ++n) {
    std::string c = dir + ".before-repair-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(c, ec)) continue;
    std::filesystem::copy(dir, c, std::filesystem::copy_options::recursive, ec);
    if (ec) return false;
    *copy = c;
    return true;
  }
  return false;
}

}  // namespace

CheckReport check_database(OdbFileSystem& fs, const std::string& db_file) {
  Checker c{fs, {}, {}, 0, {}, 0};
  c.run(db_file);
  return c.report;
}

// The journal is rolled back before the check, because the findings have to describe the last
// saved state, which is the one changed afterwards. Later writes go through j, and a return on an
// error comes before its commit.
Status repair_database(OdbFileSystem& disk, const std::string& db_file,
                       std::vector<std::string>* done) {
  RollbackSummary r;
  Status s = roll_back_journal(disk, &r);
  if (!s.ok()) return s;
  if (r.found) done->push_back("rolled the left-over journal back to the last save");
  Checker c{disk, {}, {}, 0, {}, 0};
  c.run(db_file);
  JournaledFileSystem j(disk);
  for (auto& w : c.worlds) {
    if (!w) continue;
    std::map<int32_t, int> removed;  // Wstg number -> arcs removed
    for (const BadArc& a : w->bad_arcs) {
      remove_arc(*w->wstgs[a.wstg], a.entry);
      ++removed[a.wstg];
    }
    for (const auto& [number, count] : removed) {
      std::vector<uint8_t> out;
      w->wstgs[number]->encode(out, c.p0);
      std::string path = wstg_path(w->name.c_str(), number);
      if (!(s = j.write_at(path, 0, out.data(), out.size())).ok()) return s;
      done->push_back(path + ": removed " + std::to_string(count) + " arc(s) to missing objects");
    }
    // Both conditions matter: when a chain could not be followed, a block listed as lost may
    // belong to the part that was not reached.
    if (!w->lost.empty() && w->chains_sound) {
      std::string path = object_file_path(w->name.c_str());
      int32_t head = 0;
      uint8_t scratch[kObjBlockData];
      if (!(s = read_object_block(j, path, w->eofbnr, &head, scratch)).ok()) return s;
      // Runs back to front, so that the released chain ends up in rising order: with lost blocks
      // 3, 7, 9 and head 12, 9 is linked to 12, 7 to 9 and 3 to 7, and the end-of-file block then
      // points to 3.
      for (std::size_t i = w->lost.size(); i-- > 0;) {
        if (!(s = write_block_link(j, path, w->lost[i], head)).ok()) return s;
        head = w->lost[i];
      }
      if (!(s = write_block_link(j, path, w->eofbnr, head)).ok()) return s;
      done->push_back(path + ": returned " + std::to_string(w->lost.size()) +
                      " lost block(s) to the chain of released blocks");
    }
  }
  return j.commit();
}

// Returns 0 for a consistent database, 1 for findings or a copy that could not be made, and 2 when
// the database file does not exist.
int run_check_command(const std::string& path, bool repair) {
  std::string dir = path;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  std::string db_file = database_base_name(dir) + ".qrn";
  struct stat st {};
  // The path may name the database file itself: data/shop.qrn gives the directory data and the
  // file shop.qrn, and a bare shop.qrn gives the current directory.
  if (::stat(dir.c_str(), &st) == 0 && S_ISREG(st.st_mode) && dir.find(".qrn") != std::string::npos) {
    std::size_t slash = dir.find_last_of('/');
    db_file = slash == std::string::npos ? dir : dir.substr(slash + 1);
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  DiskFileSystem disk(dir);
  if (!disk.exists(db_file)) {
    std::printf("%s: no database file %s\n", dir.c_str(), db_file.c_str());
    return 2;
  }
  if (repair) {
    std::string copy;
    // The repair changes files in place, so it does not start without a copy to go back to.
    if (!copy_aside(dir, &copy)) {
      std::printf("%s: cannot copy the database aside; nothing repaired\n", dir.c_str());
      return 1;
    }
    std::printf("%s: copied to %s\n", dir.c_str(), copy.c_str());
    std::vector<std::string> done;
    Status s = repair_database(disk, db_file, &done);
    for (const std::string& d : done) std::printf("repaired: %s\n", d.c_str());
    if (!s.ok()) std::printf("%s: the repair stopped: %s\n", dir.c_str(), s.message().c_str());
    if (done.empty()) std::printf("%s: nothing to repair\n", dir.c_str());
  }
  // Reads the files afresh, also after a repair that stopped early, so the findings printed are
  // those that remain on disk.
  CheckReport rep = check_database(disk, db_file);
  for (const CheckFinding& f : rep.findings)
    std::printf("%s: %s%s\n", f.place.c_str(), f.what.c_str(),
                repair ? " (not repairable without guessing)" : f.repairable ? " (repairable)" : "");
  std::printf("%s: %d world(s), %d object(s), %d block(s) checked, %zu inconsistenc%s\n",
              dir.c_str(), rep.worlds, rep.objects, rep.blocks, rep.findings.size(),
              rep.findings.size() == 1 ? "y" : "ies");
  return rep.ok() ? 0 : 1;
}

}  // namespace quarn
