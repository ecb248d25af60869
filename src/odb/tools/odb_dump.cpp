/*
 * Turns a database into source text from which its worlds and objects can be made again.
 * dump_database opens the database through a file layer that keeps changes in memory; Dumper::run
 * then asks the tree for the worlds and their objects and reads each object into an ObjectDump, a
 * set of finished source lines. Emitting starts once the reading is over, because a line may name
 * an object read later: worlds come first, then objects with fathers before sons, references, card
 * texts, and last rights, traces and aliases. The helpers for cells and names quote their output
 * so that the reader or the receiving primitive gets the same value back. The open database, the
 * object cache and the overlay are global state, so one dump runs at a time and the overlay goes
 * only after the database is abandoned.
 */
#include "odb/tools/odb_dump.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/reader.h"
#include "core/value.h"
#include "core/varnames.h"
#include "odb/cache/object_cache.h"
#include "odb/cache/property_access.h"
#include "odb/cache/stored_form.h"
#include "odb/db/database.h"
#include "odb/db/db_lock.h"
#include "odb/format/object_file.h"
#include "odb/format/odb_file.h"
#include "odb/prims/cards.h"
#include "odb/prims/method_send.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

// --- A layer that keeps every change in memory ------------------------------------------------

// Reads go to the disk until a file is changed; from then on its bytes live here. Removed files
// and directories are remembered as gone. Nothing reaches the disk.
class CopyOnWriteFileSystem final : public OdbFileSystem {
 public:
  // Keeps a reference only, so `disk` must outlive this object.
  explicit CopyOnWriteFileSystem(OdbFileSystem& disk) : disk_(disk) {}

  Status read_file(const std::string& path, std::vector<uint8_t>* out) override {
    // The copy in memory is asked first, because after a change the bytes on the disk are out of
    // date.
    if (auto it = files_.find(path); it != files_.end()) {
      *out = it->second;
      return Status::Ok();
    }
    // A removed file is still on the disk, so without this test it would come back.
    if (gone_.count(path)) return Status::NotFound("no file " + path);
    return disk_.read_file(path, out);
  }
  Status read_at(const std::string& path, uint64_t offset, uint8_t* dst, std::size_t size,
                 std::size_t* got) override {
    *got = 0;
    if (auto it = files_.find(path); it != files_.end()) {
      const auto& b = it->second;
      // Reading at or past the end succeeds with *got left at 0. A read that crosses the end is
      // cut short: 4 bytes from offset 8 of a 10-byte file give 2.
      if (offset >= b.size()) return Status::Ok();
      std::size_t n = std::min<std::size_t>(size, b.size() - static_cast<std::size_t>(offset));
      std::memcpy(dst, b.data() + offset, n);
      *got = n;
      return Status::Ok();
    }
    if (gone_.count(path)) return Status::NotFound("no file " + path);
    return disk_.read_at(path, offset, dst, size, got);
  }
  Status write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                  std::size_t size) override {
    // Both numbers are bounded before they are added, so a wild offset from a damaged record is
    // refused here and does not become a huge resize below.
    if (offset > kMaxReadFile || size > kMaxReadFile) return Status::NoSpace("too large: " + path);
    // With `create` true a missing file is started empty, so null can only mean that the disk's
    // copy could not be read.
    std::vector<uint8_t>* b = own(path, true);
    if (b == nullptr) return Status::IoError("cannot read " + path);
    std::size_t end = static_cast<std::size_t>(offset) + size;
    // A write beyond the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make
    // it 24 bytes long, with bytes 10 to 19 zero.
    if (b->size() < end) b->resize(end, 0);
    // memcpy must not be given a null pointer even for zero bytes, and an empty vector's data()
    // may be null.
    if (size > 0) std::memcpy(b->data() + offset, src, size);
    return Status::Ok();
  }
  Status create_empty(const std::string& path) override {
    // Makes the entry or empties the one that is there; either way it now hides the disk's file of
    // that name.
    files_[path].clear();
    gone_.erase(path);
    return Status::Ok();
  }
  Status remove_file(const std::string& path) override {
    if (!exists(path)) return Status::NotFound("no file " + path);
    // Both steps are needed: dropping the copy alone would let the disk's file show through again.
    files_.erase(path);
    gone_.insert(path);
    return Status::Ok();
  }
  Status rename_file(const std::string& from, const std::string& to) override {
    // Brings the source into memory first, so a file that so far exists only on the disk can be
    // renamed too.
    std::vector<uint8_t>* b = own(from, false);
    if (b == nullptr) return Status::NotFound("no file " + from);
    // `b` points into the map entry erased next, so the bytes are moved out before that. The
    // target is set last, which also keeps the file when both names are the same.
    std::vector<uint8_t> bytes = std::move(*b);
    files_.erase(from);
    gone_.insert(from);
    files_[to] = std::move(bytes);
    gone_.erase(to);
    return Status::Ok();
  }
  Status make_dir(const std::string& path) override {
    gone_.erase(path);
    dirs_.insert(path);
    return Status::Ok();
  }
  Status remove_dir(const std::string& path) override {
    dirs_.erase(path);
    gone_.insert(path);
    return Status::Ok();
  }
  bool exists(const std::string& path) override {
    if (files_.count(path) || dirs_.count(path)) return true;
    if (gone_.count(path)) return false;
    return disk_.exists(path);
  }
  Status file_size(const std::string& path, uint64_t* size) override {
    if (auto it = files_.find(path); it != files_.end()) {
      *size = it->second.size();
      return Status::Ok();
    }
    if (gone_.count(path)) return Status::NotFound("no file " + path);
    return disk_.file_size(path, size);
  }
  Status truncate_file(const std::string& path, uint64_t size) override {
    if (size > kMaxReadFile) return Status::NoSpace("too large: " + path);
    // A missing file is not created here. A size above the present one lengthens the file with
    // zeros.
    std::vector<uint8_t>* b = own(path, false);
    if (b == nullptr) return Status::NotFound("no file " + path);
    b->resize(static_cast<std::size_t>(size), 0);
    return Status::Ok();
  }
  // With the bytes held in memory there is nothing to flush; reporting success lets the callers'
  // commit steps go on.
  Status sync_file(const std::string&) override { return Status::Ok(); }
  Status sync_dir(const std::string&) override { return Status::Ok(); }
  Status sync_all() override { return Status::Ok(); }

 private:
  // The bytes of `path` held here, copied from the disk on first use; null when the file does
  // not exist (and `create` is false) or cannot be read.
  std::vector<uint8_t>* own(const std::string& path, bool create) {
    if (auto it = files_.find(path); it != files_.end()) return &it->second;
    std::vector<uint8_t> bytes;
    // A path marked gone counts as missing although the disk still has it, so a file written again
    // after its removal starts empty and not with its old bytes.
    if (!gone_.count(path) && disk_.exists(path)) {
      if (!disk_.read_file(path, &bytes).ok()) return nullptr;
    } else if (!create) {
      return nullptr;
    }
    gone_.erase(path);
    // The pointer stays good until the entry is erased, since a std::map does not move its
    // elements when others come or go.
    return &(files_[path] = std::move(bytes));
  }

  OdbFileSystem& disk_;
  // Whole contents of the files changed so far. A path entered here is taken out of gone_ in the
  // same step, and remove_file does the reverse; the lookups rely on the two not disagreeing.
  std::map<std::string, std::vector<uint8_t>> files_;
  std::set<std::string> dirs_;
  std::set<std::string> gone_;
};

// Owns the layer, because the wrapper function can hand the database only a bare pointer.
// dump_database resets it after the database has been abandoned.
std::unique_ptr<CopyOnWriteFileSystem> overlay;

// Passed to set_database_file_wrapper as a plain function, which is why the result lives in a
// global. A second call would destroy the layer of the first.
OdbFileSystem* overlay_wrapper(OdbFileSystem* disk) {
  overlay = std::make_unique<CopyOnWriteFileSystem>(*disk);
  return overlay.get();
}

// --- Values as source text ---------------------------------------------------------------------

// How the primitive that reads an operand treats it.
enum class Operand {
  kEvaluated,  // as: values, pc: definitions, new: receivers: every element is evaluated
  kMethod,     // am: elements: lists and variables evaluated, backquotes taken off
  kAsWritten,  // as: definitions that are no computation: backquotes taken off
};


// Writes the form's sign and the entry's name, such as ?x or *x. Where there is no entry, or it is
// the self or the anonymous one, the cell's own text is copied unchanged.
void put_variable(std::string& out, const char* cell_text) {
  VarRef ref = var_ref_of_cell_text(cell_text);
  if (ref.entry == nullptr || ref.entry == self_entry() || ref.entry == anonymous_entry()) {
    out += cell_text;
    return;
  }
  out += ref.form == VarForm::Star ? '*' : '?';
  out += entry_name(ref.entry);
}

// Declared ahead because put_cell and put_chain call each other for nested lists.
void put_chain(std::string& out, const Val* chain);

// One cell as the reader reads it back into the same cell.
void put_cell(std::string& out, const Val* v) {
  int32_t t = plain_type(v->Typ);
  char buf[64];
  switch (t) {
    case T_INT: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(int_of(v))); out += buf; return;
    // The suffix keeps the type apart: the value 5 is written 5 from a T_INT cell and 5L from a
    // T_LONG one.
    case T_LONG: std::snprintf(buf, sizeof buf, "%ldL", static_cast<long>(int_of(v))); out += buf; return;
    // %f keeps a decimal point even for whole values, so 2 is written 2.000000 and not in the form
    // used for T_INT.
    case T_FLOAT:
      std::snprintf(buf, sizeof buf, "%f", static_cast<double>(float_of(v)));
      out += buf;
      return;
    case T_NIL: out += "NIL"; return;
    case T_STRING: append_string_text(out, v->tep != nullptr ? text_of(v) : "\""); return;
    case T_VAR:
      if (v->tep != nullptr) put_variable(out, text_of(v));
      return;
    // The three list types share the brackets; a T_QLIST is told apart by the mark after the
    // closing one, as in (a b)'.
    case T_LIST:
    case T_FORMAT:
    case T_QLIST:
      out += '(';
      put_chain(out, sub_of(v));
      out += t == T_QLIST ? ")'" : ")";
      return;
    case T_QUOTE:
      out += '`';
      if (v->tep != nullptr) put_cell(out, sub_of(v));
      return;
    default: break;
  }
  if (v->tep != nullptr && (t == T_NAME || t == T_NAME2 || t == T_COMMENT || is_prim_type(t)))
    out += text_of(v);
}

// put_chain and operands ask this before they add a blank, so a refused cell leaves no stray
// separator. It must be kept in step with put_cell: a type handled only there would be dropped
// without notice.
bool written(const Val* v) {
  int32_t t = plain_type(v->Typ);
  return t == T_INT || t == T_LONG || t == T_FLOAT || t == T_NIL || t == T_STRING || t == T_VAR ||
         is_structured_type(t) || ((t == T_NAME || t == T_NAME2 || t == T_COMMENT || is_prim_type(t)) &&
                                   v->tep != nullptr);
}

void put_chain(std::string& out, const Val* chain) {
  bool first = true;
  // A chain ends at a null pointer or at a cell that is_one recognises; both tests are needed
  // wherever a chain is walked.
  for (const Val* v = chain; v != nullptr && !is_one(v); v = v->next) {
    if (!written(v)) continue;
    if (!first) out += ' ';
    first = false;
    put_cell(out, v);
  }
}

// Whether `text` reads back as one name cell of that text.
bool reads_as_name(const std::string& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxNameChars)) return false;
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  // The reader's state is global, so it is saved and put back around this trial read.
  ReaderState saved = save_reader();
  Val* v = read_text(text.c_str(), &sp);
  restore_reader(saved);
  // A second cell, another type or a changed text each give false: 12 reads as a number, and a
  // text with a blank in it does not read as one name. The answer is worked out before the pool is
  // released because `v` lies in that pool.
  bool ok = v != nullptr && v->next == nullptr && (plain_type(v->Typ) == T_NAME || is_prim_type(v->Typ)) &&
            v->tep != nullptr && text == text_of(v);
  release_pool(&sp);
  return ok;
}

// A property or object name as an operand: the name itself, or a string of it when the name
// would read back as something else (a number, say); both give the primitives the same text.
std::string name_operand(const std::string& name) {
  if (reads_as_name(name)) return name;
  std::string out;
  append_string_text(out, name.c_str());
  return out;
}

// The cells that need no backquote where operands are evaluated. Lists, variables, primitive names
// and comments are not among them; written bare, a list would be run and a variable replaced by
// its value.
bool self_evaluating(const Val* v) {
  int32_t t = plain_type(v->Typ);
  return is_number_type(t) || t == T_STRING || t == T_NIL || t == T_NAME || t == T_NAME2;
}

// The elements of `chain` as operands of the given kind, separated by blanks.
std::string operands(const Val* chain, Operand kind) {
  std::string out;
  // The kind decides only about the backquote in front of a cell. The chain 3 (a b) ?x becomes 3
  // `(a b) `?x for kEvaluated and kMethod, but stays 3 (a b) ?x for kAsWritten.
  for (const Val* v = chain; v != nullptr && !is_one(v); v = v->next) {
    if (!written(v)) continue;
    if (!out.empty()) out += ' ';
    int32_t t = plain_type(v->Typ);
    bool quote = false;
    switch (kind) {
      case Operand::kEvaluated: quote = !self_evaluating(v); break;
      case Operand::kMethod:
        // A => inside a pattern or body needs the backquote as well, since read_method writes a
        // bare => to part the two.
        quote = t == T_VAR || t == T_LIST || t == T_QUOTE || t == T_COMMENT || is_name(v, "=>");
        break;
      // The receiving primitive takes one backquote off, so a cell that is itself a quote is given
      // a second one.
      case Operand::kAsWritten: quote = t == T_QUOTE; break;
    }
    if (quote) out += '`';
    put_cell(out, v);
  }
  return out;
}

// An absent value, or one with no cell that can be written, becomes NIL, so the as: line still has
// an operand after its colon.
std::string value_operands(const Val* value) {
  std::string s = value == nullptr ? std::string() : operands(value, Operand::kEvaluated);
  return s.empty() ? "NIL" : s;
}

// Only the first cell is looked at: a definition that begins with a list or a variable counts as a
// computation.
bool is_computation(const Val* def) {
  return def != nullptr && (def->Typ == T_LIST || def->Typ == T_VAR);
}

// A definition that as: takes as written: no element it would take for its ":" or refuse.
bool writable_as_definition(const Val* def) {
  // Besides computations, a name that starts with a colon anywhere in the definition rules the
  // plain form out, because as: would take it for the colon that begins the value. read_slot then
  // uses pc: instead.
  if (is_computation(def)) return false;
  for (const Val* v = def; v != nullptr && !is_one(v); v = v->next)
    if (is_name_like(v) && v->tep != nullptr && text_of(v)[0] == ':') return false;
  return true;
}

// The bits are protections, so a set bit takes its letter away: with only `w` set the result is
// r-x. Objects, properties and worlds have different bits, hence the masks as parameters.
std::string mode_letters(uint32_t flags, uint32_t r, uint32_t w, uint32_t x) {
  std::string s;
  s += (flags & r) ? '-' : 'r';
  s += (flags & w) ? '-' : 'w';
  s += (flags & x) ? '-' : 'x';
  return s;
}

// --- Reading the database ----------------------------------------------------------------------

struct ObjectKey {
  std::string world, name;
  bool operator<(const ObjectKey& o) const {
    return world != o.world ? world < o.world : name < o.name;
  }
  std::string id() const { return name + "/" + world; }
};

bool split_id(const std::string& id, ObjectKey* key) {
  // Splits at the last slash, so a/b/W gives the name a/b in world W. An id without a slash, or
  // with nothing on one side of it, is refused and `key` stays as it was.
  std::size_t slash = id.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return false;
  *key = {id.substr(slash + 1), id.substr(0, slash)};
  return true;
}

struct CardText {
  std::string text_object;  // full name
  std::string bytes;
};

// What one object contributes to the dump, as finished lines grouped by when they may run. `block`
// runs with the creation; the other groups wait until the objects exist and have been filled. It
// holds copies only, so the object's record may leave the cache afterwards.
struct ObjectDump {
  ObjectKey key;
  std::vector<ObjectKey> fathers;
  std::vector<std::string> block;       // creation, properties, priv:, compile:
  std::vector<std::string> references;  // refer: slt|met, with their priv: and compile:
  // Kept out of `block` so that emit can put protections after the lines that still write to the
  // object.
  std::vector<std::string> prop_rights;
  std::string object_right;
  bool traced = false;
  std::string alias_target;  // full name, empty when no alias
  bool alias_write_protected = false;
  // Unset when the object is no card or its text could not be read; a card with an empty text has
  // it set, and is still emitted.
  std::optional<CardText> card;
};

// Copies the texts, so the result stays good after the pool that holds the list is released. Cells
// without text are skipped.
std::vector<std::string> names_of(const Val* list) {
  std::vector<std::string> out;
  for (const Val* v = list; v != nullptr && !is_one(v); v = v->next)
    if (is_text_type(v->Typ) && v->tep != nullptr) out.emplace_back(text_of(v));
  return out;
}

// Reads the whole database into objects_ and only then writes text. The warnings vector belongs to
// the caller and must outlive the Dumper.
class Dumper {
 public:
  explicit Dumper(std::vector<std::string>* warnings) : warnings_(*warnings) {}
  ~Dumper() { release_pool(&sp_); }

  bool run(std::string* text);

 private:
  void warn(const std::string& w) { warnings_.push_back(w); }
  // The caller sets the code and names; the list is built in sp_, copied and released. Afterwards
  // r.list must not be used, while r.result still holds the answer, which `run` checks.
  std::vector<std::string> list_request(TreeRequest& r) {
    r.list_pool = &sp_;
    tree_request(r);
    // The list is the answer (request 90 answers -1 with its list).
    std::vector<std::string> out = names_of(r.list);
    release_pool(&sp_);
    return out;
  }
  sob* own_record(const ObjectKey& k);
  std::string creation(const ObjectDump& d);
  void read_object(const ObjectKey& k);
  void read_properties(sob* s, ObjectDump& d, bool text_object, bool card);
  void read_slot(sob* s, PropertyNode* n, ObjectDump& d);
  void read_method(sob* s, PropertyNode* n, ObjectDump& d);
  void read_card(sob* s, ObjectDump& d);
  std::vector<const ObjectDump*> creation_order() const;
  std::string emit(const std::vector<std::string>& worlds,
                   const std::map<std::string, uint32_t>& world_flags) const;

  std::vector<std::string>& warnings_;
  spkette sp_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  // Adding further objects does not move the entries, so references and pointers to an ObjectDump
  // stay good.
  std::map<ObjectKey, ObjectDump> objects_;
};

// The object's own record (an alias is not followed); null for an object never written,
// which has no properties.
sob* Dumper::own_record(const ObjectKey& k) {
  // The cache is asked first; only a record it does not hold is located through the tree and
  // loaded from its first block.
  if (sob* s = cache_lookup(k.name.c_str(), k.world.c_str())) return s;
  TreeRequest r;
  r.code = kCodeGetFirstBlock;
  r.name1 = k.name.c_str();
  r.world1 = k.world.c_str();
  tree_request(r);
  if (r.result < 0) return nullptr;
  return cache_load(k.name.c_str(), k.world.c_str(), r.result);
}

// The object made under its fathers, in their order, unless it exists already.
std::string Dumper::creation(const ObjectDump& d) {
  // For object a of world W with father F/W the line is ((a in: W) if: else: (F/W new: a/W));
  // several fathers go in as one quoted list, `(F/W G/W). The warnings do not hold the line back.
  const std::string id = d.key.id();
  // The full name is tested too, because it is longer and may pass the length limit where the
  // short name does not.
  if (!reads_as_name(d.key.name) || !reads_as_name(id))
    warn(id + ": the name does not read back as a name; the rebuild cannot name this object");
  std::string fathers;
  if (d.fathers.empty()) {
    warn(id + ": has no father; it is rebuilt as a son of TAVI/TAVI");
    fathers = "TAVI/TAVI";
  } else if (d.fathers.size() == 1) {
    fathers = d.fathers.front().id();
  } else {
    fathers = "`(";
    for (std::size_t i = 0; i < d.fathers.size(); ++i) fathers += (i ? " " : "") + d.fathers[i].id();
    fathers += ")";
  }
  return "((" + name_operand(d.key.name) + " in: " + d.key.world + ") if: else: (" + fathers +
         " new: " + id + "))";
}

void Dumper::read_object(const ObjectKey& k) {
  // The entry is made before anything can fail, so an object that cannot be read still has its
  // place among the fathers of its sons.
  ObjectDump& d = objects_[k];
  d.key = k;
  TreeRequest fr;
  fr.code = kCodeFathers;
  fr.name1 = k.name.c_str();
  fr.world1 = k.world.c_str();
  for (const std::string& f : list_request(fr)) {
    ObjectKey fk;
    if (split_id(f, &fk)) d.fathers.push_back(fk);
  }
  sob* s = own_record(k);
  if (s == nullptr) {
    if (!(k.name == kSystemObject && k.world == kSystemWorld)) d.block.push_back(creation(d));
    warn(k.id() + ": its stored form cannot be read; only the object itself is dumped");
    return;
  }
  // The record is marked in use while its properties are read, because read_card may load another
  // record into the cache meanwhile. The earlier state is kept so that a mark set by someone else
  // is not removed at the end.
  bool was_in_use = in_use(s);
  cache_mark_in_use(s);
  uint32_t flags = s->flags & 0xFFFFu;
  d.traced = (flags & kObjTraced) != 0;
  if (flags & (kObjReadProtected | kObjWriteProtected | kObjExecProtected))
    d.object_right = "(" + k.id() + " permit: " +
                     mode_letters(flags, kObjReadProtected, kObjWriteProtected, kObjExecProtected) + ")";
  bool text_object = has_text_extension(k.name);
  bool card = has_card_extension(k.name);
  read_properties(s, d, text_object, card);
  if (flags & kObjAlias) {
    for (PropertyNode* n = s->slots; n != nullptr; n = n->next) {
      if (std::strcmp(n->rec.name, "refer_to") != 0 || parse_node(s, n) != 0) continue;
      // The target is the first cell of the slot's definition, or of the list which that
      // definition consists of.
      const Val* f = n->rec.first;
      if (f != nullptr && f->Typ == T_LIST) f = sub_of(f);
      if (f != nullptr && is_name_like(f) && f->tep != nullptr) d.alias_target = text_of(f);
    }
    d.alias_write_protected = (flags & kObjWriteProtected) != 0;
    if (d.alias_write_protected)
      warn(k.id() + ": a write-protected alias cannot be made again; it is rebuilt writable");
  }
  // Looks the record up again instead of using `s`, so the mark is cleared only on a record that
  // the cache still holds.
  if (sob* again = cache_lookup(k.name.c_str(), k.world.c_str()); again != nullptr && !was_in_use)
    cache_clear_in_use(again);
}

// The slot value of `s` as a long integer; false when it is missing or not a number.
bool long_slot(sob* s, const char* name, int32_t* out) {
  // A slot that cannot be parsed is passed over like a missing one, and a float is refused. `out`
  // is written only on success, so a caller's preset value survives a failure.
  for (PropertyNode* n = s->slots; n != nullptr; n = n->next) {
    if (std::strcmp(n->rec.name, name) != 0 || parse_node(s, n) != 0) continue;
    const Val* v = n->rec.second;
    if (v == nullptr || !is_number_type(plain_type(v->Typ)) || plain_type(v->Typ) == T_FLOAT) return false;
    *out = int_of(v);
    return true;
  }
  return false;
}

// The slot name of element i of a list object: two characters from '0' to 'z'.
std::string element_slot(std::size_t i) {
  // 'z' is 122 and '0' is 48, which makes 75 characters. Element 0 is "00", 74 is "0z" and 75 is
  // "10".
  constexpr std::size_t kLetters = 'z' - '0' + 1;
  return {static_cast<char>('0' + i / kLetters), static_cast<char>('0' + i % kLetters)};
}

// The elements of a list object that listobj: makes again: the slots "00", "01", ... in turn,
// each a single value without definition or marks. Empty when it is no such object.
std::vector<PropertyNode*> list_elements(sob* s, const ObjectDump& d) {
  std::vector<PropertyNode*> out;
  if (!(s->flags & kObjListObject) || d.fathers.size() != 1 || d.fathers[0].world != kSystemWorld ||
      d.fathers[0].name != "ListObj")
    return out;
  // 75 * 75 is the number of names element_slot can form. The first missing or unsuitable slot
  // ends the search; the slots after it are dumped as ordinary ones.
  for (std::size_t i = 0; i < 75 * 75; ++i) {
    std::string name = element_slot(i);
    PropertyNode* found = nullptr;
    for (PropertyNode* n = s->slots; n != nullptr; n = n->next)
      if (name == n->rec.name) found = n;
    if (found == nullptr || parse_node(s, found) != 0 || found->rec.first != nullptr ||
        found->rec.second == nullptr || found->rec.second->next != nullptr || found->flags != 0)
      break;
    out.push_back(found);
  }
  return out;
}

// Fills d.block in running order: the creation, the text file, then slots and methods by name.
// Slots which the creating primitives make themselves are left out.
void Dumper::read_properties(sob* s, ObjectDump& d, bool text_object, bool card) {
  const std::string id = d.key.id();
  std::string made;
  std::vector<PropertyNode*> elements = list_elements(s, d);
  if ((s->flags & kObjListObject) && elements.empty())
    warn(id + ": the list-object mark is not rebuilt (its elements are, as slots)");
  if (d.key.name == kSystemObject && d.key.world == kSystemWorld) {
    // init: makes it.
  } else if (!elements.empty()) {
    // The elements stand inside one quoted list, so they are written by put_cell without
    // backquotes of their own: 1 and (a b) give `(1 (a b)).
    std::string list;
    for (PropertyNode* n : elements) {
      if (!list.empty()) list += ' ';
      put_cell(list, n->rec.second);
    }
    made = "((" + name_operand(d.key.name) + " in: " + d.key.world + ") if: else: (`(" + list +
           ") listobj: " + id + "))";
  } else {
    made = creation(d);
  }
  if (!made.empty()) d.block.push_back(made);
  int32_t ignored = 0;
  // The extension of the name is not enough; the object must also have a numeric eofbnr slot.
  // Otherwise it is dumped as an ordinary object.
  bool has_text_file = text_object && long_slot(s, "eofbnr", &ignored);
  if (has_text_file) d.block.push_back("(" + id + " mktextfile:)");
  // A negative fpos means that there is no chain to read; fpos and lpos are then dumped like other
  // slots.
  bool is_card = card && long_slot(s, "fpos", &ignored) && ignored >= 0;
  if (is_card) read_card(s, d);
  if (s->lost != nullptr) warn(id + ": versions kept for undo are not dumped");
  std::vector<PropertyNode*> slots, methods;
  for (PropertyNode* n = s->slots; n != nullptr; n = n->next) {
    // A name is skipped only together with its mark: a refer_to slot in an object that is no alias
    // is kept.
    std::string name = n->rec.name;
    if ((name == "refer_to" && (s->flags & kObjAlias)) || (has_text_file && name == "eofbnr") ||
        (is_card && (name == "fpos" || name == "lpos")) ||
        std::find(elements.begin(), elements.end(), n) != elements.end())
      continue;  // made again by refer: to:, mktextfile:, mkcard: and listobj:
    slots.push_back(n);
  }
  for (PropertyNode* n = s->methods; n != nullptr; n = n->next) methods.push_back(n);
  auto by_name = [](const PropertyNode* a, const PropertyNode* b) {
    return std::strcmp(a->rec.name, b->rec.name) < 0;
  };
  // Sorting makes the text independent of the order in which the properties are chained in the
  // record.
  std::sort(slots.begin(), slots.end(), by_name);
  std::sort(methods.begin(), methods.end(), by_name);
  for (PropertyNode* n : slots) read_slot(s, n, d);
  for (PropertyNode* n : methods) read_method(s, n, d);
}

// The lines that follow a property's creation: private mark, compiled image; and its rights.
void property_marks(const std::string& id, const char* kind, const std::string& name,
                    uint16_t flags, std::vector<std::string>* lines,
                    std::vector<std::string>* rights) {
  // `lines` receives what may follow the creation at once, and compile: has to come after the
  // property is defined. The permit: line goes to `rights`, which emit writes near the end.
  std::string operand = name_operand(name);
  if (flags & kPropPrivate) lines->push_back("(" + id + " priv: " + kind + " " + operand + ")");
  if (flags & kPropCompiled) lines->push_back("(" + id + " compile: " + kind + " " + operand + ")");
  if (flags & (kPropReadProtected | kPropWriteProtected | kPropExecProtected))
    rights->push_back("(" + id + " permit: " +
                      mode_letters(flags, kPropReadProtected, kPropWriteProtected, kPropExecProtected) +
                      " " + kind + " " + operand + ")");
}

// A reference property: its first value is (object/world property).
bool reference_target(const Val* first, std::string* target, std::string* property) {
  // Accepts exactly one list of two cells, a name and then a text, such as (b/W size). Any other
  // shape leaves the outputs alone, and the property is then dumped as an ordinary one in spite of
  // its reference mark.
  if (first == nullptr || first->Typ != T_LIST || first->next != nullptr) return false;
  const Val* t = sub_of(first);
  if (t == nullptr || !is_name_like(t) || t->tep == nullptr) return false;
  const Val* p = t->next;
  if (p == nullptr || !is_text_type(p->Typ) || p->tep == nullptr || p->next != nullptr) return false;
  *target = text_of(t);
  *property = text_of(p);
  return true;
}

void Dumper::read_slot(sob* s, PropertyNode* n, ObjectDump& d) {
  const std::string id = d.key.id();
  std::string name = n->rec.name;
  // parse_node must succeed before rec.first (the definition) and rec.second (the value) are used;
  // one bad slot costs only itself and a warning.
  if (parse_node(s, n) != 0) {
    warn(id + ": the slot " + name + " cannot be read; it is left out");
    return;
  }
  std::string operand = name_operand(name);
  std::string target, property;
  if ((n->flags & kPropReference) && reference_target(n->rec.first, &target, &property)) {
    // Goes to the references and not to the block, since the target may be an object that is
    // created later.
    d.references.push_back("(" + id + " refer: slt " + operand + " to: " + target + " " +
                           name_operand(property) + ")");
    property_marks(id, "slt", name, n->flags, &d.references, &d.prop_rights);
    return;
  }
  const Val* def = n->rec.first;
  std::string value = value_operands(n->rec.second);
  // A slot n with value 3 and no definition gives (a/W as: n : 3); a plain definition int goes in
  // front of the colon, (a/W as: n int : 3).
  if (def == nullptr) {
    d.block.push_back("(" + id + " as: " + operand + " : " + value + ")");
  } else if (writable_as_definition(def)) {
    d.block.push_back("(" + id + " as: " + operand + " " + operands(def, Operand::kAsWritten) +
                      " : " + value + ")");
  } else {
    // A computation would run on the value: the value goes in first, the definition after.
    d.block.push_back("(" + id + " as: " + operand + " : " + value + ")");
    // pc: evaluates its operands, so the definition is quoted here, unlike after as:.
    d.block.push_back("(" + id + " pc: " + operand + " " + operands(def, Operand::kEvaluated) + ")");
  }
  property_marks(id, "slt", name, n->flags, &d.block, &d.prop_rights);
}

void Dumper::read_method(sob* s, PropertyNode* n, ObjectDump& d) {
  const std::string id = d.key.id();
  std::string name = n->rec.name;
  if (parse_node(s, n) != 0) {
    warn(id + ": the method " + name + " cannot be read; it is left out");
    return;
  }
  std::string operand = name_operand(name);
  std::string target, property;
  if ((n->flags & kPropReference) && reference_target(n->rec.first, &target, &property)) {
    d.references.push_back("(" + id + " refer: met " + operand + " to: " + target + " " +
                           name_operand(property) + ")");
    property_marks(id, "met", name, n->flags, &d.references, &d.prop_rights);
    return;
  }
  // The stored name may carry a key after a "|"; am: is given only the part in front. Without a
  // "|" the whole name is taken.
  std::string base = name.substr(0, name.find('|'));
  // Rebuilding the name from the pattern shows whether am: would arrive at the same one. If not,
  // the method would come back under another name, so it is left out with a warning.
  if (method_key(base.c_str(), n->rec.first) != name) {
    warn(id + ": the method " + name + " is not named after its pattern; am: cannot make it again");
    return;
  }
  std::string line = "(" + id + " am: " + name_operand(base);
  std::string pattern = operands(n->rec.first, Operand::kMethod);
  std::string body = operands(n->rec.second, Operand::kMethod);
  if (!pattern.empty()) line += " " + pattern;
  line += " =>";
  if (!body.empty()) line += " " + body;
  d.block.push_back(line + ")");
  // The marks need the full stored name, not the base, to reach this one method.
  property_marks(id, "met", name, n->flags, &d.block, &d.prop_rights);
}

// A card's text: its chain in the text file of the object its textfile slot names, up to the
// end marker (without the blank that the writer puts before it).
void Dumper::read_card(sob* s, ObjectDump& d) {
  const std::string id = d.key.id();
  int32_t first = -1;
  long_slot(s, "fpos", &first);
  std::string text_name;
  for (PropertyNode* n = s->slots; n != nullptr; n = n->next)
    if (std::strcmp(n->rec.name, "textfile") == 0 && parse_node(s, n) == 0 && n->rec.second != nullptr &&
        is_text_type(n->rec.second->Typ) && n->rec.second->tep != nullptr)
      text_name = text_of(n->rec.second);
  ObjectKey tk;
  // A name without a world is looked for in the card's own world. An empty name becomes "/W",
  // which split_id refuses, so a missing textfile slot ends in the warning below.
  if (text_name.find('/') == std::string::npos) text_name += "/" + d.key.world;
  if (!split_id(text_name, &tk)) {
    warn(id + ": the card names no text object; its text is left out");
    return;
  }
  // Its eofbnr slot is used as the upper bound of the block numbers in the chain.
  sob* t = own_record(tk);
  int32_t eof = 0;
  if (t == nullptr || !long_slot(t, "eofbnr", &eof)) {
    warn(id + ": the text object " + text_name + " of the card has no text file; its text is left out");
    return;
  }
  OdbFileSystem* fs = cache_file_system();
  std::string path = tk.world + "/" + tk.name;
  CardText card{text_name, {}};
  bool marker = false;
  // Follows the links from block to block until the end marker or a link of -1. A block number
  // outside 0 to eof - 1 is refused, and as a sound chain has at most eof blocks, the step count
  // stops one that loops. A failure drops the whole text, not just the rest.
  for (int32_t b = first, steps = 0; b != -1 && !marker; ++steps) {
    int32_t link = -1;
    uint8_t data[kObjBlockData];
    if (b < 0 || b >= eof || steps > eof || fs == nullptr ||
        !read_object_block(*fs, path, b, &link, data).ok()) {
      warn(id + ": the text of the card cannot be read from " + path + "; it is left out");
      return;
    }
    for (int i = 0; i < kObjBlockData && !marker; ++i) {
      if (data[i] == 255) marker = true;
      else card.bytes.push_back(static_cast<char>(data[i]));
    }
    b = link;
  }
  // Without a marker the last byte belongs to the text and stays: "abc " before a marker gives
  // "abc".
  if (marker && !card.bytes.empty()) card.bytes.pop_back();  // the blank before the marker
  if (card.bytes.find('\0') != std::string::npos)
    warn(id + ": the card's text holds a NUL byte, which the rebuild cannot write");
  d.card = std::move(card);
}

// Fathers before sons; among the objects free to go, the first by world and name, and the
// fathers of one object in the order it has them where they share its world (so that the
// rebuilt world lists them in that order again); where the two clash, the order of fathers
// gives way.
std::vector<const ObjectDump*> Dumper::creation_order() const {
  // `hard` counts the fathers an object still waits for, `soft` the co-fathers that should come
  // before it. If S is father of A and B, and C has the fathers B and A, all in one world, then S
  // goes first; A is held back by its soft count, so B follows, then A, then C.
  std::map<ObjectKey, int> hard, soft;
  std::map<ObjectKey, std::vector<ObjectKey>> hard_next, soft_next;
  for (const auto& [k, d] : objects_) {
    // Adding 0 makes an entry for an object without fathers too; the loop that finds the first
    // free objects needs it.
    hard[k] += 0;
    soft[k] += 0;
    for (const ObjectKey& f : d.fathers) {
      // A father that is not in the dump would not be placed at all, and waiting for it would hold
      // the son back for good.
      if (!objects_.count(f)) continue;
      hard_next[f].push_back(k);
      ++hard[k];
    }
    // Only neighbours are linked: fathers A B C give A before B and B before C.
    for (std::size_t i = 0; i + 1 < d.fathers.size(); ++i) {
      const ObjectKey& a = d.fathers[i];
      const ObjectKey& b = d.fathers[i + 1];
      if (a.world != k.world || b.world != k.world || !objects_.count(a) || !objects_.count(b)) continue;
      soft_next[a].push_back(b);
      ++soft[b];
    }
  }
  // free_all holds objects that wait for nothing, free_hard those whose fathers are placed but
  // which a soft wish still holds back.
  std::set<ObjectKey> free_all, free_hard, done;
  for (const auto& [k, n] : hard)
    if (n == 0) (soft[k] == 0 ? free_all : free_hard).insert(k);
  std::vector<const ObjectDump*> order;
  while (order.size() < objects_.size()) {
    ObjectKey k;
    if (!free_all.empty()) {
      k = *free_all.begin();
    } else if (!free_hard.empty()) {
      // Nothing is entirely free, so a wish about the order of fathers is given up; the
      // fathers-first rule still holds.
      k = *free_hard.begin();
    } else {
      // A cycle in the tree (a damaged database): the rest in plain order.
      for (const auto& [key, d] : objects_)
        if (!done.count(key)) order.push_back(&d);
      break;
    }
    free_all.erase(k);
    free_hard.erase(k);
    done.insert(k);
    order.push_back(&objects_.at(k));
    auto release = [&](const ObjectKey& x) {
      // An object taken from free_hard may see its soft count fall later; without the `done` test
      // it would be placed twice.
      if (done.count(x) || hard[x] != 0) return;
      if (soft[x] == 0) {
        free_hard.erase(x);
        free_all.insert(x);
      } else {
        free_hard.insert(x);
      }
    };
    if (auto it = soft_next.find(k); it != soft_next.end())
      for (const ObjectKey& x : it->second) {
        --soft[x];
        release(x);
      }
    if (auto it = hard_next.find(k); it != hard_next.end())
      for (const ObjectKey& x : it->second) {
        --hard[x];
        release(x);
      }
  }
  return order;
}

// The working file through which a card's text reaches mkcard:.
constexpr char kCardFile[] = "tmpcard";
// Tested after a character is added whole, so an escape is not split between two strings and a
// string can run over a little: 99 characters plus one octal escape make 103.
constexpr std::size_t kChunkSource = 100;  // source characters of one string of a card's text
constexpr std::size_t kChunksPerLine = 8;

// The bytes as strings that print: writes back exactly (display mode resolves the escapes).
std::vector<std::string> text_chunks(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      cur += "\\n";
    } else if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char buf[8];
      // Three digits every time, so a digit that follows is not drawn into the escape: byte 1 and
      // then the character 2 are written \0012.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      cur += buf;
    } else {
      cur += static_cast<char>(c);
    }
    if (cur.size() >= kChunkSource) {
      out.push_back("\"" + cur + "\"");
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back("\"" + cur + "\"");
  return out;
}

void emit_card(std::string& out, const ObjectDump& d) {
  std::vector<std::string> chunks = text_chunks(d.card->bytes);
  std::size_t i = 0;
  bool first = true;
  // The body runs at least once, so an empty text still creates the working file. The first line
  // opens it with w, which clears what an earlier card left; the later ones append.
  do {
    std::string line = "((`?f is: (\"" + std::string(kCardFile) + "\" fopen: " + (first ? "w" : "a") + "))";
    for (std::size_t n = 0; n < kChunksPerLine && i < chunks.size(); ++n, ++i)
      line += " , (?f print: " + chunks[i] + ")";
    out += line + " , (?f fclose:))\n";
    first = false;
  } while (i < chunks.size());
  // mkcard: takes the text from the working file, so this line must follow the last fclose: and
  // come before the next card starts over with the same file.
  out += "(" + d.card->text_object + " mkcard: " + d.key.id() + " \"" + kCardFile + "\")\n";
}

std::string Dumper::emit(const std::vector<std::string>& worlds,
                         const std::map<std::string, uint32_t>& world_flags) const {
  std::string out;
  out += "/* QUARN database dump: " + std::to_string(worlds.size()) + " world(s), " +
         std::to_string(objects_.size()) + " object(s) */\n";
  out += "/* Rebuild it with (NEWDIR init: \"FILE\"); see README, Command line */\n";
  // The system world is left out because it is already there when the dump is read in.
  for (const std::string& w : worlds)
    if (w != kSystemWorld) out += "(" + w + " mkw:)\n";
  std::vector<const ObjectDump*> order = creation_order();
  for (const ObjectDump* d : order) {
    // Empty for the system object when it has no properties to write, since it gets no creation
    // line.
    if (d->block.empty()) continue;
    out += "\n/* " + d->key.id() + " */\n";
    for (const std::string& l : d->block) out += l + "\n";
  }
  auto section = [&out](const char* title) { out += std::string("\n/* ") + title + " */\n"; };
  // The title is written with the first line of a section, so a section without lines leaves no
  // heading.
  bool any = false;
  for (const auto& [k, d] : objects_)
    for (const std::string& l : d.references) {
      if (!any) section("References");
      any = true;
      out += l + "\n";
    }
  any = false;
  for (const auto& [k, d] : objects_) {
    if (!d.card) continue;
    if (!any) section("Texts of the cards");
    any = true;
    emit_card(out, d);
  }
  // Collected first so that the title appears only if there is something to write. The order is
  // property rights, object rights, traces, aliases, then worlds.
  std::string rights;
  for (const auto& [k, d] : objects_)
    for (const std::string& l : d.prop_rights) rights += l + "\n";
  for (const auto& [k, d] : objects_)
    if (!d.object_right.empty()) rights += d.object_right + "\n";
  for (const auto& [k, d] : objects_)
    if (d.traced) rights += "(" + k.id() + " trace_on:)\n";
  for (const auto& [k, d] : objects_)
    if (!d.alias_target.empty()) rights += "(" + k.id() + " refer: to: " + d.alias_target + ")\n";
  for (const std::string& w : worlds) {
    // A world whose flags could not be read is treated as having none.
    uint32_t f = world_flags.count(w) ? world_flags.at(w) : 0;
    if (f & (kWorldReadProtected | kWorldWriteProtected | kWorldExecProtected))
      rights += "(" + w + " chw:) (" + w + " permit: " +
                mode_letters(f, kWorldReadProtected, kWorldWriteProtected, kWorldExecProtected) + ")\n";
    if ((f & kWorldTraced) && w != kSystemWorld) rights += "(" + w + " trace_on:)\n";
  }
  if (!rights.empty()) {
    section("Rights, traces and aliases");
    // The permit: lines for worlds switch to the world concerned with chw:, so the dump goes back
    // to TAVI at the end.
    out += rights + "(TAVI chw:)\n";
  }
  return out;
}

bool Dumper::run(std::string* text) {
  TreeRequest wr;
  wr.code = kCodeListWorlds;
  std::vector<std::string> worlds = list_request(wr);
  if (wr.result < 0) {
    report_request(wr);
    return false;
  }
  // The worlds and the ids within each are sorted, so the same contents are visited in the same
  // order.
  std::sort(worlds.begin(), worlds.end());
  std::map<std::string, uint32_t> world_flags;
  for (const std::string& w : worlds) {
    TreeRequest r;
    r.code = kCodeWorldFlags;
    r.world1 = w.c_str();
    r.result = 300;
    tree_request(r);
    // Stored only when the request succeeds; emit looks for the missing entry.
    if (r.result >= 0) world_flags[w] = r.world_flags;
    if (w == kSystemWorld && r.result >= 0 && (r.world_flags & kWorldTraced))
      warn("TAVI: the world's trace bit is not rebuilt (trace_on: to TAVI is the global trace)");
    TreeRequest ol;
    ol.code = kCodeListObjects;
    ol.world1 = w.c_str();
    std::vector<std::string> ids = list_request(ol);
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
      ObjectKey k;
      if (split_id(id, &k)) read_object(k);
    }
    // The objects of this world are now held as strings, so nothing in objects_ depends on records
    // the cache may let go here.
    cache_end_of_pass();
  }
  *text = emit(worlds, world_flags);
  return true;
}

// Takes off trailing separators, so db/ and db give the same base name; a lone / is kept.
std::string strip_separators(std::string p) {
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  return p;
}

}  // namespace

// Returns 0 with the text in `out`, 1 when a database is already open or this one cannot be loaded
// or listed, and 2 when the database file does not exist. Warnings collected along the way are in
// `out` too.
int dump_database(const std::string& path, DumpResult* out) {
  *out = DumpResult{};
  // The open database is global state, so a second one cannot be loaded beside it.
  if (g.odb_open) {
    std::printf("A database is open: close it before dumping another\n");
    return 1;
  }
  std::string dir = strip_separators(path);
  std::string db_file = database_base_name(dir) + ".qrn";
  struct stat st {};
  bool named_file = ::stat(dir.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::string dir_only = dir;
  // `path` may name the database file itself: x/db/foo.qrn gives the file foo.qrn in x/db, and a
  // bare foo.qrn is looked for in the current directory.
  if (named_file) {
    std::size_t slash = dir.find_last_of('/');
    db_file = slash == std::string::npos ? dir : dir.substr(slash + 1);
    dir_only = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  DiskFileSystem disk(dir_only);
  if (!disk.exists(db_file)) return 2;
  char cwd[4096];
  std::string previous = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  std::string lock = dir_only + "/" + kLockFileName;
  // Found out before loading, so that a lock file which was already there is left in place
  // afterwards.
  bool lock_existed = ::access(lock.c_str(), F_OK) == 0;
  // Set only around the load, so the database opened here gets the overlay and one opened later
  // does not.
  set_database_file_wrapper(overlay_wrapper);
  int rc = database_load(dir, kSystemWorld, previous);
  set_database_file_wrapper(nullptr);
  if (rc != 0) {
    overlay.reset();
    if (!lock_existed) ::unlink(lock.c_str());
    return 1;
  }
  bool reports = g.error_report;
  Dumper dumper(&out->warnings);
  bool ok = dumper.run(&out->text);
  g.error_report = reports;
  // The database must be given up first: it works through the overlay, which the next line
  // destroys.
  database_abandon();
  overlay.reset();
  if (!lock_existed) ::unlink(lock.c_str());
  if (!previous.empty() && ::chdir(previous.c_str()) != 0) std::perror(previous.c_str());
  return ok ? 0 : 1;
}

int run_dump_command(const std::string& path) {
  // The reader, the variables and the cell pools are used by the dump, so they are set up before
  // it; a failure here ends the command with 1.
  if (build_prim_index() != 0 || refill_free_list() != 0) return 1;
  init_var_table();
  std::snprintf(g.system_world, sizeof g.system_world, "%s", kSystemWorld);
  install_database_hooks();
  // Everything the database prints while it is read goes to standard error, so that standard
  // output holds the dump alone.
  std::fflush(stdout);
  // The flush just before sends text already buffered to the real output; `saved` keeps that
  // descriptor so it can be put back after the dump.
  int saved = ::dup(STDOUT_FILENO);
  if (saved < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
  DumpResult result;
  int rc = dump_database(path, &result);
  // Must come before the descriptors are switched back, or messages still buffered would end up in
  // front of the dump.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  // Printed even when the dump failed, since they may tell how far it came.
  for (const std::string& w : result.warnings) std::fprintf(stderr, "quarn --dump: %s\n", w.c_str());
  if (rc == 2) std::fprintf(stderr, "quarn --dump: %s holds no database\n", path.c_str());
  if (rc != 0) return rc;
  std::fwrite(result.text.data(), 1, result.text.size(), stdout);
  // Output is buffered, so a full disk may show only at this flush; it then turns the exit status
  // into 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quarn
