// Text files and cards.
#include "odb/prims/cards.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fileprims.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "odb/prims/console_answer.h"
#include "odb/db/database.h"
#include "odb/cache/object_cache.h"
#include "odb/format/object_file.h"
#include "odb/prims/object_prims.h"
#include "odb/cache/property_access.h"
#include "odb/tree/tree_request.h"
#include "odb/undo/undo_journal.h"

namespace quarn {
namespace {

using dbprim::Parts;

enum : int { kPrimMktextfile = 157, kPrimGetcard = 158, kPrimMkcard = 159, kPrimDelcard = 161 };

// Ends a card's text inside its last block. A text that leaves no room for it is ended by the
// chain's -1 link instead.
inline constexpr uint8_t kTextEndMarker = 255;
inline constexpr char kShowFile[] = "shtmp";

bool has_extension(const std::string& name, char a, char b, char c) {
  // Only the part after the last dot counts. Its first letter must match, and then either the
  // second or the third is enough: with t, x, t both "a.tx" and "a.tat" pass, while "a.t" fails.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size() || name[dot + 1] != a) return false;
  if (dot + 2 < name.size() && name[dot + 2] == b) return true;
  return dot + 3 < name.size() && name[dot + 3] == c;
}

std::string id_text(const ObjectId& id) { return std::string(id.name) + "/" + id.world; }
// The world serves as the directory, so a.txt in world W is "W/a.txt". The path is relative to the
// database directory, which set_writable puts in front itself.
std::string text_file_path(const ObjectId& text) { return std::string(text.world) + "/" + text.name; }

// The text file as the operating system sees it (for its protection bits).
void set_writable(const std::string& path, bool writable) {
  // Writers lift the protection before they change a text file and set it again afterwards.
  // Without a database directory there is no path to build, and nothing happens.
  const std::string& dir = database_dir();
  if (dir.empty()) return;
  ::chmod((dir + "/" + path).c_str(), writable ? 0666 : 0444);
}

// The object name of a value without looking it up ("name/world", or the current world).
bool named_object(const Val* v, ObjectId* id) {
  std::string text;
  // Null, nil and variables name no object. Existence is not checked, which lets mkcard name a
  // card it has yet to create.
  if (v == nullptr || is_nil(v) || v->Typ == T_VAR || !dbprim::text_of_value(v, &text)) return false;
  if (parse_object_id(text.c_str(), id) != 0) return false;
  if (text.find('/') == std::string::npos)
    std::snprintf(id->world, sizeof id->world, "%s", tree_current_world());
  return true;
}

// The record of an existing object (resolving a missing world), or null.
sob* existing(const Val* v, ObjectId* id, uint32_t world_mask, uint32_t object_mask) {
  if (!dbprim::object_of(v, id, -1)) return nullptr;
  int status = 0;
  sob* s = refer_to(id->name, id->world, 0, world_mask, object_mask, &status);
  // The record from refer_to counts only if it carries exactly the resolved name and world.
  // Otherwise the cache is asked for that exact id, and the answer may be null.
  if (s != nullptr && (std::strcmp(s->name, id->name) != 0 || std::strcmp(s->world, id->world) != 0))
    s = cache_lookup(id->name, id->world);
  return s;
}

sob* record_of(const ObjectId& id) {
  // The cache is tried first, and refer_to is called with zero access masks only on a miss.
  // Callers use this to fetch a record again by id after steps that may have touched the cache,
  // instead of keeping an older pointer.
  if (sob* s = cache_lookup(id.name, id.world); s != nullptr) return s;
  int status = 0;
  return refer_to(id.name, id.world, 0, 0, 0, &status);
}

// Whether an object exists, asked without any message: a cached record, or a stored one (an
// object that was never written is always cached).
bool object_exists(const ObjectId& id) {
  if (cache_lookup(id.name, id.world) != nullptr) return true;
  TreeRequest r;
  r.code = kCodeGetFirstBlock;
  r.name1 = id.name;
  r.world1 = id.world;
  // A negative answer means that no first block is stored, and since the cache has already missed,
  // the object counts as absent.
  tree_request(r);
  return r.result >= 0;
}

// --- Slots ---------------------------------------------------------------------------------------

// The value of slot `name` of the object itself, or null.
const Val* slot_value(sob* s, const char* name) {
  PropValue pv;
  if (getprop(nullptr, s, kKindSlot, name, 0, false, 0, 0, &pv) != kPropFound) return nullptr;
  return pv.second;
}

bool slot_long(sob* s, const char* name, int32_t* out) {
  const Val* v = slot_value(s, name);
  // Floats are refused although they are numbers. The output is written only on success, so a
  // caller's preset such as -1 survives a missing or unsuitable slot.
  if (v == nullptr || !is_number_type(v->Typ) || v->tep == nullptr || v->Typ == T_FLOAT) return false;
  *out = int_of(v);
  return true;
}

// Sets (or creates) slot `name`, bypassing and optionally setting its write protection. 0 or 1.
int set_slot(sob* s, const char* name, const Val* value, bool protect) {
  PropertyNode* pos = nullptr;
  PropValue pv;
  int rc;
  if (getprop(nullptr, s, kKindSlot, name, 0, false, 0, 0, &pv) == kPropFound) {
    rc = PutProp(&pos, s, name, kPutSlot | kPutChange, nullptr, value, 0, false);
  } else {
    // A slot the object lacks is first defined in the tree and then added with PNEW. Answer -3 is
    // accepted like a non-negative one; other negative answers stop before the property is
    // touched.
    TreeRequest r;
    r.code = kCodeIntabSlotDef;
    r.name1 = s->name;
    r.world1 = s->world;
    r.prop = name;
    tree_request(r);
    if (r.result < 0 && r.result != -3) return 1;
    rc = PutProp(&pos, s, name, kPutSlot | PNEW, nullptr, value, 0, false);
  }
  if (rc != kPutDone) return 1;
  // This only raises the flag. Passing false does not clear a protection the slot already has.
  if (protect && pos != nullptr) pos->flags |= kPropWriteProtected;
  return 0;
}

// The block numbers (eofbnr, fpos, lpos) describe the text file, which no undo takes back:
// they are written outside the undo journal, so that an undone step never leaves a text
// object whose eofbnr points into the middle of its file.
class OutsideJournal {
 public:
  // The level is zero for the lifetime of the guard and restored on every way out of the scope.
  // Copying is deleted because a second destructor would write the saved level back again at the
  // wrong moment.
  OutsideJournal() : saved_(g.undo_level) { g.undo_level = 0; }
  ~OutsideJournal() { g.undo_level = saved_; }
  OutsideJournal(const OutsideJournal&) = delete;
  OutsideJournal& operator=(const OutsideJournal&) = delete;

 private:
  int saved_;
};

int set_long_slot(sob* s, const char* name, int32_t x, bool protect) {
  // The guard covers the whole call, so whatever set_slot does here runs at undo level 0.
  OutsideJournal outside;
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  // The cell lives in a local scratch pool, which is released only after set_slot has returned. A
  // failed allocation skips the write and reports 1.
  Val* v = new_int(x, &sp, T_LONG);
  int rc = v == nullptr ? 1 : set_slot(s, name, v, protect);
  release_pool(&sp);
  return rc;
}

int set_name_slot(sob* s, const char* name, const char* text) {
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  // A null text stores nil, as create_card does for outfile. Unlike set_long_slot, this runs at
  // the current undo level, so these slots take part in an undoable step.
  Val* v = text != nullptr ? new_text(T_NAME, text, &sp) : new_nil(&sp);
  int rc = v == nullptr ? 1 : set_slot(s, name, v, false);
  release_pool(&sp);
  return rc;
}

// --- Objects -------------------------------------------------------------------------------------

// Deletes an object as delob: does (journaled inside an undoable step). 0 or 1.
int delete_object(const ObjectId& id) {
  int records = 0;
  // Order matters: the journal records the object while it still exists, then the tree deletes it,
  // and the cached record goes last. If the tree refuses, the journal entries just made are
  // withdrawn so that undo does not replay a deletion that never happened.
  if (journal_delete_object(id.name, id.world, nullptr, &records) != 0) return 1;
  TreeRequest r;
  r.code = kCodeDeleteObject;
  r.name1 = id.name;
  r.world1 = id.world;
  tree_request(r);
  if (r.result < 0) {
    unjournal_records(records);
    report_request(r);
    return 1;
  }
  if (sob* s = cache_lookup(id.name, id.world); s != nullptr)
    return cache_delete_object(s, records > 0);
  return 0;
}

// Creates the card as a son of its text object, with its first three slots. Null on failure.
sob* create_card(const ObjectId& card, const ObjectId& text) {
  TreeRequest r;
  bool same = false;
  // The request code depends on how the worlds of the card, the text and the current world relate,
  // so tree_variant supplies the offset to add.
  r.code = kCodeAddArc + tree_variant(card.world, text.world, tree_current_world(), &same);
  r.name1 = card.name;
  r.world1 = card.world;
  r.name2 = text.name;
  r.world2 = text.world;
  r.result = 1;
  tree_request(r);
  if (r.result < 0) {
    report_request(r);
    return nullptr;
  }
  sob* s = cache_new_object(card.name, card.world);
  // The tree already holds the new arc at this point. A failure must take it back and drop any
  // cached record, or the tree would keep a card that was never set up.
  if (s == nullptr || journal_new_object(card.name, card.world) != 0) {
    TreeRequest undo;
    undo.code = kCodeDeleteObject;
    undo.name1 = card.name;
    undo.world1 = card.world;
    tree_request(undo);
    if (s != nullptr) cache_delete_object(s);
    return nullptr;
  }
  // The owner is stored as "name/world", the form card_text_object parses when the card is read or
  // deleted.
  std::string owner = id_text(text);
  if (set_name_slot(s, "textfile", owner.c_str()) != 0 || set_name_slot(s, "outfile", nullptr) != 0 ||
      set_name_slot(s, "txtstat", "MODIFIED") != 0) {
    delete_object(card);
    return nullptr;
  }
  return s;
}

// --- Sources and targets -------------------------------------------------------------------

bool is_handle_value(const Val* v) { return v != nullptr && v->Typ == T_LONG && v->tep != nullptr; }

// The bytes of a card's source: a file name or a file handle value. False after a message.
bool read_source(const Val* v, std::vector<uint8_t>* out) {
  std::FILE* f = nullptr;
  // Only a stream opened here is closed here. One obtained from a handle stays open for its owner
  // and is read from its current position to the end.
  bool own = false;
  if (is_handle_value(v)) {
    f = handle_stream(int_of(v));
    if (f == nullptr) {
      std::printf("Wrong File pointer! %dl\n", int_of(v));
      return false;
    }
  } else {
    std::string name;
    // A missing source or one without text leaves the name empty, which ends in the open error
    // below.
    if (v == nullptr || !dbprim::text_of_value(v, &name)) name.clear();
    f = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
      std::printf("Open error of %s\n", name.c_str());
      return false;
    }
    own = true;
  }
  uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  // The error flag must be read before fclose, because the stream is invalid afterwards. It tells
  // a failed read from a normal end of file.
  bool ok = !std::ferror(f);
  if (own) std::fclose(f);
  return ok;
}

// --- The block chain of a card -----------------------------------------------------------------

// Writes `text` into new blocks (released ones first). 0 with the chain's ends, or 1.
int write_card_text(OdbFileSystem& fs, const std::string& path, const std::vector<uint8_t>& text,
                    int32_t* eofbnr, int32_t* first, int32_t* last) {
  // The division rounds up: kObjBlockData bytes need one block, one byte more needs two. An empty
  // text still takes one block, so every card has a first block to point at.
  std::size_t pieces = text.empty() ? 1 : (text.size() + kObjBlockData - 1) / kObjBlockData;
  std::vector<int32_t> blocks;
  // All block numbers are collected before anything is written, because each block stores the
  // number of the one after it.
  for (std::size_t i = 0; i < pieces; ++i) {
    int32_t b = -1;
    if (!alloc_object_block(fs, path, eofbnr, &b).ok()) return 1;
    blocks.push_back(b);
  }
  for (std::size_t i = 0; i < pieces; ++i) {
    uint8_t data[kObjBlockData];
    // Blanks fill whatever the text does not. "abc" becomes a, b, c, a blank and the marker, so it
    // reads back with one trailing blank. A piece one byte short of a full block gets the blank
    // but no marker.
    std::memset(data, ' ', sizeof data);
    std::size_t from = i * kObjBlockData;
    // Every piece but the last is full: for kObjBlockData + 3 bytes, piece 0 takes kObjBlockData
    // and piece 1 takes 3.
    std::size_t len = std::min<std::size_t>(kObjBlockData, text.size() - std::min(from, text.size()));
    if (len > 0) std::memcpy(data, text.data() + from, len);
    // An empty text is the marker alone; a short last piece gets one blank, then the marker.
    if (text.empty()) data[0] = kTextEndMarker;
    else if (len < kObjBlockData && len + 1 < kObjBlockData) data[len + 1] = kTextEndMarker;
    // The last block links to -1, which is where read_card_text stops if it has met no marker.
    int32_t link = i + 1 < pieces ? blocks[i + 1] : -1;
    if (!write_object_block(fs, path, blocks[i], link, data).ok()) return 1;
  }
  *first = blocks.front();
  *last = blocks.back();
  return 0;
}

// Reads a card's text from `first` along the links up to the marker. 0 or 1.
int read_card_text(OdbFileSystem& fs, const std::string& path, int32_t first, int32_t eofbnr,
                   std::string* out) {
  int32_t b = first;
  for (int32_t steps = 0; b != -1; ++steps) {
    // Each link must lie in 0 to eofbnr - 1. A chain without repeats cannot be longer than eofbnr
    // blocks, so the step count turns a cycle into an error instead of an endless loop.
    if (b < 0 || b >= eofbnr || steps > eofbnr) return 1;
    int32_t link = -1;
    uint8_t data[kObjBlockData];
    if (!read_object_block(fs, path, b, &link, data).ok()) return 1;
    for (int i = 0; i < kObjBlockData; ++i) {
      // The marker ends the text at once, and the padding behind it and further links are ignored.
      if (data[i] == kTextEndMarker) return 0;
      out->push_back(static_cast<char>(data[i]));
    }
    b = link;
  }
  return 0;
}

// Replaces every "$( ... )$" by the printed value of the expression "( ... )"; a "$(" after a
// backslash is text (the backslash becomes a blank). False when an evaluation failed.
bool expand_text(const std::string& in, std::string* out, Ctx& cx) {
  std::size_t i = 0;
  while (i < in.size()) {
    // The three characters are consumed together, so the "$(" is not looked at again: a\$(b)$
    // comes out as a $(b)$.
    if (in[i] == '\\' && in.compare(i + 1, 2, "$(") == 0) {
      out->append(" $(");
      i += 3;
      continue;
    }
    if (in.compare(i, 2, "$(") != 0) {
      out->push_back(in[i++]);
      continue;
    }
    std::size_t end = in.find(")$", i + 2);
    // An opening without a closing ")$" is no expression, and the rest of the text is copied as it
    // stands.
    if (end == std::string::npos) {
      out->append(in, i, std::string::npos);
      break;
    }
    // Both parentheses are kept and both dollar signs dropped. For "$(1 + 2)$" at i = 0, end is 7,
    // the expression is "(1 + 2)" and scanning goes on at 9.
    std::string expr = in.substr(i + 1, end - i);  // "(" ... ")"
    Val* exprs = read_text(expr.c_str(), cx.sp);
    // Text that reads as no expression adds nothing to the output, while a failed evaluation
    // abandons the whole expansion.
    if (exprs != nullptr) {
      Val* value = eval_each(exprs, nullptr, cx);
      if (value == nullptr) return false;
      out->append(print_to_string(value, kModeDisplay, false));
    }
    i = end + 2;
  }
  return true;
}

// --- mktextfile: ---------------------------------------------------------------------------------

int prim_mktextfile(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId id;
  sob* s = existing(p.receiver, &id, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr || !has_text_extension(id.name)) {
    std::printf("top text object must have extention .txt\n");
    return give_nil(result, cx);
  }
  OdbFileSystem* fs = cache_file_system();
  std::string path = text_file_path(id);
  if (fs == nullptr) return give_nil(result, cx);
  // An existing file is never emptied before the user agrees (invariant 1).
  if (fs->exists(path)) {
    std::printf("Cannot create text file %s\n", path.c_str());
    std::printf("File exists already! Overwrite? y/n:");
    std::fflush(stdout);
    if (!console_answer_yes()) {
      std::printf("\n");
      return give_nil(result, cx);
    }
    std::printf("\n");
    // The file was left read-only by an earlier run, so it has to become writable before it can be
    // created anew.
    set_writable(path, true);
  }
  // The new file starts with block 0, zero-filled and linked to nothing.
  uint8_t empty[kObjBlockData] = {};
  if (!fs->create_empty(path).ok() || !write_object_block(*fs, path, 0, -1, empty).ok()) {
    std::printf("Wrong file %s specification!\n", path.c_str());
    return give_nil(result, cx);
  }
  set_writable(path, false);
  s = record_of(id);
  if (s == nullptr) return give_nil(result, cx);
  if (slot_value(s, "eofbnr") != nullptr) {
    std::printf("Overwrite text file? y/n ");
    std::fflush(stdout);
    bool yes = console_answer_yes();
    std::printf("\n");
    if (!yes) return give_nil(result, cx);
  }
  // put_card refuses a text object without eofbnr, so this slot is what makes the object ready for
  // cards.
  if (set_long_slot(s, "eofbnr", 0, true) != 0) return give_nil(result, cx);
  return give_value(result, p.receiver);
}

// --- mkcard: -------------------------------------------------------------------------------------

// Writes the card's text from `source` and sets fpos and lpos. 0 or 1 (message printed).
int put_card(const ObjectId& card, const ObjectId& text, const Val* source) {
  std::vector<uint8_t> bytes;
  // The source is read completely before the text file is touched, so an unreadable source leaves
  // both the file and the card's old chain alone.
  if (!read_source(source, &bytes)) return 1;
  OdbFileSystem* fs = cache_file_system();
  std::string path = text_file_path(text);
  sob* t = record_of(text);
  int32_t eof = 0;
  if (fs == nullptr || !fs->exists(path) || t == nullptr || !slot_long(t, "eofbnr", &eof)) {
    std::printf("Open error of %s\n", path.c_str());
    return 1;
  }
  set_writable(path, true);
  // grown starts as the present end and is passed to the block allocation, which may move it. The
  // old value is kept to see whether eofbnr has to be written.
  int32_t grown = eof, first = -1, last = -1;
  int rc = write_card_text(*fs, path, bytes, &grown, &first, &last);
  sob* c = rc == 0 ? record_of(card) : nullptr;
  if (c != nullptr) {
    // A card written again gives its old chain back once the new one is in place.
    int32_t old_first = -1, old_last = -1;
    // Both ends must be known before a chain can be released. A card created just now has neither
    // slot, so this step is skipped for it.
    if (slot_long(c, "fpos", &old_first) && slot_long(c, "lpos", &old_last) && old_first >= 0 &&
        old_last >= 0)
      release_object_chain(*fs, path, grown, old_first, old_last, 0);
    // The single bar is deliberate in effect: both slots are written even if the first one fails,
    // and either failure makes rc nonzero.
    rc = set_long_slot(c, "fpos", first, true) | set_long_slot(c, "lpos", last, true);
  } else {
    rc = 1;
  }
  if (rc == 0 && grown != eof) {
    t = record_of(text);
    rc = t == nullptr ? 1 : set_long_slot(t, "eofbnr", grown, true);
  }
  // No path returns between lifting the protection and this line, so it is restored after a
  // failure as well.
  set_writable(path, false);
  if (rc != 0) std::printf("Open error of %s\n", path.c_str());
  return rc;
}

int prim_mkcard(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId text;
  sob* t = existing(p.receiver, &text, kWorldWriteMask, kObjWriteMask);
  if (t == nullptr || !has_text_extension(text.name)) {
    std::printf("Receiver must have extention .txt\n");
    return give_nil(result, cx);
  }
  ObjectId card;
  // The card is only parsed, not looked up, since it may not exist yet.
  if (p.args == nullptr || !named_object(p.args, &card) || !has_card_extension(card.name)) {
    std::printf("Card object must have extention .crd\n");
    return give_nil(result, cx);
  }
  // The source is the argument after the card. It may be null, which read_source reports as an
  // open error.
  const Val* source = p.args->next;
  bool created = false;
  if (!object_exists(card)) {
    // The object comes before its text because put_card stores fpos and lpos in the card's slots.
    if (create_card(card, text) == nullptr) return give_nil(result, cx);
    created = true;
  }
  if (put_card(card, text, source) != 0) {
    // Only a card made by this call is removed again; one that existed before keeps its object.
    if (created) delete_object(card);
    return PRIM_FAIL;
  }
  return give_value(result, dbprim::name_cell(id_text(card), cx.sp));
}

// --- getcard: ------------------------------------------------------------------------------------

// The text object named by a card's textfile slot.
bool card_text_object(sob* c, ObjectId* text) {
  const Val* v = slot_value(c, "textfile");
  std::string name;
  if (v == nullptr || is_nil(v) || !dbprim::text_of_value(v, &name)) return false;
  if (parse_object_id(name.c_str(), text) != 0) return false;
  // A slot value without a world is taken in the current world, the same rule named_object
  // follows.
  if (name.find('/') == std::string::npos)
    std::snprintf(text->world, sizeof text->world, "%s", tree_current_world());
  return true;
}

// Writes `text` to the target (a file name, a file handle value, or "shtmp"). 0 or 1.
int write_target(const Val* target, const std::string& text) {
  if (is_handle_value(target)) {
    std::FILE* f = handle_stream(int_of(target));
    if (f == nullptr) {
      std::printf("Wrong File pointer %dl!\n", int_of(target));
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    // A handle's stream stays open for its owner, so the text is flushed rather than left in the
    // buffer.
    std::fflush(f);
    return 0;
  }
  std::string name = kShowFile;
  // No target at all keeps kShowFile. A target that yields no text clears the name, and the open
  // is refused.
  if (target != nullptr && !dbprim::text_of_value(target, &name)) name.clear();
  std::FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "wb");
  if (f == nullptr) {
    std::printf("Open errror of %s\n", name.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  // Buffered bytes may reach the disk only at fclose, so its result decides whether the write
  // succeeded.
  return std::fclose(f) == 0 ? 0 : 1;
}

int prim_getcard(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId card;
  if (!named_object(p.receiver, &card) || !has_card_extension(card.name)) {
    std::printf("Card object must have extention .crd\n");
    return give_nil(result, cx);
  }
  const Val* arg = p.args;
  bool raw = false;
  std::string word;
  // The word counts only as a name in first place, and the target is then the argument after it.
  // "raw" followed by a file name writes the text there without expanding it.
  if (arg != nullptr && arg->Typ == T_NAME && dbprim::text_of_value(arg, &word) && word == "raw") {
    raw = true;
    arg = arg->next;
  }
  sob* c = existing(p.receiver, &card, kWorldReadMask, kObjReadMask);
  int32_t first = -1;
  if (c == nullptr || !slot_long(c, "fpos", &first) || first < 0) {
    std::printf("First block of the card %s is missed\n", id_text(card).c_str());
    return give_nil(result, cx);
  }
  ObjectId text;
  sob* t = card_text_object(c, &text) ? record_of(text) : nullptr;
  int32_t eof = 0;
  if (t == nullptr || !slot_long(t, "eofbnr", &eof)) {
    std::printf("textfile obejct is not contained in %s\n", id_text(card).c_str());
    return give_nil(result, cx);
  }
  OdbFileSystem* fs = cache_file_system();
  std::string path = text_file_path(text);
  std::string body;
  if (fs == nullptr || !fs->exists(path) || read_card_text(*fs, path, first, eof, &body) != 0) {
    std::printf("Open errRror of %s\n", path.c_str());
    return give_nil(result, cx);
  }
  std::string out;
  if (raw) {
    out = body;
  } else if (!expand_text(body, &out, cx)) {
    // Expansion comes before the target is opened, so a failed expression does not empty an
    // existing output file.
    return PRIM_FAIL;
  }
  if (write_target(arg, out) != 0) return give_nil(result, cx);
  // The expansion may have evaluated expressions from the text, so the record is fetched again
  // before outfile is set. That slot remembers the target: the handle itself, the file name, or
  // kShowFile when none was given.
  if ((c = record_of(card)) != nullptr) {
    if (is_handle_value(arg)) set_slot(c, "outfile", arg, false);
    else {
      std::string name = kShowFile;
      if (arg != nullptr) dbprim::text_of_value(arg, &name);
      set_name_slot(c, "outfile", name.c_str());
    }
  }
  return give_value(result, dbprim::name_cell(id_text(card), cx.sp));
}

// --- delcard: ------------------------------------------------------------------------------------

int prim_delcard(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId card;
  if (!named_object(p.receiver, &card) || !has_card_extension(card.name)) {
    std::printf("card object must have extention .crd\n");
    return give_nil(result, cx);
  }
  sob* c = existing(p.receiver, &card, kWorldWriteMask, kObjWriteMask);
  if (c == nullptr) {
    std::printf("No object of the card\n");
    return give_nil(result, cx);
  }
  ObjectId text;
  sob* t = card_text_object(c, &text) ? record_of(text) : nullptr;
  int32_t eof = 0, first = -1, last = -1;
  OdbFileSystem* fs = cache_file_system();
  std::string path = t != nullptr ? text_file_path(text) : std::string();
  // Fetching the text object's record came in between, so the card's record is looked up again
  // before its slots are read.
  c = record_of(card);
  // These checks stand before the deletion, so a card whose text file cannot be found stays as it
  // is.
  if (t == nullptr || c == nullptr || !slot_long(t, "eofbnr", &eof) || fs == nullptr ||
      !fs->exists(path)) {
    std::printf("Del Open error of %s\n", path.c_str());
    return give_nil(result, cx);
  }
  // The ends of the chain must be read now, since the slots are gone once the object is deleted. A
  // card without a complete chain is deleted with no blocks to release.
  bool has_chain = slot_long(c, "fpos", &first) && slot_long(c, "lpos", &last) && first >= 0 &&
                   last >= 0;
  if (delete_object(card) != 0) return give_nil(result, cx);
  // Inside an undoable step the card may come back, still pointing at its blocks: they are
  // kept out of the free chain (the file only keeps a few unused blocks when the step commits).
  if (has_chain && g.undo_level == 0) {
    set_writable(path, true);
    release_object_chain(*fs, path, eof, first, last, 0);
    set_writable(path, false);
  }
  return give_value(result, dbprim::name_cell(id_text(card), cx.sp));
}

}  // namespace

bool has_text_extension(const std::string& name) { return has_extension(name, 't', 'x', 't'); }
bool has_card_extension(const std::string& name) { return has_extension(name, 'c', 'r', 'd'); }

void register_card_prims() {
  register_prim(kPrimMktextfile, prim_mktextfile);
  register_prim(kPrimGetcard, prim_getcard);
  register_prim(kPrimMkcard, prim_mkcard);
  register_prim(kPrimDelcard, prim_delcard);
  // create_card and delete_object write to the undo journal, so it is installed together with the
  // primitives that reach them.
  install_undo_journal();
}

}  // namespace quarn
