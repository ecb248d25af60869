#include "odb/prims/method_send.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/interp.h"
#include "core/match.h"
#include "core/printer.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"
#include "core/debugger.h"
#include "odb/cache/answers_counter.h"
#include "odb/cache/object_cache.h"
#include "odb/cache/prop_index.h"
#include "odb/cache/property_access.h"
#include "odb/prims/send_cache.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

UndoHooks undo_hooks;

constexpr int kMaxOwnersSeen = 9;

// The texts a send keeps while it runs (the method key, the names of the object searched first
// and of the viewed-as object), on a stack of their own instead of in strings of the send's
// frame: a send pushes them and its SendTexts scope pops them when it ends, so the stack follows
// the nesting of the sends. Chunks are never moved or freed while texts lie in them, so a text
// stays put until the send that pushed it ends, whatever the body does (it may swap out or
// delete the record the name was copied from).
class TextStack {
 public:
  struct Mark {
    std::size_t chunk;
    std::size_t used;
  };
  Mark mark() const { return {chunk_, used_}; }
  void rewind(Mark m) {
    chunk_ = m.chunk;
    used_ = m.used;
  }
  // A copy of the n bytes at `text` followed by a NUL; null when memory is exhausted.
  char* push(const char* text, std::size_t n) {
    char* area = room(n + 1);
    if (area == nullptr) return nullptr;
    std::memcpy(area, text, n);
    area[n] = '\0';
    return area;
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  char* room(std::size_t n) {
    if (!chunks_.empty() && used_ + n <= kChunk) {
      char* area = chunks_[chunk_].get() + used_;
      used_ += n;
      return area;
    }
    return next_chunk(n);
  }
  char* next_chunk(std::size_t n) {
    if (n > kChunk) return nullptr;
    std::size_t next = chunks_.empty() ? 0 : chunk_ + 1;
    if (next == chunks_.size()) {
      chunks_.emplace_back(new (std::nothrow) char[kChunk]);
      if (chunks_.back() == nullptr) {
        chunks_.pop_back();
        return nullptr;
      }
    }
    chunk_ = next;
    used_ = n;
    return chunks_[chunk_].get();
  }
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunk_ = 0;
  std::size_t used_ = 0;
};
TextStack send_texts;

// Pops what the send pushed when it ends, on every path out.
class SendTexts {
 public:
  SendTexts() : mark_(send_texts.mark()) {}
  ~SendTexts() { send_texts.rewind(mark_); }
  SendTexts(const SendTexts&) = delete;
  SendTexts& operator=(const SendTexts&) = delete;

 private:
  TextStack::Mark mark_;
};

// A NUL-terminated text kept for the duration of a send: a pointer and its length. `text` is
// null for none (an empty name compares and prints as "").
struct KeptText {
  const char* text = nullptr;
  std::size_t size = 0;
  const char* c_str() const { return text != nullptr ? text : ""; }
  bool empty() const { return size == 0; }
  void clear() { *this = KeptText{}; }
  bool operator==(const char* other) const { return std::strcmp(c_str(), other) == 0; }
  // A text that stays put for the send already (a literal, the selector's own text).
  static KeptText of_stable(const char* t) { return KeptText{t, std::strlen(t)}; }
  // Copies `t` onto the send's text stack; false when memory is exhausted.
  bool keep(const char* t, std::size_t n) {
    const char* copy = send_texts.push(t, n);
    if (copy == nullptr) return false;
    text = copy;
    size = n;
    return true;
  }
  bool keep(const char* t) { return keep(t, std::strlen(t)); }
};

std::string id_of(const char* name, const char* world) { return std::string(name) + "/" + world; }

// The text of a selector cell usable as a method name, or false (message 13). A name's or a
// primitive's own text is used where it is (the message's cells outlive the send); a number's
// text is made and kept on the send's text stack.
bool selector_text(const Val* sel, KeptText* out, bool* failed) {
  if (sel == nullptr) return false;
  int32_t t = plain_type(sel->Typ);
  if (is_number_type(t) && sel->tep != nullptr) {
    char buf[32];
    number_text(sel, buf, sizeof buf);
    if (!out->keep(buf)) *failed = true;
    return true;
  }
  if (is_prim_type(t) && sel->tep != nullptr) {
    *out = KeptText::of_stable(text_of(sel));
    return true;
  }
  if ((t == T_NAME || t == T_NAME2 || t == T_STRING) && sel->tep != nullptr) {
    *out = KeptText::of_stable(text_of(sel));
    return !out->empty();
  }
  return false;
}

// The in-use marks of the objects a send touched, put back when the send ends. A body may have
// deleted or swapped an object: the record marked is used again only while the answers counter
// shows that no record has ended since; otherwise the mark is put back by name. The names are
// the caller's texts, which stay put until the marks are put back.
class InUseMarks {
 public:
  InUseMarks() = default;
  InUseMarks(const InUseMarks&) = delete;
  InUseMarks& operator=(const InUseMarks&) = delete;
  ~InUseMarks() {
    for (auto it = more_.rbegin(); it != more_.rend(); ++it) put_back(*it);
    for (int i = count_ - 1; i >= 0; --i) put_back(inline_[i]);
  }
  // REQUIRES: `name` and `world` are the record's, and outlive this object.
  void mark(sob* s, const char* name, const char* world) {
    Mark m;
    m.record = s;
    m.counter = answers_counter();
    m.name = name;
    m.world = world;
    m.was = in_use(s);
    if (count_ < kInline) inline_[count_++] = m;
    else more_.push_back(m);
    cache_mark_in_use(s);
  }

 private:
  struct Mark {
    sob* record;
    uint64_t counter;  // the answers counter when the record was marked
    const char* name;
    const char* world;
    bool was;
  };
  static void put_back(const Mark& m) {
    sob* s = m.counter == answers_counter() ? m.record : cache_lookup(m.name, m.world);
    if (s == nullptr) return;
    if (m.was) cache_mark_in_use(s); else cache_clear_in_use(s);
  }
  // A send marks the receiver and the method's owner: both fit without a heap allocation.
  static constexpr int kInline = 2;
  Mark inline_[kInline];
  int count_ = 0;
  std::vector<Mark> more_;
};

// The records whose names the running method's record holds now, with the answers counter when
// they were written there. While the counter keeps that value both records are alive and named
// as they were, so the record holds their names still. Only MethodScope writes the record.
struct Written {
  const sob* receiver = nullptr;
  const sob* owner = nullptr;
  uint64_t counter = 0;
};
Written scope_names_from;

// The running method's receiver and owner, restored on every path out.
// A method that runs on the receiver and owner of the one running already (a recursion) finds
// the record as it needs it: nothing is saved or written then. Every reader of the record's
// names asks `running` first, so a record that is not running is put back by clearing `running`
// alone: the names stay (scope_names_from still tells whose they are), and the next send from
// outside any method to the same receiver and owner writes nothing but `running`. A scope that
// writes over a running record saves it whole and puts it back.
class MethodScope {
 public:
  // `receiver` and `owner`, when known, are the records the names were copied from.
  MethodScope(const char* rname, const char* rworld, const char* oname, const char* oworld,
              const sob* receiver, const sob* owner) {
    CurrentMethod& m = current_method();
    bool hold_these = written_for(receiver, owner);
    if (m.running && (hold_these || (same(m.receiver, rname) && same(m.receiver_world, rworld) &&
                                     same(m.owner, oname) && same(m.owner_world, oworld))))
      return;
    if (!m.running) {
      clear_running_ = true;
      m.running = true;
      if (!hold_these) write(m, rname, rworld, oname, oworld, receiver, owner);
      return;
    }
    saved_.emplace(m);
    saved_records_ = scope_names_from;
    write(m, rname, rworld, oname, oworld, receiver, owner);
  }
  ~MethodScope() {
    if (clear_running_) {
      current_method().running = false;
      return;
    }
    if (!saved_) return;
    current_method() = *saved_;
    scope_names_from = saved_records_;
  }
  MethodScope(const MethodScope&) = delete;
  MethodScope& operator=(const MethodScope&) = delete;

 private:
  static bool written_for(const sob* receiver, const sob* owner) {
    const Written& w = scope_names_from;
    return receiver != nullptr && w.receiver == receiver && w.owner == owner &&
           w.counter == answers_counter();
  }
  static void write(CurrentMethod& m, const char* rname, const char* rworld, const char* oname,
                    const char* oworld, const sob* receiver, const sob* owner) {
    copy_cut(m.receiver, sizeof m.receiver, rname);
    copy_cut(m.receiver_world, sizeof m.receiver_world, rworld);
    copy_cut(m.owner, sizeof m.owner, oname);
    copy_cut(m.owner_world, sizeof m.owner_world, oworld);
    scope_names_from = Written{};
    if (receiver != nullptr && owner != nullptr) scope_names_from = {receiver, owner, answers_counter()};
  }
  // A name too long for the record's buffer compares unequal and is written (cut) as before.
  static bool same(const char* held, const char* name) { return std::strcmp(held, name) == 0; }
  // Made only when this scope writes over a running record (a recursion leaves it as it is,
  // and pays nothing for the record's buffers).
  std::optional<CurrentMethod> saved_;
  Written saved_records_;
  bool clear_running_ = false;  // the record was not running: only `running` is put back
};

enum class Attempt { kFail, kNoMatch, kNil, kValue };

struct SendState {
  SendParts* parts;
  KeptText key;
  Val* receiver = nullptr;  // the receiver value (SELF's value is a copy of it)
  Val* self = nullptr;
  // The length of SELF's text when `self` is one name cell ("name/world" of the object), else 0.
  std::size_t self_length = 0;
  Val* args = nullptr;      // evaluated arguments, null for none
  KeptText obj_name, obj_world;  // the object searched first
  int32_t obj_handle = 0;  // its record's handle, a lookup hint for refer_to (0: none)
  // The record refer_to answered for the receiver's name, until anything is evaluated (null for
  // a system object, and for an alias, whose record refer_to would follow further).
  sob* obj_fresh = nullptr;
  KeptText vas_name, vas_world;
  KeptText plain_name;  // the receiver's name when it was given without a world
  bool vas_from_slot = false;
  bool system_receiver = false;  // the object searched first is a value's system object
  // The receiver's record (null for an alias, and for a system object until its ".vas" slot
  // is looked up), valid while the answers counter keeps the value it had when the record was
  // resolved.
  sob* record = nullptr;
  uint64_t record_counter = 0;
  // No viewed-as object takes part: none was given, and the record holds no ".vas" slot (or
  // option O leaves it aside).
  bool without_vas = false;
  int options = kSendOtherWorlds;
  bool traced = false;
  Val* result = nullptr;
};

// The remembered answers (send_cache.h) are for sends that nothing watches: no trace (each
// request and routine would print its line), no debugger, the tree's own trace off.
bool unwatched() {
  return !g.trace_on && !g.internal_trace && !g.prim_trace && g_debug.state == kDebugOff &&
         !tree_traced() && g.odb_open;
}

// The receiver's record, when it is still the one resolved for this send.
sob* receiver_record(const SendState& st) {
  return st.record != nullptr && answers_counter() == st.record_counter ? st.record : nullptr;
}

// A send whose method lookup can be answered from, and remembered in, the send cache: the
// nearest holder from the receiver itself, with no viewed-as object, nothing watching.
bool lookup_rememberable(const SendState& st) {
  return !st.parts->all_holders && st.parts->viewed_as == nullptr && st.without_vas &&
         receiver_record(st) != nullptr && unwatched();
}

// The holder's bits that refer_to and getprop check on every lookup (the answers counter does
// not cover them): only a holder and a node that both would pass as they are, with nothing
// else to do, are taken from the send cache.
constexpr uint32_t kKeptByReferTo = 0xFFu | kObjListObject | kObjInUse;
constexpr uint16_t kNodeNeedsLookup = kPropPrivate | kPropReference | kPropCompiled | kPropExecProtected;

bool holder_usable_as_remembered(const SendState& st, const sob* h) {
  uint32_t wf = h->flags >> 16;
  if (is_deleted(h) || (h->flags & (kObjAlias | kObjExecMask)) || (wf & kWorldExecMask)) return false;
  // refer_to finds every holder but the receiver by name, and compacts its slot pool first
  // when it is due.
  bool by_name = h != st.record || st.obj_handle == 0;
  if (by_name && h->change_count > kCompactAbove && !in_use(h)) return false;
  return true;
}

const SendAnswer* remembered_holder(const SendState& st) {
  if (!lookup_rememberable(st)) return nullptr;
  const SendAnswer* a = send_cache_find(st.record, st.options, st.key.c_str(), st.key.size);
  if (a == nullptr || !holder_usable_as_remembered(st, a->holder)) return nullptr;
  const PropertyNode* n = a->node;
  if (!n->parsed || n->image || (n->flags & kNodeNeedsLookup)) return nullptr;
  return a;
}

// What refer_to and getprop do to a holder and method that pass every check: the world-flag
// copy refreshed (the world flags themselves cannot have changed while the answers counter
// stayed), the record moved to the head of the recency list, the method to the front of its
// list.
void touch_as_looked_up(const SendAnswer& a) {
  a.holder->flags &= kKeptByReferTo | 0xFFFF0000u;
  cache_touch(a.holder);
  prop_move_to_front(a.holder, kKindMethod, a.node);
}

// Remembers the holder and method just looked up when nothing can make the same lookup answer
// otherwise while the answers counter stays: the holder named by the tree itself (no alias
// followed), the method found in it (no reference), neither compiled nor private, and the only
// method of its name there.
void remember_lookup(const SendState& st, sob* holder, const char* hname, const char* hworld,
                     const PropValue& pv) {
  if (!lookup_rememberable(st) || pv.referenced != nullptr || pv.node == nullptr) return;
  if (std::strcmp(holder->name, hname) != 0 || std::strcmp(holder->world, hworld) != 0) return;
  if (!holder_usable_as_remembered(st, holder)) return;
  if (!pv.node->parsed || pv.node->image || (pv.node->flags & kNodeNeedsLookup)) return;
  if (!prop_only_of_its_name(holder, kKindMethod, pv.node)) return;
  send_cache_remember(st.record, st.options, st.key.c_str(), st.key.size, {holder, pv.node});
}

TreeRequest search_request(const SendState& st, int code, int options, bool with_vas) {
  TreeRequest r;
  r.code = code;
  r.options = with_vas ? options : (options & ~kSendViewedAs);
  r.name1 = st.obj_name.c_str();
  r.world1 = st.obj_world.c_str();
  r.prop = st.key.c_str();
  if (with_vas && !st.vas_name.empty()) {
    r.name2 = st.vas_name.c_str();
    r.world2 = st.vas_world.c_str();
  }
  tree_request(r);
  return r;
}

void end_iteration() {
  TreeRequest r;
  r.code = kCodeIterEnd;
  tree_request(r);
}

int rollback(int level) { return undo_hooks.rollback != nullptr ? undo_hooks.rollback(level) : 0; }
int commit(int level) { return undo_hooks.commit != nullptr ? undo_hooks.commit(level) : 0; }

void trace_bindings(const varl* vl) {
  for (const Binding* b = vl->first; b != nullptr; b = b->next)
    if (b->value != nullptr && b->entry != self_entry()) trace_line(true, 0, b->value, b->name, nullptr, 0);
}

// SELF bound to a copy of the receiver, as set_binding_value makes it; the text's length is
// known for an object's name.
int bind_self(varl* vl, Binding* self, const SendState& st) {
  if (st.self_length != 0) return set_binding_text(vl, self, st.self, st.self_length);
  return set_binding_value(vl, self, st.self, nullptr);
}

// The cell that runs the body chain: one cell as it is, several as one message. Null on
// failure, and for an empty body, which gives NIL.
Val* body_cell(Val* body, spkette* sp) {
  if (body == nullptr || body->next == nullptr) return body;
  return new_list(body, sp);
}

// One holder: fetch, match, run. The result of a kValue or kNil attempt is in st.result.
// `known`, when set, is the send cache's answer for this holder (remembered_holder has checked
// it); otherwise the holder is looked up, and its answer remembered when `first` (the nearest
// holder of a plain send) allows.
// Inlined at each of its calls (run_holders, known_holder): as a function of its own its frame
// would come on top of its caller's on every level of a recursion through sends, and a
// recursion would meet the evaluation's stack budget earlier.
[[gnu::always_inline]] inline Attempt attempt_holder(SendState& st, const char* hname,
                                                     const char* hworld, bool iterating,
                                                     const SendAnswer* known, bool first,
                                                     Ctx& cx) {
  PropValue pv;
  if (known != nullptr) {
    touch_as_looked_up(*known);
    pv.first = known->node->rec.first;
    pv.second = known->node->rec.second;
    pv.node = known->node;
  }
  sob* holder = known != nullptr ? known->holder : nullptr;
  if (known == nullptr) {
    int status = 0;
    // The receiver's record is the hint: refer_to takes it only when it is that very object.
    holder = refer_to(hname, hworld, st.obj_handle, kWorldExecMask, kObjExecMask, &status);
    if (holder == nullptr) return status == kReferHardError ? Attempt::kFail : Attempt::kNil;
    int rc = getprop(nullptr, holder, kKindMethod, st.key.c_str(), kPropExecProtected, true,
                     kWorldExecMask, kObjExecMask, &pv);
    if (rc == kPropHardError) return Attempt::kFail;
    if (rc != kPropFound && rc != kPropViaReference) return Attempt::kNil;
    if (first && rc == kPropFound) remember_lookup(st, holder, hname, hworld, pv);
  }
  sob* owner = pv.referenced != nullptr ? pv.referenced : holder;
  // The pattern and body run where they are, in the owner's method pool; the pin keeps that
  // pool alive until the call ends, whatever the body does to the owner (redefines or deletes
  // the method, deletes the owner, swaps it out, loads another database). A compiled method's
  // values live in the node's own image, which a redefinition releases: those are copied.
  Val* pattern = pv.first;
  Val* body = pv.second;
  bool compiled = pv.node != nullptr && pv.node->image != nullptr;
  if (compiled) {
    pattern = pv.first != nullptr ? copy_value(pv.first, nullptr, cx.sp, false) : nullptr;
    body = pv.second != nullptr ? copy_value(pv.second, nullptr, cx.sp, false) : nullptr;
    if ((pv.first != nullptr && pattern == nullptr) || (pv.second != nullptr && body == nullptr))
      return Attempt::kFail;
  }
  if (body != nullptr) {
    body = body_cell(body, cx.sp);  // a scratch list cell over the stored chain, no copy
    if (body == nullptr) return Attempt::kFail;
  }
  struct Pin {
    int token;
    ~Pin() { cache_unpin_methods(token); }
  } pin{cache_pin_methods(owner)};
  // Copied: the body may swap the owner's record out. The receiver's names are copies already.
  KeptText owner_name = st.obj_name;
  KeptText owner_world = st.obj_world;
  if (owner != receiver_record(st) &&
      (!owner_name.keep(owner->name) || !owner_world.keep(owner->world)))
    return Attempt::kFail;
  const char* oname = owner_name.c_str();
  const char* oworld = owner_world.c_str();
  bool owner_line = false;
  if (st.traced) {
    trace_line(true, 0, st.receiver, "Receiver", nullptr, 0);
    if (!st.vas_name.empty()) {
      std::string v = id_of(st.vas_name.c_str(), st.vas_world.c_str());
      trace_line(false, 0, nullptr, "VAS-Receiver", v.c_str(), 0);
    }
    if (st.parts->options != nullptr) trace_line(false, 0, nullptr, "CUT", text_of(st.parts->options), 0);
    trace_line(false, 0, nullptr, "=> Msg", st.key.c_str(), 0);
    if ((owner->flags & kObjTraced) && ((owner->flags >> 16) & kWorldTraced)) {
      std::string o = id_of(oname, oworld);
      trace_line(false, 0, nullptr, "M-Owner", o.c_str(), 0);
      owner_line = true;
    }
  }
  method_entered(oname, oworld, st.key.c_str(), body);
  InUseMarks marks;
  sob* receiver = receiver_record(st);
  if (receiver == nullptr) receiver = cache_lookup(st.obj_name.c_str(), st.obj_world.c_str());
  if (receiver != nullptr) marks.mark(receiver, st.obj_name.c_str(), st.obj_world.c_str());
  marks.mark(owner, oname, oworld);
  varl* vl = mkvlist_for_call();
  if (vl == nullptr) return Attempt::kFail;
  Binding* self = new_binding_ref(vl, {self_entry(), VarForm::Plain});
  if (self == nullptr || bind_self(vl, self, st) != 0) {
    release_varl(vl);
    return Attempt::kFail;
  }
  bool all = st.parts->all_holders;
  int level = all ? ++g.undo_level : 0;
  auto finish_attempt = [&](bool keep) {
    int r = 0;
    if (all) {
      r = keep ? commit(level) : rollback(level);
      --g.undo_level;
    }
    release_varl(vl);
    return r;
  };
  bool leaves = false;
  int m = match_parameters(st.args, pattern, vl, cx.vl, cx.sp, &leaves);
  if (m == 1) {
    finish_attempt(false);
    return Attempt::kFail;
  }
  if (m != 0) {
    err_print(17, {st.key.c_str(), oname, oworld});
    finish_attempt(false);
    return Attempt::kNoMatch;
  }
  if (!leaves && mark_method_parameters(vl, cx.vl) != 0) {
    finish_attempt(false);
    return Attempt::kFail;
  }
  // With nothing but such leaves bound, only a binding made in the list later can be exported
  // (an undo: that puts a snapshot's copies back puts back copies of nodes made here, with
  // their flags and links).
  uint32_t made_by_match = vl->nodes_made;
  if (owner_line) trace_bindings(vl);
  Val* value = nullptr;
  {
    MethodScope scope(st.obj_name.c_str(), st.obj_world.c_str(), oname, oworld, receiver_record(st),
                      owner);
    enter_used(vl);
    EvalRec er;
    Ctx body_cx{vl, &er, cx.pos, cx.sp};
    value = body != nullptr ? evaluate(body, body_cx) : new_nil(cx.sp);
    leave_used(vl);
  }
  if (value == nullptr) {
    finish_attempt(false);
    return Attempt::kFail;
  }
  if (st.traced) trace_line(true, 0, value, "<= Reply", nullptr, 0);
  bool nil = all_nil(value);
  bool moving_on = nil && iterating;
  bool may_export = !leaves || vl->nodes_made != made_by_match;
  if (!moving_on && may_export && export_bindings(cx.vl, vl) != 0) {
    finish_attempt(false);
    return Attempt::kFail;
  }
  if (finish_attempt(!nil) != 0) return Attempt::kFail;
  st.result = value;
  return nil ? Attempt::kNil : Attempt::kValue;
}

// The nearest holder as the send cache remembers it (remembered_holder has checked it), with
// the bookkeeping of the request it stands for. Not inlined, and called before run_holders
// instead of from it: a recursion through cached sends then carries this small frame on every
// level, not run_holders' with its tree requests.
[[gnu::noinline]] Attempt known_holder(SendState& st, const SendAnswer* known, Ctx& cx) {
  tree_request_answered_elsewhere();
  return attempt_holder(st, known->holder->name, known->holder->world, false, known, true, cx);
}

// The holders in search order: the first from request 9 (or 109), then, once iterating, from
// 112. Tries each until one answers. `mismatched`, when set, is the nearest holder, whose
// pattern known_holder found not to match the arguments: the search goes on as an iteration
// over every holder after it. `attempt_mark` is the scratch block current before any holder
// was tried.
[[gnu::noinline]] int run_holders(SendState& st, Ctx& cx, bool with_vas, std::vector<std::string>* seen,
                                  bool* found_any, Block* attempt_mark, const sob* mismatched) {
  bool iterating = st.parts->all_holders && !(st.options & kSendOnlySelf);
  int options = with_vas ? st.options : (seen != nullptr ? 0 : (st.options & ~kSendViewedAs));
  std::vector<std::string> tried;
  bool first = !iterating && with_vas && seen == nullptr;
  if (mismatched != nullptr) {
    // The first mismatch turns the send into an iteration over every holder. The holder's
    // record was in use until its pattern failed to match, and nothing has run since.
    tried.push_back(id_of(mismatched->name, mismatched->world));
    iterating = true;
    first = false;
  }
  TreeRequest r = search_request(st, iterating ? kCodeIterStart : kCodeSearchMethod, options, with_vas);
  for (;;) {
    if (!holder_found(r)) {
      if (iterating) end_iteration();
      if (r.result < -1 && report_request(r) == 1) return 1;
      return 0;
    }
    *found_any = true;
    // The id "name/world" is only built when a list has to be searched or kept: the usual send
    // answers from its first holder.
    bool need_id = !tried.empty() || seen != nullptr;
    std::string h = need_id ? id_of(r.name1_buf, r.world1_buf) : std::string();
    bool skip = need_id && std::find(tried.begin(), tried.end(), h) != tried.end();
    if (!skip && seen != nullptr && !with_vas)
      skip = std::find(seen->begin(), seen->end(), h) != seen->end();
    if (!skip) {
      if (seen != nullptr && with_vas) {
        if (static_cast<int>(seen->size()) >= kMaxOwnersSeen) {
          std::printf("Buffer methownsv overflow\n");
          if (iterating) end_iteration();
          return 1;
        }
        seen->push_back(h);
      }
      // r is this loop's own record: its buffers stay put while the holder runs.
      Attempt a = attempt_holder(st, r.name1_buf, r.world1_buf, iterating, nullptr, first, cx);
      first = false;
      if (a == Attempt::kFail) {
        if (iterating) end_iteration();
        return 1;
      }
      if (a == Attempt::kValue || (a == Attempt::kNil && !iterating)) {
        if (iterating) end_iteration();
        return 0;
      }
      // Only a later round reads the tried list, so it is filled only when there is one.
      if (!need_id) h = id_of(r.name1_buf, r.world1_buf);
      tried.push_back(std::move(h));
      if (a == Attempt::kNoMatch && !iterating) {
        // The first mismatch turns the send into an iteration over every holder.
        iterating = true;
        r = search_request(st, kCodeIterStart, options, with_vas);
        continue;
      }
      st.result = nullptr;
      rewind_to_mark(attempt_mark, cx.sp);
    }
    if (!iterating) return 0;
    TreeRequest next;
    next.code = kCodeIterNext;
    tree_request(next);
    r = next;
  }
}

// One round of holders. The nearest holder of a plain send comes from the send cache when it
// remembers this lookup; else from the tree, and it is remembered then.
int try_holders(SendState& st, Ctx& cx, bool with_vas, std::vector<std::string>* seen,
                bool* found_any) {
  Block* attempt_mark = pool_mark(cx.sp);
  if (attempt_mark == nullptr) return 1;
  bool iterating = st.parts->all_holders && !(st.options & kSendOnlySelf);
  bool first = !iterating && with_vas && seen == nullptr;
  const sob* mismatched = nullptr;
  if (const SendAnswer* known = first ? remembered_holder(st) : nullptr) {
    *found_any = true;
    const sob* h = known->holder;
    Attempt a = known_holder(st, known, cx);
    if (a == Attempt::kFail) return 1;
    if (a != Attempt::kNoMatch) return 0;
    mismatched = h;
  }
  return run_holders(st, cx, with_vas, seen, found_any, attempt_mark, mismatched);
}

// The lengths of a record's name and world.
struct NameLengths {
  std::size_t name = 0;
  std::size_t world = 0;
};

// True when `text` is "name/world" of the record, whose name holds no "/" (so that the text
// splits into them at its first slash); the walk measures both names then, into *lengths.
bool names_in_full(const char* text, const sob* s, NameLengths* lengths) {
  const char* n = s->name;
  while (*n != '\0' && *n != '/' && *n == *text) ++n, ++text;
  if (*n != '\0' || *text != '/') return false;
  ++text;
  const char* w = s->world;
  while (*w != '\0' && *w == *text) ++w, ++text;
  if (*w != '\0' || *text != '\0') return false;
  *lengths = {static_cast<std::size_t>(n - s->name), static_cast<std::size_t>(w - s->world)};
  return true;
}

// The record behind an objref handle, as cache_record_of_handle answers it. The last record
// found is kept with the answers counter: a handle is released only with its record.
sob* record_of_handle(int32_t handle) {
  static struct {
    int32_t handle = 0;
    sob* record = nullptr;
    uint64_t counter = 0;
  } last;
  if (handle == last.handle && last.counter == answers_counter()) return last.record;
  sob* s = cache_record_of_handle(handle);
  if (s != nullptr) last = {handle, s, answers_counter()};
  return s;
}

// The record whose handle a receiver value carries when the value's text is that record's
// "name/world" with a world that resolve_object_name takes as it is (more than one character,
// not beginning with "*"): the object the text resolves to without a search. Null otherwise.
// *lengths are the record's name lengths when one is answered.
sob* named_in_full_by(const Val* v, NameLengths* lengths) {
  if (!is_objref_type(v->Typ) || v->tep == nullptr) return nullptr;
  sob* s = record_of_handle(v->Typ);
  if (s == nullptr || s->world[0] == '*' || s->world[0] == '\0' || s->world[1] == '\0') return nullptr;
  return names_in_full(text_of(v), s, lengths) ? s : nullptr;
}

// The name (in the system world) of the system object that searches the methods of a value;
// null for an object name (the object itself is searched).
const char* system_object_name(const Val* value, bool literal_name) {
  if (value == nullptr) return "NIL";
  if (value->next != nullptr) return "Chain";
  if (literal_name) return "Name";
  switch (plain_type(value->Typ)) {
    case T_INT: return "Integer";
    case T_LONG: return "Long";
    case T_FLOAT: return "Float";
    case T_NIL: return "NIL";
    case T_STRING: return "String";
    case T_LIST:
    case T_QLIST: return "List";
    case T_VAR: return "Variable";
    case T_NAME:
    case T_NAME2: return value->tep != nullptr ? nullptr : "NIL";
    default: break;
  }
  if (is_prim_type(value->Typ) && value->tep != nullptr) return nullptr;
  return "Atom";
}

// Resolves the receiver value to the object searched first. 0 ok, 2 no object (NIL).
[[gnu::noinline]] int choose_object(SendState& st, Val* receiver_expr, bool literal, Ctx& cx) {
  if (const char* sys = system_object_name(st.receiver, literal)) {
    st.obj_name = KeptText::of_stable(sys);
    st.obj_world = KeptText::of_stable(kSystemWorld);
    st.self = st.receiver;
    st.system_receiver = true;
    return 0;
  }
  const Val* v = st.receiver;
  int status = 0;
  sob* s = nullptr;
  NameLengths lengths;
  sob* known = named_in_full_by(v, &lengths);
  if (known != nullptr) {
    // The text is that record's "name/world": it names that object without a search.
    s = refer_to_through_handle(known, v->Typ, &status);
  } else {
    ObjectId id;
    if (resolve_object_name(text_of(v), &id) != 0) return 2;
    if (std::strchr(text_of(v), '/') == nullptr && !st.plain_name.keep(id.name)) return 1;
    s = refer_to(id.name, id.world, v->Typ, 0, 0, &status);
  }
  if (s == nullptr) return 2;
  // When s is `known`, the lengths are the ones measured against that record just now.
  bool in_full = (s == known && known != nullptr) || names_in_full(text_of(v), s, &lengths);
  if (!in_full) lengths = {std::strlen(s->name), std::strlen(s->world)};
  std::size_t name_length = lengths.name;
  std::size_t world_length = lengths.world;
  if (in_full) {
    // One copy of "name/world" holds both names, the slash made the name's end.
    char* both = send_texts.push(text_of(v), name_length + 1 + world_length);
    if (both == nullptr) return 1;
    both[name_length] = '\0';
    st.obj_name = KeptText{both, name_length};
    st.obj_world = KeptText{both + name_length + 1, world_length};
  } else if (!st.obj_name.keep(s->name, name_length) || !st.obj_world.keep(s->world, world_length)) {
    return 1;
  }
  // The receiver value is a cell of its own (evaluated or copied): when it names the object in
  // full already, it becomes the object's cell itself instead of a new one with the same text.
  Val* cell = nullptr;
  if (in_full) {
    cell = st.receiver;
    cell->Typ = T_NAME;
    // Its text is "name/world".
    cell->lenge = static_cast<uint8_t>(name_length + world_length + 2);
  } else {
    std::string full = id_of(s->name, s->world);
    cell = new_text(T_NAME, full.c_str(), cx.sp);
    if (cell == nullptr) return 1;
  }
  int32_t handle = cache_handle(s);
  st.obj_handle = handle;
  if (handle != 0) {
    cell->Typ = handle;
    // The message's own receiver cell keeps the record as its lookup hint.
    // A cell that carries the handle already is left as it is (the text comparison would only
    // decide whether to write the same handle again).
    if (receiver_expr != nullptr && receiver_expr->Typ != handle &&
        (receiver_expr->Typ == T_NAME || is_objref_type(receiver_expr->Typ)) &&
        receiver_expr->tep != nullptr && std::strcmp(text_of(receiver_expr), text_of(v)) == 0)
      receiver_expr->Typ = handle;
  }
  st.receiver = cell;
  st.self = cell;
  st.self_length = name_length + 1 + world_length;
  st.traced = g.trace_on && (s->flags & kObjTraced);
  if (!(s->flags & kObjAlias)) {
    st.obj_fresh = s;
    st.record = s;
    st.record_counter = answers_counter();
  }
  return 0;
}

// The viewed-as object from the message or the receiver's ".vas" slot. 0 ok, 2 unusable (NIL).
[[gnu::noinline]] int choose_viewed_as(SendState& st, Ctx& cx) {
  SendParts& p = *st.parts;
  const Val* v = nullptr;
  if (p.viewed_as != nullptr) {
    v = evaluate(p.viewed_as, cx);
    if (v == nullptr) return 1;
    if (!is_name_like(v) || v->tep == nullptr || v->next != nullptr) {
      err_print(15);
      return 2;
    }
  } else if (st.options & kSendOnlySelf) {
    st.without_vas = true;
  } else if (st.obj_fresh != nullptr && unwatched() && known_without_vas(st.obj_fresh)) {
    // Looking the slot up again would find nothing, and change nothing.
    st.without_vas = true;
  } else {
    int status = 0;
    // Nothing ran since choose_object: its record is the one refer_to would answer again.
    sob* s = st.obj_fresh != nullptr
                 ? st.obj_fresh
                 : refer_to(st.obj_name.c_str(), st.obj_world.c_str(), st.obj_handle, 0, 0, &status);
    // A value's system object is the receiver's record from here on, as found just now.
    if (st.system_receiver && s != nullptr && !(s->flags & kObjAlias) &&
        st.obj_name == s->name && st.obj_world == s->world) {
      st.record = s;
      st.record_counter = answers_counter();
    }
    PropValue pv;
    int rc = s != nullptr ? getprop(nullptr, s, kKindSlot, ".vas", 0, false, 0, 0, &pv) : kPropHardError;
    if (rc == kPropFound && pv.second != nullptr && is_name_like(pv.second) && pv.second->tep != nullptr) {
      v = pv.second;
      st.vas_from_slot = true;
    }
    if (rc == kPropNotFound && s != nullptr && s == st.record) {
      st.without_vas = true;
      // Not for a reference that led nowhere: its message is printed on every lookup.
      if (s == st.obj_fresh && unwatched() && !has_property_node(s, kKindSlot, ".vas"))
        note_without_vas(s);
    }
  }
  if (v == nullptr) return 0;
  ObjectId id;
  if (resolve_object_name(text_of(v), &id) != 0) {
    if (st.vas_from_slot) {
      st.vas_from_slot = false;
      return 0;
    }
    err_print(15);
    return 2;
  }
  if (!st.vas_name.keep(id.name) || !st.vas_world.keep(id.world)) return 1;
  st.options |= kSendViewedAs;
  return 0;
}

// The method key of a message with these arguments: the selector's text in *key when no
// argument is a name beginning with ":", else the selector's text followed by "|" and each such
// name, cut to kMaxPropertyName characters, kept on the send's text stack. False when memory is
// exhausted. Not inlined: its buffer stays out of the frame of every nested send.
[[gnu::noinline]] bool complete_method_key(KeptText* key, const Val* arguments) {
  const Val* a = arguments;
  while (a != nullptr && !is_one(a) && !(is_name_like(a) && a->tep != nullptr && text_of(a)[0] == ':'))
    a = a->next;
  if (a == nullptr || is_one(a)) {
    if (key->size <= static_cast<std::size_t>(kMaxPropertyName)) return true;
    return key->keep(key->c_str(), kMaxPropertyName);
  }
  std::string built(key->c_str(), key->size);
  for (; a != nullptr && !is_one(a); a = a->next)
    if (is_name_like(a) && a->tep != nullptr && text_of(a)[0] == ':') {
      built += '|';
      built += text_of(a);
    }
  if (built.size() > static_cast<std::size_t>(kMaxPropertyName)) built.resize(kMaxPropertyName);
  return key->keep(built.data(), built.size());
}

// All-holders mode with a receiver named without a world, when its own world's object gave
// nothing: the next world that holds an object of that name is tried, until one answers. 0, or
// 1 on failure. Not inlined: its tree requests stay out of the frame of every send.
[[gnu::noinline]] int try_other_worlds(SendState& st, Ctx& cx, bool* found_any) {
  std::vector<int32_t> searched;
  TreeRequest first;
  first.code = kCodeFindName;
  first.options = kOptOwnWorld;
  first.name1 = st.plain_name.c_str();
  first.searched = &searched;
  tree_request(first);  // the world already tried comes first in the search order
  for (;;) {
    TreeRequest r;
    r.code = kCodeFindName;
    r.options = kOptOwnWorld;
    r.name1 = st.plain_name.c_str();
    r.searched = &searched;
    tree_request(r);
    if (r.result < 0) {
      err_print(410, {st.plain_name.c_str(), st.key.c_str()});
      break;
    }
    if (st.obj_world == r.world1_buf) continue;
    int status = 0;
    sob* o = refer_to(st.plain_name.c_str(), r.world1_buf, 0, 0, 0, &status);
    if (o == nullptr) continue;
    if (!st.obj_name.keep(o->name) || !st.obj_world.keep(o->world)) return 1;
    st.obj_handle = cache_handle(o);
    // The receiver is this world's object now: its record stands for it from here on.
    st.record = (o->flags & kObjAlias) ? nullptr : o;
    st.record_counter = answers_counter();
    Val* cell = new_text(T_NAME, id_of(o->name, o->world).c_str(), cx.sp);
    if (cell == nullptr) return 1;
    st.receiver = st.self = cell;
    st.self_length = 0;
    st.result = nullptr;
    st.vas_name.clear();
    st.options &= ~kSendViewedAs;
    if (try_holders(st, cx, false, nullptr, found_any) != 0) return 1;
    if (st.result != nullptr && !all_nil(st.result)) break;
  }
  return 0;
}

}  // namespace

void set_send_undo_hooks(UndoHooks hooks) { undo_hooks = hooks; }
int undo_attempt(int level) { return rollback(level); }
int commit_attempt(int level) { return commit(level); }

bool parse_option_letters(const char* text, int* option_word, bool* all_holders) {
  for (const char* p = text + (text[0] == '!' ? 1 : 0); *p != '\0'; ++p) {
    switch (*p) {
      case 'B': *all_holders = true; break;
      case 'F': *option_word |= kSendFathers; break;
      case 'O': *option_word |= kSendOnlySelf; break;
      case 'S': *option_word |= kSendSkipSelf; break;
      case 'W': *option_word = (*option_word | kSendOwnWorld) & ~kSendOtherWorlds; break;
      default: break;
    }
  }
  return (*option_word & (kSendOnlySelf | kSendSkipSelf)) != (kSendOnlySelf | kSendSkipSelf);
}

std::string system_object_for(const Val* value, bool literal_name) {
  const char* name = system_object_name(value, literal_name);
  return name != nullptr ? std::string(name) + "/" + kSystemWorld : std::string();
}

std::string method_key(const char* selector, const Val* arguments) {
  SendTexts texts;
  KeptText key = KeptText::of_stable(selector);
  if (!complete_method_key(&key, arguments)) return std::string();
  return std::string(key.c_str(), key.size);
}

int method_send(Val** result, SendParts& parts, Val* selector, Val* arguments, Block* mark,
                Ctx& cx) {
  auto nil = [&]() { return make_nil_result(result, mark, cx); };
  SendState st;
  // The selector's text, which the arguments' names complete into the method key below.
  SendTexts texts;
  bool no_memory = false;
  if (!selector_text(selector, &st.key, &no_memory)) {
    err_print(13);
    return nil();
  }
  if (no_memory) return 1;
  st.parts = &parts;
  st.options = parts.option_word;
  // The receiver: a backquoted name is taken literally; otherwise it is evaluated (an indirect
  // message's receiver is used as it is).
  Val* rexpr = parts.receiver;
  bool literal = false;
  if (rexpr->Typ == T_QUOTE && rexpr->tep != nullptr && is_name_like(sub_of(rexpr)) &&
      sub_of(rexpr)->next == nullptr) {
    st.receiver = copy_cell(sub_of(rexpr), cx.sp);
    literal = true;
  } else if (parts.indirect) {
    st.receiver = copy_cell(rexpr, cx.sp);
  } else {
    st.receiver = evaluate(rexpr, cx);
    if (st.receiver != nullptr && st.receiver->Typ == T_QUOTE && st.receiver->next == nullptr &&
        st.receiver->tep != nullptr && is_name_like(sub_of(st.receiver)) &&
        sub_of(st.receiver)->next == nullptr) {
      st.receiver = sub_of(st.receiver);
      literal = true;
    }
  }
  if (st.receiver == nullptr) return 1;
  int rc = choose_object(st, parts.indirect || literal ? nullptr : rexpr, literal, cx);
  if (rc == 1) return 1;
  if (rc == 2) return nil();
  rc = choose_viewed_as(st, cx);
  st.obj_fresh = nullptr;  // the arguments are evaluated next
  if (rc == 1) return 1;
  if (rc == 2) return nil();
  if (arguments != nullptr) {
    st.args = parts.indirect ? copy_value(arguments, nullptr, cx.sp, false) : eval_each(arguments, nullptr, cx);
    if (st.args == nullptr) return 1;
  }
  if (!complete_method_key(&st.key, st.args)) return 1;
  bool found_any = false;
  bool ring = parts.all_holders && st.vas_from_slot && !(st.options & kSendOnlySelf);
  std::vector<std::string> seen;
  if (try_holders(st, cx, true, ring ? &seen : nullptr, &found_any) != 0) return 1;
  if (st.result == nullptr || (all_nil(st.result) && parts.all_holders)) {
    if (st.vas_from_slot) {
      // Nothing answered from the viewed-as object: once more from the receiver itself.
      st.result = nullptr;
      st.vas_name.clear();
      if (try_holders(st, cx, false, ring ? &seen : nullptr, &found_any) != 0) return 1;
    }
  }
  // All-holders mode with a receiver named without a world: the next world that holds an
  // object of that name is tried, until one answers.
  if (parts.all_holders && !st.plain_name.empty() && (st.result == nullptr || all_nil(st.result)))
    if (try_other_worlds(st, cx, &found_any) != 0) return 1;
  if (st.result == nullptr) return nil();
  Val* kept = keep_only(st.result, mark, cx);
  if (kept == nullptr) return 1;
  *result = kept;
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return 0;
}

}  // namespace quarn
