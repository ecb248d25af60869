/*
 * Resolves object names to cached records and reads, writes and versions the properties those
 * records hold. A caller first gets a record through the refer_to family, which ends in `checked`
 * for masks and aliases, and then passes it to getprop or PutProp. Both property routes share
 * `find_node` for the search and `parse_node`, which turns stored text into values on first use.
 * References and aliases lead back into refer_to and getprop, so one depth counter bounds them
 * together. Replaced or deleted nodes of an undoable step move to the object's lost list, where
 * restore_lost_property finds them.
 */
#include "odb/cache/property_access.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/interp.h"
#include "core/catalogue.h"
#include "odb/cache/answers_counter.h"
#include "odb/cache/object_cache.h"
#include "odb/cache/stored_form.h"
#include "odb/tree/tree_memo.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

PropJournalFn journal_fn = nullptr;
constexpr int kReferenceDepth = 16;  // references and aliases followed at most this deep
// Shared by getprop (references) and `checked` (aliases), so a chain that mixes both is counted as
// one.
int reference_depth = 0;

// Counts one level for as long as it lives, so every return path of the enclosing block lowers the
// counter again. Copying is deleted because a copy would lower it twice for one raise.
struct DepthGuard {
  DepthGuard() { ++reference_depth; }
  ~DepthGuard() { --reference_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

const char* kind_word(int kind) { return kind == kKindMethod ? "method" : "slot-def.name"; }

// An empty name matches no object, so a cleared owner or receiver never counts as `s`.
bool is_object(const sob* s, const char* name, const char* world) {
  return name[0] != '\0' && std::strcmp(s->name, name) == 0 && std::strcmp(s->world, world) == 0;
}

bool is_owner(const sob* s) {
  const CurrentMethod& m = current_method();
  return m.running && is_object(s, m.owner, m.owner_world);
}

bool is_receiver(const sob* s) {
  const CurrentMethod& m = current_method();
  return m.running && is_object(s, m.receiver, m.receiver_world);
}

void cut_name(const char* name, char out[kNameBuffer]) {
  copy_cut(out, kNameBuffer, name != nullptr ? name : "");
}

// The name as the search takes it: cut to kNameBuffer - 1 bytes, copied into `buf` only when
// it has to be cut (or is null).
const char* search_key(const char* name, char buf[kNameBuffer]) {
  // `strnlen` stops at kNameBuffer, so a very long name is not read to its end. A name of
  // kNameBuffer - 1 bytes is used as it stands; one byte more and it is cut. The result may point
  // into `buf`, which must therefore live as long as the key is used.
  if (name != nullptr && ::strnlen(name, kNameBuffer) < static_cast<std::size_t>(kNameBuffer))
    return name;
  cut_name(name, buf);
  return buf;
}

bool same_name(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of `a`, so the characters are equal here
  // only when both strings ended together.
  return *a == *b;
}

// The node prop_find answers, without hashing the name when a short walk gives it: with no
// position hint, or the hint at the head, the search starts at the head, so the first node of
// that name in the list is the answer, and a list that ends within the walk holds no other.
// Objects with a few slots and a slot just used (moved to the front) are found this way; a
// long list (its index holds more names than the walk would look at) is asked by hash after
// a look at its head.
constexpr int kShortWalk = 4;
// Requires that `s` has a list of this `kind`, since the result of prop_list is dereferenced at
// once; the callers test it beforehand.
PropertyNode* find_node(sob* s, int kind, const char* key, PropertyNode* start) {
  PropertyNode* head = *prop_list(s, kind);
  // With a hint in the middle of the list, a node after the hint takes precedence over one of the
  // same name before it, so a walk from the head could give the wrong one.
  if (start != nullptr && start != head) return prop_find(s, kind, key, start);
  const PropIndex& ix = *prop_index(s, kind);
  // More than kShortWalk distinct names means at least five nodes, so a walk could end without an
  // answer; only the head is compared before hashing.
  if (ix.valid && ix.names.size() > static_cast<std::size_t>(kShortWalk)) {
    if (head != nullptr && same_name(head->rec.name, key)) return head;
    return prop_find(s, kind, key, start);
  }
  int walked = 0;
  for (PropertyNode* n = head; n != nullptr; n = n->next) {
    if (same_name(n->rec.name, key)) return n;
    // Four nodes were compared without a match and the list may go on. With three nodes the loop
    // ends by itself, and null is then a complete answer.
    if (++walked == kShortWalk) return prop_find(s, kind, key, start);
  }
  return nullptr;
}

// Unlinks a node from a list that has no index (the lost-property list).
void unlink_node(PropertyNode** list, PropertyNode* node) {
  // `p` points at the link that leads to the current node, so the head needs no special case. A
  // node that is not in the list leaves it unchanged.
  for (PropertyNode** p = list; *p != nullptr; p = &(*p)->next)
    if (*p == node) {
      *p = node->next;
      // The node is about to join another list and must not carry the rest of this one along.
      node->next = nullptr;
      return;
    }
}

// The world flags of the world last read are kept for as long as the tree does not change
// (tree_memo.h), so that a lookup through a hint does not ask the tree again.
struct LastWorldFlags {
  // The tree generation in which `last_flags` was read; the entry counts only while the tree still
  // reports the same one.
  uint64_t read_in = 0;
  char last[kWorldBuffer] = {};
  uint32_t last_flags = 0;
};
LastWorldFlags last_world_flags;

bool world_flags_remembered(const char* world) {
  const LastWorldFlags& m = last_world_flags;
  return g.odb_open && !tree_traced() && m.read_in == tree_generation() &&
         std::strcmp(m.last, world) == 0;
}

// Gives 0 when the request fails, so no world mask refuses the access on that ground.
uint32_t world_flags_of(const char* world) {
  LastWorldFlags& m = last_world_flags;
  if (world_flags_remembered(world)) return m.last_flags;
  bool may_remember = g.odb_open && !tree_traced();
  TreeRequest r;
  r.code = kCodeWorldFlags;
  r.world1 = world;
  r.result = 300;
  tree_request(r);
  if (r.result < 0) return 0;
  // A world name that does not fit with its terminator is not remembered; a cut one could later
  // match a different world.
  if (may_remember && std::strlen(world) < sizeof m.last) {
    m.read_in = tree_generation();
    std::memcpy(m.last, world, std::strlen(world) + 1);
    m.last_flags = r.world_flags;
  }
  return r.world_flags;
}

// Low byte, list-object bit and in-use bit stay; the world flags go into the high half.
void set_world_copy(sob* s, uint32_t world_flags) {
  // The old world bits are masked out first, so a protection taken off the world does not linger
  // in the record. World flags 0x0002 are stored as 0x00020000, and `checked` gets them back with
  // a shift by 16.
  s->flags = (s->flags & (0xFFu | kObjListObject | kObjInUse)) | ((world_flags & 0xFFFFu) << 16);
}

// A node with an image of its own keeps its values in that image's pool; the others use the
// object's pool for their kind. Values must be allocated in the pool that is released together
// with them.
spkette* pool_for(sob* s, PropertyNode* n) {
  if (n->image) return n->image.get();
  return prop_pool(s, n->rec.kind);
}

Val* copy_chain(const Val* v, spkette* sp, bool* ok) {
  *ok = true;
  // An empty value is stored as null, which is why failure is told through `ok` and not through
  // the result.
  if (v == nullptr || is_one(v)) return nullptr;
  Val* c = copy_value(v, nullptr, sp, false);
  *ok = c != nullptr;
  return c;
}

// A single cell overwritten by one of the same shape, without allocating.
bool overwrite_in_place(Val* old_value, const Val* new_value) {
  // False means that nothing was changed and the caller has to allocate a copy. Only single cells
  // qualify, as a chain would need its further cells matched too.
  if (old_value == nullptr || new_value == nullptr) return false;
  if (old_value->next != nullptr || new_value->next != nullptr) return false;
  int32_t t = plain_type(old_value->Typ);
  if (t != plain_type(new_value->Typ)) return false;
  if (t == T_NIL) return true;
  if (is_number_type(t) && old_value->tep != nullptr && new_value->tep != nullptr) {
    // The payload of a number is four bytes, copied whole whichever number type it is.
    std::memcpy(old_value->tep, new_value->tep, 4);
    old_value->Typ = new_value->Typ;
    return true;
  }
  // Text is overwritten only at equal length: "abc" can take the place of "xyz" when `lenge`
  // agrees too, while "ab" over "xyz" is left to an allocating copy.
  if ((t == T_NAME || t == T_NAME2 || t == T_STRING) && old_value->lenge == new_value->lenge &&
      old_value->tep != nullptr && new_value->tep != nullptr &&
      std::strlen(text_of(old_value)) == std::strlen(text_of(new_value))) {
    std::memcpy(old_value->tep, new_value->tep, std::strlen(text_of(new_value)) + 1);
    // Equal plain types can still differ in the raw Typ, so it is taken over with the text.
    old_value->Typ = new_value->Typ;
    return true;
  }
  return false;
}

// Without a hook every change counts as recorded.
int journal(sob* s, const char* prop, int code) {
  if (journal_fn == nullptr) return 0;
  return journal_fn(g.undo_level, s->name, s->world, prop, code);
}

void note_change(sob* s, const Val* v) {
  // The counter estimates how much dead data the slot pool holds: 1 for a plain single cell, 5 for
  // a null, chained or structured value. With kCompactAbove at 300, compaction is due after 301
  // plain changes or 61 heavier ones (305). It stops at 0xFFFF, since wrapping round to a small
  // number would put compaction off.
  int add = (v != nullptr && v->next == nullptr && !is_structured_type(v->Typ)) ? 1 : 5;
  s->change_count = static_cast<uint16_t>(s->change_count + add > 0xFFFF ? 0xFFFF : s->change_count + add);
}

// The referenced property of a reference node whose first value is `f`: (object/world,
// property name). `f` stays valid while `out` is filled again (it is the reference node's).
int follow_reference(sob* s, int kind, const Val* f, uint16_t access_mask, bool report,
                     uint32_t world_mask, uint32_t object_mask, PropValue* out) {
  // A reference may be wrapped in a one-element list. Inside, the first cell is the object name
  // and the next cell the property name; any other shape is a hard error.
  if (f != nullptr && f->Typ == T_LIST && f->next == nullptr) f = sub_of(f);
  if (f == nullptr || !is_name_like(f) || f->tep == nullptr) return kPropHardError;
  const Val* prop = f->next;
  if (prop == nullptr || !is_text_type(prop->Typ) || prop->tep == nullptr) return kPropHardError;
  // A reference has to name its world; unlike resolve_object_name on its own, this route does not
  // search for one.
  const char* slash = std::strrchr(text_of(f), '/');
  if (slash == nullptr) {
    if (report && g.error_report) std::printf("Coreferenced object must have worldname\n");
    return kPropNotFound;
  }
  ObjectId id;
  if (resolve_object_name(text_of(f), &id) != 0) {
    err_print(112, {text_of(f), "", ""});
    return kPropNotFound;
  }
  int status = 0;
  sob* target = refer_to(id.name, id.world, f->Typ, world_mask, object_mask, &status);
  if (target == nullptr) {
    err_print(112, {id.name, "/", id.world});
    return kPropNotFound;
  }
  if (g.internal_trace) std::printf("ref.Object\nref.Proper\n");
  // The name is copied before the nested getprop, which refills `out`.
  char pname[kNameBuffer];
  cut_name(text_of(prop), pname);
  int rc = getprop(nullptr, target, kind, pname, access_mask, report, world_mask, object_mask, out);
  // Refusal, absence and hard errors of the target become the answer for the reference itself.
  if (rc != kPropFound && rc != kPropViaReference) return rc;
  // Only the last step of a chain fills these fields. If A refers to B and B to C, the inner call
  // has already entered C, and the answer kPropViaReference passes it up unchanged.
  if (rc == kPropFound) {
    out->referenced = target;
    copy_cut(out->referenced_name, sizeof out->referenced_name, pname);
  }
  (void)s;
  return kPropViaReference;
}

}  // namespace

CurrentMethod& current_method() {
  static CurrentMethod m;
  return m;
}

void set_prop_journal(PropJournalFn fn) { journal_fn = fn; }

bool holder_found(const TreeRequest& r) {
  return r.name1_buf[0] != '\0' && r.result >= -1 && r.code != kCodeWorldError;
}

// --- refer_to --------------------------------------------------------------------------------

int resolve_object_name(const char* text, ObjectId* out) {
  if (text == nullptr || parse_object_id(text, out) != 0) {
    err_print(14);
    return 2;
  }
  // An explicit world ends the work here without asking the tree, so 0 does not yet say that the
  // object exists; refer_to finds that out.
  if (!out->any_world) return 0;
  TreeRequest r;
  r.code = kCodeFindName;
  r.options = kOptOwnOnly;
  r.name1 = out->name;
  tree_request(r);
  if (r.result < 0) {
    if (r.result == kResultNoDatabase) report_request(r);
    return 1;
  }
  // The world in which the tree found the name completes the id, which from here on is as good as
  // an explicit one.
  copy_cut(out->world, sizeof out->world, r.world1_buf);
  out->any_world = false;
  return 0;
}

namespace {
sob* checked(sob* s, const char* name, const char* world, uint32_t world_mask,
             uint32_t object_mask, int* status);
}  // namespace

// `status` starts as kReferHardError, so the early null returns report that unless they set
// something else. It may be null when the caller does not care.
sob* refer_to(const char* name, const char* world, int32_t hint, uint32_t world_mask,
              uint32_t object_mask, int* status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = kReferHardError;
  if (name == nullptr || world == nullptr) return nullptr;
  sob* s = nullptr;
  if (hint > 5000) {
    s = cache_record_of_handle(hint);
    // The handle may by now stand for another object, so the record counts only when both name and
    // world agree. Otherwise the search goes on by name as if there had been no hint.
    if (s != nullptr && !(std::strcmp(s->name, name) == 0 && std::strcmp(s->world, world) == 0))
      s = nullptr;
    if (s != nullptr) {
      if (is_deleted(s)) return nullptr;
      set_world_copy(s, world_flags_of(world));
      cache_touch(s);
    }
  }
  if (s == nullptr)
    return refer_to_record(cache_lookup(name, world), name, world, world_mask, object_mask, status);
  return checked(s, name, world, world_mask, object_mask, status);
}

sob* refer_to_record(sob* s, const char* name, const char* world, uint32_t world_mask,
                     uint32_t object_mask, int* status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = kReferHardError;
  if (name == nullptr || world == nullptr) return nullptr;
  // Compaction releases the pool that handed-out values live in, so a record in use is left alone.
  // It is done before this function hands the record on; a failed copy is a hard error here.
  if (s != nullptr && s->change_count > kCompactAbove && !in_use(s) && compact_slot_pool(s) != 0)
    return nullptr;
  if (s != nullptr && s->located_in == tree_located_generation() && g.odb_open && !tree_traced()) {
    // The tree found this record's object in this located generation already: it is still
    // there with the same world flags (its first block is only needed to read a record
    // that is not cached).
    if (is_deleted(s)) return nullptr;
    set_world_copy(s, s->located_flags);
    cache_touch(s);
    return checked(s, name, world, world_mask, object_mask, status);
  }
  TreeRequest r;
  r.code = kCodeGetFirstBlock;
  r.name1 = name;
  r.world1 = world;
  tree_request(r);
  if (r.result < 0) {
    // Tree errors 1 to 3 mean that the object is missing: a result of -2 gives kReferMissing. Any
    // other error, and an absent database, is a hard error.
    int err = -r.result;
    report_request(r);
    *status = (err >= 1 && err <= 3) || r.result == kResultNoDatabase ? kReferMissing : kReferHardError;
    if (r.result == kResultNoDatabase) *status = kReferHardError;
    return nullptr;
  }
  int32_t first = r.result;
  uint32_t wf = r.world_flags;
  if (s == nullptr) {
    s = first >= 0 ? cache_load(name, world, first) : cache_new_object(name, world);
    if (s == nullptr) return nullptr;
  } else if (is_deleted(s)) {
    return nullptr;
  }
  set_world_copy(s, wf);
  cache_touch(s);
  // This stamp lets the next call in the same located generation take the short way above without
  // a tree request. While the tree is traced nothing is stamped, so each call keeps making its
  // request.
  if (!tree_traced()) {
    s->located_in = tree_located_generation();
    s->located_flags = wf;
  }
  return checked(s, name, world, world_mask, object_mask, status);
}

// Unlike refer_to, this needs a non-null `status`, and it relies on the caller for the match
// between handle and record.
sob* refer_to_hinted_record(sob* s, uint32_t world_mask, uint32_t object_mask, int* status) {
  *status = kReferHardError;
  if (is_deleted(s)) return nullptr;
  set_world_copy(s, world_flags_of(s->world));
  cache_touch(s);
  return checked(s, s->name, s->world, world_mask, object_mask, status);
}

sob* refer_to_through_handle(sob* s, int32_t hint, int* status) {
  // What refer_to does through the hint when it needs nothing it does not remember: no tree
  // request for the world's flags, no alias to follow, no mask to check.
  if (is_deleted(s) || (s->flags & kObjAlias) || !world_flags_remembered(s->world))
    return refer_to(s->name, s->world, hint, 0, 0, status);
  // world_flags_remembered has just confirmed that the remembered flags belong to this record's
  // world and to the current tree generation.
  set_world_copy(s, last_world_flags.last_flags);
  cache_touch(s);
  *status = kReferFound;
  return s;
}

namespace {

// Steps 5 to 7 of refer_to: the world and object masks, and aliases.
sob* checked(sob* s, const char* name, const char* world, uint32_t world_mask,
             uint32_t object_mask, int* status) {
  // Requires that set_world_copy has refreshed the record, because the world mask is tested
  // against the copy in the upper half of the flags.
  uint32_t wf = s->flags >> 16;
  if (wf & world_mask) {
    if (wf & kWorldTraced) err_print(55, {world});
    *status = kReferMissing;
    return nullptr;
  }
  // The object mask is limited to the lower half, so that it cannot hit the world bits stored
  // above.
  if (s->flags & object_mask & 0xFFFFu) {
    if (wf & kWorldTraced) err_print(57, {name, world});
    *status = kReferMissing;
    return nullptr;
  }
  // At the depth limit the alias record itself is the answer, which ends a circle of aliases. The
  // guard lives across the nested refer_to, so each alias followed counts.
  if ((s->flags & kObjAlias) && reference_depth < kReferenceDepth) {
    DepthGuard guard;
    PropValue pv;
    // Read silently and without world or object masks. When the slot is missing, refused or does
    // not name an object, the alias record itself is returned as found.
    if (getprop(nullptr, s, kKindSlot, "refer_to", kPropReadProtected, false, 0, 0, &pv) == kPropFound) {
      const Val* f = pv.first;
      if (f != nullptr && f->Typ == T_LIST && f->next == nullptr) f = sub_of(f);
      ObjectId id;
      if (f != nullptr && is_name_like(f) && f->tep != nullptr &&
          resolve_object_name(text_of(f), &id) == 0) {
        if (g.internal_trace) std::printf("ref.Object\n");
        // The caller's masks go along, so the target is checked as well as the alias. Its cell's
        // Typ serves as the handle hint.
        return refer_to(id.name, id.world, f->Typ, world_mask, object_mask, status);
      }
    }
  }
  *status = kReferFound;
  return s;
}

}  // namespace

// --- getprop ---------------------------------------------------------------------------------

int parse_node(sob* s, PropertyNode* n) {
  // A failed parse leaves the node's text in place and `parsed` false, so the next access tries
  // again.
  if (n->parsed) return 0;
  spkette* sp = pool_for(s, n);
  PropertyRecord rec;
  if (parse_property_text(n->text, n->rec.kind, sp, &rec) != 0) {
    err_print(142, {n->rec.name, s->name, "/", s->world});
    return 1;
  }
  // The kind comes from the node, because the whole record is replaced on the next line.
  rec.kind = n->rec.kind;
  n->rec = rec;
  n->parsed = true;
  n->text.clear();
  // Clearing alone may keep the buffer; the text is no longer needed once the values are in the
  // pool.
  n->text.shrink_to_fit();
  return 0;
}

// Searches, checks protection, parses, moves the node to the front and then follows a reference,
// in that order. A refused node is thus neither parsed nor moved. `*pos` and the values in `out`
// are set only after the checks have passed.
int getprop(PropertyNode** pos, sob* s, int kind, const char* name, uint16_t access_mask,
            bool report, uint32_t world_mask, uint32_t object_mask, PropValue* out) {
  // Every field as a fresh PropValue has it (the referenced name is read only after a
  // reference was followed, which writes it whole).
  out->first = out->second = nullptr;
  out->node = nullptr;
  out->referenced = nullptr;
  out->referenced_name[0] = '\0';
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return kPropNotFound;
  char cut[kNameBuffer];
  const char* key = search_key(name, cut);
  PropertyNode* n = find_node(s, kind, key, pos != nullptr ? *pos : nullptr);
  if (n == nullptr) {
    if (report) err_print(140, {kind_word(kind), key, s->name, "/", s->world});
    return kPropNotFound;
  }
  // Only a private property asks who is running.
  bool is_private = (n->flags & kPropPrivate) && !(is_owner(s) || is_receiver(s));
  if ((n->flags & access_mask) || is_private) {
    if (report && g.error_report) {
      bool slot = kind == kKindSlot;
      if (is_private)
        std::printf(slot ? "Private SlotDef %s in %s/%s. Access denied.\n"
                         : "Private meth %s in %s/%s. Access denied.\n", key, s->name, s->world);
      else
        std::printf(slot ? "Access denied SlotDef %s in %s/%s\n" : "Access denied meth %s in %s/%s\n",
                    key, s->name, s->world);
    }
    return kPropRefused;
  }
  if (parse_node(s, n) != 0) return kPropHardError;
  if (n->flags & kPropCompiled) n->flags |= kPropImageLoaded;
  // A later search for the same name then succeeds at the first comparison in find_node.
  prop_move_to_front(s, kind, n);
  if (pos != nullptr) *pos = n;
  out->first = n->rec.first;
  out->second = n->rec.second;
  out->node = n;
  if (!(n->flags & kPropReference)) return kPropFound;
  // Sixteen references may be nested; the next one is a hard error, which also ends references
  // that lead back to themselves.
  if (reference_depth >= kReferenceDepth) return kPropHardError;
  DepthGuard guard;
  return follow_reference(s, kind, n->rec.first, access_mask, report, world_mask, object_mask, out);
}

bool has_property_node(sob* s, int kind, const char* name) {
  if (prop_list(s, kind) == nullptr) return false;
  char cut[kNameBuffer];
  return find_node(s, kind, search_key(name, cut), nullptr) != nullptr;
}

// --- PutProp ---------------------------------------------------------------------------------

int compact_slot_pool(sob* s) {
  // Copies first, switches after: a failure half-way leaves every node on the old pool.
  spkette fresh{nullptr, nullptr, nullptr, 0, kObjectPool, s};
  struct Moved {
    PropertyNode* node;
    Val* first;
    Val* second;
  };
  // The copies wait here until all have succeeded; the nodes still point into the old pool
  // meanwhile.
  std::vector<Moved> moved;
  // Lost versions are copied too: their slot values live in the same pool and would dangle after
  // its release, leaving undo nothing to restore.
  for (PropertyNode* list : {s->slots, s->lost}) {
    for (PropertyNode* n = list; n != nullptr; n = n->next) {
      // Unparsed nodes hold text and no cells; nodes with an image and methods keep their values
      // in other pools.
      if (!n->parsed || n->image || n->rec.kind != kKindSlot) continue;
      bool ok1 = true, ok2 = true;
      Val* f = copy_chain(n->rec.first, &fresh, &ok1);
      Val* v = copy_chain(n->rec.second, &fresh, &ok2);
      if (!ok1 || !ok2) {
        release_pool(&fresh);
        return 1;
      }
      moved.push_back({n, f, v});
    }
  }
  for (const Moved& m : moved) {
    m.node->rec.first = m.first;
    m.node->rec.second = m.second;
  }
  note_answers_changed();
  // The old pool has to be released before the assignment overwrites the only record of it. By now
  // no moved node points into it.
  release_pool(&s->slot_pool);
  s->slot_pool = fresh;
  s->change_count = 0;
  return 0;
}

namespace {

PropertyNode* new_node(sob* s, const char* name, int kind, uint16_t flags, int32_t version) {
  // The memory is charged before the node exists, so a refusal leaves nothing to undo.
  if (cache_charge(s, sizeof(PropertyNode)) != 0) return nullptr;
  auto* n = new PropertyNode();
  copy_cut(n->rec.name, sizeof n->rec.name, name);
  n->rec.kind = kind;
  n->flags = flags;
  n->version = version;
  // Its values come as cells, never as text, so parse_node must leave it alone.
  n->parsed = true;
  return n;
}

void delete_node(PropertyNode* n) {
  // Only a pool owned by the node goes with it. Values in the object's shared pool stay there as
  // dead data until compaction.
  if (n->image) release_pool(n->image.get());
  delete n;
}

int change_node(sob* s, int kind, PropertyNode* n, int what, const Val* value) {
  bool first = (what & kPutFirstValue) != 0;
  int step = g.undo_level;
  // The node may be changed in place outside a step, or when this step already made its own
  // version. With undo level 3 and a node of version 1, the first write creates a version 3 node
  // and the second one changes that node directly.
  if (step == 0 || n->version == step) {
    Val*& slot = first ? n->rec.first : n->rec.second;
    if (!overwrite_in_place(slot, value)) {
      bool ok = true;
      Val* copy = copy_chain(value, pool_for(s, n), &ok);
      if (!ok) return kPutHardError;
      slot = copy;
      // The replaced chain remains in the slot pool as dead data, so the write counts towards
      // compaction. An overwrite in place leaves none and is not counted.
      if (!n->image && n->rec.kind == kKindSlot) note_change(s, value);
    }
    if (step == 0) n->version = 0;
    return kPutDone;
  }
  PropertyNode* fresh = new_node(s, n->rec.name, n->rec.kind, n->flags, step);
  if (fresh == nullptr) return kPutHardError;
  // The new version of a node with an image gets its own pool, so either version can be deleted
  // without harming the other. It has no stored block yet, hence -1.
  if (n->image) {
    fresh->image = std::make_unique<spkette>(spkette{nullptr, nullptr, nullptr, 0, kObjectPool, s});
    fresh->flags |= kPropImageLoaded;
    fresh->image_block = -1;
  }
  spkette* sp = pool_for(s, fresh);
  bool ok1 = true, ok2 = true;
  // The unchanged value is copied as well, because old and new version must not share cells that
  // one of them may later overwrite or release.
  fresh->rec.first = copy_chain(first ? value : n->rec.first, sp, &ok1);
  fresh->rec.second = copy_chain(first ? n->rec.second : value, sp, &ok2);
  if (!ok1 || !ok2) {
    delete_node(fresh);
    return kPutHardError;
  }
  // Journaled before the lists are touched: on failure the fresh node is dropped and the object is
  // as it was.
  if (journal(s, n->rec.name, n->rec.kind == kKindMethod ? kJournalChangeMethod : kJournalChangeSlot) != 0) {
    delete_node(fresh);
    return kPutHardError;
  }
  // The old node must leave its list before its `next` is reused for the lost list.
  prop_replace(s, kind, n, fresh);
  n->next = s->lost;
  s->lost = n;
  if (fresh->rec.kind == kKindSlot && !fresh->image) s->change_count = static_cast<uint16_t>(s->change_count + 5);
  return kPutDone;
}

// PutProp's change from the found node on: its checks passed.
int change_found_node(sob* s, int kind, PropertyNode* n, int what, const Val* value) {
  // Needed before any change: the new value replaces one of the parsed values, and a new version
  // copies the other.
  if (parse_node(s, n) != 0) return kPutHardError;
  int rc = change_node(s, kind, n, what, value);
  if (rc != kPutDone) return rc;
  cache_mark_changed(s);
  // The result can be ignored, since a failed compaction leaves the new value in the old pool,
  // which stays in use.
  if (s->change_count > kCompactAbove) compact_slot_pool(s);
  return kPutDone;
}

}  // namespace

int PutProp(PropertyNode** pos, sob* s, const char* name, int what, const Val* first,
            const Val* second, uint16_t access_mask, bool report) {
  int kind = (what & kPutMethod) ? kKindMethod : ((what & kPutSlot) ? kKindSlot : 0);
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return kPutHardError;
  char cut[kNameBuffer];
  const char* key = search_key(name, cut);
  if (key[0] == '\0') return kPutHardError;
  // Writing is judged differently from reading: a running method that is not the owner is refused
  // even when `s` is its receiver, while outside any method the private bit does not stop a
  // change.
  bool private_applies = current_method().running && !is_owner(s);
  int step = g.undo_level;
  // No search is made for an existing node, so a second one of the same name can arise; the index
  // counts such names.
  if (what & PNEW) {
    PropertyNode* n = new_node(s, key, kind, 0, step);
    if (n == nullptr) return kPutHardError;
    bool ok1 = true, ok2 = true;
    n->rec.first = copy_chain(first, prop_pool(s, kind), &ok1);
    n->rec.second = copy_chain(second, prop_pool(s, kind), &ok2);
    if (!ok1 || !ok2) {
      delete_node(n);
      return kPutHardError;
    }
    if (step > 0 && journal(s, key, kind == kKindMethod ? kJournalCreateMethod : kJournalCreateSlot) != 0) {
      delete_node(n);
      return kPutHardError;
    }
    // Linked in only after copying and journaling have succeeded, so the failures above merely
    // delete a node nobody else can see.
    prop_push_front(s, kind, n);
    if (pos != nullptr) *pos = n;
    cache_mark_changed(s);
    return kPutDone;
  }
  if (!(what & (kPutChange | PDEL))) {
    std::printf("PUTPROP what&PNEW==0 what&PDEL==0\n");
    return kPutHardError;
  }
  PropertyNode* n = find_node(s, kind, key, pos != nullptr ? *pos : nullptr);
  if (n == nullptr) {
    if (report) err_print(143, {kind_word(kind), key, s->name, "/", s->world});
    return kPutNotFound;
  }
  bool is_private = (n->flags & kPropPrivate) && private_applies;
  if ((n->flags & access_mask) || is_private) {
    if (report && g.error_report) {
      if (is_private)
        std::printf("Private property %s in %s/%s. Modify denied.\n", key, s->name, s->world);
      else
        std::printf("Modify denied PutProp\n");
    }
    return kPutRefused;
  }
  // Deletion comes first, so PDEL wins when kPutChange is set as well.
  if (what & PDEL) {
    if (step > 0) {
      if (journal(s, key, kind == kKindMethod ? kJournalDeleteMethod : kJournalDeleteSlot) != 0)
        return kPutHardError;
      // Inside a step the node is kept with its values and version, so that undo can link it back.
      // It is unlinked before `next` is reused.
      prop_unlink(s, kind, n);
      n->next = s->lost;
      s->lost = n;
    } else {
      prop_unlink(s, kind, n);
      if (n->flags & kPropCompiled) {
        // The number of the stored image block is handed on through the object, as the node that
        // knew it is deleted below. A negative number means there is no stored block to give up.
        if (n->image_block >= 0) s->released_images.push_back(n->image_block);
      } else if (kind == kKindSlot) {
        s->change_count = static_cast<uint16_t>(s->change_count + 5);
      }
      delete_node(n);
    }
    // The node is no longer in the list, so it must not serve as the start of the next search.
    if (pos != nullptr) *pos = nullptr;
    cache_mark_changed(s);
    return kPutDone;
  }
  int rc = change_found_node(s, kind, n, what, (what & kPutFirstValue) ? first : second);
  if (rc != kPutDone) return rc;
  // Inside a step the change may have put a fresh node in place of `n`, so the position is looked
  // up again.
  if (pos != nullptr) *pos = prop_find(s, kind, key, nullptr);
  return kPutDone;
}

int put_found_slot_value(sob* s, PropertyNode* n, const Val* value) {
  // Without kPutFirstValue the second value is the one replaced.
  return change_found_node(s, kKindSlot, n, kPutSlot | kPutChange, value);
}

// --- Undo support ----------------------------------------------------------------------------

int restore_lost_property(sob* s, int kind, const char* name, int step) {
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return 1;
  PropertyNode* lost = nullptr;
  // Lost nodes are pushed at the head, so the first match is the one lost last. For step 4 and
  // lost versions 4 and 2, the 4 is passed over because it is not before the step, and 2 is
  // restored.
  for (PropertyNode* n = s->lost; n != nullptr; n = n->next)
    if (n->rec.kind == kind && std::strcmp(n->rec.name, name) == 0 && n->version < step) {
      lost = n;
      break;
    }
  if (lost == nullptr) return 1;
  unlink_node(&s->lost, lost);
  PropertyNode* current = prop_find(s, kind, name, nullptr);
  // A current node written in `step` or later is what undo takes back, so the lost version takes
  // its place in the list. Without one the property had been deleted, and the lost node is linked
  // in again at the front.
  if (current != nullptr && current->version >= step) {
    prop_replace(s, kind, current, lost);
    delete_node(current);
  } else {
    prop_push_front(s, kind, lost);
  }
  cache_mark_changed(s);
  return 0;
}

// Nothing goes to the lost list here: the node is deleted for good, and a stored image block is
// noted as released just as PutProp does outside a step.
int drop_property_unjournaled(sob* s, int kind, const char* name) {
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return 1;
  PropertyNode* n = prop_find(s, kind, name, nullptr);
  if (n == nullptr) return 1;
  prop_unlink(s, kind, n);
  if ((n->flags & kPropCompiled) && n->image_block >= 0) s->released_images.push_back(n->image_block);
  delete_node(n);
  cache_mark_changed(s);
  return 0;
}

}  // namespace quarn
