/*
 * Tests values against classes and keeps lists as database objects with one slot per element. A
 * type test settles built-in classes from the cell alone and asks the tree's is-a relation about
 * the others. A list object is read into a fresh list cell; a change is computed on that list,
 * then the elements are written back in full. Each new or dropped slot name goes to the tree
 * before the property changes, and a completed write ends by ordering the slots and marking the
 * record changed. Callers keep copies of name and world, because records are looked up again
 * during a write.
 */
#include "odb/prims/list_objects.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/varl.h"
#include "core/catalogue.h"
#include "core/pool.h"
#include "odb/cache/object_cache.h"
#include "odb/cache/property_access.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

constexpr const char* kBuiltinClasses[] = {"Atom", "Chain", "Float", "Integer", "List",
                                           "Long", "Name", "String", "Variable"};

// The built-in class a class name denotes ("Integer" or "Integer/TAVI"), or empty.
std::string builtin_class(const char* k) {
  // "Integer/TAVI" is cut at its slash to "Integer"; the same name with another world gives empty,
  // so value_is_instance goes on to resolve it as a database object.
  std::string s = k;
  std::size_t slash = s.find('/');
  if (slash != std::string::npos) {
    if (s.substr(slash + 1) != kSystemWorld) return {};
    s.resize(slash);
  }
  for (const char* c : kBuiltinClasses)
    if (s == c) return s;
  return {};
}

bool is_literal_name(const Val* v) {
  // The quote must hold exactly one name cell; a quoted list or a quoted chain is not a literal
  // name.
  return v->Typ == T_QUOTE && v->tep != nullptr && is_name_like(sub_of(v)) && sub_of(v)->next == nullptr;
}

bool builtin_test(const std::string& cls, const Val* v) {
  int32_t t = plain_type(v->Typ);
  if (cls == "Atom") return !is_bracketed_type(t);
  // value_is_instance answers for chains before it comes here, so what arrives is a single cell.
  if (cls == "Chain") return false;
  if (cls == "Float") return t == T_FLOAT;
  if (cls == "Integer") return t == T_INT;
  if (cls == "List") return is_bracketed_type(t);
  if (cls == "Long") return t == T_LONG;
  if (cls == "Name") return is_literal_name(v);
  if (cls == "String") return t == T_STRING;
  if (cls == "Variable") return t == T_VAR;
  return false;
}

// is-a through the tree: true when `obj` is `target` or one of its descendants.
bool isa(const ObjectId& obj, const ObjectId& target) {
  if (std::strcmp(obj.name, target.name) == 0 && std::strcmp(obj.world, target.world) == 0) return true;
  TreeRequest r;
  r.code = kCodeIsA;
  r.name1 = obj.name;
  r.world1 = obj.world;
  r.name2 = target.name;
  r.world2 = target.world;
  tree_request(r);
  // Success answers the target's first block, which is -1 for an object never stored.
  return r.result >= -1;
}

// <<<=: on a pattern variable: the class becomes the variable's constraint in the current list;
// a value already bound that is not an instance is cleared (message 89).
int constrain(Val** result, Val* var, const Val* k, Ctx& cx) {
  // A variable not bound yet gets a binding here, so a constraint can be set before the variable
  // has a value.
  Binding* b = lookup_variable(cx.vl, var);
  if (b == nullptr) b = find_or_create_binding(cx.vl, text_of(var));
  if (b == nullptr) return PRIM_FAIL;
  std::string full = text_of(k);
  // The constraint is stored with its world: "Integer" becomes "Integer/TAVI", a database name
  // gets the world it resolves to, and a name that resolves to nothing gets the system world.
  if (full.find('/') == std::string::npos) {
    ObjectId id;
    if (builtin_class(full.c_str()).empty() && resolve_object_name(full.c_str(), &id) == 0)
      full = std::string(id.name) + "/" + id.world;
    else
      full += std::string("/") + kSystemWorld;
  }
  // Made among the variable list's own values, not in the scratch space `cx.sp`, since the binding
  // goes on pointing at this cell.
  Val* constraint = new_text(T_NAME, full.c_str(), &cx.vl->values);
  if (constraint == nullptr) return PRIM_FAIL;
  // A conflicting value does not make the call fail: it is unbound, and the new constraint is set
  // all the same.
  if (b->value != nullptr && !value_is_instance(b->value, constraint)) {
    unbind(cx.vl, b);
    err_print(89, {text_of(k)});
  }
  b->constraint = constraint;
  return give_value(result, var);
}

}  // namespace

std::string list_slot_name(int i) {
  // A two-digit number in base 75: i = 100 gives 100 / 75 = 1 and 100 % 75 = 25, hence '1' and '0'
  // + 25 = 'I', the name "1I". `i` must stay below kListObjectMax, or the first character runs
  // past 'z'.
  char name[3] = {static_cast<char>(kListSlotFirst + i / kListSlotSpan),
                  static_cast<char>(kListSlotFirst + i % kListSlotSpan), 0};
  return name;
}

bool value_is_instance(const Val* value, const Val* class_name) {
  if (value == nullptr || class_name == nullptr || class_name->next != nullptr ||
      !is_text_type(class_name->Typ) || class_name->tep == nullptr)
    return false;
  const char* k = text_of(class_name);
  // Settled first, because the tests below look only at the type of the first cell.
  if (value->next != nullptr) return std::strncmp(k, "Chain", 5) == 0;
  std::string cls = builtin_class(k);
  // A built-in name wins over a database object of the same name and needs no tree request.
  if (!cls.empty()) return builtin_test(cls, value);
  ObjectId target;
  if (resolve_object_name(k, &target) != 0) return false;
  ObjectId obj;
  int32_t t = plain_type(value->Typ);
  // A name stands for the object it names; one that resolves to no object is an instance of no
  // database class.
  if ((t == T_NAME || t == T_NAME2) && value->tep != nullptr) {
    if (resolve_object_name(text_of(value), &obj) != 0) return false;
    return isa(obj, target);
  }
  // Other values are judged as their system object: the number 5 against a database class becomes
  // the question whether Integer/TAVI is that class or descends from it.
  const char* sys = t == T_INT ? "Integer" : t == T_LONG ? "Long" : t == T_FLOAT ? "Float"
                  : t == T_STRING ? "String" : is_bracketed_type(t) ? "List"
                  : t == T_VAR ? "Variable" : nullptr;
  if (sys == nullptr) return false;
  std::snprintf(obj.name, sizeof obj.name, "%s", sys);
  std::snprintf(obj.world, sizeof obj.world, "%s", kSystemWorld);
  return isa(obj, target);
}

namespace {

// --- Type tests --------------------------------------------------------------------------------

// A name that begins with a digit is first read as a number.
Val* as_number(Val* v, spkette* sp) {
  // Only a lone name cell is tried, so the name "12" becomes the integer 12. If the text is
  // refused as a number, or no cell can be made, the name itself goes on to the test.
  if (v == nullptr || v->next != nullptr || !is_name_like(v) || v->tep == nullptr ||
      !std::isdigit(static_cast<unsigned char>(text_of(v)[0])))
    return v;
  int32_t i = 0, type = 0;
  float f = 0;
  if (text_to_number(text_of(v), &i, &f, &type) != 0) return v;
  Val* n = type == T_FLOAT ? new_float(f, sp) : new_int(i, sp, type == T_LONG ? T_LONG : T_INT);
  return n != nullptr ? n : v;
}

// 1 instance, 0 not, -1 a value of no testable class (message 286 written).
int instance_answer(const Val* v, const Val* k) {
  if (v->next == nullptr) {
    int32_t t = plain_type(v->Typ);
    bool testable = t == T_NAME || t == T_NAME2 || is_number_type(t) || t == T_STRING ||
                    is_bracketed_type(t) || t == T_VAR || t == T_QUOTE;
    // Other cell types are refused only for a class that is not built in; builtin_test can still
    // judge them by type, for instance as an Atom.
    if (!testable && builtin_class(text_of(k)).empty()) {
      err_print(286);
      return -1;
    }
  }
  return value_is_instance(v, k) ? 1 : 0;
}

// `variant` tells which side is the class: the argument for 1 and 3, the receiver for 2. Variant 3
// also turns a test on a pattern variable into a constraint. A positive test answers the tested
// value instead of a truth value; a negative or unusable one answers NIL.
int prim_type_test(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (is_one(args)) return give_nil(result, cx);
  Val* v = variant == 2 ? args : recv;
  Val* k = variant == 2 ? recv : args;
  if (k == nullptr || is_nil(k) || k->next != nullptr || !is_text_type(k->Typ) || k->tep == nullptr)
    return give_nil(result, cx);
  if (variant == 3 && v != nullptr && v->next == nullptr && v->Typ == T_VAR) return constrain(result, v, k, cx);
  // Strings are left out: the string "12" stays a String, while the name 12 is tested, and
  // answered, as a number.
  if (v != nullptr && v->Typ != T_STRING) v = as_number(v, cx.sp);
  int answer = instance_answer(v, k);
  if (answer <= 0) return give_nil(result, cx);
  return give_value(result, v);
}

// --- List objects ------------------------------------------------------------------------------

bool is_element_slot(const char* name) {
  // Any two-character name in the range counts as an element, "ab" as well as "00"; a longer one
  // such as ".vas" does not.
  return std::strlen(name) == 2 && name[0] >= kListSlotFirst && name[0] <= kListSlotLast &&
         name[1] >= kListSlotFirst && name[1] <= kListSlotLast;
}

int element_count(sob* s) {
  int n = 0;
  for (PropertyNode* p = s->slots; p != nullptr; p = p->next)
    if (is_element_slot(p->rec.name)) ++n;
  return n;
}

// Puts the element slots first, in element order (the other slots keep their order behind).
void order_slots(sob* s) {
  std::vector<PropertyNode*> elements, others;
  for (PropertyNode* p = s->slots; p != nullptr; p = p->next)
    (is_element_slot(p->rec.name) ? elements : others).push_back(p);
  std::stable_sort(elements.begin(), elements.end(), [](PropertyNode* a, PropertyNode* b) {
    // Both characters ascend with the index, so strcmp order is element order: "0z" (element 74)
    // sorts before "10" (element 75).
    return std::strcmp(a->rec.name, b->rec.name) < 0;
  });
  elements.insert(elements.end(), others.begin(), others.end());
  // Relinks the same nodes in their new order; the last one must end the list, or a stale link
  // could close it into a ring.
  for (std::size_t i = 0; i < elements.size(); ++i)
    elements[i]->next = i + 1 < elements.size() ? elements[i + 1] : nullptr;
  s->slots = elements.empty() ? nullptr : elements.front();
  prop_lists_changed(s);
}

// The list value of a list object, in a new list cell; null on failure.
Val* read_list_object(sob* s, spkette* sp) {
  int n = element_count(s);
  Val* head = nullptr;
  Val* tail = nullptr;
  // Elements are fetched by slot name, not by position in the slot list. The first name that
  // cannot be found or read ends the loop, so the answer stops at a gap.
  for (int i = 0; i < n; ++i) {
    PropValue pv;
    if (getprop(nullptr, s, kKindSlot, list_slot_name(i).c_str(), kPropReadProtected, false, 0, 0, &pv) != kPropFound)
      break;
    // A slot without a value still yields a NIL cell, so the elements behind it keep their
    // positions.
    Val* c = pv.second != nullptr ? copy_value(pv.second, nullptr, sp, false) : new_nil(sp);
    if (c == nullptr) return nullptr;
    if (tail != nullptr) tail->next = c; else head = c;
    // The copy may be a chain of several cells; the tail moves to its last one so that the next
    // element does not cut it off.
    for (tail = c; tail->next != nullptr;) tail = tail->next;
  }
  order_slots(s);
  return new_list(head, sp);
}

// Stores element i: the tree learns the slot name; a known name is changed. kPutDone or a
// PutProp result.
int store_element(sob* s, int i, const Val* value) {
  std::string name = list_slot_name(i);
  PropValue pv;
  // This lookup chooses between changing a slot and defining a new one; only a new name has to be
  // announced to the tree.
  if (getprop(nullptr, s, kKindSlot, name.c_str(), 0, false, 0, 0, &pv) == kPropFound)
    return PutProp(nullptr, s, name.c_str(), kPutSlot | kPutChange, nullptr, value, kPropWriteProtected, true);
  TreeRequest r;
  r.code = kCodeIntabSlotDef;
  r.name1 = s->name;
  r.world1 = s->world;
  r.prop = name.c_str();
  tree_request(r);
  // Returns before PutProp, so a name the tree refused gets no slot in the record. The result -3
  // is let through like a success.
  if (r.result < 0 && r.result != -3) return report_request(r) == 1 ? kPutHardError : kPutRefused;
  return PutProp(nullptr, s, name.c_str(), kPutSlot | PNEW, nullptr, value, 0, true);
}

int drop_element(sob* s, int i) {
  std::string name = list_slot_name(i);
  TreeRequest r;
  r.code = kCodeOuttabSlotDef;
  r.name1 = s->name;
  r.world1 = s->world;
  r.prop = name.c_str();
  tree_request(r);
  return PutProp(nullptr, s, name.c_str(), kPutSlot | PDEL, nullptr, nullptr, 0, false);
}

// Rewrites the elements of a list object to `elements` (a chain). kPutDone or a PutProp result.
int write_elements(const std::string& name, const std::string& world, const Val* elements) {
  sob* s = cache_lookup(name.c_str(), world.c_str());
  if (s == nullptr) return kPutHardError;
  int n = chain_length(elements);
  // Checked before the first store, so a list that is too long leaves the object as it was.
  if (n > kListObjectMax) {
    std::printf("List is too big\n");
    return kPutRefused;
  }
  int old = element_count(s);
  int i = 0;
  for (const Val* e = elements; e != nullptr; e = e->next, ++i) {
    Val one = *e;
    one.next = nullptr;  // detached from its neighbours
    int rc = store_element(s, i, &one);
    if (rc != kPutDone) return rc;
    // Looked up by name after each store, so that the loop does not rely on the record staying
    // where it was.
    s = cache_lookup(name.c_str(), world.c_str());
    if (s == nullptr) return kPutHardError;
  }
  // Slots beyond the new length go: shrinking from 5 elements to 3 drops "03" and "04".
  for (int j = n; j < old; ++j) drop_element(s, j);
  order_slots(s);
  // prim_listmsg accepts only objects that carry this flag.
  s->flags |= kObjListObject;
  cache_mark_changed(s);
  return kPutDone;
}

// Null when the cell is no name, resolves to nothing, or refer_to answers no record under the read
// masks. The list-object flag is not tested here, since prim_listobj also calls this for an object
// that does not have it yet.
sob* list_object_of(const Val* v) {
  if (v == nullptr || !is_name_like(v) || v->tep == nullptr) return nullptr;
  ObjectId id;
  if (resolve_object_name(text_of(v), &id) != 0) return nullptr;
  int status = 0;
  return refer_to(id.name, id.world, v->Typ, kWorldReadMask, kObjReadMask, &status);
}

// new: answers the list of the names it made, with NIL for a name it refused: (NIL) when the
// object exists already.
bool created_one(const Val* made) {
  if (made == nullptr || is_nil(made) || !is_bracketed_type(made->Typ)) return false;
  const Val* first = sub_of(made);
  return first != nullptr && !is_nil(first);
}

int prim_listobj(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (is_nil(recv) || is_one(args) || !is_name_like(args) || args->tep == nullptr) return give_nil(result, cx);
  if (recv->next != nullptr || !is_bracketed_type(recv->Typ) || recv->tep == nullptr) {
    if (g.error_report) std::printf("Object must be a List\n");
    return give_nil(result, cx);
  }
  // Tested before `new:` runs, so that a list that is too long creates no object.
  if (chain_length(sub_of(recv)) > kListObjectMax) {
    std::printf("List is too big\n");
    return give_nil(result, cx);
  }
  // (ListObj/TAVI new: N) with error reporting off; an existing N is used as it is.
  bool reporting = g.error_report;
  g.error_report = false;
  Val* father = new_text(T_NAME, "ListObj/TAVI", cx.sp);
  Val* sel = new_text(T_PRIM + 12, "new:", cx.sp);
  Val* arg = copy_cell(args, cx.sp);
  if (father == nullptr || sel == nullptr || arg == nullptr) {
    g.error_report = reporting;
    return PRIM_FAIL;
  }
  // Receiver, selector and argument are linked into one chain, the message that primitive 12 is
  // then run on.
  father->next = sel;
  sel->next = arg;
  Val* made = nullptr;
  int rc = dispatch_prim(12, &made, father, sel, cx);
  g.error_report = reporting;
  if (rc == PRIM_FAIL) return PRIM_FAIL;
  // Only a warning: the lookup that follows decides whether there is an object to write to.
  if (rc != PRIM_DONE || !created_one(made)) {
    if (reporting)
      std::printf("Warning: %s overwriten or error: ListObj/TAVI does not exist\n", text_of(args));
  }
  sob* s = list_object_of(args);
  if (s == nullptr) return give_nil(result, cx);
  // Copies, because write_elements looks the record up again by these names while it changes it.
  std::string name = s->name, world = s->world;
  int put = write_elements(name, world, sub_of(recv));
  if (put == kPutHardError) return PRIM_FAIL;
  if (put != kPutDone) return give_nil(result, cx);
  return give_value(result, copy_cell(args, cx.sp));
}

bool one_of(const char* text, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(text, n) == 0) return true;
  return false;
}

// Evaluates (list S A ...) with every part quoted, so nothing is evaluated twice.
Val* run_list_prim(Val* list, Val* sel, Val* args, Ctx& cx) {
  // The list and the arguments are values already, so each is wrapped in a quote cell; the
  // selector stays bare so that it is still taken as one. Null means that a cell could not be made
  // or the evaluation failed.
  Val* head = new_list(copy_cell(list, cx.sp), cx.sp, T_QUOTE);
  Val* s = copy_cell(sel, cx.sp);
  if (head == nullptr || s == nullptr) return nullptr;
  head->next = s;
  Val* tail = s;
  for (Val* a = args; a != nullptr; a = a->next) {
    Val* q = new_list(copy_cell(a, cx.sp), cx.sp, T_QUOTE);
    if (q == nullptr) return nullptr;
    tail->next = q;
    tail = q;
  }
  Val* message = new_list(head, cx.sp);
  return message == nullptr ? nullptr : evaluate(message, cx);
}

int prim_listmsg(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  // The receiver is copied, not evaluated: it has to be the object's name itself.
  Val* n = copy_cell(receiver, cx.sp);
  if (n == nullptr) return PRIM_FAIL;
  Val* args = first_argument(selector) != nullptr ? eval_each(first_argument(selector), nullptr, cx) : nullptr;
  if (first_argument(selector) != nullptr && args == nullptr) return PRIM_FAIL;
  sob* s = list_object_of(n);
  // A receiver that is no list object is answered unchanged, after its arguments have been
  // evaluated.
  if (s == nullptr || !(s->flags & kObjListObject)) return give_value(result, n);
  std::string name = s->name, world = s->world;
  Val* list = read_list_object(s, cx.sp);
  if (list == nullptr) return PRIM_FAIL;
  if (args == nullptr || is_nil(args)) return give_value(result, list);
  // The first evaluated argument is the operation, the rest are its operands; without arguments
  // the list itself was answered above.
  Val* sel = args;
  Val* rest = args->next;
  const char* st = is_text_type(sel->Typ) && sel->tep != nullptr ? text_of(sel) : "";
  // These only read: they run on the list in memory, and their result is answered without touching
  // the object.
  if (one_of(st, {"index:", "sub:", "elem:", "count:", "<>:", "==:", "hd:", "tl:", "map:"})) {
    Val* v = run_list_prim(list, sel, rest, cx);
    return v == nullptr ? PRIM_FAIL : give_value(result, v);
  }
  // These change the object: the new list is computed first and stored afterwards, and the answer
  // is the object's name, not the list.
  if (one_of(st, {"dat:", "pat:", "pbef:", "paft:", "concat:", "attach:"})) {
    if (chain_length(rest) > 200) {
      std::printf("Too long list. Make list shorter than 200 elem.\n");
      return give_nil(result, cx);
    }
    Val* changed = nullptr;
    if (one_of(st, {"concat:", "attach:"})) {
      // Appended at the end, each argument one new element.
      bool ok = true;
      // Both chains are copied before they are joined. With (1 2) stored and the arguments 3 and
      // (4 5), the result is (1 2 3 (4 5)), four elements.
      Val* elements = sub_of(list) != nullptr ? copy_value(sub_of(list), nullptr, cx.sp, false) : nullptr;
      Val* added = rest != nullptr ? copy_value(rest, nullptr, cx.sp, false) : nullptr;
      ok = (sub_of(list) == nullptr || elements != nullptr) && (rest == nullptr || added != nullptr);
      if (!ok) return PRIM_FAIL;
      Val* tail = elements;
      while (tail != nullptr && tail->next != nullptr) tail = tail->next;
      if (tail != nullptr) tail->next = added; else elements = added;
      changed = new_list(elements, cx.sp);
    } else {
      changed = run_list_prim(list, sel, rest, cx);
    }
    if (changed == nullptr) return PRIM_FAIL;
    // Anything but one single list is not stored; the object keeps its elements and the answer is
    // NIL.
    if (changed->next != nullptr || !is_bracketed_type(changed->Typ)) return give_nil(result, cx);
    int put = write_elements(name, world, sub_of(changed));
    if (put == kPutHardError) return PRIM_FAIL;
    if (put != kPutDone) return give_nil(result, cx);
  }
  // Also reached by an operation in neither group, which leaves the object alone.
  return give_value(result, n);
}

}  // namespace

void register_list_object_prims() {
  // The last number arrives as `variant` in prim_type_test, which serves all three type tests.
  register_prim(10, prim_type_test, 1);    // <<<:
  register_prim(84, prim_type_test, 2);    // >>>:
  register_prim(172, prim_type_test, 3);   // <<<=:
  register_prim(176, prim_listobj);        // listobj:
  register_prim(178, prim_listmsg);        // listmsg:
}

}  // namespace quarn
