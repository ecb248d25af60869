// The object, arc and query primitives, and the common steps of every database primitive.
#include "odb/prims/object_prims.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/varl.h"
#include "core/catalogue.h"
#include "odb/prims/console_answer.h"
#include "odb/cache/object_cache.h"
#include "odb/cache/property_access.h"
#include "odb/tree/tree_memo.h"
#include "odb/tree/tree_request.h"
#include "odb/undo/undo_journal.h"

namespace quarn {

// --- common steps ------------------------------------------------------------------------------

namespace dbprim {

void set_argtrace() {
  if (g.trace_on) g.argtrace = 1;
}

bool evaluate(Parts* p, Val* receiver_expr, Val* selector, Val** result, Ctx& cx, int* rc) {
  Val* args = eval_message_parts(&p->receiver, receiver_expr, selector, cx);
  if (args == nullptr) {
    *rc = PRIM_FAIL;
    return false;
  }
  Val* sel = skip_comments(selector);
  if (!is_one(args) && args->Typ == T_NIL && (sel == nullptr || !is_prim_type(sel->Typ))) {
    *rc = give_nil(result, cx);
    return false;
  }
  p->args = is_one(args) ? nullptr : args;
  return true;
}

bool text_of_value(const Val* v, std::string* out) {
  if (v == nullptr || is_one(v)) return false;
  if (is_number_type(v->Typ)) {
    char buf[48];
    number_text(v, buf, sizeof buf);
    *out = buf;
    return true;
  }
  if (!is_text_type(v->Typ) || v->tep == nullptr) return false;
  *out = text_of(v);
  return true;
}

bool object_of(const Val* v, ObjectId* id, int msgno) {
  std::string text;
  if (v == nullptr || is_nil(v) || v->Typ == T_VAR || is_bracketed_type(v->Typ) ||
      !text_of_value(v, &text)) {
    if (msgno >= 0) err_print(msgno);
    return false;
  }
  return resolve_object_name(text.c_str(), id) == 0;
}

Val* name_cell(const std::string& text, spkette* sp) {
  return new_text(T_NAME, text.c_str(), sp);
}

namespace {

// A name's first eight bytes as a number (a shorter name padded with zero bytes). The key
// never decreases along the text order, so ordering by key and then by the whole text is the
// text order; most comparisons of a long list are settled by the keys alone.
uint64_t order_key(std::string_view n) {
  uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i)
    k = (k << 8) | (i < n.size() ? static_cast<uint8_t>(n[i]) : 0u);
  return k;
}

}  // namespace

Val* sorted_list(const std::vector<std::string>& names, spkette* sp) {
  if (names.empty()) return new_nil(sp);
  // Views are sorted rather than the strings themselves: the same order, cheaper to move.
  std::vector<std::pair<uint64_t, std::string_view>> order;
  order.reserve(names.size());
  for (const std::string& n : names) order.emplace_back(order_key(n), n);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  Val* head = nullptr;
  Val* tail = nullptr;
  for (const auto& entry : order) {
    std::string_view n = entry.second;
    Val* c = new_text_n(T_NAME, n.data(), strnlen(n.data(), n.size()), sp);
    if (c == nullptr) return nullptr;
    (tail != nullptr ? tail->next : head) = c;
    tail = c;
  }
  return new_list(head, sp);
}

std::vector<std::string> texts_of(const Val* chain) {
  std::vector<std::string> out;
  for (const Val* v = chain; v != nullptr && !is_one(v); v = v->next)
    if (is_text_type(v->Typ) && v->tep != nullptr) out.emplace_back(text_of(v));
  return out;
}

int give(Val** result, Val* value, Val* targets, Ctx& cx) {
  if (value == nullptr) return PRIM_FAIL;
  if (targets != nullptr && bind_result_to_target(value, targets, cx.vl, cx.sp) != 0)
    return PRIM_FAIL;
  return give_value(result, value);
}

int give_nil_to(Val** result, Val* targets, Ctx& cx) {
  return give(result, new_nil(cx.sp), targets, cx);
}

bool need_database() {
  if (g.odb_open) return true;
  std::fputs("Activate TAVI Browser and select a base!\n", stdout);
  return false;
}

}  // namespace dbprim

namespace {

using dbprim::Parts;

enum : int {
  kPrimNew = 12, kPrimDelob = 13, kPrimObidx = 14, kPrimNarc = 15, kPrimDarc = 16,
  kPrimShow = 71, kPrimPobidx = 87, kPrimGetobjname = 124, kPrimGetwldname = 125,
  kPrimPriv = 148, kPrimPubl = 149, kPrimOne = 151, kPrimAll = 152, kPrimOneA = 153,
  kPrimOneD = 154, kPrimAllA = 155, kPrimAllD = 156,
};

enum : int { kQueryOne = 1, kQueryAll = 2, kQueryOneA = 3, kQueryOneD = 4, kQueryAllA = 5,
             kQueryAllD = 6 };

// Generated names of new: ("?x1", "?x2", ...); the counter starts again with every pass.
int generated_count = 0;

std::string id_text(const ObjectId& id) { return std::string(id.name) + "/" + id.world; }

// The record of the object itself: refer_to follows an alias to the object it stands for,
// but deleting, flagging or listing an alias concerns the alias.
sob* own_record(const ObjectId& id, int32_t hint, uint32_t world_mask, uint32_t object_mask,
                int* status) {
  sob* s = refer_to(id.name, id.world, hint, world_mask, object_mask, status);
  if (s == nullptr || (std::strcmp(s->name, id.name) == 0 && std::strcmp(s->world, id.world) == 0))
    return s;
  return cache_lookup(id.name, id.world);
}

// The request that adds (kCodeAddArc) or removes (kCodeRemoveArc) the arc son -> father, in
// the variant of the two worlds.
TreeRequest arc_request(int base, const ObjectId& son, const ObjectId& father) {
  bool same = false;
  TreeRequest r;
  r.code = base + tree_variant(son.world, father.world, tree_current_world(), &same);
  r.name1 = son.name;
  r.world1 = son.world;
  r.name2 = father.name;
  r.world2 = father.world;
  return r;
}

// The elements of a value: a list's elements, or the value itself.
std::vector<Val*> elements(Val* v) {
  std::vector<Val*> out;
  if (v == nullptr || is_one(v)) return out;
  if (is_bracketed_type(v->Typ)) {
    for (Val* e = sub_of(v); e != nullptr && !is_one(e); e = e->next)
      if (e->Typ != T_COMMENT) out.push_back(e);
    return out;
  }
  out.push_back(v);
  return out;
}

// --- new: and narc: ----------------------------------------------------------------------------

int drop_record(const ObjectId& id, bool journaled = false);

// Adds the arc son -> father. 0 done; 1 refused (reported); -1 give up. Creating the son
// gives its world's flags to *world_flags.
int add_arc(const ObjectId& son, const ObjectId& father, bool create,
            uint32_t* world_flags = nullptr) {
  TreeRequest r = arc_request(kCodeAddArc, son, father);
  r.result = create ? 1 : 0;
  tree_request(r);
  if (r.result >= 0 && world_flags != nullptr) *world_flags = r.world_flags;
  if (r.result >= 0) {
    if (create || journal_arc(kJournalAddArc, son, father) == 0) return 0;
    TreeRequest back = arc_request(kCodeRemoveArc, son, father);
    back.result = r.result;
    tree_request(back);
    return -1;  // the arc could not be journaled: taken back, the primitive fails
  }
  int err = -r.result;
  bool tolerated = err == 7 || err == 9 || err == 4 || err == 11 || create;
  if (!tolerated) {
    TreeRequest undo = arc_request(kCodeRemoveArc, son, father);
    tree_request(undo);
  }
  return report_request(r) != 0 ? -1 : 1;
}

// A father that exists and may be written.
bool writable_father(const ObjectId& f) {
  int status = 0;
  return refer_to(f.name, f.world, 0, kWorldWriteMask, kObjWriteMask, &status) != nullptr;
}

// The object named by a names element of new:. A pattern variable gets a generated name in
// the current world and is bound to it.
bool new_object_id(Val* element, ObjectId* id, bool* generated) {
  *generated = false;
  std::string text;
  if (element->Typ == T_VAR) {
    *generated = true;
    text = std::string(text_of(element)) + std::to_string(++generated_count) + "/" +
           tree_current_world();
  } else if (!is_name_like(element) || !dbprim::text_of_value(element, &text)) {
    err_print(333);
    return false;
  }
  if (parse_object_id(text.c_str(), id) != 0) {
    err_print(333);
    return false;
  }
  if (text.find('/') == std::string::npos) {
    std::string_view world = tree_current_world();
    std::size_t n = std::min(world.size(), sizeof id->world - 1);
    std::memcpy(id->world, world.data(), n);
    id->world[n] = '\0';
  }
  return true;
}

// Binds the variable of a generated name to the new object's name cell (a * variable to a
// list holding it).
int bind_generated(Val* var, const ObjectId& id, Ctx& cx) {
  Val* cell = dbprim::name_cell(id_text(id), cx.sp);
  if (cell == nullptr) return 1;
  if (sob* s = cache_lookup(id.name, id.world); s != nullptr) {
    int32_t h = cache_handle(s);
    if (h > 5000) cell->Typ = h;
  }
  const char* t = text_of(var);
  Val* value = t[0] == '*' ? new_list(cell, cx.sp) : cell;
  if (value == nullptr) return 1;
  Val target = *var;
  target.next = nullptr;
  return bind_result_to_target(value, &target, cx.vl, cx.sp);
}

// The new object's record is found where the tree put it, with its world's flags `flags`,
// while `located_in` lasts: refer_to then needs no request for it (property_access.cpp).
// Nothing is noted while the tree's trace is on, so that every request refer_to makes still
// prints its line.
void note_located(sob* s, uint64_t located_in, uint32_t flags) {
  if (tree_traced() || located_in != tree_located_generation()) return;
  s->located_in = located_in;
  s->located_flags = flags;
}

// Creates one object under the first usable father and adds arcs to the others. The name
// cell of the result, NIL after a refusal, or null on failure.
Val* create_one(Val* element, const std::vector<ObjectId>& fathers, Ctx& cx) {
  ObjectId id;
  bool generated = false;
  if (!new_object_id(element, &id, &generated)) return new_nil(cx.sp);
  std::size_t first = fathers.size();
  for (std::size_t i = 0; i < fathers.size() && first == fathers.size(); ++i)
    if (writable_father(fathers[i])) first = i;
  if (first == fathers.size()) {
    err_print(52, {fathers.empty() ? "" : fathers[0].name, "/",
                   fathers.empty() ? "" : fathers[0].world});
    return new_nil(cx.sp);
  }
  uint32_t world_flags = 0;
  int rc = add_arc(id, fathers[first], true, &world_flags);
  if (rc < 0) return nullptr;
  if (rc > 0) return new_nil(cx.sp);
  // The arc that created the object leaves every other object's fathers as they were, so the
  // fathers generation read here is the one in which this father is all the object has; and
  // it moves no object, so the object is located in this located generation.
  const uint64_t created_in = tree_fathers_generation();
  const uint64_t located_in = tree_located_generation();
  sob* record = cache_lookup(id.name, id.world);
  if (record == nullptr) record = cache_new_object(id.name, id.world);
  if (record == nullptr) {
    TreeRequest undo;
    undo.code = kCodeDeleteObject;
    undo.name1 = id.name;
    undo.world1 = id.world;
    tree_request(undo);
    return new_nil(cx.sp);
  }
  if (journal_new_object(id.name, id.world) != 0) {
    TreeRequest undo;
    undo.code = kCodeDeleteObject;
    undo.name1 = id.name;
    undo.world1 = id.world;
    tree_request(undo);
    drop_record(id);
    return nullptr;
  }
  // The father's texts are the tree's own: it found the father under exactly these.
  if (sob* made = cache_lookup(id.name, id.world); made != nullptr) {
    cache_keep_fathers(made, {Father{fathers[first].name, fathers[first].world}}, created_in);
    note_located(made, located_in, world_flags);
  }
  bool all_arcs = true;
  for (std::size_t i = first + 1; i < fathers.size(); ++i) {
    int a = add_arc(id, fathers[i], false);
    if (a < 0) return nullptr;
    all_arcs = all_arcs && a == 0;
  }
  if (generated && bind_generated(element, id, cx) != 0) return nullptr;
  if (!all_arcs) return new_nil(cx.sp);
  return dbprim::name_cell(generated ? text_of(element) : id_text(id), cx.sp);
}

// The fathers of a receiver; false (message `msgno`) when one is unusable.
bool object_ids(Val* v, std::vector<ObjectId>* out, int msgno, bool allow_missing) {
  std::vector<Val*> els = elements(v);
  if (els.empty() || is_nil(v)) {
    err_print(msgno);
    return false;
  }
  for (Val* e : els) {
    ObjectId id;
    if (e->Typ == T_VAR) {
      err_print(msgno);
      return false;
    }
    if (!dbprim::object_of(e, &id, msgno)) {
      if (!allow_missing) return false;
      continue;
    }
    out->push_back(id);
  }
  return true;
}

int prim_new_narc(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  bool is_new = variant == 1;
  trace_primitive(is_new ? 334 : 331);
  dbprim::set_argtrace();
  int msgno = is_new ? 332 : 330;
  Val* names_expr = skip_comments(first_argument(selector));
  // Fathers, sons and names are values like any primitive's operands: a literal list of
  // names is written quoted or backquoted, a pattern variable for a generated name backquoted.
  Val* recv = evaluate(receiver, cx);
  if (recv == nullptr) return PRIM_FAIL;
  note_current_receiver(recv);
  Val* args = names_expr != nullptr ? evaluate(names_expr, cx) : nullptr;
  if (names_expr != nullptr && args == nullptr) return PRIM_FAIL;
  if (args != nullptr) {
    Val* more = skip_comments(names_expr->next);
    Val* rest = more != nullptr ? eval_each(more, nullptr, cx) : nullptr;
    if (more != nullptr && rest == nullptr) return PRIM_FAIL;
    args->next = rest != nullptr && !all_nil(rest) ? rest : nullptr;
  }
  if (!dbprim::need_database()) return give_nil(result, cx);
  if (recv == nullptr || is_nil(recv) || args == nullptr || is_nil(args)) {
    err_print(msgno);
    return give_nil(result, cx);
  }
  Val* targets = args->next;
  args->next = nullptr;
  Val* head = nullptr;
  Val* tail = nullptr;
  auto append = [&](Val* c) {
    (tail != nullptr ? tail->next : head) = c;
    tail = c;
  };
  if (is_new) {
    std::vector<ObjectId> fathers;
    if (!object_ids(recv, &fathers, msgno, true)) return give_nil(result, cx);
    for (Val* e : elements(args)) {
      Val* c = create_one(e, fathers, cx);
      if (c == nullptr) return PRIM_FAIL;
      append(c);
    }
  } else {
    std::vector<ObjectId> sons, fathers;
    if (!object_ids(recv, &sons, msgno, false) || !object_ids(args, &fathers, msgno, false))
      return give_nil(result, cx);
    for (const ObjectId& s : sons) {
      bool ok = true;
      for (const ObjectId& f : fathers) {
        int a = add_arc(s, f, false);
        if (a < 0) return PRIM_FAIL;
        ok = ok && a == 0;
      }
      if (sob* rec = cache_lookup(s.name, s.world); rec != nullptr) cache_mark_changed(rec);
      Val* c = ok ? dbprim::name_cell(id_text(s), cx.sp) : new_nil(cx.sp);
      if (c == nullptr) return PRIM_FAIL;
      append(c);
    }
  }
  Val* list = head != nullptr ? new_list(head, cx.sp) : new_nil(cx.sp);
  return dbprim::give(result, list, targets, cx);
}

// --- delob: and darc: --------------------------------------------------------------------------

// Removes a deleted object's record from the cache at once (its stored form is released).
// A deletion journaled for undo keeps the chains of its compiled images until the step is
// committed: the copy in the journal names them.
int drop_record(const ObjectId& id, bool journaled) {
  sob* s = cache_lookup(id.name, id.world);
  if (s == nullptr) return 0;
  return cache_delete_object(s, journaled);
}

int prim_delob(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(301);
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId id;
  if (!dbprim::object_of(p.receiver, &id, 322)) return dbprim::give_nil_to(result, p.args, cx);
  int status = 0;
  sob* s = own_record(id, p.receiver->Typ, kWorldWriteMask, kObjWriteMask, &status);
  bool forced = false;
  if (s == nullptr) {
    if (status != kReferHardError) return dbprim::give_nil_to(result, p.args, cx);
    std::string prompt = std::string("Force to delete the object? message.obj=") + id.name +
                         ",message.wp1=" + id.world + ", y/n: ";
    if (!console_confirm(prompt.c_str())) return dbprim::give_nil_to(result, p.args, cx);
    forced = true;
  }
  // A copy is kept for undo (an unreadable object has none: its forced deletion is final).
  int journaled = 0;
  if (!forced && journal_delete_object(id.name, id.world, nullptr, &journaled) != 0)
    return PRIM_FAIL;
  TreeRequest r;
  r.code = kCodeDeleteObject;
  r.name1 = id.name;
  r.world1 = id.world;
  r.result = forced ? 1 : 0;
  r.list_pool = cx.sp;
  tree_request(r);
  if (r.result < 0) {
    unjournal_records(journaled);
    if (forced && r.result == -3) {
      std::printf("Sons of the defect objects are: ");
      print_value(r.list, 0, nullptr, kModeReadable, false, stdout);
      std::printf("\n");
    }
    if (report_request(r) != 0) return PRIM_FAIL;
    return dbprim::give_nil_to(result, p.args, cx);
  }
  if (!forced && drop_record(id, journaled > 0) != 0) return dbprim::give_nil_to(result, p.args, cx);
  return dbprim::give(result, dbprim::name_cell(id_text(id), cx.sp), p.args, cx);
}

// Whether an object that the tree knows cannot be read at all (its world or its stored form
// is unreadable; the read reports why). An object the tree does not know is not asked about:
// the request that needs it reports that.
bool unreadable_object(const ObjectId& id, int32_t hint) {
  TreeRequest r;
  r.code = kCodeGetFirstBlock;
  r.name1 = id.name;
  r.world1 = id.world;
  tree_request(r);
  if (r.result < 0 && r.code != kCodeWorldError) return false;
  int status = 0;
  return refer_to(id.name, id.world, hint, 0, 0, &status) == nullptr && status == kReferHardError;
}

bool confirm_forced_object(const ObjectId& id) {
  std::string prompt = "Force to delete the object " + id_text(id) + "? y/n: ";
  return console_confirm(prompt.c_str());
}

constexpr int kSonSide = 1;
constexpr int kFatherSide = 2;

// The side whose entries a failed arc removal found missing: the son's (errors 2, 4, 9), the
// father's (1, 3, 14), or 0 for any other refusal.
int missing_side(int error) {
  if (error == 2 || error == 4 || error == 9) return kSonSide;
  if (error == 1 || error == 3 || error == 14) return kFatherSide;
  return 0;
}

// The removal of son -> father, with the world name of a defect side cleared.
TreeRequest remove_arc_request(const ObjectId& son, const ObjectId& father, bool son_defect,
                               bool father_defect) {
  TreeRequest r = arc_request(kCodeRemoveArc, son, father);
  if (son_defect) r.world1 = "";
  if (father_defect) r.world2 = "";
  return r;
}

// The outcome of a removal with a defect side: the tree answers error 1 or 2 when it dropped
// the entries that led to that side (reported like any answer), and the son's name is the
// result then. Not journaled: undo could not add back an arc whose other end is gone.
int give_forced_removal(const TreeRequest& r, const ObjectId& son, Val** result, Val* targets,
                        Ctx& cx) {
  if (report_request(r) != 0) return PRIM_FAIL;
  if (r.result != -1 && r.result != -2) return dbprim::give_nil_to(result, targets, cx);
  if (sob* s = cache_lookup(son.name, son.world); s != nullptr) cache_mark_changed(s);
  return dbprim::give(result, dbprim::name_cell(id_text(son), cx.sp), targets, cx);
}

int prim_darc(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(300);
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId son, father;
  if (p.args == nullptr || !dbprim::object_of(p.receiver, &son, 322) ||
      !dbprim::object_of(p.args, &father, 322))
    return give_nil(result, cx);
  Val* targets = p.args->next;
  // A side that cannot be read at all may be treated as defect: its world name is cleared, so
  // that the tree drops the entries that lead to it.
  bool son_defect = false, father_defect = false;
  int status = 0;
  if (refer_to(son.name, son.world, p.receiver->Typ, kWorldWriteMask, kObjWriteMask, &status) ==
      nullptr) {
    if (status != kReferHardError || !confirm_forced_object(son))
      return dbprim::give_nil_to(result, targets, cx);
    son_defect = true;
  } else if (unreadable_object(father, p.args->Typ)) {
    if (!confirm_forced_object(father)) return dbprim::give_nil_to(result, targets, cx);
    father_defect = true;
  }
  TreeRequest r = remove_arc_request(son, father, son_defect, father_defect);
  tree_request(r);
  if (r.result < 0 && !son_defect && !father_defect && r.code != kCodeWorldError) {
    int side = missing_side(-r.result);
    std::string prompt = "Force to delete the inheritance " + id_text(son) + "->" +
                         id_text(father) + "?   y/n: ";
    if (side != 0 && console_confirm(prompt.c_str())) {
      son_defect = side == kSonSide;
      father_defect = side == kFatherSide;
      r = remove_arc_request(son, father, son_defect, father_defect);
      tree_request(r);
    }
  }
  if (son_defect || father_defect) return give_forced_removal(r, son, result, targets, cx);
  if (r.result < 0) {
    if (report_request(r) != 0) return PRIM_FAIL;
    return dbprim::give_nil_to(result, targets, cx);
  }
  if (r.code == 1) {
    // The son lost its last father: the tree removed it. Its record is still cached, so the
    // copy for undo is taken now.
    int journaled = 0;
    std::vector<ObjectId> last_father{father};
    if (journal_delete_object(son.name, son.world, &last_father, &journaled) != 0) {
      TreeRequest back = arc_request(kCodeAddArc, son, father);
      back.result = 1;
      tree_request(back);
      return PRIM_FAIL;
    }
    drop_record(son, journaled > 0);
  } else {
    if (sob* s = cache_lookup(son.name, son.world); s != nullptr) cache_mark_changed(s);
    if (journal_arc(kJournalRemoveArc, son, father) != 0) {
      TreeRequest back = arc_request(kCodeAddArc, son, father);
      back.result = 0;
      tree_request(back);
      return PRIM_FAIL;
    }
  }
  return dbprim::give(result, dbprim::name_cell(id_text(son), cx.sp), targets, cx);
}

// --- obidx: and pobidx: ------------------------------------------------------------------------

std::vector<std::string> relatives(const ObjectId& id, bool fathers, spkette* sp, bool* give_up) {
  TreeRequest r;
  r.code = fathers ? kCodeFathers : kCodeSons;
  r.name1 = id.name;
  r.world1 = id.world;
  r.list_pool = sp;
  tree_request(r);
  if (r.list == nullptr && r.result < -1) *give_up = report_request(r) != 0;
  return dbprim::texts_of(r.list);
}

std::vector<std::string> property_names(const PropertyNode* list, bool compiled_only) {
  std::vector<std::string> out;
  for (const PropertyNode* n = list; n != nullptr; n = n->next)
    if (!compiled_only || (n->flags & kPropCompiled)) out.emplace_back(n->rec.name);
  return out;
}

// pobidx: gives selectors of the primitive table back as selector cells.
Val* selector_list(std::vector<std::string> names, spkette* sp) {
  Val* list = dbprim::sorted_list(names, sp);
  if (list == nullptr || list->Typ != T_LIST) return list;
  for (Val* e = sub_of(list); e != nullptr; e = e->next) {
    const char* t = text_of(e);
    std::size_t n = std::strlen(t);
    int code = n > 0 && t[n - 1] == ':' ? prim_code(t) : -1;
    if (code >= 0) e->Typ = T_PRIM + code;
  }
  return list;
}

int prim_obidx(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.internal_trace || g.prim_trace) std::printf("sy_gobj\n");
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId id;
  if (!dbprim::object_of(p.receiver, &id, 322)) return give_nil(result, cx);
  int status = 0;
  sob* s = own_record(id, p.receiver->Typ, kWorldReadMask, kObjReadMask, &status);
  if (s == nullptr) return give_nil(result, cx);
  std::string kind;
  Val* targets = p.args;
  if (p.args != nullptr && p.args->Typ != T_VAR && is_name_like(p.args) &&
      dbprim::text_of_value(p.args, &kind)) {
    targets = p.args->next;
  } else {
    kind.clear();
  }
  bool compiled = variant == 3;
  std::string k3 = kind.substr(0, 3);
  bool give_up = false;
  Val* lists[4] = {};
  if (!compiled) {
    if (k3.empty() || k3 == "sup") lists[0] = dbprim::sorted_list(relatives(id, true, cx.sp, &give_up), cx.sp);
    if (k3.empty() || k3 == "son") lists[1] = dbprim::sorted_list(relatives(id, false, cx.sp, &give_up), cx.sp);
  }
  if (give_up) return PRIM_FAIL;
  // The record may have been moved by the tree requests' allocations: look it up again.
  s = own_record(id, 0, kWorldReadMask, kObjReadMask, &status);
  if (s == nullptr) return give_nil(result, cx);
  if (k3.empty() || k3 == "met")
    lists[2] = compiled ? selector_list(property_names(s->methods, true), cx.sp)
                        : dbprim::sorted_list(property_names(s->methods, false), cx.sp);
  if (k3.empty() || k3 == "slt")
    lists[3] = dbprim::sorted_list(property_names(s->slots, compiled), cx.sp);
  Val* value = nullptr;
  if (k3 == "sup") value = lists[0];
  else if (k3 == "son") value = lists[1];
  else if (k3 == "met") value = lists[2];
  else if (k3 == "slt") value = lists[3];
  else if (!k3.empty()) value = new_nil(cx.sp);
  if (value == nullptr) {
    int from = compiled ? 2 : 0;
    for (int i = from; i < 4; ++i)
      if (lists[i] == nullptr) return PRIM_FAIL;
    for (int i = from; i < 3; ++i) lists[i]->next = lists[i + 1];
    value = new_list(lists[from], cx.sp);
  }
  return dbprim::give(result, value, targets, cx);
}

// --- getobjname: and getwldname: ---------------------------------------------------------------

int prim_name_part(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  std::string text;
  if (p.receiver == nullptr || is_nil(p.receiver) || !dbprim::text_of_value(p.receiver, &text))
    return dbprim::give_nil_to(result, p.args, cx);
  std::size_t slash = text.find('/');
  std::string part;
  if (variant == 1) part = text.substr(0, slash);
  else if (slash != std::string::npos) part = text.substr(slash + 1);
  else part = tree_current_world();
  if (part.empty()) return dbprim::give_nil_to(result, p.args, cx);
  return dbprim::give(result, dbprim::name_cell(part, cx.sp), p.args, cx);
}

// --- priv: and publ: ---------------------------------------------------------------------------

int prim_priv_publ(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(49);
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  std::string kind, name;
  if (p.args == nullptr || !dbprim::text_of_value(p.args, &kind) || (kind != "met" && kind != "slt")) {
    err_print(53);
    return give_nil(result, cx);
  }
  if (p.args->next == nullptr || !dbprim::text_of_value(p.args->next, &name)) {
    err_print(51);
    return give_nil(result, cx);
  }
  ObjectId id;
  if (!dbprim::object_of(p.receiver, &id, 322)) return give_nil(result, cx);
  int status = 0;
  sob* s = own_record(id, p.receiver->Typ, kWorldWriteMask, kObjWriteMask, &status);
  if (s == nullptr) return give_nil(result, cx);
  PropertyNode* list = kind == "met" ? s->methods : s->slots;
  PropertyNode* n = list;
  while (n != nullptr && std::strncmp(n->rec.name, name.c_str(), kMaxPropertyName) != 0) n = n->next;
  if (n == nullptr) {
    err_print(46, {kind == "met" ? "method" : "slot"});
    return give_nil(result, cx);
  }
  n->flags = variant == 1 ? static_cast<uint16_t>(n->flags | kPropPrivate)
                          : static_cast<uint16_t>(n->flags & ~kPropPrivate);
  cache_mark_changed(s);
  return give_value(result, dbprim::name_cell(name, cx.sp));
}

// --- queries -----------------------------------------------------------------------------------

struct Query {
  ObjectId start;
  bool viewed = false;
  ObjectId view;
  int options = kOptOtherWorlds;
  int kind = 0;  // 0 methods, 1 slot definitions
  std::vector<std::string> names;
  Val* targets = nullptr;
};

bool parse_options(const std::string& word, int* options) {
  for (std::size_t i = 1; i < word.size(); ++i) {
    switch (word[i]) {
      case 'W': *options = (*options | kOptOwnWorld) & ~kOptOtherWorlds; break;
      case 'S': *options |= kOptSkipSelf; break;
      case 'O': *options |= kOptOwnOnly; break;
      case 'F': *options |= kOptDirectFathers; break;
      case 'B': break;
      default: return false;
    }
  }
  return true;
}

// Reads [VAS object] [!options] kind names [?result]. False after the message.
bool parse_query(Val* args, Query* q) {
  Val* a = args;
  std::string word;
  while (a != nullptr && is_name_like(a) && dbprim::text_of_value(a, &word)) {
    if (word == "VAS") {
      if (a->next == nullptr || !dbprim::object_of(a->next, &q->view, -1)) {
        err_print(402);
        return false;
      }
      q->viewed = true;
      q->options |= kOptViewedAs;
      a = a->next->next;
    } else if (word[0] == '!') {
      if (!parse_options(word, &q->options)) {
        err_print(272);
        return false;
      }
      a = a->next;
    } else {
      break;
    }
  }
  if (a == nullptr || !dbprim::text_of_value(a, &word) || (word != "met" && word != "slt")) {
    err_print(405);
    return false;
  }
  q->kind = word == "met" ? 0 : 1;
  a = a->next;
  if (a == nullptr || is_nil(a) || a->Typ == T_VAR) {
    err_print(406);
    return false;
  }
  for (Val* e : elements(a)) {
    std::string n;
    if (e->Typ == T_VAR || is_nil(e)) {
      err_print(406);
      return false;
    }
    if (!is_name_like(e) || !dbprim::text_of_value(e, &n)) {
      err_print(411);
      return false;
    }
    q->names.push_back(n);
  }
  q->targets = a->next;
  return true;
}

// The holders of one name, in the order the tree gives them; false on a give-up report.
bool holders(const Query& q, int variant, const std::string& name, spkette* sp,
             std::vector<std::string>* out) {
  TreeRequest r;
  r.prop = name.c_str();
  r.name1 = q.start.name;
  r.world1 = q.start.world;
  r.options = q.options;
  r.list_pool = sp;
  if (q.viewed) {
    r.name2 = q.view.name;
    r.world2 = q.view.world;
  }
  bool nearest_single = variant == kQueryOneA && q.names.size() == 1;
  switch (variant) {
    case kQueryOne:
    case kQueryAll:
      r.code = (q.options & kOptOwnWorld) ? kCodeWorldHolders + q.kind : kCodeAllHolders + q.kind;
      break;
    case kQueryOneA:
      r.code = nearest_single ? kCodeSearchMethod + q.kind : kCodeAncestorHolders + q.kind;
      break;
    case kQueryAllA: r.code = kCodeAncestorHolders + q.kind; break;
    default: r.code = kCodeDescendantHolders + q.kind; break;
  }
  tree_request(r);
  if (r.result < 0) return report_request(r) == 0;
  if (nearest_single) {
    out->push_back(std::string(r.name1_buf) + "/" + r.world1_buf);
    return true;
  }
  *out = dbprim::texts_of(r.list);
  return true;
}

// The evaluated receiver and arguments of a query.
bool query_operands(Parts* p, Val* receiver, Val* selector, Ctx& cx) {
  p->receiver = evaluate(receiver, cx);
  if (p->receiver == nullptr) return false;
  Val* tail = nullptr;
  for (Val* a = first_argument(selector); a != nullptr; a = a->next) {
    if (a->Typ == T_COMMENT) continue;
    Val* v = evaluate(a, cx);
    if (v == nullptr) return false;
    if (is_one(v)) continue;
    (tail != nullptr ? tail->next : p->args) = v;
    for (tail = v; tail->next != nullptr;) tail = tail->next;
  }
  return true;
}

int prim_query(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(276);
  dbprim::set_argtrace();
  Parts p;
  if (!query_operands(&p, receiver, selector, cx)) return PRIM_FAIL;
  if (!dbprim::need_database()) return give_nil(result, cx);
  if (p.receiver == nullptr || is_nil(p.receiver)) {
    err_print(404);
    return give_nil(result, cx);
  }
  Query q;
  if (!dbprim::object_of(p.receiver, &q.start, 275) || !parse_query(p.args, &q))
    return give_nil(result, cx);
  std::vector<std::string> found;
  for (std::size_t i = 0; i < q.names.size(); ++i) {
    std::vector<std::string> h;
    TreeRequest probe;
    if (!holders(q, variant, q.names[i], cx.sp, &h)) return PRIM_FAIL;
    if (i == 0) {
      found = h;
      continue;
    }
    std::vector<std::string> kept;
    for (const std::string& f : found)
      if (std::find(h.begin(), h.end(), f) != h.end()) kept.push_back(f);
    found.swap(kept);
  }
  if (found.empty()) {
    if (q.names.size() > 1) err_print(412);
    return dbprim::give_nil_to(result, q.targets, cx);
  }
  bool first_only = variant == kQueryOne || variant == kQueryOneA || variant == kQueryOneD;
  Val* value = first_only ? dbprim::name_cell(found.front(), cx.sp)
                          : dbprim::sorted_list(found, cx.sp);
  return dbprim::give(result, value, q.targets, cx);
}

// --- show: -------------------------------------------------------------------------------------

void print_chain(std::FILE* out, const Val* v) {
  if (v == nullptr) {
    std::fputs("NIL", out);
    return;
  }
  print_value(v, 0, nullptr, kModeReadable, false, out);
}

// `only`: the one property to list (null: all of that kind).
void show_properties(std::FILE* out, sob* s, int kind, const char* only = nullptr) {
  for (PropertyNode* n = kind == kKindSlot ? s->slots : s->methods; n != nullptr; n = n->next) {
    if (only != nullptr && std::strcmp(n->rec.name, only) != 0) continue;
    if (n->flags & kPropReadProtected) {
      std::fprintf(out, "%s: read protected\n", n->rec.name);
      continue;
    }
    if (parse_node(s, n) != 0) continue;
    std::fprintf(out, (n->flags & kPropReference) ? " R[%s   " : "  [%s   ", n->rec.name);
    print_chain(out, n->rec.first);
    std::fputs(kind == kKindSlot ? " : " : " =>\n    ", out);
    print_chain(out, n->rec.second);
    std::fputs("]\n", out);
  }
}

void show_object(std::FILE* out, const ObjectId& id, sob* s, spkette* sp) {
  if (s->flags & kObjReadProtected) {
    std::fprintf(out, "%s/%s: read protected\n", id.name, id.world);
    return;
  }
  bool give_up = false;
  std::vector<std::string> fathers = relatives(id, true, sp, &give_up);
  std::vector<std::string> sons = relatives(id, false, sp, &give_up);
  int status = 0;
  s = own_record(id, 0, 0, 0, &status);
  if (s == nullptr) return;
  auto names = [&](const std::vector<std::string>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) std::fprintf(out, "%s%s", i ? " " : "", v[i].c_str());
  };
  if (s->flags & kObjAlias) {
    PropValue pv;
    if (getprop(nullptr, s, kKindSlot, "refer_to", 0, false, 0, 0, &pv) == kPropFound) {
      const Val* f = pv.first;
      if (f != nullptr && is_bracketed_type(f->Typ)) f = sub_of(f);
      if (f != nullptr && is_text_type(f->Typ) && f->tep != nullptr)
        std::fprintf(out, "REFER_TO [%s]\n", text_of(f));
    }
  }
  std::fputs("SUPERC\n  [", out);
  names(fathers);
  std::fputs("]\nSONS\n  [", out);
  names(sons);
  std::fputs("]\nSLOTS\n", out);
  show_properties(out, s, kKindSlot);
  std::fputs("METHODS\n", out);
  show_properties(out, s, kKindMethod);
}

int show_text_file(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) {
    err_print(262);
    return 1;
  }
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, stdout);
  std::fclose(in);
  return 0;
}

ShowWindowsHook show_windows_hook = nullptr;

constexpr char kShowFile[] = "shtmp";

bool ends_with(const std::string& text, const char* tail) {
  std::size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A text file shown in a window: copied into "shtmp" first, unless it is "shtmp" itself or a
// picture (which the bitmap window reads from where it is). 1 when it cannot be read or copied.
int copy_to_show_file(const std::string& path) {
  if (path == kShowFile || ends_with(path, ".bmp")) return 0;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    err_print(262);
    return 1;
  }
  std::FILE* out = std::fopen(kShowFile, "wb");
  if (out == nullptr) {
    std::fclose(in);
    std::printf("OpenError= shtmp\n");
    return 1;
  }
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
  std::fclose(in);
  std::fclose(out);
  return 0;
}

// The kind and name words of (object show: kind name): a property kind ("met", "slt", "sup",
// "son") with its name; any other argument makes the window a "card" window.
struct ShowWords {
  std::string kind;
  std::string name;
};
ShowWords show_words(Val* args) {
  ShowWords w;
  std::vector<std::string> texts;
  for (Val* a = args; a != nullptr && !is_one(a) && texts.size() < 2; a = a->next) {
    std::string t;
    if (dbprim::text_of_value(a, &t)) texts.push_back(t);
  }
  if (texts.empty()) return w;
  std::string head = texts[0].substr(0, 3);
  if (head == "met" || head == "slt" || head == "sup" || head == "son") {
    w.kind = texts[0];
    if (texts.size() > 1) w.name = texts[1];
  } else {
    w.kind = "card";
  }
  return w;
}

// The listing of (object show: ...) into the show file, for a window: one method or slot when
// one is named, else the whole object. False when the file cannot be made.
bool write_show_file(const ObjectId& id, sob* s, const ShowWords& w, spkette* sp) {
  std::FILE* out = std::fopen(kShowFile, "w");
  if (out == nullptr) {
    std::printf("OpenError= shtmp\n");
    return false;
  }
  std::string head = w.kind.substr(0, 3);
  if (!w.name.empty() && (head == "met" || head == "slt") && !(s->flags & kObjReadProtected)) {
    int status = 0;
    sob* own = own_record(id, 0, 0, 0, &status);
    if (own != nullptr)
      show_properties(out, own, head == "met" ? kKindMethod : kKindSlot, w.name.c_str());
  } else {
    show_object(out, id, s, sp);
  }
  std::fclose(out);
  return true;
}

// show: lists the object in a show window when show windows are enabled (the hook is
// installed), else on the console.
int prim_show(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.internal_trace || g.prim_trace) std::printf("sy_gobj\n");
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (p.receiver != nullptr && p.receiver->Typ == T_STRING) {
    std::string path = text_of(p.receiver);
    if (show_windows_hook != nullptr) {
      if (copy_to_show_file(path) != 0) return give_nil(result, cx);
      show_windows_hook(path.c_str(), "File", "");
    } else if (show_text_file(path) != 0) {
      return give_nil(result, cx);
    }
    return give_value(result, p.receiver);
  }
  if (!dbprim::need_database()) return give_nil(result, cx);
  ObjectId id;
  if (!dbprim::object_of(p.receiver, &id, 321)) return give_nil(result, cx);
  int status = 0;
  sob* s = own_record(id, p.receiver->Typ, 0, 0, &status);
  if (s == nullptr) return give_nil(result, cx);
  if (show_windows_hook != nullptr) {
    ShowWords w = show_words(p.args);
    if (!write_show_file(id, s, w, cx.sp)) return give_nil(result, cx);
    show_windows_hook(id_text(id).c_str(), w.kind.c_str(), w.name.c_str());
  } else {
    show_object(stdout, id, s, cx.sp);
    std::fflush(stdout);
  }
  return give_value(result, dbprim::name_cell(id_text(id), cx.sp));
}

}  // namespace

void new_pass_names() { generated_count = 0; }

void set_show_windows_hook(ShowWindowsHook hook) { show_windows_hook = hook; }

int dbprim::create_son(const std::string& text, const ObjectId& father, Ctx& cx) {
  Val* name = name_cell(text, cx.sp);
  if (name == nullptr) return -1;
  Val* made = create_one(name, {father}, cx);
  if (made == nullptr) return -1;
  return is_nil(made) ? 1 : 0;
}

void register_object_prims() {
  register_prim(kPrimNew, prim_new_narc, 1);
  register_prim(kPrimNarc, prim_new_narc, 2);
  register_prim(kPrimDelob, prim_delob);
  register_prim(kPrimDarc, prim_darc);
  register_prim(kPrimObidx, prim_obidx, 1);
  register_prim(kPrimPobidx, prim_obidx, 3);
  register_prim(kPrimShow, prim_show);
  register_prim(kPrimGetobjname, prim_name_part, 1);
  register_prim(kPrimGetwldname, prim_name_part, 2);
  register_prim(kPrimPriv, prim_priv_publ, 1);
  register_prim(kPrimPubl, prim_priv_publ, 2);
  register_prim(kPrimOne, prim_query, kQueryOne);
  register_prim(kPrimAll, prim_query, kQueryAll);
  register_prim(kPrimOneA, prim_query, kQueryOneA);
  register_prim(kPrimOneD, prim_query, kQueryOneD);
  register_prim(kPrimAllA, prim_query, kQueryAllA);
  register_prim(kPrimAllD, prim_query, kQueryAllD);
}

}  // namespace quarn
