// The undo journal: records in memory and in the journal file, undo and commit of a step, and
// the recording helpers of the database primitives.
#include "odb/undo/undo_journal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/control.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/catalogue.h"
#include "odb/format/byte_order.h"
#include "odb/prims/method_send.h"
#include "odb/cache/object_cache.h"
#include "odb/format/object_file.h"
#include "odb/format/odb_file.h"
#include "odb/cache/property_access.h"
#include "odb/cache/stored_form.h"
#include "odb/tree/tree_request.h"
#include "odb/undo/undo_store.h"

namespace quarn {
namespace {

std::vector<JournalRecord> in_memory;  // records 0 .. kJournalInMemory - 1
int record_count = 0;
std::string file_path;  // the journal file while it exists

void put_text(char* dst, const char* src) {
  std::snprintf(dst, kJournalText, "%s", src != nullptr ? src : "");
}

void encode_record(const JournalRecord& r, uint8_t out[kJournalRecordSize]) {
  put_i32(out, r.step);
  put_i32(out + 4, r.code);
  std::memcpy(out + 8, r.text1, kJournalText);
  std::memcpy(out + 136, r.text2, kJournalText);
  std::memcpy(out + 264, r.text3, kJournalText);
}

void decode_record(const uint8_t in[kJournalRecordSize], JournalRecord* r) {
  r->step = get_i32(in);
  r->code = get_i32(in + 4);
  std::memcpy(r->text1, in + 8, kJournalText);
  std::memcpy(r->text2, in + 136, kJournalText);
  std::memcpy(r->text3, in + 264, kJournalText);
  // Texts from the file are terminated whatever the bytes say.
  r->text1[kJournalText - 1] = r->text2[kJournalText - 1] = r->text3[kJournalText - 1] = '\0';
}

uint64_t file_offset(int n) {
  return static_cast<uint64_t>(n - kJournalInMemory) * kJournalFileStride;
}

// The file layer of the journal file: plain files under the private directory.
DiskFileSystem journal_fs() { return DiskFileSystem(""); }

bool write_record(int n, const JournalRecord& r) {
  if (n < kJournalInMemory) {
    in_memory[static_cast<std::size_t>(n)] = r;
    return true;
  }
  uint8_t buf[kJournalRecordSize];
  encode_record(r, buf);
  DiskFileSystem fs = journal_fs();
  return fs.write_at(file_path, file_offset(n), buf, sizeof buf).ok();
}

bool read_record(int n, JournalRecord* r) {
  if (n < 0 || n >= record_count) return false;
  if (n < kJournalInMemory) {
    *r = in_memory[static_cast<std::size_t>(n)];
    return true;
  }
  uint8_t buf[kJournalRecordSize];
  std::size_t got = 0;
  DiskFileSystem fs = journal_fs();
  if (!fs.read_at(file_path, file_offset(n), buf, sizeof buf, &got).ok() || got != sizeof buf)
    return false;
  decode_record(buf, r);
  return true;
}

// --- Objects and properties --------------------------------------------------------------------

// The record of name/world itself (not the object an alias stands for), loaded when needed.
sob* record_of(const char* name, const char* world) {
  if (sob* s = cache_lookup(name, world); s != nullptr) return s;
  int status = 0;
  sob* s = refer_to(name, world, 0, 0, 0, &status);
  if (s != nullptr && (std::strcmp(s->name, name) != 0 || std::strcmp(s->world, world) != 0))
    s = cache_lookup(name, world);
  return s;
}

void free_node(sob* s, PropertyNode* n) {
  if (n->image) {
    if (n->image_block >= 0) s->released_images.push_back(n->image_block);
    release_pool(n->image.get());
  }
  delete n;
}

PropertyNode* take_newest_lost(sob* s, int kind, const char* name) {
  for (PropertyNode** p = &s->lost; *p != nullptr; p = &(*p)->next) {
    PropertyNode* n = *p;
    if (n->rec.kind == kind && std::strcmp(n->rec.name, name) == 0) {
      *p = n->next;
      n->next = nullptr;
      return n;
    }
  }
  return nullptr;
}

// Puts the newest lost version of a property back in its list, in the place of the current
// node when there is one (invariant 1). 0, or 1 when there is no lost version.
int restore_newest_lost(sob* s, int kind, const char* name) {
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return 1;
  PropertyNode* old = take_newest_lost(s, kind, name);
  if (old == nullptr) return 1;
  for (PropertyNode** p = list; *p != nullptr; p = &(*p)->next) {
    PropertyNode* cur = *p;
    if (std::strcmp(cur->rec.name, name) != 0) continue;
    old->next = cur->next;
    *p = old;
    cur->next = nullptr;
    prop_lists_changed(s);
    // A compiled image written for the newer node is garbage now; the old node's image is
    // still valid.
    free_node(s, cur);
    cache_mark_changed(s);
    return 0;
  }
  old->next = *list;
  *list = old;
  prop_lists_changed(s);
  cache_mark_changed(s);
  return 0;
}

TreeRequest prop_request(int code, const char* name, const char* world, const char* prop) {
  TreeRequest r;
  r.code = code;
  r.name1 = name;
  r.world1 = world;
  r.prop = prop;
  tree_request(r);
  return r;
}

int kind_of_code(int code) {
  return (code == kJournalChangeMethod || code == kJournalCreateMethod ||
          code == kJournalDeleteMethod) ? kKindMethod : kKindSlot;
}

int undo_property(const JournalRecord& r) {
  sob* s = record_of(r.text1, r.text2);
  if (s == nullptr) return 1;
  int kind = kind_of_code(r.code);
  bool method = kind == kKindMethod;
  switch (r.code) {
    case kJournalChangeMethod:
    case kJournalChangeSlot:
      return restore_newest_lost(s, kind, r.text3);
    case kJournalCreateMethod:
    case kJournalCreateSlot:
      if (drop_property_unjournaled(s, kind, r.text3) != 0) return 1;
      prop_request(method ? kCodeOuttabMethod : kCodeOuttabSlotDef, r.text1, r.text2, r.text3);
      return 0;
    default: {  // deleted
      if (restore_newest_lost(s, kind, r.text3) != 0) return 1;
      TreeRequest t = prop_request(method ? kCodeIntabMethod : kCodeIntabSlotDef, r.text1,
                                   r.text2, r.text3);
      return t.result >= 0 || t.result == -3 ? 0 : 1;
    }
  }
}

int arc_request(int base, const ObjectId& son, const ObjectId& father, bool create) {
  bool same = false;
  TreeRequest r;
  r.code = base + tree_variant(son.world, father.world, tree_current_world(), &same);
  r.name1 = son.name;
  r.world1 = son.world;
  r.name2 = father.name;
  r.world2 = father.world;
  r.result = create ? 1 : 0;
  tree_request(r);
  return r.result;
}

ObjectId id_of(const char* name, const char* world) {
  ObjectId id;
  copy_cut(id.name, sizeof id.name, name);
  copy_cut(id.world, sizeof id.world, world);
  return id;
}

int undo_arc(const JournalRecord& r, const JournalRecord& father) {
  ObjectId son = id_of(r.text1, r.text2);
  ObjectId fa = id_of(father.text1, father.text2);
  int base = r.code == kJournalAddArc ? kCodeRemoveArc : kCodeAddArc;
  int rc = arc_request(base, son, fa, false);
  if (sob* s = cache_lookup(son.name, son.world); s != nullptr) cache_mark_changed(s);
  return rc >= 0 ? 0 : 1;
}

int undo_new_object(const JournalRecord& r) {
  TreeRequest t;
  t.code = kCodeDeleteObject;
  t.name1 = r.text1;
  t.world1 = r.text2;
  tree_request(t);
  if (t.result < 0 && t.result != -1) return 1;
  if (sob* s = cache_lookup(r.text1, r.text2); s != nullptr) return cache_delete_object(s);
  return 0;
}

// Re-enters the names of a re-created object's properties into the tree.
void enter_property_names(sob* s) {
  for (PropertyNode* n = s->methods; n != nullptr; n = n->next)
    prop_request(kCodeIntabMethod, s->name, s->world, n->rec.name);
  for (PropertyNode* n = s->slots; n != nullptr; n = n->next)
    prop_request(kCodeIntabSlotDef, s->name, s->world, n->rec.name);
}

// Re-creates a deleted object: the arc to its first father with the create flag, the other
// arcs, then its record from the copy.
int undo_delete_object(const JournalRecord& r, int32_t copy_block,
                       const std::vector<JournalRecord>& fathers) {
  if (fathers.empty()) return 1;
  std::vector<uint8_t> data;
  if (read_copy(copy_block, &data) != 0) return 1;
  ObjectId son = id_of(r.text1, r.text2);
  for (std::size_t i = 0; i < fathers.size(); ++i) {
    ObjectId fa = id_of(fathers[i].text1, fathers[i].text2);
    int rc = arc_request(kCodeAddArc, son, fa, i == 0);
    if (rc < 0 && i == 0) return 1;
  }
  sob* s = cache_lookup(son.name, son.world);
  if (s == nullptr) s = cache_new_object(son.name, son.world);
  if (s == nullptr) return 1;
  if (!decode_stored_form(data, s).ok()) return 1;
  // The copy's save state is that of the object when it was deleted; its blocks in the object
  // file were released with it, so it comes back as a new object. The chains of its compiled
  // images were kept for this moment and belong to it again.
  s->flags = (s->flags & ~kObjSaveStateMask) | kSaveNew;
  s->first_block = -1;
  s->last_block = -1;
  if (cache_read_images(s) != 0) return 1;
  enter_property_names(s);
  return 0;
}

// The image chains that the journaled deletions keep, by world. Read before the records are
// dropped at the end of the outermost step. A world deleted later in the step took its object
// file with it: its chains are not released into a file of the same name made afterwards.
std::vector<std::pair<std::string, std::vector<int32_t>>> kept_image_chains() {
  std::vector<std::pair<std::string, std::vector<int32_t>>> out;
  for (int n = 0; n < record_count; ++n) {
    JournalRecord r, count;
    if (!read_record(n, &r)) continue;
    if (r.code == kJournalDeleteWorld) {
      std::erase_if(out, [&](const auto& kept) { return kept.first == r.text1; });
      continue;
    }
    if (n == 0 || r.code != kJournalDeleteObject || !read_record(n - 1, &count)) continue;
    std::vector<uint8_t> data;
    std::vector<int32_t> blocks;
    if (read_copy(count.code, &data) != 0) continue;
    stored_image_blocks(data, &blocks);  // a damaged copy gives back what it names intact
    if (!blocks.empty()) out.emplace_back(r.text2, std::move(blocks));
  }
  return out;
}

// --- Worlds --------------------------------------------------------------------------------------

int make_world_current(const char* world) {
  TreeRequest r;
  r.code = kCodeWorldFlags;
  r.world1 = world;
  r.result = 300;
  tree_request(r);
  if (r.result < 0) return 1;
  if (cache_open_object_file(world) < 0) return 1;
  tree_set_current_world(world);
  tree_set_world_protection(static_cast<uint8_t>(r.world_flags));
  return 0;
}

int undo_make_world(const JournalRecord& r) {
  if (std::strcmp(tree_current_world(), r.text1) == 0)
    make_world_current(r.text2[0] != '\0' ? r.text2 : kSystemWorld);
  TreeRequest t;
  t.code = kCodeDeleteWorld;
  t.world1 = r.text1;
  tree_request(t);
  if (t.result < 0) return 1;
  if (OdbFileSystem* fs = cache_file_system(); fs != nullptr) {
    fs->remove_file(object_file_path(r.text1));
    fs->remove_dir(r.text1);
  }
  return 0;
}

int undo_delete_world(const JournalRecord& r) {
  TreeRequest t;
  t.code = kCodeCreateWorld;
  t.world1 = r.text1;
  tree_request(t);
  if (t.result < 0) return 1;
  OdbFileSystem* fs = cache_file_system();
  int32_t eof = 0;
  if (fs == nullptr || !init_object_file(*fs, object_file_path(r.text1), false, &eof).ok())
    return 1;
  TreeRequest e;
  e.code = kCodePutEof;
  e.world1 = r.text1;
  e.result = eof;
  tree_request(e);
  return e.result < 0 ? 1 : 0;
}

// --- Undo and commit -------------------------------------------------------------------------

// Undoes the newest record (and the records it owns) and drops them. 0, or 1 when the change
// could not be undone (the records are dropped all the same).
int undo_newest() {
  JournalRecord r;
  if (!read_record(record_count - 1, &r)) {
    unjournal();
    return 1;
  }
  int rc = 0;
  int owned = 0;
  switch (r.code) {
    case kJournalChangeMethod: case kJournalChangeSlot:
    case kJournalCreateMethod: case kJournalCreateSlot:
    case kJournalDeleteMethod: case kJournalDeleteSlot:
      rc = undo_property(r);
      break;
    case kJournalNewObject:
      rc = undo_new_object(r);
      break;
    case kJournalDeleteObject: {
      JournalRecord count;
      rc = 1;
      if (read_record(record_count - 2, &count) && count.step >= 0 &&
          count.step <= record_count - 2) {
        std::vector<JournalRecord> fathers;
        for (int i = 0; i < count.step; ++i) {
          JournalRecord f;
          if (!read_record(record_count - 3 - i, &f)) break;
          fathers.insert(fathers.begin(), f);
        }
        owned = 1 + count.step;
        if (static_cast<int>(fathers.size()) == count.step)
          rc = undo_delete_object(r, count.code, fathers);
      }
      break;
    }
    case kJournalObjectFlags: {
      sob* s = record_of(r.text1, r.text2);
      rc = 1;
      if (s != nullptr) {
        // The save state, the in-use mark and the world flags in the high half stay.
        constexpr uint32_t kRestored = 0xFFFFu & ~kObjSaveStateMask & ~kObjInUse;
        uint32_t old = static_cast<uint32_t>(std::strtoul(r.text3, nullptr, 10)) & kRestored;
        s->flags = (s->flags & ~kRestored) | old;
        cache_mark_changed(s);
        rc = 0;
      }
      break;
    }
    case kJournalChangeWorld:
      rc = make_world_current(r.text1);
      break;
    case kJournalMakeWorld:
      rc = undo_make_world(r);
      break;
    case kJournalDeleteWorld:
      rc = undo_delete_world(r);
      break;
    case kJournalRemoveArc:
    case kJournalAddArc: {
      JournalRecord father;
      owned = 1;
      rc = read_record(record_count - 2, &father) && father.code == kJournalFather
               ? undo_arc(r, father) : 1;
      break;
    }
    default:
      rc = 1;  // a stray father record: nothing to undo
      break;
  }
  for (int i = 0; i <= owned && record_count > 0; ++i) unjournal();
  return rc;
}

// The number of records the record at n owns below it (father and count records).
int owned_below(int n, const JournalRecord& r) {
  if (r.code == kJournalRemoveArc || r.code == kJournalAddArc) return 1;
  if (r.code != kJournalDeleteObject) return 0;
  JournalRecord count;
  if (!read_record(n - 1, &count) || count.step < 0 || count.step > n - 1) return 0;
  return 1 + count.step;
}

// The end of the outermost step: the kept old versions are released and no node keeps a
// step number, so that a later step journals its first change of every property again.
void settle_object(sob* s) {
  bool touched = s->lost != nullptr;
  while (PropertyNode* n = s->lost) {
    s->lost = n->next;
    free_node(s, n);
  }
  for (PropertyNode* list : {s->slots, s->methods})
    for (PropertyNode* n = list; n != nullptr; n = n->next)
      if (n->version != 0) {
        n->version = 0;
        touched = true;
      }
  if (touched) cache_mark_changed(s);
}

// A nested step's nodes now belong to the enclosing step.
void lower_versions(sob* s, int step) {
  for (PropertyNode* list : {s->slots, s->methods, s->lost})
    for (PropertyNode* n = list; n != nullptr; n = n->next)
      if (n->version >= step) n->version = step - 1;
}

bool is_property_code(int code) {
  return code == kJournalChangeMethod || code == kJournalChangeSlot ||
         code == kJournalCreateMethod || code == kJournalCreateSlot ||
         code == kJournalDeleteMethod || code == kJournalDeleteSlot;
}

// The objects whose properties records of `step` and above changed and that still exist
// (an object deleted later in the step has nothing left to settle).
std::set<std::pair<std::string, std::string>> changed_objects(int step) {
  std::set<std::pair<std::string, std::string>> objects;
  for (int n = 0; n < record_count; ++n) {
    JournalRecord r;
    if (!read_record(n, &r)) continue;
    if (r.code == kJournalFather) continue;
    if (n + 1 < record_count) {
      JournalRecord next;
      // The count record before code 11 carries no step.
      if (read_record(n + 1, &next) && next.code == kJournalDeleteObject && r.text1[0] == '\0') continue;
    }
    if (r.step < step) continue;
    if (is_property_code(r.code)) objects.emplace(r.text1, r.text2);
    if (r.code == kJournalDeleteObject) objects.erase({r.text1, r.text2});
  }
  return objects;
}

int hook_rollback(int level) { return undo_step(level); }
int hook_commit(int level) { return commit_step(level); }

int prop_journal(int step, const char* object, const char* world, const char* prop, int code) {
  return journal(step, object, world, prop, code);
}

bool journaling() { return g.undo_level > 0; }

int fathers_of(const char* name, const char* world, std::vector<Father>* fathers);
int journal_deletion(const char* name, const char* world, const std::vector<Father>& fathers,
                     int32_t first, int* records);

}  // namespace

// --- The journal -----------------------------------------------------------------------------

int journal(int step, const char* text1, const char* text2, const char* text3, int code) {
  JournalRecord r;
  r.step = step;
  r.code = code;
  put_text(r.text1, text1);
  put_text(r.text2, text2);
  put_text(r.text3, text3);
  int n = record_count;
  if (n < kJournalInMemory) {
    in_memory.push_back(r);
    ++record_count;
    return 0;
  }
  if (n == kJournalInMemory) {
    std::string path = undo_temp_path("STMP");
    DiskFileSystem fs = journal_fs();
    if (path.empty() || !fs.create_empty(path).ok()) {
      err_print(225);
      return 1;
    }
    file_path = path;
  }
  if (!write_record(n, r)) {
    err_print(225);
    if (n == kJournalInMemory) {
      journal_fs().remove_file(file_path);
      file_path.clear();
    }
    return 1;
  }
  ++record_count;
  return 0;
}

void unjournal() {
  if (record_count == 0) return;
  --record_count;
  if (record_count < kJournalInMemory) {
    in_memory.pop_back();
    return;
  }
  if (record_count == kJournalInMemory) {
    DiskFileSystem fs = journal_fs();
    if (!fs.remove_file(file_path).ok()) err_print(226);
    file_path.clear();
  }
}

int journal_size() { return record_count; }

bool journal_record(int n, JournalRecord* out) { return read_record(n, out); }

bool journal_file_exists() {
  if (file_path.empty()) return false;
  DiskFileSystem fs = journal_fs();
  return fs.exists(file_path);
}

int undo_step(int step) {
  TreeRequest on;
  on.code = kCodeRestoreOn;
  tree_request(on);
  bool failed = false;
  while (record_count > 0) {
    JournalRecord r;
    if (!read_record(record_count - 1, &r)) {
      failed = true;
      unjournal();
      continue;
    }
    if (r.step < step) break;
    if (undo_newest() != 0) failed = true;
  }
  if (step <= 1) close_undo_store();
  TreeRequest off;
  off.code = kCodeRestoreOff;
  tree_request(off);
  if (failed) {
    err_print(223);
    return 1;
  }
  return 0;
}

int commit_step(int step) {
  if (step <= 1) {
    std::set<std::pair<std::string, std::string>> objects = changed_objects(0);
    auto kept = kept_image_chains();
    while (record_count > 0) unjournal();
    for (const auto& [world, blocks] : kept) cache_release_image_chains(world.c_str(), blocks);
    for (const auto& [name, world] : objects)
      if (sob* s = record_of(name.c_str(), world.c_str()); s != nullptr) settle_object(s);
    close_undo_store();
    return 0;
  }
  std::set<std::pair<std::string, std::string>> objects = changed_objects(step);
  int n = record_count - 1;
  while (n >= 0) {
    JournalRecord r;
    if (!read_record(n, &r) || r.step < step) break;
    int below = owned_below(n, r);
    r.step = step - 1;
    write_record(n, r);
    // Father records carry the step too; the count record of code 11 keeps its count.
    for (int i = 1; i <= below; ++i) {
      JournalRecord f;
      if (read_record(n - i, &f) && f.code == kJournalFather && f.step >= step) {
        f.step = step - 1;
        write_record(n - i, f);
      }
    }
    n -= 1 + below;
  }
  for (const auto& [name, world] : objects)
    if (sob* s = record_of(name.c_str(), world.c_str()); s != nullptr) lower_versions(s, step);
  return 0;
}

void journal_reset() {
  while (record_count > 0) unjournal();
  close_undo_store();
}

// --- Recording helpers ---------------------------------------------------------------------

int journal_new_object(const char* name, const char* world) {
  if (!journaling()) return 0;
  return journal(g.undo_level, name, world, "", kJournalNewObject);
}

int journal_arc(int code, const ObjectId& son, const ObjectId& father) {
  if (!journaling()) return 0;
  if (journal(g.undo_level, father.name, father.world, "", kJournalFather) != 0) return 1;
  if (journal(g.undo_level, son.name, son.world, "", code) != 0) {
    unjournal();
    return 1;
  }
  return 0;
}

int journal_delete_object(const char* name, const char* world,
                          const std::vector<ObjectId>* given, int* records) {
  *records = 0;
  if (!journaling()) return 0;
  sob* s = record_of(name, world);
  if (s == nullptr) return 1;
  std::vector<Father> fathers;
  if (given != nullptr)
    for (const ObjectId& f : *given) fathers.push_back({f.name, f.world});
  else if (fathers_of(name, world, &fathers) != 0)
    return 1;
  // The record may have moved while the tree answered.
  s = record_of(name, world);
  int32_t first = -1;
  // The copy names the chains of the compiled images; they must hold the present values.
  if (s == nullptr || cache_write_images(s) != 0 || save_copy(*s, fathers, &first) != 0)
    return 1;
  return journal_deletion(name, world, fathers, first, records);
}

namespace {

int fathers_of(const char* name, const char* world, std::vector<Father>* fathers) {
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  TreeRequest fr;
  fr.code = kCodeFathers;
  fr.name1 = name;
  fr.world1 = world;
  fr.list_pool = &sp;
  tree_request(fr);
  for (const Val* v = fr.list; v != nullptr && !is_one(v); v = v->next) {
    if (!is_text_type(v->Typ) || v->tep == nullptr) continue;
    ObjectId id;
    if (parse_object_id(text_of(v), &id) == 0) fathers->push_back({id.name, id.world});
  }
  release_pool(&sp);
  return fr.result < 0 && fr.list == nullptr ? 1 : 0;
}

int journal_deletion(const char* name, const char* world, const std::vector<Father>& fathers,
                     int32_t first, int* records) {
  for (const Father& f : fathers) {
    if (journal(g.undo_level, f.name.c_str(), f.world.c_str(), "", kJournalFather) != 0) break;
    ++*records;
  }
  bool ok = *records == static_cast<int>(fathers.size());
  // The count record: the number of fathers in the step field, the copy's block in the code.
  if (ok) ok = journal(static_cast<int>(fathers.size()), "", "", "", first) == 0;
  if (ok) ++*records;
  if (ok) ok = journal(g.undo_level, name, world, "", kJournalDeleteObject) == 0;
  if (!ok) {
    unjournal_records(*records);
    *records = 0;
    return 1;
  }
  ++*records;
  return 0;
}

}  // namespace

void unjournal_records(int n) {
  for (int i = 0; i < n; ++i) unjournal();
}

int journal_object_flags(const char* name, const char* world, uint32_t old_flags) {
  if (!journaling()) return 0;
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(old_flags & 0xFFFFu));
  return journal(g.undo_level, name, world, text, kJournalObjectFlags);
}

int journal_world(int code, const char* world) {
  if (!journaling()) return 0;
  const char* before = code == kJournalMakeWorld ? tree_current_world() : "";
  return journal(g.undo_level, world, before, "", code);
}

void install_undo_journal() {
  set_prop_journal(prop_journal);
  UndoHooks hooks;
  hooks.rollback = hook_rollback;
  hooks.commit = hook_commit;
  set_undo_hooks(hooks);
  set_send_undo_hooks(hooks);
}

}  // namespace quarn
