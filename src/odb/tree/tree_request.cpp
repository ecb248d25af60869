// The entry of the structure store: one dispatch over the operation codes (the long switch is
// the one routine of the tree that is meant to be long), and the operations on worlds, objects
// and property names.
#include "odb/tree/tree_request.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/interp.h"
#include "odb/format/main_world.h"
#include "odb/format/object_file.h"
#include "odb/tree/tree_memo.h"
#include "odb/tree/tree_ops.h"

namespace quarn {
namespace {

// Locates the request's first object; on failure sets the result (`no_world` and `no_object`
// are the operation's error numbers; world errors set code 31) and returns false.
bool locate_first(TreeRequest& r, HoldSet& holds, Located* l, int no_world, int no_object) {
  // A null object name is looked up as an empty one. On false the result is already set, so
  // callers just return.
  int err = 0;
  Where w = locate(r.world1, r.name1 ? r.name1 : "", holds, l, &err);
  if (w == Where::kOk) return true;
  if (w == Where::kWorldError) set_world_error(r, err);
  else if (w == Where::kNoWorld && no_world == kErrWorldNotRegistered) set_world_error(r, no_world);
  else r.result = -(w == Where::kNoWorld ? no_world : no_object);
  return false;
}

// --- Property names ------------------------------------------------------------------------

void op_intab(TreeRequest& r) {
  // Gives the object a property. A world string keeps one entry per name and kind, shared by its
  // records: the mask has a bit for each holder and the count says how many there are. On success
  // the request returns the object's first block in result, the entry's own value in code and the
  // world's flags.
  tree_trace("intab");
  HoldSet holds;
  Located l;
  if (!locate_first(r, holds, &l, kErrWorldNotRegistered, 1)) return;
  Wstg& w = wstg_of(l);
  // Read here because success overwrites r.code below. Code 1, for example, is offset 1 in its
  // group and gives kind d.
  uint8_t kind = kind_of_request(r.code);
  PropertyName p(r.prop ? r.prop : "");
  if (p.text[0] == 0) {
    r.result = -kErrBadName;
    return;
  }
  int b = 0, e = 0;
  if (prop_find(w, p.text, kind, &b, &e)) {
    // The object already holds the property: refuse before the count is touched, or it would
    // exceed the number of mask bits.
    if (w.pblocks[b]->mask[e] & record_bit(l.rec)) {
      r.result = -3;
      return;
    }
  } else {
    // No entry yet: take the first property block with a free place, and add a new block only when
    // all are full, up to kMaxPropblocks.
    b = -1;
    for (std::size_t i = 0; i < w.pblocks.size() && b < 0; ++i)
      if (w.pblocks[i]->free_head != -1) b = static_cast<int>(i);
    if (b < 0) {
      if (w.pblocks.size() >= static_cast<std::size_t>(kMaxPropblocks)) { r.result = -4; return; }
      std::unique_ptr<PropertyBlock> pb = property_block_cache().take();
      if (!pb) { r.result = -4; return; }
      w.pblocks.push_back(std::move(pb));
      b = static_cast<int>(w.pblocks.size()) - 1;
    }
    NamePos pos;
    // The name is stored before an entry is taken, so a full name table leaves no entry without a
    // name. A block added just above stays in the list, empty.
    if (!w.nbtab.copy(p.text, &pos)) { r.result = -4; return; }
    e = w.pblocks[b]->take(pos, p.text, kind);
    // Keeps prop_find's places in step with the entry just taken.
    note_prop_place(w, p.text, kind, b, e);
  }
  PropertyBlock& pb = *w.pblocks[b];
  // Bit and count change together; op_outtab relies on the count reaching 0 exactly when the last
  // holder is gone.
  pb.mask[e] |= record_bit(l.rec);
  ++pb.entry[e].count;
  mark_changed(l);
  r.result = record_of(l).first_block;
  r.code = pb.entry[e].own;
  r.world_flags = tree().reg.at(l.world).flags;
}

void op_outtab(TreeRequest& r) {
  // Takes a property away from the object, the reverse of op_intab. With two holders the first
  // removal only lowers the count from 2 to 1; the second brings it to 0 and frees both entry and
  // name.
  tree_trace("outtab");
  HoldSet holds;
  Located l;
  if (!locate_first(r, holds, &l, 3, 1)) return;
  Wstg& w = wstg_of(l);
  int b = 0, e = 0;
  PropertyName p(r.prop ? r.prop : "");
  if (!prop_find(w, p.text, kind_of_request(r.code), &b, &e)) {
    r.result = -2;
    return;
  }
  PropertyBlock& pb = *w.pblocks[b];
  if (!(pb.mask[e] & record_bit(l.rec))) {
    r.result = -4;
    return;
  }
  pb.mask[e] = static_cast<uint16_t>(pb.mask[e] & ~record_bit(l.rec));
  if (--pb.entry[e].count == 0) {
    // The name position is saved first because the entry is given up in the next step. The name
    // itself is released last, since give_back is still handed the name table.
    NamePos pos = pb.entry[e].name;
    pb.give_back(e, w.nbtab);
    wstg_release_name(w, pos);
  }
  mark_changed(l);
  r.result = 0;
}

// --- Worlds --------------------------------------------------------------------------------

int32_t world_or_error(TreeRequest& r, const char* name, int not_registered) {
  // Null counts as not registered. A negative return means the result already holds the error.
  int32_t w = name ? tree().reg.find(name) : -1;
  if (w < 0) r.result = -not_registered;
  return w;
}

void op_world_flags(TreeRequest& r) {
  // On entry r.result selects the action: 300 reads the flags, 301 and 302 clear and set the trace
  // flag, 303 stores the request's low four bits, and other values store the tree's default
  // protection.
  tree_trace("chwelt");
  int32_t w = world_or_error(r, r.world1, 1);
  if (w < 0) return;
  uint8_t& flags = tree().reg.at(w).flags;
  switch (r.result) {
    case 300: break;
    case 301: flags = static_cast<uint8_t>(flags & ~kWorldTraced); break;
    case 302: flags |= kWorldTraced; break;
    // Only the low half changes: flags 0x25 with 0x13 in the request become 0x23.
    case 303: flags = static_cast<uint8_t>((flags & 0xF0) | (r.world_flags & 0x0F)); break;
    default: flags = static_cast<uint8_t>((flags & 0xF0) | (tree().world_protection & 0x0F)); break;
  }
  r.world_flags = flags;
  // r.result is still the selector at this point, so reading (300) returns the flags and the other
  // actions return 0.
  r.result = r.result == 300 ? flags : 0;
}

void op_create_world(TreeRequest& r) {
  tree_trace("declmainworld");
  if (!world_name_usable(r.world1, true)) {
    r.result = -kErrBadName;
    return;
  }
  int32_t w = -1;
  int code = newmainworld(r.world1, &w);
  r.result = code == 0 ? 0 : -code;
}

// A forced deletion of a world whose main world cannot be read: its files are removed as far
// as they are there (world strings are numbered from 1, one per object block, without gaps) and its name is
// unregistered. Nothing of it is resident.
void drop_unreadable_world(int32_t w) {
  Tree& t = tree();
  std::string name = t.reg.at(w).name;
  // The removal is itself the loop condition. With three world strings, files 1 to 3 go and the
  // failed removal of 4 ends the loop.
  for (int32_t n = 1; n <= kMaxObblocks && t.fs->remove_file(wstg_path(name.c_str(), n)).ok(); ++n) {
  }
  if (!t.fs->remove_file(main_world_path(name.c_str())).ok())
    std::printf("%s cannot be unlinked or does not exist\n", main_world_path(name.c_str()).c_str());
  t.reg.remove(w);
}

void op_delete_world(TreeRequest& r) {
  // Deletes a world only when it has no objects. An incoming result of 1 forces the deletion of a
  // world whose main world cannot be read; it does not override the refusal of a world with
  // objects.
  tree_trace("delmainworld");
  Tree& t = tree();
  int32_t w = world_or_error(r, r.world1, 1);
  if (w < 0) return;
  // The system world is refused with the same number as a world that still has objects.
  if (std::strcmp(t.reg.at(w).name, kSystemWorld) == 0) {
    r.result = -2;
    return;
  }
  int32_t mrow = -1;
  int err = main_of(w, &mrow);
  if (err == kErrWorldUnreadable && r.result == 1) {
    drop_unreadable_world(w);
    r.result = 0;
    return;
  }
  if (err != 0) {
    set_world_error(r, err);
    return;
  }
  MainWorld& mw = t.main[mrow].mw;
  // This check comes before anything is dropped or removed, so a refused deletion changes no file
  // and no row.
  for (const auto& b : mw.blocks)
    if (b->count > 0) {
      r.result = -2;
      return;
    }
  std::string name = t.reg.at(w).name;
  // World string rows refer to their main row by number, so they go before it; otherwise they
  // would name a row that is no longer this world's.
  for (int32_t p = 0; p < kWstgRows; ++p)
    if (t.pool[p].main_row == mrow) {
      t.pool[p].state = kRowLoaded;  // nothing of a deleted world is written back
      drop_pool_row(p);
    }
  // Block numbers start at 0 and file numbers at 1. The loop reads the block list in the main row,
  // so it must run before that row is dropped.
  for (const auto& b : mw.blocks) t.fs->remove_file(wstg_path(name.c_str(), b->number + 1));
  t.main[mrow].state = kRowLoaded;
  drop_main_row(mrow);
  if (!t.fs->remove_file(main_world_path(name.c_str())).ok())
    std::printf("%s cannot be unlinked or does not exist\n", main_world_path(name.c_str()).c_str());
  // A missing main world file is only reported above; the name is unregistered all the same.
  t.reg.remove(w);
  r.result = 0;
}

void op_store(TreeRequest& r, bool reopen) {
  // Here name1 is the name of the database, not of an object.
  if (r.name1 == nullptr || r.name1[0] == 0) {
    r.result = -1;
    return;
  }
  // Open iterations end here even if the store then fails.
  tree().iterations.clear();
  if (treestore(r.name1) != 0) {
    r.result = -1;
    return;
  }
  r.result = 0;
  if (!reopen) return;
  // After a reopening store the current world is made resident again. If it is not registered this
  // step is skipped and the request still succeeds.
  int32_t w = tree().reg.find(tree_current_world());
  int32_t mrow = -1;
  if (w >= 0 && getmainworld(w, &mrow) != 0) r.result = -3;
}

void op_open(TreeRequest& r) {
  tree_trace("opendb");
  Tree& t = tree();
  // State of the previous database is discarded before the name is checked, so even a refused open
  // ends iterations and empties the restore stack.
  t.iterations.clear();
  t.restore_stack.clear();
  if (r.name1 == nullptr || r.name1[0] == 0) {
    r.result = -1;
    return;
  }
  int code = read_database(r.name1);
  if (code != 0) {
    r.result = -code;
    return;
  }
  int32_t mrow = -1;
  // The system world must be loadable whichever world was asked for; without a world in the
  // request it also becomes the current one.
  if (getmainworld(t.reg.find(kSystemWorld), &mrow) != 0) {
    r.result = -3;
    return;
  }
  const char* world = r.world1 ? r.world1 : kSystemWorld;
  int32_t w = t.reg.find(world);
  if (w < 0) {
    r.result = -4;
    return;
  }
  if (getmainworld(w, &mrow) != 0) {
    r.result = -3;
    return;
  }
  // Reached only when both worlds could be loaded, so a failed open does not set a new current
  // world here.
  tree_set_current_world(world);
  r.result = 0;
}

void op_init(TreeRequest& r) {
  // On entry r.result carries the first block for the system database; on return it is 0 or the
  // negated code of init_tree.
  int code = init_tree(r.result);
  r.result = code == 0 ? 0 : -code;
}

// --- Objects -------------------------------------------------------------------------------

void op_delete_object(TreeRequest& r) {
  // Removes an object that has no sons, first taking it out of the son counts and son lists of its
  // fathers. Fathers are kept in three places: the bit row for the same world string, one list for
  // the same world and one for other worlds.
  tree_trace("loob");
  // Saved now because r.result is overwritten: a nonzero value asks for the list of sons if they
  // prevent the deletion.
  bool want_sons = r.result != 0;
  HoldSet holds;
  Located l;
  if (!locate_first(r, holds, &l, 1, 2)) return;
  ObjectRecord& rec = record_of(l);
  if (rec.sons > 0) {
    if (want_sons) {
      TreeRequest s = r;
      s.code = kCodeSons;
      s.result = 0;
      op_fathers_sons(s, false);
      r.list = s.list;
    }
    r.result = -3;
    return;
  }
  Wstg& w = wstg_of(l);
  // Fathers in the same world string have no list entry to remove; lowering their son count is
  // enough.
  for (int f = 0; f < kObjectsPerWstg; ++f)
    if (w.fath[l.rec] & record_bit(f)) --w.rec[f].sons;
  std::string name = object_name(l);
  for (int pass = 0; pass < 2; ++pass) {
    bool same = pass == 0;
    // aw_nodes returns a list of its own, so the lists may change while it is walked.
    for (const Node& n : aw_nodes(w, same ? rec.fath_same : rec.fath_other)) {
      // Each father gets its own HoldSet, released after its turn, so many fathers do not pile up
      // held rows. The outer set keeps the deleted object's row, and with it rec, in place.
      HoldSet h;
      Located fa;
      int err = 0;
      // A father that cannot be resolved is reported and skipped; the deletion goes on.
      if (resolve(n, h, &fa, &err) != Where::kOk) {
        std::printf(same ? "Defect Father Arc in the same World\n"
                         : "Defect Father Arc in the External World\n");
        continue;
      }
      ObjectRecord& fr = record_of(fa);
      // The son count drops only if an entry was really removed, which keeps it equal to the sons
      // recorded.
      if (aw_remove(wstg_of(fa), same ? &fr.son_same : &fr.son_other, l.world, name.c_str()))
        --fr.sons;
      mark_changed(fa);
    }
  }
  // Read before ou_ob, which takes the record out of the tree.
  r.result = rec.first_block;
  ou_ob(l);
}

void op_first_block(TreeRequest& r, bool store) {
  // When storing, r.result brings the new block number in and returns 0; when reading, it takes
  // the stored number out, along with the world's flags.
  HoldSet holds;
  Located l;
  if (!locate_first(r, holds, &l, 3, 1)) return;
  if (store) {
    record_of(l).first_block = r.result;
    mark_changed(l);
    r.result = 0;
    return;
  }
  r.result = record_of(l).first_block;
  r.world_flags = tree().reg.at(l.world).flags;
}

void op_eof(TreeRequest& r, bool store) {
  // The value lives in the registry, so the main world need not be made resident for it.
  int32_t w = world_or_error(r, r.world1, 1);
  if (w < 0) return;
  if (store) {
    tree().reg.at(w).eofbnr = r.result;
    r.result = 0;
  } else {
    r.result = tree().reg.at(w).eofbnr;
  }
}

// --- Listing and scanning ------------------------------------------------------------------

void op_list_worlds(TreeRequest& r) {
  // A nonzero result on entry limits the list to worlds with the trace flag.
  bool traced_only = r.result != 0;
  std::vector<std::string> names;
  const Registry& reg = tree().reg;
  for (int32_t i = 0; i < reg.capacity(); ++i)
    if (reg.valid(i) && (!traced_only || (reg.at(i).flags & kWorldTraced)))
      names.push_back(reg.at(i).name);
  // build_list sets the error itself when it fails, so the result is written only on success.
  if (build_list(r, names)) r.result = 0;
}

// Calls fn(name, block number, record) for every object of world `w`, in block-number order;
// fn returns false to stop. 0 or a world error number.
template <typename Fn>
int each_object(int32_t w, Fn&& fn) {
  int32_t mrow = -1;
  int err = main_of(w, &mrow);
  if (err != 0) return err;
  HoldSet holds;
  // The main row is held for the whole walk because fn may make world strings resident, and
  // eviction would leave mw and b dangling.
  holds.main_row(mrow);
  MainWorld& mw = tree().main[mrow].mw;
  for (int32_t n = 0; n < static_cast<int32_t>(mw.blocks.size()); ++n) {
    // Looked up by number, since the position in the block list need not follow it; numbers
    // without a block are skipped.
    ObjectBlock* b = mw.block_number(n);
    if (b == nullptr) continue;
    for (int i = 0; i < kObjectsPerWstg; ++i) {
      if (!b->entry[i].used()) continue;
      const char* t = mw.nbtab.text(b->entry[i].name);
      // A stop asked for by fn also returns 0, so a callback that stops on an error must pass that
      // error out itself, as world_holders does with inner.
      if (!fn(t ? t : "", b, i, mrow)) return 0;
    }
  }
  return 0;
}

void op_list_objects(TreeRequest& r, bool top_only) {
  int32_t w = r.world1 ? tree().reg.find(r.world1) : -1;
  if (w < 0) {
    set_world_error(r, kErrWorldNotRegistered);
    return;
  }
  std::vector<std::string> names;
  // Only entries of the main world are read, so listing objects needs no world strings.
  int err = each_object(w, [&](const char* name, ObjectBlock* b, int i, int32_t) {
    if (!top_only || b->entry[i].kind == kLetterTop) names.push_back(id_text(name, w));
    return true;
  });
  if (err != 0) {
    set_world_error(r, err);
    return;
  }
  if (build_list(r, names)) r.result = 0;
}

// Holders of a property in one world, in block and record order. `first`: stop at the first
// (its name, world and first block go into the request). 0 or a world error number.
int world_holders(TreeRequest& r, int32_t w, bool first, std::vector<std::string>& names,
                  bool* found) {
  uint8_t kind = kind_of_request(r.code);
  PropertyName p(r.prop ? r.prop : "");
  int inner = 0;
  int err = each_object(w, [&](const char* name, ObjectBlock* b, int i, int32_t mrow) {
    int32_t prow = -1;
    // Objects of one block share a world string, yet the row is asked for anew each time. ws is
    // used only until the next call, because the row itself is not held.
    int code = getworld(mrow, b, &prow);
    if (code != 0) {
      inner = world_error_of_wstg(code);
      return false;
    }
    const Wstg& ws = tree().pool[prow].w;
    if (!holds_prop(ws, i, p.text, kind, nullptr)) return true;
    *found = true;
    if (first) {
      copy_out(r.name1_buf, sizeof r.name1_buf, name);
      copy_out(r.world1_buf, sizeof r.world1_buf, world_text(w));
      r.result = ws.rec[i].first_block;
      return false;
    }
    names.push_back(id_text(name, w));
    return true;
  });
  // At most one of the two is set: a failing getworld stops the walk, which then returns 0 and
  // leaves the error in inner.
  return err != 0 ? err : inner;
}

void op_scan_holders(TreeRequest& r, bool all_worlds, bool first) {
  // Serves four groups of codes: one world or all worlds in registry order, and either the first
  // holder or a list of all. An error in one world ends the scan and drops the names gathered so
  // far.
  tree_trace("scan");
  std::vector<int32_t> worlds;
  if (all_worlds) {
    for (int32_t i = 0; i < tree().reg.capacity(); ++i)
      if (tree().reg.valid(i)) worlds.push_back(i);
  } else {
    int32_t w = r.world1 ? tree().reg.find(r.world1) : -1;
    if (w < 0) {
      set_world_error(r, kErrWorldNotRegistered);
      return;
    }
    worlds.push_back(w);
  }
  std::vector<std::string> names;
  bool found = false;
  for (int32_t w : worlds) {
    int err = world_holders(r, w, first, names, &found);
    if (err != 0) {
      set_world_error(r, err);
      return;
    }
    // world_holders has already put the name, world and first block into the request.
    if (first && found) return;
  }
  if (first) {
    // Finding no holder is an error only when one was asked for; in list form it gives an empty
    // list.
    r.result = -1;
    return;
  }
  if (build_list(r, names)) r.result = 0;
}

// 120: the object by name in any world, the current world first, then the resident worlds
// from the most recently used, then the others in registry order.
// The current world is tried on its own first when it is resident: making it resident again
// only moves it to the front of the recency list, so the order of the other worlds, built
// below only when it does not hold the name, stays the one a search of all would use.
bool found_in_resident_current_world(TreeRequest& r) {
  Tree& t = tree();
  int32_t w = t.reg.find(t.current_world);
  // A current world that is not resident is left to the full search.
  if (w < 0 || !t.reg.valid(w) || t.reg.at(w).row < 0) return false;
  // With this option the full search must run, because it skips the worlds already in the searched
  // list and adds the new ones.
  if ((r.options & kOptOwnWorld) && r.searched != nullptr) return false;
  int32_t mrow = -1;
  // The error is not reported here; op_find_name tries the same world first and reports it.
  if (main_of(w, &mrow) != 0) return false;
  const char* name = r.name1 ? r.name1 : "";
  MainWorld& mw = t.main[mrow].mw;
  if (int e = -1; mw.find_object(name, &e) == nullptr) return false;
  copy_out(r.world1_buf, sizeof r.world1_buf, world_text(w));
  r.result = 0;
  return true;
}

void op_find_name(TreeRequest& r) {
  tree_trace("find_name");
  if (found_in_resident_current_world(r)) return;
  Tree& t = tree();
  std::vector<int32_t> order;
  // Adds a world once, at its earliest place. With worlds 0, 1 and 2, current world 2 and recency
  // 2, 0, the order becomes 2, 0, 1.
  auto add = [&](int32_t w) {
    if (w < 0 || !t.reg.valid(w)) return;
    for (int32_t x : order)
      if (x == w) return;
    order.push_back(w);
  };
  add(t.reg.find(t.current_world));
  // The order is completed before any world is made resident, since main_of moves worlds within
  // this very list.
  for (int32_t row = t.main_head; row >= 0; row = t.main[row].next) add(t.main[row].world);
  for (int32_t i = 0; i < t.reg.capacity(); ++i) add(i);
  bool keep_list = (r.options & kOptOwnWorld) && r.searched != nullptr;
  const char* name = r.name1 ? r.name1 : "";
  for (int32_t w : order) {
    if (keep_list) {
      bool done = false;
      for (int32_t x : *r.searched) done = done || x == w;
      if (done) continue;
      // Noted before the world is searched, so a repeated request with the same list goes on with
      // the next world, even after a hit or an error.
      r.searched->push_back(w);
    }
    int32_t mrow = -1;
    int err = main_of(w, &mrow);
    if (err != 0) {
      set_world_error(r, err);
      return;
    }
    MainWorld& mw = t.main[mrow].mw;
    if (int e = -1; mw.find_object(name, &e) != nullptr) {
      copy_out(r.world1_buf, sizeof r.world1_buf, world_text(w));
      r.result = 0;
      return;
    }
  }
  r.result = -2;
}

}  // namespace

// --- The entry -----------------------------------------------------------------------------

void tree_attach(OdbFileSystem* fs) {
  tree_reset();
  tree().fs = fs;
}

void tree_reset() {
  // Resets the tree in memory only; nothing is stored first. The file system, trace switch and
  // default protection are not assigned here.
  tree_changed();
  Tree& t = tree();
  t.iterations.clear();
  t.restore_stack.clear();
  t.restore_mode = false;
  t.reg.init(0);
  reset_rows();
  std::strcpy(t.current_world, kSystemWorld);
}

bool tree_traced() { return tree().trace; }

const char* tree_current_world() { return tree().current_world; }

// Null gives an empty name. Whether the world is registered is not checked here; op_open does so
// before it calls.
void tree_set_current_world(const char* world) {
  tree_changed();
  copy_out(tree().current_world, sizeof tree().current_world, world ? world : "");
}

void tree_set_world_protection(uint8_t flags) {
  tree_changed();
  tree().world_protection = flags;
}

// Tells which of a and b equals k: 0 both, 1 neither though a and b are the same, 2 only a, 3 only
// b, 4 none and all differ. For a = "A", b = "B", k = "A" the answer is 2.
int tree_variant(const char* a, const char* b, const char* k, bool* same) {
  // Null equals nothing, not even another null, so two missing names are not the same.
  auto eq = [](const char* x, const char* y) { return x && y && std::strcmp(x, y) == 0; };
  *same = eq(a, b);
  if (*same) return eq(a, k) ? 0 : 1;
  if (eq(a, k)) return 2;
  if (eq(b, k)) return 3;
  return 4;
}

namespace {

void dispatch(TreeRequest& r) {
  int c = r.code;
  switch (c) {
    case 0: case 1: case 2: op_intab(r); break;
    case 3: case 4: case 5: op_outtab(r); break;
    case 9: case 10: case 11: op_search(r); break;
    case kCodeWorldFlags: op_world_flags(r); break;
    case kCodeStoreReopen: op_store(r, true); break;
    case kCodeCreateWorld: op_create_world(r); break;
    case kCodeDeleteWorld: op_delete_world(r); break;
    case kCodeOpen: op_open(r); break;
    case kCodeStore: op_store(r, false); break;
    case 21: case 22: case 23: op_scan_holders(r, true, true); break;
    case kCodeInit: op_init(r); break;
    case kCodeNoop: break;
    case kCodeDeleteObject: op_delete_object(r); break;
    case kCodeGetEof: op_eof(r, false); break;
    case kCodePutEof: op_eof(r, true); break;
    case 31: case 32: case 33: op_ancestor_holders(r); break;
    case 34: case 35: case 36: op_descendant_holders(r); break;
    case 37: case 38: case 39: op_scan_holders(r, true, false); break;
    case 40: case 41: case 42: op_scan_holders(r, false, false); break;
    case kCodeSetFirstBlock: op_first_block(r, true); break;
    case kCodeGetFirstBlock: op_first_block(r, false); break;
    case kCodeListWorlds: op_list_worlds(r); break;
    case 47: case 48: case 49: op_scan_holders(r, false, true); break;
    case kCodeListObjects: op_list_objects(r, false); break;
    case kCodeListTopObjects: op_list_objects(r, true); break;
    case 61: case 62: case 63: case 64: case 65: op_add_arc(r); break;
    case 81: case 82: case 83: case 84: case 85: op_remove_arc(r); break;
    case kCodeFathers: op_fathers_sons(r, true); break;
    case kCodeSons: op_fathers_sons(r, false); break;
    case kCodeIsA: op_isa(r); break;
    case kCodeTraceOff: tree().trace = false; break;
    case kCodeTraceOn: tree().trace = true; break;
    case 109: case 110: case 111: op_iter_start(r); break;
    case kCodeIterNext: op_iter_next(r); break;
    case kCodeIterEnd:
      // Iterations form a stack: this ends the one started last, and does nothing when none is
      // open.
      if (!tree().iterations.empty()) tree().iterations.pop_back();
      break;
    case kCodeIterReleaseAll: tree().iterations.clear(); break;
    case kCodeRestoreOff: tree().restore_mode = false; break;
    case kCodeRestoreOn: tree().restore_mode = true; break;
    case kCodeFindName: op_find_name(r); break;
    default: break;  // unknown codes change nothing
  }
}

}  // namespace

void tree_request_answered_elsewhere() {
  // The restore stack outlives a request only inside an undo level. Requests answered without
  // tree_request need this same step.
  if (g.undo_level == 0) tree().restore_stack.clear();
}

void tree_request(TreeRequest& r) {
  if (!g.odb_open || tree().fs == nullptr) {
    r.result = kResultNoDatabase;
    return;
  }
  // Comes before the memo lookup, so a remembered answer has the same effect on the restore stack
  // as a computed one.
  tree_request_answered_elsewhere();
  // One request at a time: no operation of the store makes a request itself, so the key's
  // buffer is reused from request to request.
  static std::string key;
  if (tree_memo_answer(r, &key)) return;
  // The operation overwrites both fields, so the incoming values are saved for the memo.
  int32_t code_in = r.code, result_in = r.result;
  dispatch(r);
  tree_memo_note(code_in, result_in, key, r);
}

}  // namespace quarn
