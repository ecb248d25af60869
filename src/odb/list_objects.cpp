/*
 * Answers whether a value is an instance of a class, and turns a list index into a slot name.
 * value_is_instance settles chains first, then the built-in classes by type tag alone. Only a
 * class name outside that set goes to the object tree, where isa asks whether the value's object
 * descends from the class.
 */
#include "odb/list_objects.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/interp.h"
#include "core/pool.h"
#include "odb/object_cache.h"
#include "odb/property_access.h"
#include "odb/tree_request.h"

namespace quarn {
namespace {

constexpr const char* kBuiltinClasses[] = {"Atom", "Chain", "Float", "Integer", "List",
                                           "Long", "Name", "String", "Variable"};

// The built-in class a class name denotes ("Integer" or "Integer/TAVI"), or empty.
std::string builtin_class(const char* k) {
  std::string s = k;
  std::size_t slash = s.find('/');
  if (slash != std::string::npos) {
    // A name qualified with another world is not the built-in class, so the empty answer sends it
    // on to the tree lookup.
    if (s.substr(slash + 1) != kSystemWorld) return {};
    s.resize(slash);
  }
  for (const char* c : kBuiltinClasses)
    if (s == c) return s;
  return {};
}

bool is_literal_name(const Val* v) {
  return v->Typ == T_QUOTE && v->tep != nullptr && is_name_like(sub_of(v)) && sub_of(v)->next == nullptr;
}

bool builtin_test(const std::string& cls, const Val* v) {
  int32_t t = plain_type(v->Typ);
  if (cls == "Atom") return !is_bracketed_type(t);
  // The caller has already dealt with values that have a successor, so what arrives here is a
  // single cell.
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

}  // namespace

std::string list_slot_name(int i) {
  // The index splits into quotient and remainder: 0 gives the first character twice, kListSlotSpan
  // + 2 gives the second character followed by the third.
  char name[3] = {static_cast<char>(kListSlotFirst + i / kListSlotSpan),
                  static_cast<char>(kListSlotFirst + i % kListSlotSpan), 0};
  return name;
}

bool value_is_instance(const Val* value, const Val* class_name) {
  if (value == nullptr || class_name == nullptr || class_name->next != nullptr ||
      !is_text_type(class_name->Typ) || class_name->tep == nullptr)
    return false;
  const char* k = text_of(class_name);
  if (value->next != nullptr) return std::strncmp(k, "Chain", 5) == 0;
  std::string cls = builtin_class(k);
  if (!cls.empty()) return builtin_test(cls, value);
  ObjectId target;
  if (resolve_object_name(k, &target) != 0) return false;
  ObjectId obj;
  int32_t t = plain_type(value->Typ);
  // A name value stands for the object it names, so that object is tested and not the name itself.
  if ((t == T_NAME || t == T_NAME2) && value->tep != nullptr) {
    if (resolve_object_name(text_of(value), &obj) != 0) return false;
    return isa(obj, target);
  }
  // Other values enter the tree through the system object of their type: an integer becomes
  // Integer in kSystemWorld, so ancestors of that object match too.
  const char* sys = t == T_INT ? "Integer" : t == T_LONG ? "Long" : t == T_FLOAT ? "Float"
                  : t == T_STRING ? "String" : is_bracketed_type(t) ? "List"
                  : t == T_VAR ? "Variable" : nullptr;
  if (sys == nullptr) return false;
  std::snprintf(obj.name, sizeof obj.name, "%s", sys);
  std::snprintf(obj.world, sizeof obj.world, "%s", kSystemWorld);
  return isa(obj, target);
}

void register_list_object_prims() {}

}  // namespace quarn
