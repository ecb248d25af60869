#include "odb/prims/slot_prims.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/send.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"
#include "core/debugger.h"
#include "core/text_hash.h"
#include "odb/prims/method_send.h"
#include "odb/prims/object_prims.h"
#include "odb/cache/answers_counter.h"
#include "odb/cache/object_cache.h"
#include "odb/format/object_file.h"
#include "odb/prims/password_gate.h"
#include "odb/prims/send_cache.h"
#include "odb/cache/property_access.h"
#include "odb/cache/stored_form.h"
#include "odb/tree/tree_memo.h"
#include "odb/tree/tree_request.h"
#include "odb/undo/undo_journal.h"

namespace quarn {
namespace {

// --- Common steps ----------------------------------------------------------------------------

// The cells of an evaluated argument chain, one entry per cell. Messages have a few arguments,
// and the slot primitives run on every slot access, so the first ones are kept inline.
class Cells {
 public:
  explicit Cells(Val* chain) {
    for (Val* v = chain; v != nullptr && !is_one(v); v = v->next) {
      if (count_ < kInline) inline_[count_] = v;
      else more_.push_back(v);
      ++count_;
    }
  }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Val* operator[](std::size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

 private:
  static constexpr std::size_t kInline = 8;
  Val* inline_[kInline] = {};
  std::size_t count_ = 0;
  std::vector<Val*> more_;
};

Cells cells_of(Val* chain) { return Cells(chain); }

// The text a value stands for as a name (names, strings, selectors, numbers); false otherwise.
bool text_arg(const Val* v, std::string* out) {
  if (v == nullptr || v->tep == nullptr) return false;
  int32_t t = plain_type(v->Typ);
  if (is_number_type(t)) {
    char buf[32];
    number_text(v, buf, sizeof buf);
    *out = buf;
    return true;
  }
  if (t == T_NAME || t == T_NAME2 || t == T_STRING || is_prim_type(t)) {
    *out = text_of(v);
    return !out->empty();
  }
  return false;
}

// The text of text_arg, read in place when the value holds it (every name, string or
// selector); *buf holds the text of a number. Null where text_arg answers false.
const char* text_arg_in_place(const Val* v, std::string* buf) {
  if (v == nullptr || v->tep == nullptr) return nullptr;
  int32_t t = plain_type(v->Typ);
  if (t == T_NAME || t == T_NAME2 || t == T_STRING || is_prim_type(t))
    return text_of(v)[0] != '\0' ? text_of(v) : nullptr;
  return text_arg(v, buf) ? buf->c_str() : nullptr;
}

// The record cache_lookup(name, world) answers, asked through `handle` first: a cached record
// found there under that name is the object's only record.
sob* cached_record(const char* name, const char* world, int32_t handle) {
  if (handle != 0) {
    sob* c = cache_record_of_handle(handle);
    if (c != nullptr && std::strcmp(c->name, name) == 0 && std::strcmp(c->world, world) == 0)
      return c;
  }
  return cache_lookup(name, world);
}

// The object last named by a text that has its world part: such a text resolves without the
// tree, so the same text gives the same id again; `handle` is that of the object's own
// record when it was last resolved (0: none).
// `record` is the object's record as it was found under `counter` (answers_counter.h): while
// the counter keeps that value the record is alive and the object's only cached record, so it
// is what cached_record answers for the id, and what a cell's handle leads to when the handle
// is the record's own.
struct NamedObject {
  std::string text;
  ObjectId id;
  int32_t handle = 0;
  sob* record = nullptr;
  uint64_t counter = 0;
};

NamedObject& last_named() {
  static NamedObject n;
  return n;
}

// resolve_object_name and refer_to for `text` (`hint` as a cell's type gives it); null when
// the text names no object, or it is missing or refused.
sob* named_object(const char* text, int32_t hint, uint32_t world_mask, uint32_t object_mask) {
  NamedObject& last = last_named();
  int status = 0;
  if (!last.text.empty() && last.text == text) {
    bool known = last.record != nullptr && last.counter == answers_counter();
    if (hint > 5000) {
      if (known && hint == last.record->handle)
        return refer_to_hinted_record(last.record, world_mask, object_mask, &status);
      sob* s = refer_to(last.id.name, last.id.world, hint, world_mask, object_mask, &status);
      sob* own = cached_record(last.id.name, last.id.world, hint);
      last.handle = own != nullptr ? own->handle : 0;
      last.record = own;
      last.counter = answers_counter();
      return s;
    }
    sob* own = known ? last.record : cached_record(last.id.name, last.id.world, last.handle);
    last.handle = own != nullptr ? own->handle : 0;
    last.record = own;
    last.counter = answers_counter();
    return refer_to_record(own, last.id.name, last.id.world, world_mask, object_mask, &status);
  }
  ObjectId id;
  if (resolve_object_name(text, &id) != 0) return nullptr;
  sob* s = refer_to(id.name, id.world, hint, world_mask, object_mask, &status);
  ObjectId parsed;
  if (parse_object_id(text, &parsed) == 0 && !parsed.any_world) {
    last.text = text;
    last.id = id;
    sob* own = cache_lookup(id.name, id.world);
    last.handle = own != nullptr ? own->handle : 0;
    last.record = own;
    last.counter = answers_counter();
  }
  return s;
}

// The object a value names, looked up with the masks; null when it is missing or refused.
sob* object_arg(const Val* v, uint32_t world_mask, uint32_t object_mask) {
  std::string buf;
  const char* text = text_arg_in_place(v, &buf);
  if (text == nullptr) {
    err_print(14);
    return nullptr;
  }
  return named_object(text, v->Typ, world_mask, object_mask);
}

// Like object_arg, but an alias answers its own record, not the object it stands for.
sob* own_object_arg(const Val* v, uint32_t world_mask, uint32_t object_mask) {
  sob* s = object_arg(v, world_mask, object_mask);
  std::string text;
  ObjectId id;
  if (s == nullptr || !text_arg(v, &text) || resolve_object_name(text.c_str(), &id) != 0) return s;
  if (std::strcmp(s->name, id.name) == 0 && std::strcmp(s->world, id.world) == 0) return s;
  return cache_lookup(id.name, id.world);
}

std::string full_name(const sob* s) { return std::string(s->name) + "/" + s->world; }

Val* name_cell(const std::string& text, spkette* sp) { return new_text(T_NAME, text.c_str(), sp); }

// The argument expression at `index` (comments skipped), as written in the message.
Val* raw_argument(Val* selector, std::size_t index) {
  std::size_t i = 0;
  for (Val* a = first_argument(selector); a != nullptr; a = a->next) {
    if (a->Typ == T_COMMENT) continue;
    if (i++ == index) return a;
  }
  return nullptr;
}

// A result pattern is taken as written: its variables are targets, not values. An argument
// computed by an expression gives the pattern its value.
Val* result_pattern(Val* selector, const Cells& a, std::size_t index) {
  if (index >= a.size()) return nullptr;
  Val* raw = raw_argument(selector, index);
  if (raw != nullptr && raw->Typ == T_VAR) return raw;
  return a[index];
}

// The result, bound to the result pattern `targets` first (null: none).
int give_bound(Val** result, Val* value, Val* targets, Ctx& cx) {
  if (value == nullptr) return PRIM_FAIL;
  if (targets != nullptr && bind_result_to_target(value, targets, cx.vl, cx.sp) != 0) return PRIM_FAIL;
  return give_value(result, value);
}

Val* copy_or_nil(const Val* v, spkette* sp) {
  if (v == nullptr) return new_nil(sp);
  return copy_value(v, nullptr, sp, false);
}

// Links a sequence of chains into one chain of copies (null entries are skipped).
Val* join(std::initializer_list<const Val*> parts, spkette* sp, bool* ok) {
  Val* head = nullptr;
  Val* tail = nullptr;
  *ok = true;
  for (const Val* p : parts) {
    if (p == nullptr) continue;
    Val* c = copy_value(p, nullptr, sp, false);
    if (c == nullptr) {
      *ok = false;
      return nullptr;
    }
    if (tail != nullptr) tail->next = c; else head = c;
    for (tail = c; tail->next != nullptr;) tail = tail->next;
  }
  return head;
}

Val* quoted_elements(const Val* chain, spkette* sp) {
  Val* head = nullptr;
  Val* tail = nullptr;
  for (const Val* v = chain; v != nullptr; v = v->next) {
    Val* c = copy_cell(v, sp);
    Val* q = c == nullptr ? nullptr : new_list(c, sp, T_QUOTE);
    if (q == nullptr) return nullptr;
    if (tail != nullptr) tail->next = q; else head = q;
    tail = q;
  }
  return head;
}

// While no database is open: the closed-database answer.
int closed_database(Val** result, Ctx& cx) {
  TreeRequest r;
  r.result = kResultNoDatabase;
  report_request(r);
  return give_nil(result, cx);
}

bool world_traced(const sob* s) { return ((s->flags >> 16) & kWorldTraced) != 0; }

TreeRequest tree_req(int code, const sob* s, const char* prop, int options = 0) {
  TreeRequest r;
  r.code = code;
  r.name1 = s->name;
  r.world1 = s->world;
  r.prop = prop;
  r.options = options;
  tree_request(r);
  return r;
}

// Search words before a slot name: "VAS" object and "!letters". Returns false after a message
// for an unusable combination.
struct SearchWords {
  std::string vas_name, vas_world;
  bool vas_from_slot = false;
  int options = kSendOtherWorlds;
  bool all = false;
  std::size_t next = 0;  // index of the slot name among the arguments
};

// No trace and no debugger on: only then may a remembered answer stand in for a lookup.
bool unwatched() {
  return !g.trace_on && !g.internal_trace && !g.prim_trace && g_debug.state == kDebugOff &&
         !tree_traced() && g.odb_open;
}

// The slots found, per record and slot name, for the present value of the answers counter
// (answers_counter.h): the node is the only slot node of that name in the record, so a lookup
// of the name there (getprop, PutProp) finds it; `holder_is_self` says that the nearest holder
// of that slot definition from the record, searched with no search word (request 10 with
// kSendOtherWorlds), is the record itself, as the tree's remembered answer of a request made
// outside undoable steps gave it (nearest_holder). While the counter keeps its value, nodes
// stay in their lists and the tree answers the same; what the counter does not cover (the
// flags of record and node, the node's values) is read at every use. Direct-mapped: a new
// entry replaces the one in its place.
struct KnownSlot {
  uint64_t counter = 0;  // 0: unused (the counter starts above it)
  const sob* record = nullptr;
  PropertyNode* node = nullptr;
  bool holder_is_self = false;
};

constexpr std::size_t kKnownSlots = 4096;  // a power of two
KnownSlot known_slots[kKnownSlots];

bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

KnownSlot& known_slot_place(const sob* s, const char* name) {
  uint64_t h = 14695981039346656037ull ^ (reinterpret_cast<uintptr_t>(s) >> 4);
  for (const char* c = name; *c != '\0'; ++c) {
    h ^= static_cast<unsigned char>(*c);
    h *= 1099511628211ull;
  }
  return known_slots[(h ^ (h >> 29)) & (kKnownSlots - 1)];
}

// The entry of slot `name` of `s`, when it holds for the present counter value; else null.
KnownSlot* known_slot(const sob* s, const char* name) {
  KnownSlot& k = known_slot_place(s, name);
  if (k.counter != answers_counter() || k.record != s || !same_text(k.node->rec.name, name))
    return nullptr;
  return &k;
}

// Notes node `n`, just found by a lookup of `name` in s's slots; `holder_is_self` as above
// (false: not known, and a true one noted for the same node in this counter value stays).
void note_known_slot(sob* s, const char* name, PropertyNode* n, bool holder_is_self) {
  if (n == nullptr || !same_text(n->rec.name, name)) return;
  KnownSlot& k = known_slot_place(s, name);
  uint64_t now = answers_counter();
  if (k.counter == now && k.record == s && k.node == n) {
    k.holder_is_self = k.holder_is_self || holder_is_self;
    return;
  }
  if (!prop_only_of_its_name(s, kKindSlot, n)) return;
  k.counter = now;
  k.record = s;
  k.node = n;
  k.holder_is_self = holder_is_self;
}

// True when getprop(nullptr, s, kKindSlot, name, access, ...) on the known node answers
// kPropFound with its values, moving it to the front and changing nothing else: it is parsed
// and neither the access bits, the private bit, a reference nor a compiled image is involved.
bool plainly_readable(const PropertyNode* n, uint16_t access) {
  return n->parsed && (n->flags & (access | kPropPrivate | kPropReference | kPropCompiled)) == 0;
}

// The object s is viewed as by its `.vas` slot, when it names one. A record that holds no node
// of that name is remembered so for the present value of the answers counter (send_cache.h),
// shared with the sends: while the counter stays, no node can have been added, so the lookup,
// whose miss prints, charges and changes nothing, is skipped. A `.vas` node that exists is
// looked up every time (a reference that leads nowhere prints its message each time).
void read_vas_slot(sob* s, SearchWords* w) {
  bool quiet = unwatched();
  if (quiet && known_without_vas(s)) return;
  PropValue pv;
  int rc = getprop(nullptr, s, kKindSlot, ".vas", 0, false, 0, 0, &pv);
  if (rc == kPropFound && pv.second != nullptr && is_name_like(pv.second) && pv.second->tep != nullptr) {
    ObjectId id;
    if (resolve_object_name(text_of(pv.second), &id) == 0) {
      w->vas_name = id.name;
      w->vas_world = id.world;
      w->vas_from_slot = true;
      w->options |= kSendViewedAs;
    }
  } else if (rc == kPropNotFound && quiet && !has_property_node(s, kKindSlot, ".vas")) {
    note_without_vas(s);
  }
}

// `*s` is the receiver's record, found with the masks; finding the viewed-as object can make
// room in the cache, so *s is found again after it (null: it could not be, after a message).
bool read_search_words(const Cells& a, sob** s, uint32_t world_mask, uint32_t object_mask,
                       int vas_msg, int os_msg, SearchWords* w) {
  std::size_t i = 0;
  if (i < a.size() && is_name(a[i], "VAS")) {
    char who[kNameBuffer], where[kWorldBuffer];
    copy_cut(who, sizeof who, (*s)->name);
    copy_cut(where, sizeof where, (*s)->world);
    int32_t handle = (*s)->handle;
    sob* v = i + 1 < a.size() ? object_arg(a[i + 1], kWorldReadMask, kObjReadMask) : nullptr;
    if (v == nullptr) {
      err_print(vas_msg);
      return false;
    }
    w->vas_name = v->name;
    w->vas_world = v->world;
    w->options |= kSendViewedAs;
    i += 2;
    *s = cached_record(who, where, handle);
    int status = 0;
    if (*s == nullptr) *s = refer_to(who, where, 0, world_mask, object_mask, &status);
    if (*s == nullptr) return false;
  }
  if (i < a.size() && is_name_like(a[i]) && a[i]->tep != nullptr && text_of(a[i])[0] == '!') {
    if (!parse_option_letters(text_of(a[i]), &w->options, &w->all)) {
      err_print(os_msg);
      return false;
    }
    ++i;
  }
  w->next = i;
  if (w->vas_name.empty() && !(w->options & kSendOnlySelf)) read_vas_slot(*s, w);
  return true;
}

// The rest of visit_slot_holders from holder answer r on: visits it and the holders after
// it, reports a failed search, ends the iteration.
template <typename Visit>
int finish_visits(TreeRequest& r, Visit& visit, bool iterating) {
  int rc = 0;
  while (holder_found(r)) {
    // r is this function's own record: its buffers stay put while the holder is visited.
    if (visit(r.name1_buf, r.world1_buf) || !iterating) break;
    TreeRequest n;
    n.code = kCodeIterNext;
    tree_request(n);
    r = n;
  }
  if (!holder_found(r) && r.result < -1 && report_request(r) == 1) rc = 1;
  if (iterating) {
    TreeRequest e;
    e.code = kCodeIterEnd;
    tree_request(e);
  }
  return rc;
}

// The nearest holders of slot definitions that request 10 answered, for the tree generation
// they were answered in: the tree answers the same while nothing changes it (tree_memo.h
// invariant 1). Kept per asker (the object searched from and the options; a search viewed as
// another object is always asked), by slot name, and only for requests made outside undoable
// steps. Such a request also emptied the tree's list of blocks to restore, which nothing
// refills within the generation, so an answer from here leaves the tree as the request would.
struct KnownHolders {
  struct Holder {
    char name[kNameBuffer];
    char world[kWorldBuffer];
  };
  struct Asker {
    uint64_t generation = 0;  // 0: unused (generations start above it)
    int options = 0;
    char who[kNameBuffer] = {};
    char where[kWorldBuffer] = {};
    std::unordered_map<std::string, Holder, TextHash, std::equal_to<>> holders;
  };
  // Full, an asker's answers stay: a program that asks more than fit keeps the first.
  static constexpr std::size_t kMaxPerAsker = 8192;
  static constexpr std::size_t kAskers = 4;
  Asker askers[kAskers];
  std::size_t next = 0;  // the asker replaced next
};

KnownHolders known_holders;

KnownHolders::Asker* known_asker(const char* who, const char* where, int options, uint64_t generation) {
  for (KnownHolders::Asker& a : known_holders.askers)
    if (a.generation == generation && a.options == options && same_text(a.who, who) &&
        same_text(a.where, where))
      return &a;
  return nullptr;
}

void fill_holder_request(TreeRequest& r, int code, const char* who, const char* where,
                         const char* name, int options, const SearchWords& w) {
  r.code = code;
  r.options = options;
  r.name1 = who;
  r.world1 = where;
  r.prop = name;
  if (options & kSendViewedAs) {
    r.name2 = w.vas_name.c_str();
    r.world2 = w.vas_world.c_str();
  }
}

// The nearest holder of slot definition `name` from who/where (request 10), into hn/hw; false
// when there is none (or the search failed). *remembered tells whether the answer is one that
// may be given from memory for the rest of the tree generation (as below).
bool nearest_holder(const char* who, const char* where, const char* name, int options,
                    const SearchWords& w, char hn[kNameBuffer], char hw[kWorldBuffer],
                    bool* remembered) {
  *remembered = false;
  bool keep = !(options & kSendViewedAs) && g.odb_open && !tree_traced();
  uint64_t generation = tree_generation();
  KnownHolders::Asker* a = keep ? known_asker(who, where, options, generation) : nullptr;
  if (a != nullptr) {
    auto it = a->holders.find(std::string_view(name));
    if (it != a->holders.end()) {
      std::memcpy(hn, it->second.name, kNameBuffer);
      std::memcpy(hw, it->second.world, kWorldBuffer);
      *remembered = true;
      return true;
    }
  }
  TreeRequest first;
  fill_holder_request(first, kCodeSearchSlotDef, who, where, name, options, w);
  tree_request(first);
  if (!holder_found(first)) return false;
  std::memcpy(hn, first.name1_buf, kNameBuffer);
  std::memcpy(hw, first.world1_buf, kWorldBuffer);
  if (!keep || g.undo_level != 0 || tree_generation() != generation) return true;
  *remembered = true;
  if (a == nullptr) {
    a = &known_holders.askers[known_holders.next];
    known_holders.next = (known_holders.next + 1) % KnownHolders::kAskers;
    a->holders.clear();
    a->generation = generation;
    a->options = options;
    copy_cut(a->who, sizeof a->who, who);
    copy_cut(a->where, sizeof a->where, where);
  }
  if (a->holders.size() < KnownHolders::kMaxPerAsker) {
    KnownHolders::Holder& h = a->holders[std::string(name)];
    std::memcpy(h.name, hn, kNameBuffer);
    std::memcpy(h.world, hw, kWorldBuffer);
  }
  return true;
}

// The holders of slot definition `name`, in inheritance order, from the object who/where (or
// its viewed-as object). Stops when `visit` answers true. The object is named, not given by
// its record: a visit may make room in the cache and swap that record out.
// *nearest_remembered (when given) is set while the holder visited first is the nearest
// holder as nearest_holder answered it with *remembered set.
template <typename Visit>
int visit_slot_holders(const char* who, const char* where, const char* name, int options,
                       const SearchWords& w, Visit visit, bool* nearest_remembered = nullptr) {
  bool iterating = !(options & kSendOnlySelf);
  int code = iterating ? kCodeIterStart + 1 : kCodeSearchSlotDef;
  if (iterating && !tree_traced()) {
    // The first holder of the iteration is the nearest holder, which request 10 answers
    // (from the tree's memory when nothing changed). When that holder decides, the
    // iteration is not needed; otherwise it runs and goes on after that holder. When there
    // is none, the iteration runs as it would (including its answer when the search fails).
    char hn[kNameBuffer], hw[kWorldBuffer];
    bool remembered = false;
    if (nearest_holder(who, where, name, options, w, hn, hw, &remembered)) {
      if (nearest_remembered != nullptr) *nearest_remembered = remembered;
      bool decided = visit(hn, hw);
      if (nearest_remembered != nullptr) *nearest_remembered = false;
      if (decided) return 0;
      TreeRequest r;
      fill_holder_request(r, code, who, where, name, options, w);
      tree_request(r);
      if (holder_found(r)) {
        TreeRequest n;
        n.code = kCodeIterNext;
        tree_request(n);
        r = n;
      }
      return finish_visits(r, visit, iterating);
    }
  }
  TreeRequest r;
  fill_holder_request(r, code, who, where, name, options, w);
  tree_request(r);
  return finish_visits(r, visit, iterating);
}

// --- Slot definitions --------------------------------------------------------------------------

bool is_computation(const Val* def) {
  return def != nullptr && (def->Typ == T_LIST || def->Typ == T_VAR);
}

// Applies the definition `def` of slot `name` of `s` to `value`. 0 with *out the value to store
// (null when refused: the computation gave NIL), 1 on failure.
int apply_definition(sob* s, const char* name, const Val* def, Val* value, Ctx& cx, Val** out) {
  *out = value;
  if (!is_computation(def)) return 0;
  varl* vl = mkvlist();
  if (vl == nullptr) return 1;
  // `*?` holds the value as a run of one element: read as *? it gives the value itself.
  Binding* star = new_binding_ref(vl, {anonymous_entry(), VarForm::Star});
  Binding* self = new_binding_ref(vl, {self_entry(), VarForm::Plain});
  Val* holder = copy_or_nil(value, cx.sp);
  Val* self_name = name_cell(full_name(s), cx.sp);
  if (star == nullptr || self == nullptr || holder == nullptr || self_name == nullptr ||
      set_binding_value(vl, star, holder, nullptr) != 0 ||
      set_binding_value(vl, self, self_name, nullptr) != 0) {
    release_varl(vl);
    return 1;
  }
  std::string who = s->name, where = s->world;
  bool was = in_use(s);
  cache_mark_in_use(s);
  Val* expr = copy_value(def, nullptr, cx.sp, false);
  Val* result = nullptr;
  if (expr != nullptr) {
    enter_used(vl);
    EvalRec er;
    Ctx dcx{vl, &er, cx.pos, cx.sp};
    result = expr->next == nullptr ? evaluate(expr, dcx) : evaluate(new_list(expr, cx.sp), dcx);
    leave_used(vl);
  }
  if (sob* again = cache_lookup(who.c_str(), where.c_str()); again != nullptr && !was)
    cache_clear_in_use(again);
  if (result == nullptr) {
    release_varl(vl);
    return 1;
  }
  if (all_nil(result)) {
    *out = nullptr;
    release_varl(vl);
    return 0;
  }
  VarRef ref = var_ref_of_text(name);
  Binding* b = nullptr;
  if (ref.entry != nullptr)
    for (VarForm f : {VarForm::Question, VarForm::Star, VarForm::Plain})
      if (b == nullptr) b = find_binding_ref(vl, {ref.entry, f});
  if (b != nullptr && b->value != nullptr) {
    if (b->value->Typ == T_LIST && b->value->next == nullptr) {
      *out = sub_of(b->value) != nullptr ? copy_value(sub_of(b->value), nullptr, cx.sp, false)
                                         : new_nil(cx.sp);
      if (*out == nullptr) {
        release_varl(vl);
        return 1;
      }
    } else if (b->form == VarForm::Star) {
      *out = copy_value(b->value, nullptr, cx.sp, false);
    } else {
      err_print(83, {name, name});
    }
  }
  release_varl(vl);
  return 0;
}

// --- gv: -gv: gd: eqv: gev: --------------------------------------------------------------------

enum GvVariant { kGv = 1, kGev = 2, kGd = 3, kMinusGv = 4, kEqv = 5 };

constexpr std::size_t kMaxOwnersTried = 9;

// The value of slot `name` of `s`. A refused read is reported (private or read-protected, while
// error output is on); a slot the object does not have is not: gv: goes on to the defaults.
// A slot known (KnownSlot) and plainly readable is read as getprop would read it: moved to the
// front, its value given.
bool slot_value(sob* s, const char* name, Val** value, bool report_refusal) {
  bool quiet = unwatched();
  if (quiet) {
    KnownSlot* k = known_slot(s, name);
    if (k != nullptr && plainly_readable(k->node, kPropReadProtected)) {
      prop_move_to_front(s, kKindSlot, k->node);
      *value = k->node->rec.second;
      return true;
    }
  }
  PropValue pv;
  int rc = getprop(nullptr, s, kKindSlot, name, kPropReadProtected, false, kWorldReadMask,
                   kObjReadMask, &pv);
  if (rc == kPropRefused && report_refusal)  // read again to say why
    getprop(nullptr, s, kKindSlot, name, kPropReadProtected, true, kWorldReadMask, kObjReadMask, &pv);
  if (rc != kPropFound && rc != kPropViaReference) return false;
  if (rc == kPropFound && quiet) note_known_slot(s, name, pv.node, false);
  *value = pv.second;
  return true;
}

int slot_answer(int variant, Val** result, sob* s, SearchWords& w, const char* name, const Cells& a,
                std::size_t rest, Val* selector, Ctx& cx);

// gv: and its variants once the receiver `recv` and the arguments `args` are evaluated (the
// selector only gives a result pattern written after the slot name).
int get_value_of(int variant, Val** result, Val* recv, Val* args, Val* selector, Ctx& cx) {
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  sob* s = object_arg(recv, kWorldReadMask, kObjReadMask);
  if (s == nullptr) return give_nil(result, cx);
  SearchWords w;
  if (!read_search_words(a, &s, kWorldReadMask, kObjReadMask, variant == kMinusGv ? 318 : 325, 327, &w))
    return give_nil(result, cx);
  std::string name_buf;  // the slot name, read in place: the argument cells outlive this
  const char* name = w.next < a.size() ? text_arg_in_place(a[w.next], &name_buf) : nullptr;
  if (name == nullptr) return give_nil(result, cx);
  return slot_answer(variant, result, s, w, name, a, w.next + 1, selector, cx);
}

// The answer of gv: and its variants for slot `name` of `s` (its search words read): `a` are
// the evaluated arguments, those from `rest` on come after the slot name; the selector only
// gives a result pattern written there (null: none).
int slot_answer(int variant, Val** result, sob* s, SearchWords& w, const char* name, const Cells& a,
                std::size_t rest, Val* selector, Ctx& cx) {
  char who[kNameBuffer], where[kWorldBuffer];  // the object, by name: bodies may swap it out
  copy_cut(who, sizeof who, s->name);
  copy_cut(where, sizeof where, s->world);
  int32_t handle = s->handle;
  Val* found = nullptr;
  bool have = false;
  if (variant != kGd) {
    Val* own = nullptr;
    bool exists = slot_value(s, name, &own, true);
    if (variant == kMinusGv && !exists) return give_nil(result, cx);
    if (exists && (variant == kMinusGv || !all_nil(own))) {
      found = own;
      have = true;
    }
  }
  // Option B remembers the owners it tried, across the repeated search too, so that none is
  // tried twice; there is room for kMaxOwnersTried of them.
  std::vector<std::string> tried;
  bool overflow = false;
  if (!have) {
    auto search = [&](int options) {
      return visit_slot_holders(who, where, name, options, w, [&](const char* hn, const char* hw) {
        if (variant == kGd && std::strcmp(hn, who) == 0 && std::strcmp(hw, where) == 0)
          return false;
        if (w.all) {
          std::string id = std::string(hn) + "/" + hw;
          if (std::find(tried.begin(), tried.end(), id) != tried.end()) return false;
          if (tried.size() >= kMaxOwnersTried) {
            std::printf("Buffer methownsv overflow\n");
            overflow = true;
            return true;
          }
          tried.push_back(std::move(id));
        }
        int status = 0;
        sob* h = refer_to(hn, hw, 0, kWorldReadMask, kObjReadMask, &status);
        Val* v = nullptr;
        // The object's own slot was read (and a refusal reported) above.
        bool self = std::strcmp(hn, who) == 0 && std::strcmp(hw, where) == 0;
        if (h == nullptr || !slot_value(h, name, &v, !self) || all_nil(v)) return false;
        if (g.internal_trace) std::printf("Owner %s/%s\nDefault\n", hn, hw);
        found = v;
        have = true;
        return true;
      });
    };
    int options = w.options;
    if (search(options) != 0) return PRIM_FAIL;
    s = cached_record(who, where, handle);
    if (!have && !overflow && w.vas_from_slot && s != nullptr) {
      w.vas_name.clear();
      if (search(options & ~kSendViewedAs) != 0) return PRIM_FAIL;
    }
    if (overflow) return give_nil(result, cx);
  }
  Val* targets = result_pattern(selector, a, rest);
  if (variant == kEqv) {
    Val* given = rest < a.size() ? a[rest] : nullptr;
    bool same = have && given != nullptr && equal_values(found, given, nullptr, false);
    return give_value(result, same ? true_value(cx.sp) : new_nil(cx.sp));
  }
  Val* value = have ? copy_value(found, nullptr, cx.sp, false) : new_nil(cx.sp);
  if (value == nullptr) return PRIM_FAIL;
  if (variant == kGev && have) {
    std::string env = std::string(who) + "/" + where;
    if (targets != nullptr && is_name(targets, "env:") && rest + 1 < a.size()) {
      if (sob* e = object_arg(a[rest + 1], 0, 0)) env = full_name(e);
      targets = result_pattern(selector, a, rest + 2);
    }
    varl* vl = mkvlist();
    if (vl == nullptr) return PRIM_FAIL;
    Binding* self = new_binding_ref(vl, {self_entry(), VarForm::Plain});
    Val* self_name = name_cell(env, cx.sp);
    if (self == nullptr || self_name == nullptr || set_binding_value(vl, self, self_name, nullptr) != 0) {
      release_varl(vl);
      return PRIM_FAIL;
    }
    enter_used(vl);
    EvalRec er;
    Ctx ecx{vl, &er, cx.pos, cx.sp};
    Val* v = value->next == nullptr ? evaluate(value, ecx) : evaluate(new_list(value, cx.sp), ecx);
    leave_used(vl);
    release_varl(vl);
    if (v == nullptr) return PRIM_FAIL;
    value = v;
  }
  return give_bound(result, value, targets, cx);
}

int prim_get_value(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 0;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (g.trace_on) g.argtrace = 1;
  if (args == nullptr) return PRIM_FAIL;
  return get_value_of(variant, result, recv, args, selector, cx);
}

// get_value_of for `(receiver gv: slot_name)`, both plain names that are no search word.
int receiver_slot_value(Val** result, const char* receiver, const char* slot_name, Ctx& cx) {
  if (!g.odb_open) return closed_database(result, cx);
  sob* s = named_object(receiver, T_NAME, kWorldReadMask, kObjReadMask);
  if (s == nullptr) return give_nil(result, cx);
  SearchWords w;
  read_vas_slot(s, &w);
  if (slot_name[0] == '\0') return give_nil(result, cx);
  return slot_answer(kGv, result, s, w, slot_name, Cells(nullptr), 1, nullptr, cx);
}

// `(receiver gv: slot)` for an unbound variable, without the message: the steps of the send and
// of prim_get_value that can change the answer, in their order. Declines a slot name that the
// message would read as a search word ("VAS", `!letters`), and the checks that the evaluation
// of the receiver would make, so that the message answers those as it always has.
int read_receiver_slot(Val** result, const char* receiver, const char* slot_name, Block* mark,
                       Ctx& cx) {
  if (mark == nullptr || g_abort || stack_exhausted() || slot_name[0] == '!' ||
      (slot_name[0] == 'V' && std::strcmp(slot_name, "VAS") == 0) || tree_traced())
    return kSlotReadDeclined;
  // The send's housekeeping before it dispatches a primitive.
  settle_reorganisation();
  if (reorganise_due(cx.vl)) varlreorga(Usedvlist, nullptr);
  // The message's two name cells are not built: their texts are read where they are. A text
  // too long for a cell fails, as building the message would.
  if (std::strlen(receiver) + 1 > static_cast<std::size_t>(kMaxTextBytes) ||
      std::strlen(slot_name) + 1 > static_cast<std::size_t>(kMaxTextBytes))
    return 1;
  // The receiver just evaluated for a primitive: what eval_message_parts leaves behind.
  copy_cut(g.current_receiver, sizeof g.current_receiver, receiver);
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  Val* value = nullptr;
  if (receiver_slot_value(&value, receiver, slot_name, cx) == PRIM_FAIL) return 1;
  if (value == nullptr || (is_nil(value) && value->next == nullptr))
    return make_nil_result(result, mark, cx);
  Val* kept = keep_only(value, mark, cx);
  if (kept == nullptr) return 1;
  *result = kept;
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return 0;
}

bool any_trace_on() { return g.trace_on || g.internal_trace || g.prim_trace || tree_traced(); }

// --- pv: -pv: ------------------------------------------------------------------------------

// Stores `value` as the value of slot `name` of `s`: the tree learns the name; a new name
// creates the slot, a known one changes it. kPutDone or a PutProp result.
// `own_found`: the caller has just found the slot as s's own (getprop answered kPropFound, and
// nothing ran since), so the lookup here would find it again.
int store_slot(sob* s, const char* name, const Val* def, const Val* value, bool own_found = false) {
  if ((s->flags >> 16) & kWorldWriteProtected) {
    if (world_traced(s)) std::printf("%s: write protected\n", s->world);
    return kPutRefused;
  }
  PropValue pv;
  int own = own_found ? kPropFound : getprop(nullptr, s, kKindSlot, name, 0, false, 0, 0, &pv);
  if (own == kPropHardError) return kPutHardError;
  // A slot the read was refused (a private slot of another object) exists all the same: the
  // change goes to PutProp, whose own checks refuse it, instead of creating a public twin.
  if (own == kPropFound || own == kPropViaReference || own == kPropRefused) {
    sob* target = own == kPropViaReference ? pv.referenced : s;
    const char* tname = own == kPropViaReference ? pv.referenced_name : name;
    return PutProp(nullptr, target, tname, kPutSlot | kPutChange, nullptr, value, kPropWriteProtected, true);
  }
  TreeRequest r = tree_req(kCodeIntabSlotDef, s, name);
  if (r.result < 0 && r.result != -3) {
    if (world_traced(s)) report_request(r);
    return kPutRefused;
  }
  int rc = PutProp(nullptr, s, name, kPutSlot | PNEW, def, value, 0, true);
  if (rc != kPutDone && r.result >= 0) tree_req(kCodeOuttabSlotDef, s, name);
  return rc;
}

int prim_put_value(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 0;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (g.trace_on) g.argtrace = 1;
  if (args == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  SearchWords w;
  if (!read_search_words(a, &s, kWorldWriteMask, kObjWriteMask, 325, 346, &w)) return give_nil(result, cx);
  std::string name_buf;
  const char* name = w.next + 1 < a.size() ? text_arg_in_place(a[w.next], &name_buf) : nullptr;
  if (name == nullptr) return give_nil(result, cx);
  Val* value = copy_cell(a[w.next + 1], cx.sp);
  if (value == nullptr) return PRIM_FAIL;
  bool plain_search = variant == 1 && w.options == kSendOtherWorlds && !w.all && unwatched();
  if (plain_search) {
    // The receiver decides with its own slot, known (KnownSlot) as the nearest holder's and
    // as plain: not alias, world not write-protected, the node parsed, none of read or write
    // protection, private, reference or compiled image, its definition no computation. The
    // general path below would then visit that holder from the tree's remembered answer
    // (no request), touch the record, read the slot (moving it to the front), apply a
    // definition that runs nothing and change the value through PutProp, which finds this
    // node: the same steps, done here on the node.
    KnownSlot* k = known_slot(s, name);
    if (k != nullptr && k->holder_is_self && !(s->flags & kObjAlias) &&
        !((s->flags >> 16) & kWorldWriteProtected) &&
        plainly_readable(k->node, kPropReadProtected | kPropWriteProtected) &&
        !is_computation(k->node->rec.first)) {
      cache_touch(s);
      prop_move_to_front(s, kKindSlot, k->node);
      int rc = put_found_slot_value(s, k->node, value);
      if (rc == kPutHardError) return PRIM_FAIL;
      if (rc != kPutDone) return give_nil(result, cx);
      return give_value(result, value);
    }
  }
  char who[kNameBuffer], where[kWorldBuffer];  // the object, by name: bodies may swap it out
  copy_cut(who, sizeof who, s->name);
  copy_cut(where, sizeof where, s->world);
  int32_t handle = s->handle;
  Val* store = value;
  // The record that decided with its own slot, taken as it is: a definition that is no
  // computation runs nothing, so that slot is still there for store_slot.
  sob* decided_by_own = nullptr;
  if (variant == 1) {
    bool decided = false;
    bool refused = false;
    int options = w.options;
    bool nearest_remembered = false;
    uint64_t counter_before = answers_counter();
    int rc = visit_slot_holders(who, where, name, options, w, [&](const char* hn, const char* hw) {
      bool first_is_remembered_nearest = nearest_remembered;
      int status = 0;
      // The receiver as its own holder: its record was just resolved and touched for this
      // message, and the search since has changed nothing of it, so refer_to would only
      // answer it again (the traces see refer_to's own requests: they keep the full path).
      bool own = !any_trace_on() && std::strcmp(hn, who) == 0 && std::strcmp(hw, where) == 0;
      // (An alias record is left to refer_to: past its depth limit it answers another record.)
      sob* h = own ? cached_record(who, where, handle) : nullptr;
      if (h != nullptr && (h->flags & kObjAlias)) h = nullptr;
      own = h != nullptr;
      if (own) cache_touch(h);
      else h = refer_to(hn, hw, 0, 0, 0, &status);
      if (h == nullptr) return false;
      PropValue pv;
      if (getprop(nullptr, h, kKindSlot, name, kPropReadProtected, false, 0, 0, &pv) != kPropFound)
        return false;
      if (own && first_is_remembered_nearest && plain_search && !is_computation(pv.first) &&
          answers_counter() == counter_before)
        note_known_slot(h, name, pv.node, true);
      // Only a computation runs (and may change the holder under itself): only it is copied.
      Val* def = is_computation(pv.first) ? copy_value(pv.first, nullptr, cx.sp, false) : pv.first;
      int level = w.all ? ++g.undo_level : 0;
      Val* out = nullptr;
      sob* me = own ? h : cached_record(who, where, handle);
      int arc = me == nullptr ? 1 : apply_definition(me, name, def, value, cx, &out);
      if (w.all) {
        // Each holder's computation is an undoable step: undone when it refuses or fails.
        int urc = (arc != 0 || out == nullptr) ? undo_attempt(level) : commit_attempt(level);
        --g.undo_level;
        if (urc != 0) arc = 1;
      }
      if (arc != 0) {
        refused = true;
        decided = true;
        return true;
      }
      if (out == nullptr && w.all) return false;  // this holder refused: the next one decides
      decided = true;
      refused = out == nullptr;
      store = out;
      if (h == me && !w.all && !is_computation(def)) decided_by_own = me;
      return true;
    }, &nearest_remembered);
    if (rc != 0) return PRIM_FAIL;
    // The record that decided is still the object's record: since it was found nothing has
    // run but tree requests, which leave the object cache as it is.
    s = decided_by_own != nullptr ? decided_by_own : cached_record(who, where, handle);
    if (s == nullptr) return give_nil(result, cx);
    if (decided && refused) {
      if (world_traced(s)) err_print(348, {name, who, where});
      return give_nil(result, cx);
    }
  }
  int rc = store_slot(s, name, nullptr, store, s == decided_by_own);
  if (rc == kPutHardError) return PRIM_FAIL;
  if (rc != kPutDone) return give_nil(result, cx);
  return give_value(result, value);
}

// --- am: as: -----------------------------------------------------------------------------------

// An element of am: as the method gets it: a list (a message) or a pattern variable is
// evaluated now, at definition time; a backquoted element is taken without its quote; anything
// else is taken as written. So a pattern variable that stays a parameter, and a body that runs
// when the method runs, are written backquoted.
Val* method_element(Val* e, Ctx& cx) {
  if (e->Typ == T_VAR || e->Typ == T_LIST) return evaluate(e, cx);
  if (e->Typ == T_QUOTE) return e->tep != nullptr ? copy_value(sub_of(e), nullptr, cx.sp, false) : new_nil(cx.sp);
  return copy_cell(e, cx.sp);
}

// The receiver of am: and as:, evaluated as every primitive's receiver is: it becomes the
// current receiver name, whose slots unbound variables among the operands read.
Val* evaluate_receiver(Val* receiver, Ctx& cx) {
  Val* recv = evaluate(receiver, cx);
  if (recv == nullptr) return nullptr;
  note_current_receiver(recv);
  return recv;
}

// Appends copies of `v` to the chain head/tail.
void append(Val*& head, Val*& tail, Val* v) {
  if (v != nullptr) append_chain(head, tail, v);
}

int prim_am(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = evaluate_receiver(receiver, cx);
  if (recv == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  std::string who = s->name, where = s->world;
  Val* pattern = nullptr;
  Val* ptail = nullptr;
  Val* body = nullptr;
  Val* btail = nullptr;
  bool in_body = false;
  Val* first = nullptr;
  for (Val* e = first_argument(selector); e != nullptr; e = e->next) {
    if (e->Typ == T_COMMENT) continue;
    if (!in_body && is_name(e, "=>")) {
      in_body = true;
      continue;
    }
    Val* v = method_element(e, cx);
    if (v == nullptr) return PRIM_FAIL;
    if (in_body) append(body, btail, v);
    else if (first == nullptr) first = v;
    else append(pattern, ptail, v);
  }
  std::string base;
  if (first == nullptr || !text_arg(first, &base)) return give_nil(result, cx);
  std::string name = method_key(base.c_str(), pattern);
  s = cache_lookup(who.c_str(), where.c_str());
  if (s == nullptr) return give_nil(result, cx);
  TreeRequest r = tree_req(kCodeIntabMethod, s, name.c_str());
  int rc;
  if (r.result == -3) {
    rc = PutProp(nullptr, s, name.c_str(), kPutMethod | kPutChange | kPutFirstValue, pattern, nullptr,
                 kPropWriteProtected, true);
    if (rc == kPutDone)
      rc = PutProp(nullptr, s, name.c_str(), kPutMethod | kPutChange, nullptr, body, kPropWriteProtected, true);
  } else if (r.result < 0) {
    if (world_traced(s)) report_request(r);
    return give_nil(result, cx);
  } else {
    rc = PutProp(nullptr, s, name.c_str(), kPutMethod | PNEW, pattern, body, 0, true);
    if (rc != kPutDone) tree_req(kCodeOuttabMethod, s, name.c_str());
  }
  if (rc == kPutHardError) return PRIM_FAIL;
  if (rc != kPutDone) return give_nil(result, cx);
  return give_value(result, name_cell(name, cx.sp));
}

int prim_as(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = evaluate_receiver(receiver, cx);
  if (recv == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  // The slot name is evaluated; the definition is taken as written (a computation runs on
  // each value stored); the value is evaluated.
  Val* e = skip_comments(first_argument(selector));
  if (e == nullptr) return give_nil(result, cx);
  Val* name_value = evaluate(e, cx);
  if (name_value == nullptr) return PRIM_FAIL;
  std::string name;
  if (name_value->next != nullptr || !text_arg(name_value, &name)) return give_nil(result, cx);
  // The definition runs up to ":"; the value follows it.
  Val* def = nullptr;
  Val* dtail = nullptr;
  Val* colon = nullptr;
  for (Val* c = e->next; c != nullptr; c = c->next) {
    if (is_name(c, ":")) {
      colon = c;
      break;
    }
    if (is_name_like(c) && c->tep != nullptr && text_of(c)[0] == ':') {
      err_print(298);
      return give_nil(result, cx);
    }
    Val* copy = c->Typ == T_QUOTE && c->tep != nullptr ? copy_value(sub_of(c), nullptr, cx.sp, false)
                                                       : copy_cell(c, cx.sp);
    if (copy == nullptr) return PRIM_FAIL;
    append(def, dtail, copy);
  }
  if (colon == nullptr) {
    err_print(def != nullptr ? 296 : 298);
    return give_nil(result, cx);
  }
  Val* value = colon->next != nullptr ? eval_each(colon->next, nullptr, cx) : new_nil(cx.sp);
  if (value == nullptr) return PRIM_FAIL;
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  std::string who = s->name, where = s->world;
  Val* store = value;
  if (apply_definition(s, name.c_str(), def, value, cx, &store) != 0) return PRIM_FAIL;
  s = cache_lookup(who.c_str(), where.c_str());
  if (s == nullptr) return give_nil(result, cx);
  if (store == nullptr) {
    err_print(348, {name.c_str(), who.c_str(), where.c_str()});
    store = new_nil(cx.sp);
  }
  PropValue pv;
  int rc;
  if (getprop(nullptr, s, kKindSlot, name.c_str(), 0, false, 0, 0, &pv) == kPropFound) {
    rc = PutProp(nullptr, s, name.c_str(), kPutSlot | kPutChange | kPutFirstValue, def, nullptr,
                 kPropWriteProtected, true);
    if (rc == kPutDone)
      rc = PutProp(nullptr, s, name.c_str(), kPutSlot | kPutChange, nullptr, store, kPropWriteProtected, true);
  } else {
    rc = store_slot(s, name.c_str(), def, store);
  }
  if (rc == kPutHardError) return PRIM_FAIL;
  if (rc != kPutDone) return give_nil(result, cx);
  return give_value(result, name_cell(name, cx.sp));
}

// --- dm: ds: dv: -------------------------------------------------------------------------------

int prim_delete(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) {
    std::printf("PUTPROP FATAL ERROR\n");
    return PRIM_FAIL;
  }
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  std::string name;
  if (a.empty() || !text_arg(a[0], &name)) return give_nil(result, cx);
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  int kind = variant == 1 ? kKindMethod : kKindSlot;
  PropValue pv;
  int got = getprop(nullptr, s, kind, name.c_str(), kPropWriteProtected, true, 0, 0, &pv);
  if (got == kPropHardError) {
    std::printf("Delete defect property %s!\n", name.c_str());
  } else if (got != kPropFound && got != kPropViaReference) {
    return give_nil(result, cx);
  }
  int rc;
  if (variant == 3) {
    Val* nil = new_nil(cx.sp);
    rc = PutProp(nullptr, s, name.c_str(), kPutSlot | kPutChange, nullptr, nil, kPropWriteProtected, true);
  } else {
    TreeRequest r = tree_req(variant == 1 ? kCodeOuttabMethod : kCodeOuttabSlotDef, s, name.c_str());
    if (r.result < 0 && world_traced(s)) {
      report_request(r);
      std::printf("PUTPROP FATAL ERROR\n");
    }
    rc = PutProp(nullptr, s, name.c_str(), (kind == kKindMethod ? kPutMethod : kPutSlot) | PDEL, nullptr,
                 nullptr, kPropWriteProtected, true);
  }
  if (rc == kPutHardError) {
    std::printf("PUTPROP FATAL ERROR\n");
    return PRIM_FAIL;
  }
  if (rc != kPutDone) return give_nil(result, cx);
  return give_value(result, name_cell(name, cx.sp));
}

// --- gm: gc: gs: pf: gf: -----------------------------------------------------------------------

// The n-th list inside `body`, counted depth first from 1.
const Val* nth_list(const Val* body, int* n) {
  for (const Val* v = body; v != nullptr; v = v->next) {
    if (!is_bracketed_type(v->Typ)) continue;
    if (--*n == 0) return v;
    if (const Val* inner = nth_list(sub_of(v), n)) return inner;
  }
  return nullptr;
}

int prim_get_definition(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  std::string name;
  if (a.empty() || !text_arg(a[0], &name)) return give_nil(result, cx);
  sob* s = object_arg(recv, kWorldReadMask, kObjReadMask);
  if (s == nullptr) return give_nil(result, cx);
  bool quote = a.size() > 1 && is_name(a[1], "quote");
  int kind = (variant == 1 || variant == 4) ? kKindMethod : kKindSlot;
  PropValue pv;
  int rc = getprop(nullptr, s, kind, name.c_str(), kPropReadProtected, true, kWorldReadMask, kObjReadMask, &pv);
  if (rc == kPropHardError) return PRIM_FAIL;
  if (rc != kPropFound && rc != kPropViaReference) return give_nil(result, cx);
  spkette* sp = cx.sp;
  if (variant == 2 || variant == 4) {  // gc: gf:
    if (pv.first == nullptr) return give_value(result, true_value(sp));
    Val* v = quote ? quoted_elements(pv.first, sp) : copy_value(pv.first, nullptr, sp, false);
    if (v == nullptr) return PRIM_FAIL;
    return give_value(result, quote ? new_list(v, sp) : v);
  }
  if (variant == 1 && a.size() > 1 && plain_type(a[1]->Typ) == T_INT) {
    int n = int_of(a[1]);
    const Val* l = n > 0 ? nth_list(pv.second, &n) : nullptr;
    return l == nullptr ? give_nil(result, cx) : give_value(result, copy_cell(l, sp));
  }
  Val* obj = name_cell(full_name(s), sp);
  Val* sel = new_text(variant == 1 ? T_PRIM + 17 : T_PRIM + 20, variant == 1 ? "am:" : "as:", sp);
  std::string base = name.substr(0, variant == 1 ? name.find('|') : std::string::npos);
  Val* pname = name_cell(base, sp);
  Val* first = pv.first == nullptr ? nullptr : (quote ? quoted_elements(pv.first, sp) : copy_value(pv.first, nullptr, sp, false));
  Val* mid = name_cell(variant == 1 ? "=>" : ":", sp);
  Val* second = pv.second == nullptr ? nullptr : (quote ? quoted_elements(pv.second, sp) : copy_value(pv.second, nullptr, sp, false));
  if (obj == nullptr || sel == nullptr || pname == nullptr || mid == nullptr ||
      (pv.first != nullptr && first == nullptr) || (pv.second != nullptr && second == nullptr))
    return PRIM_FAIL;
  bool ok = true;
  Val* chain = join({obj, sel, pname, first, mid, second}, sp, &ok);
  if (!ok) return PRIM_FAIL;
  return give_value(result, new_list(chain, sp));
}

}  // namespace

const Val* stored_method_list(const char* receiver, const char* method, int n) {
  if (!g.odb_open || receiver == nullptr || method == nullptr || n <= 0) return nullptr;
  ObjectId id;
  if (resolve_object_name(receiver, &id) != 0) return nullptr;
  int status = 0;
  sob* s = refer_to(id.name, id.world, T_NAME, kWorldReadMask, kObjReadMask, &status);
  if (s == nullptr) return nullptr;
  PropValue pv;
  int rc = getprop(nullptr, s, kKindMethod, method, kPropReadProtected, true, kWorldReadMask,
                   kObjReadMask, &pv);
  if (rc != kPropFound && rc != kPropViaReference) return nullptr;
  if (pv.node != nullptr && pv.node->image != nullptr) return nullptr;  // runs from a copy
  return nth_list(pv.second, &n);
}

namespace {

// --- pc: -----------------------------------------------------------------------------------------

int prim_pc(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  std::string name;
  if (a.empty() || is_nil(a[0]) || !text_arg(a[0], &name)) {
    err_print(336);
    return give_nil(result, cx);
  }
  if (a.size() < 2) {
    err_print(339);
    return give_nil(result, cx);
  }
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  Val* def = copy_value(a[1], nullptr, cx.sp, false);
  if (def == nullptr) return PRIM_FAIL;
  PropValue pv;
  int got = getprop(nullptr, s, kKindSlot, name.c_str(), kPropWriteProtected, true, 0, 0, &pv);
  if (got != kPropFound && got != kPropViaReference) return give_nil(result, cx);
  sob* target = s;
  std::string tname = name;
  if (got == kPropViaReference) {
    if (g.internal_trace) std::printf("Refered     to\nReferedSlotDef\n");
    target = pv.referenced;
    tname = pv.referenced_name;
  }
  int rc = PutProp(nullptr, target, tname.c_str(), kPutSlot | kPutChange | kPutFirstValue, def, nullptr,
                   kPropWriteProtected, true);
  if (rc == kPutHardError) return PRIM_FAIL;
  if (rc != kPutDone) return give_nil(result, cx);
  return give_value(result, def);
}

// --- refer: --------------------------------------------------------------------------------------

// The object of (object refer: to: target) that does not exist yet is made a son of the target
// first (message 309). 0 the object exists now (or its name is for object_arg to report), 1 its
// creation was refused (reported), -1 failure.
int make_missing_alias(const Val* v, const ObjectId& target, Ctx& cx) {
  std::string text;
  if (!text_arg(v, &text)) return 0;
  ObjectId id;
  int found = resolve_object_name(text.c_str(), &id);
  if (found == 2) return 1;
  if (found == 0) {
    int status = 0;
    if (refer_to(id.name, id.world, v->Typ, 0, 0, &status) != nullptr || status != kReferMissing)
      return 0;
  }
  int made = dbprim::create_son(text, target, cx);
  if (made == 0) err_print(309);
  return made;
}

int prim_refer(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.prim_trace) std::printf("refer\n");
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  std::string word;
  if (a.empty() || !text_arg(a[0], &word)) {
    err_print(61);
    return give_nil(result, cx);
  }
  bool met = word.compare(0, 3, "met") == 0, slt = word.compare(0, 3, "slt") == 0;
  if (!met && !slt) {
    if (word != "to:") {
      err_print(61);
      return give_nil(result, cx);
    }
    // (object refer: to: target): the object becomes an alias of the target.
    sob* t = a.size() > 1 ? object_arg(a[1], 0, 0) : nullptr;
    if (t == nullptr) {
      err_print(308);
      return give_nil(result, cx);
    }
    std::string tfull = full_name(t), tname = t->name, tworld = t->world;
    ObjectId tid;
    copy_cut(tid.name, sizeof tid.name, t->name);
    copy_cut(tid.world, sizeof tid.world, t->world);
    int made = make_missing_alias(recv, tid, cx);
    if (made < 0) return PRIM_FAIL;
    if (made > 0) return give_nil(result, cx);
    sob* s = own_object_arg(recv, kWorldWriteMask, kObjWriteMask);
    if (s == nullptr) return give_nil(result, cx);
    if (s->flags & kObjAlias) {
      PropValue pv;
      std::string other = "?";
      if (getprop(nullptr, s, kKindSlot, "refer_to", 0, false, 0, 0, &pv) == kPropFound && pv.first != nullptr) {
        const Val* f = pv.first->Typ == T_LIST ? sub_of(pv.first) : pv.first;
        if (f != nullptr && is_name_like(f)) other = text_of(f);
      }
      std::printf("The object %s/%s already referes %s\n", s->name, s->world, other.c_str());
      return give_nil(result, cx);
    }
    TreeRequest r;
    bool same = false;
    r.code = kCodeAddArc + tree_variant(s->world, tworld.c_str(), tree_current_world(), &same);
    r.name1 = s->name;
    r.world1 = s->world;
    r.name2 = tname.c_str();
    r.world2 = tworld.c_str();
    tree_request(r);
    if (r.result < 0 && r.result != -7 && r.result != -9) {
      report_request(r);
      return give_nil(result, cx);
    }
    if (r.result >= 0) {
      ObjectId son, father;
      std::snprintf(son.name, sizeof son.name, "%s", r.name1);
      std::snprintf(son.world, sizeof son.world, "%s", r.world1);
      std::snprintf(father.name, sizeof father.name, "%s", tname.c_str());
      std::snprintf(father.world, sizeof father.world, "%s", tworld.c_str());
      if (journal_arc(kJournalAddArc, son, father) != 0) {
        TreeRequest back = r;
        back.code = kCodeRemoveArc + tree_variant(son.world, father.world, tree_current_world(), &same);
        tree_request(back);
        return PRIM_FAIL;
      }
    }
    Val* target = name_cell(tfull, cx.sp);
    Val* def = target == nullptr ? nullptr : new_list(target, cx.sp);
    if (def == nullptr) return PRIM_FAIL;
    s = cache_lookup(r.name1, r.world1);
    if (s == nullptr) return give_nil(result, cx);
    int rc = store_slot(s, "refer_to", def, nullptr);
    if (rc == kPutHardError) return PRIM_FAIL;
    if (rc != kPutDone) return give_nil(result, cx);
    if (journal_object_flags(s->name, s->world, s->flags) != 0) return PRIM_FAIL;
    s->flags |= kObjAlias;
    cache_mark_changed(s);
    return give_value(result, name_cell(tfull, cx.sp));
  }
  // (object refer: met|slt name to: target [targetname])
  std::string name;
  if (a.size() < 2 || !text_arg(a[1], &name)) return give_nil(result, cx);
  if (a.size() < 4 || !is_name(a[2], "to:")) {
    err_print(308);
    return give_nil(result, cx);
  }
  sob* t = object_arg(a[3], 0, 0);
  if (t == nullptr) {
    err_print(308);
    return give_nil(result, cx);
  }
  std::string tfull = full_name(t);
  std::string target_prop;
  bool reference = a.size() > 4 && text_arg(a[4], &target_prop);
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  Val* tcell = name_cell(tfull, cx.sp);
  Val* pcell = reference ? name_cell(target_prop, cx.sp) : nullptr;
  if (tcell == nullptr || (reference && pcell == nullptr)) return PRIM_FAIL;
  tcell->next = pcell;
  Val* def = new_list(tcell, cx.sp);
  if (def == nullptr) return PRIM_FAIL;
  int kind = met ? kKindMethod : kKindSlot;
  TreeRequest r = tree_req(met ? kCodeIntabMethod : kCodeIntabSlotDef, s, name.c_str());
  int rc;
  if (r.result == -3) {
    err_print(90, {name.c_str()});
    if (met) return give_nil(result, cx);
    rc = PutProp(nullptr, s, name.c_str(), kPutSlot | kPutChange | kPutFirstValue, def, nullptr,
                 kPropWriteProtected, true);
  } else if (r.result < 0) {
    report_request(r);
    return give_nil(result, cx);
  } else {
    rc = PutProp(nullptr, s, name.c_str(), (met ? kPutMethod : kPutSlot) | PNEW, def, nullptr, 0, true);
    if (rc != kPutDone) tree_req(met ? kCodeOuttabMethod : kCodeOuttabSlotDef, s, name.c_str());
  }
  if (rc == kPutHardError) return PRIM_FAIL;
  if (rc != kPutDone) return give_nil(result, cx);
  if (reference) {
    PropValue pv;
    if (getprop(nullptr, s, kind, name.c_str(), 0, false, 0, 0, &pv) == kPropFound && pv.node != nullptr)
      pv.node->flags |= kPropReference;
  }
  return give_value(result, name_cell(name, cx.sp));
}

// --- compile: decompile: ---------------------------------------------------------------------------

// Moves a node's values into a pool of its own (compile) or back into the object's pools.
bool set_compiled(sob* s, PropertyNode* n, bool on) {
  if (parse_node(s, n) != 0) return false;
  if (on == ((n->flags & kPropCompiled) != 0)) return true;
  spkette* to = nullptr;
  std::unique_ptr<spkette> image;
  if (on) {
    image = std::make_unique<spkette>(spkette{nullptr, nullptr, nullptr, 0, kObjectPool, s});
    to = image.get();
  } else {
    to = prop_pool(s, n->rec.kind);
  }
  bool ok1 = true, ok2 = true;
  Val* f = n->rec.first == nullptr ? nullptr : copy_value(n->rec.first, nullptr, to, false);
  ok1 = n->rec.first == nullptr || f != nullptr;
  Val* v = n->rec.second == nullptr ? nullptr : copy_value(n->rec.second, nullptr, to, false);
  ok2 = n->rec.second == nullptr || v != nullptr;
  if (!ok1 || !ok2) {
    if (image) release_pool(image.get());
    return false;
  }
  n->rec.first = f;
  n->rec.second = v;
  if (on) {
    n->image = std::move(image);
    n->flags |= kPropCompiled | kPropImageLoaded;
    n->image_block = -1;
  } else {
    if (n->image_block >= 0) s->released_images.push_back(n->image_block);
    n->image_block = -1;
    if (n->image) release_pool(n->image.get());
    n->image.reset();
    n->flags = static_cast<uint16_t>(n->flags & ~(kPropCompiled | kPropImageLoaded));
  }
  cache_mark_changed(s);
  return true;
}

int prim_compile(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.prim_trace) std::printf(variant == 1 ? "ccp:\n" : "ccpi:\n");
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  sob* s = object_arg(recv, kWorldWriteMask, kObjWriteMask);
  if (s == nullptr) return give_nil(result, cx);
  bool on = variant == 1;
  std::vector<int> kinds;
  std::string word;
  if (a.empty()) {
    kinds = {kKindMethod, kKindSlot};
  } else if (text_arg(a[0], &word) && (word.compare(0, 3, "met") == 0 || word.compare(0, 3, "slt") == 0)) {
    kinds = {word[0] == 'm' ? kKindMethod : kKindSlot};
  } else {
    std::printf("2nd Argument must be a property name\n");
    return give_nil(result, cx);
  }
  std::vector<std::string> wanted;
  if (a.size() > 1) {
    const Val* names = a[1];
    if (names->Typ == T_LIST) {
      for (const Val* v = sub_of(names); v != nullptr; v = v->next) {
        std::string t;
        if (!text_arg(v, &t)) {
          err_print(405);
          return give_nil(result, cx);
        }
        wanted.push_back(t);
      }
    } else {
      std::string t;
      if (!text_arg(names, &t)) {
        err_print(405);
        return give_nil(result, cx);
      }
      wanted.push_back(t);
    }
  }
  Val* lists = nullptr;
  Val* ltail = nullptr;
  for (int kind : kinds) {
    std::vector<PropertyNode*> nodes;
    if (wanted.empty()) {
      for (PropertyNode* n = *prop_list(s, kind); n != nullptr; n = n->next) nodes.push_back(n);
    } else {
      for (const std::string& w : wanted) {
        PropertyNode* found = nullptr;
        for (PropertyNode* n = *prop_list(s, kind); n != nullptr; n = n->next)
          if (w == n->rec.name) found = n;
        if (found == nullptr) {
          std::printf("Property doesn't exist in Object %s\n", s->name);
          return give_nil(result, cx);
        }
        nodes.push_back(found);
      }
    }
    Val* names = nullptr;
    Val* ntail = nullptr;
    for (PropertyNode* n : nodes) {
      if (!set_compiled(s, n, on)) return PRIM_FAIL;
      append(names, ntail, name_cell(n->rec.name, cx.sp));
    }
    Val* l = names != nullptr ? new_list(names, cx.sp) : new_nil(cx.sp);
    if (l == nullptr) return PRIM_FAIL;
    append(lists, ltail, l);
  }
  if (lists == nullptr) return give_nil(result, cx);
  if (kinds.size() == 1) return give_value(result, lists);
  return give_value(result, new_list(lists, cx.sp));
}

// --- permit: -------------------------------------------------------------------------------------

// Applies the mode word's three positions to the bits read/write/exec of `flags`, printing
// what changed. `exec_refused` is the refusal line of the exec position.
uint32_t apply_mode(const std::string& mode, uint32_t flags, uint32_t r, uint32_t w, uint32_t x,
                    const char* exec_refused) {
  struct Pos {
    char letter;
    uint32_t bit;
    const char* yes;
    const char* no;
  } pos[] = {{'r', r, "read permitted\n", "read unpermitted\n"},
             {'w', w, "write permitted\n", "write unpermitted\n"},
             {'x', x, "exec permitted\n", exec_refused}};
  std::size_t i = 0;
  for (const Pos& p : pos) {
    if (i >= mode.size()) break;
    char c = mode[i];
    if (c == p.letter) {
      flags &= ~p.bit;
      if (g.error_report) std::printf("%s", p.yes);
      ++i;
    } else if (c == '-') {
      flags |= p.bit;
      if (g.error_report) std::printf("%s", p.no);
      ++i;
    }
  }
  return flags;
}

std::string letters(uint32_t flags, uint32_t r, uint32_t w, uint32_t x) {
  std::string s;
  s += (flags & r) ? '-' : 'r';
  s += (flags & w) ? '-' : 'w';
  s += (flags & x) ? '-' : 'x';
  return s;
}

int prim_permit(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  int16_t saved = g.argtrace;
  g.argtrace = 0;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  g.argtrace = saved;
  if (args == nullptr) return PRIM_FAIL;
  if (!g.odb_open) return closed_database(result, cx);
  Cells a = cells_of(args);
  std::string target, mode;
  if (!text_arg(recv, &target) || a.empty() || !text_arg(a[0], &mode)) return give_nil(result, cx);
  bool show = mode[0] == 's';
  if (show) mode.clear();
  else if (!password_gate_open()) return give_nil(result, cx);
  if (target.find('/') == std::string::npos && a.size() < 2) {
    // A world: the bits 2, 4, 8 of the current world's protection copy.
    TreeRequest r;
    r.code = kCodeWorldFlags;
    r.world1 = tree_current_world();
    r.result = 300;
    tree_request(r);
    if (r.result < 0) return give_nil(result, cx);
    uint32_t flags = apply_mode(mode, r.world_flags, kWorldReadProtected, kWorldWriteProtected,
                                kWorldExecProtected, "exec unpermitted\n");
    if (!show) {
      tree_set_world_protection(static_cast<uint8_t>(flags));
      TreeRequest set;
      set.code = kCodeWorldFlags;
      set.world1 = target.c_str();
      set.result = 303;
      set.world_flags = flags & 0x0F;
      tree_request(set);
      if (set.result < 0) {
        report_request(set);
        return give_nil(result, cx);
      }
    }
    return give_value(result, name_cell(letters(flags, kWorldReadProtected, kWorldWriteProtected,
                                                kWorldExecProtected), cx.sp));
  }
  sob* s = object_arg(recv, 0, 0);
  if (s == nullptr) return give_nil(result, cx);
  if (a.size() < 2) {
    uint32_t flags = apply_mode(mode, s->flags, kObjReadProtected, kObjWriteProtected,
                                kObjExecProtected, "exec unpermitted\n");
    if (!show) {
      s->flags = flags;
      cache_mark_changed(s);
    }
    return give_value(result, name_cell(letters(s->flags, kObjReadProtected, kObjWriteProtected,
                                                kObjExecProtected), cx.sp));
  }
  std::string kind_word, name;
  if (!text_arg(a[1], &kind_word)) return give_nil(result, cx);
  int kind = kind_word.compare(0, 3, "met") == 0 ? kKindMethod
           : kind_word.compare(0, 3, "slt") == 0 ? kKindSlot : 0;
  if (kind == 0 || a.size() < 3 || !text_arg(a[2], &name)) return give_nil(result, cx);
  PropertyNode* node = nullptr;
  for (PropertyNode* n = *prop_list(s, kind); n != nullptr; n = n->next)
    if (name == n->rec.name) node = n;
  if (node == nullptr) {
    std::printf("Property doesn't exist in Object %s\n", s->name);
    return give_nil(result, cx);
  }
  if (!show) {
    if (g.error_report) std::printf("%s ", name.c_str());
    node->flags = static_cast<uint16_t>(apply_mode(mode, node->flags, kPropReadProtected,
                                                   kPropWriteProtected, kPropExecProtected,
                                                   "exec unpermitte\n"));
    cache_mark_changed(s);
  }
  std::string out;
  out += (node->flags & kPropPrivate) ? 'P' : ' ';
  out += letters(node->flags, kPropReadProtected, kPropWriteProtected, kPropExecProtected);
  if (node->flags & kPropReference) out += 'F';
  if (node->flags & kPropCompiled) out += 'C';
  return give_value(result, name_cell(out, cx.sp));
}

}  // namespace

void register_slot_method_prims() {
  set_slot_read_hook(read_receiver_slot);
  register_prim(11, prim_get_value, kGv);        // gv:
  register_prim(24, prim_get_value, kMinusGv);   // -gv:
  register_prim(25, prim_get_value, kGd);        // gd:
  register_prim(81, prim_get_value, kEqv);       // eqv:
  register_prim(168, prim_get_value, kGev);      // gev:
  register_prim(17, prim_am);                    // am:
  register_prim(18, prim_delete, 1);             // dm:
  register_prim(19, prim_delete, 2);             // ds:
  register_prim(27, prim_delete, 3);             // dv:
  register_prim(20, prim_as);                    // as:
  register_prim(21, prim_get_definition, 1);     // gm:
  register_prim(23, prim_get_definition, 2);     // gc:
  register_prim(72, prim_get_definition, 3);     // gs:
  register_prim(130, prim_get_definition, 1);    // pf:
  register_prim(160, prim_get_definition, 4);    // gf:
  register_prim(22, prim_pc, 2);                 // pc:
  register_prim(26, prim_put_value, 1);          // pv:
  register_prim(123, prim_put_value, 2);         // -pv:
  register_prim(28, prim_refer);                 // refer:
  register_prim(85, prim_compile, 1);            // compile:
  register_prim(86, prim_compile, 2);            // decompile:
  register_prim(147, prim_permit);               // permit:
}

}  // namespace quarn
