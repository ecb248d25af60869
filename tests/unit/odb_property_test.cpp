// Tests of property access: refer_to's protection and aliases, getprop's private, protection
// and reference rules, PutProp's in-place changes, versions and lost-property list, the journal
// hook and the slot-pool compaction, and the answers counter that these changes move.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../fixtures/odb/cache_fixture.h"
#include "core/interp.h"
#include "odb/cache/answers_counter.h"
#include "odb/cache/prop_index.h"
#include "odb/cache/stored_form.h"

namespace quarn::odbtest {
namespace {

class PropertyTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    world("W");
    ASSERT_EQ(make("A", "W", "TAVI", "TAVI"), 0);
    ASSERT_EQ(make("B", "W", "TAVI", "TAVI"), 0);
    a_ = obj("A", "W");
    b_ = obj("B", "W");
    journal_.clear();
    journal_fails_ = false;
    set_prop_journal(&PropertyTest::record);
  }
  void TearDown() override {
    set_prop_journal(nullptr);
    CacheTest::TearDown();
  }
  static int record(int step, const char* o, const char*, const char* p, int code) {
    journal_.push_back(std::to_string(step) + ":" + o + "." + p + ":" + std::to_string(code));
    return journal_fails_ ? 1 : 0;
  }
  void run_as(const char* receiver, const char* owner) {
    CurrentMethod& m = current_method();
    m.running = true;
    std::snprintf(m.receiver, sizeof m.receiver, "%s", receiver);
    std::snprintf(m.receiver_world, sizeof m.receiver_world, "W");
    std::snprintf(m.owner, sizeof m.owner, "%s", owner);
    std::snprintf(m.owner_world, sizeof m.owner_world, "W");
  }
  PropertyNode* node(sob* s, const char* name) {
    for (PropertyNode* n = s->slots; n != nullptr; n = n->next)
      if (std::strcmp(n->rec.name, name) == 0) return n;
    return nullptr;
  }
  int lost_count(sob* s) {
    int n = 0;
    for (PropertyNode* p = s->lost; p != nullptr; p = p->next) ++n;
    return n;
  }
  int change(sob* s, const char* name, const char* value) {
    return PutProp(nullptr, s, name, kPutSlot | kPutChange, nullptr, val(value), 0, true);
  }

  sob* a_ = nullptr;
  sob* b_ = nullptr;
  static inline std::vector<std::string> journal_;
  static inline bool journal_fails_ = false;
};

TEST_F(PropertyTest, PrivateSlotsAreReadByTheirOwnerAndWrittenAtTopLevel) {
  ASSERT_EQ(slot(a_, "p", "", "1"), 0);
  node(a_, "p")->flags |= kPropPrivate;
  // Top level: writing succeeds, reading is refused (no method runs, so no owner).
  EXPECT_EQ(change(a_, "p", "2"), kPutDone);
  PropValue pv;
  EXPECT_EQ(getprop(nullptr, a_, kKindSlot, "p", 0, true, 0, 0, &pv), kPropRefused);
  // From a method found in A, and with A as receiver.
  run_as("A", "A");
  EXPECT_EQ(value_of(a_, "p"), "2");
  run_as("A", "B");
  EXPECT_EQ(value_of(a_, "p"), "2");
  // From a method found in B with receiver B: refused, with the private-slot message.
  run_as("B", "B");
  g.error_report = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(getprop(nullptr, a_, kKindSlot, "p", 0, true, 0, 0, &pv), kPropRefused);
  EXPECT_EQ(change(a_, "p", "3"), kPutRefused);
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_EQ(out,
            "Private SlotDef p in A/W. Access denied.\n"
            "Private property p in A/W. Modify denied.\n");
}

TEST_F(PropertyTest, ProtectionBitsRefuseTheAccessTheyName) {
  ASSERT_EQ(slot(a_, "v", "", "1"), 0);
  node(a_, "v")->flags |= kPropWriteProtected;
  PropValue pv;
  EXPECT_EQ(getprop(nullptr, a_, kKindSlot, "v", kPropReadProtected, false, 0, 0, &pv), kPropFound);
  EXPECT_EQ(PutProp(nullptr, a_, "v", kPutSlot | kPutChange, nullptr, val("2"), kPropWriteProtected, false),
            kPutRefused);
  EXPECT_EQ(value_of(a_, "v"), "1");
  // Object level.
  a_->flags |= kObjWriteProtected;
  int status = -1;
  EXPECT_EQ(refer_to("A", "W", 0, kWorldWriteMask, kObjWriteMask, &status), nullptr);
  EXPECT_EQ(status, kReferMissing);
  EXPECT_EQ(refer_to("A", "W", 0, kWorldReadMask, kObjReadMask, &status), a_);
  // World level: the flags come from the tree on every lookup.
  TreeRequest r = req(kCodeWorldFlags, nullptr, "W", nullptr, nullptr, nullptr, 303);
  r.code = kCodeWorldFlags;
  r.world1 = "W";
  r.result = 303;
  r.world_flags = kWorldReadProtected;
  tree_request(r);
  EXPECT_EQ(refer_to("B", "W", 0, kWorldReadMask, 0, &status), nullptr);
  EXPECT_EQ(refer_to("B", "W", cache_handle(b_), kWorldReadMask, 0, &status), nullptr);
  EXPECT_EQ(refer_to("B", "W", 0, kWorldWriteMask, 0, &status), b_);
  // Any other kind finds nothing.
  EXPECT_EQ(getprop(nullptr, a_, 32, "v", 0, false, 0, 0, &pv), kPropNotFound);
}

TEST_F(PropertyTest, ReferencesAndAliasesAreFollowed) {
  ASSERT_EQ(slot(b_, "v", "", "42"), 0);
  ASSERT_EQ(slot(a_, "r", "(B/W v)", ""), 0);
  node(a_, "r")->flags |= kPropReference;
  PropValue pv;
  ASSERT_EQ(getprop(nullptr, a_, kKindSlot, "r", 0, true, 0, 0, &pv), kPropViaReference);
  EXPECT_EQ(pv.referenced, b_);
  EXPECT_STREQ(pv.referenced_name, "v");
  EXPECT_EQ(print_to_string(pv.second, 0, false), "42");
  // A target without a world part.
  ASSERT_EQ(slot(a_, "bad", "(B v)", ""), 0);
  node(a_, "bad")->flags |= kPropReference;
  g.error_report = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(getprop(nullptr, a_, kKindSlot, "bad", 0, true, 0, 0, &pv), kPropNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Coreferenced object must have worldname\n");
  g.error_report = false;
  // A reference to itself ends instead of recursing without bound.
  ASSERT_EQ(slot(a_, "loop", "(A/W loop)", ""), 0);
  node(a_, "loop")->flags |= kPropReference;
  EXPECT_EQ(getprop(nullptr, a_, kKindSlot, "loop", 0, false, 0, 0, &pv), kPropHardError);
  // An alias stands for the object its refer_to definition names.
  ASSERT_EQ(slot(a_, "refer_to", "(B/W)", ""), 0);
  a_->flags |= kObjAlias;
  int status = -1;
  EXPECT_EQ(refer_to("A", "W", 0, 0, 0, &status), b_);
}

// refer_to_through_handle stands for refer_to through the record's own handle: the same
// record (or none), status, world-flag copy and recency, whether or not the world's flags
// changed since they were last read, for an alias and for a deleted record.
TEST_F(PropertyTest, ReferToRecordAnswersAsReferToThroughTheHandle) {
  int32_t ha = cache_handle(a_);
  auto same_as_refer_to = [&](const char* what) {
    int st1 = -1, st2 = -1;
    sob* r1 = refer_to_through_handle(a_, ha, &st1);
    uint32_t flags1 = a_->flags;
    sob* head1 = cache_head();
    obj("B", "W");  // another record first, so that both calls move a_ to the head
    sob* r2 = refer_to("A", "W", ha, 0, 0, &st2);
    EXPECT_EQ(r1, r2) << what;
    EXPECT_EQ(st1, st2) << what;
    EXPECT_EQ(flags1, a_->flags) << what;
    EXPECT_EQ(head1, cache_head()) << what;
  };
  same_as_refer_to("plain");
  same_as_refer_to("world flags remembered");
  ASSERT_EQ(req(kCodeWorldFlags, nullptr, "W", nullptr, nullptr, nullptr, 302).result, 0);
  same_as_refer_to("world flags changed");
  EXPECT_TRUE((a_->flags >> 16) & kWorldTraced);
  ASSERT_EQ(slot(a_, "refer_to", "(B/W)", ""), 0);
  a_->flags |= kObjAlias;
  same_as_refer_to("alias");
  a_->flags &= ~kObjAlias;
  cache_mark_deleted(a_);
  same_as_refer_to("deleted");
}

TEST_F(PropertyTest, IntegerSlotChangesInPlaceOutsideStepsAndKeepsVersionsInside) {
  ASSERT_EQ(slot(a_, "n", "", "1"), 0);
  ASSERT_EQ(value_of(a_, "n"), "1");
  // Outside undoable steps: the cell is overwritten, no cell is allocated.
  char* alloc_before = a_->slot_pool.alloc;
  uint32_t blocks_before = a_->slot_pool.count;
  Val* cell = node(a_, "n")->rec.second;
  ASSERT_EQ(change(a_, "n", "2"), kPutDone);
  EXPECT_EQ(a_->slot_pool.alloc, alloc_before);
  EXPECT_EQ(a_->slot_pool.count, blocks_before);
  EXPECT_EQ(node(a_, "n")->rec.second, cell);
  EXPECT_EQ(value_of(a_, "n"), "2");
  EXPECT_EQ(lost_count(a_), 0);
  EXPECT_TRUE(journal_.empty());
  // Inside a step: the old version goes to the lost-property list once per step.
  g.undo_level = 1;
  ASSERT_EQ(change(a_, "n", "3"), kPutDone);
  ASSERT_EQ(change(a_, "n", "4"), kPutDone);
  EXPECT_EQ(lost_count(a_), 1);
  EXPECT_EQ(print_to_string(a_->lost->rec.second, 0, false), "2");
  EXPECT_EQ(node(a_, "n")->version, 1);
  g.undo_level = 2;
  ASSERT_EQ(change(a_, "n", "5"), kPutDone);
  EXPECT_EQ(lost_count(a_), 2);
  EXPECT_EQ(journal_, (std::vector<std::string>{"1:A.n:1", "2:A.n:1"}));
  // Undo of step 2 puts back the version of step 1.
  ASSERT_EQ(restore_lost_property(a_, kKindSlot, "n", 2), 0);
  EXPECT_EQ(value_of(a_, "n"), "4");
  // A failing journal leaves the property as it was.
  journal_fails_ = true;
  g.undo_level = 3;
  EXPECT_EQ(change(a_, "n", "9"), kPutHardError);
  EXPECT_EQ(value_of(a_, "n"), "4");
  EXPECT_EQ(PutProp(nullptr, a_, "m", kPutSlot | PNEW, nullptr, val("1"), 0, false), kPutHardError);
  EXPECT_EQ(value_of(a_, "m"), "#3");
  g.undo_level = 0;
}

TEST_F(PropertyTest, CreateAndDeleteAreJournaledInsideStepsOnly) {
  g.undo_level = 1;
  ASSERT_EQ(PutProp(nullptr, a_, "s", kPutSlot | PNEW, nullptr, val("1"), 0, false), 0);
  ASSERT_EQ(PutProp(nullptr, a_, "m", kPutMethod | PNEW, val("?x"), val("?x"), 0, false), 0);
  ASSERT_EQ(PutProp(nullptr, a_, "s", kPutSlot | PDEL, nullptr, nullptr, 0, false), 0);
  EXPECT_EQ(lost_count(a_), 1);
  g.undo_level = 0;
  ASSERT_EQ(PutProp(nullptr, a_, "m", kPutMethod | PDEL, nullptr, nullptr, 0, false), 0);
  EXPECT_EQ(journal_, (std::vector<std::string>{"1:A.s:4", "1:A.m:3", "1:A.s:7"}));
  EXPECT_EQ(value_of(a_, "m", kKindMethod), "#3");
  g.error_report = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(change(a_, "gone", "1"), kPutNotFound);
  EXPECT_EQ(PutProp(nullptr, a_, "x", kPutSlot, nullptr, nullptr, 0, true), kPutHardError);
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_NE(out.find("Cannot change slot-def.name gone: not found in A/W"), std::string::npos);
  EXPECT_NE(out.find("PUTPROP what&PNEW==0 what&PDEL==0\n"), std::string::npos);
  EXPECT_EQ(save_state(a_), kSaveNew);  // a new object stays new however it changes
}

TEST_F(PropertyTest, SlotPoolIsCompactedAfterManyChangesAndValuesSurvive) {
  ASSERT_EQ(slot(a_, "keep", "(d e)", "(1 2 3)"), 0);
  ASSERT_EQ(slot(a_, "l", "", "(0)"), 0);
  uint32_t most = 0;
  for (int i = 0; i < 400; ++i) {
    std::string v = "(" + std::to_string(i) + " x y z)";
    ASSERT_EQ(change(a_, "l", v.c_str()), kPutDone);
    most = std::max(most, a_->slot_pool.count);
    EXPECT_LE(a_->change_count, kCompactAbove);
  }
  EXPECT_LE(most, 40u);  // without compaction 400 list copies would need far more blocks
  EXPECT_EQ(value_of(a_, "l"), "(399 x y z)");
  EXPECT_EQ(value_of(a_, "keep"), "(1 2 3)");
  PropValue pv;
  ASSERT_EQ(getprop(nullptr, a_, kKindSlot, "keep", 0, false, 0, 0, &pv), kPropFound);
  EXPECT_EQ(print_to_string(pv.first, 0, false), "(d e)");
}

TEST_F(PropertyTest, AMalformedStoredPropertyIsAHardErrorAndTheObjectStaysUsable) {
  sob s;
  std::snprintf(s.name, sizeof s.name, "A");
  auto entry = [](std::string text) { return std::string("P") + std::string(8, '\0') + text + "\n"; };
  std::string form = std::string("A") + std::string(5, '\0') + "@";
  form += entry(std::string("bad\0(1 2:\0", 11));  // a list that is never closed
  form += entry(std::string("ok\0:\0" "7\0", 7));
  form += "@@@";
  std::vector<uint8_t> bytes(form.begin(), form.end());
  ASSERT_TRUE(decode_stored_form(bytes, &s).ok());
  // Enter the decoded nodes into the cached record of A.
  a_->slots = s.slots;
  s.slots = nullptr;
  prop_lists_changed(a_);
  g.error_report = true;
  testing::internal::CaptureStdout();
  PropValue pv;
  EXPECT_EQ(getprop(nullptr, a_, kKindSlot, "bad", 0, true, 0, 0, &pv), kPropHardError);
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_NE(out.find("Cannot parse the property bad of A/W"), std::string::npos);
  EXPECT_EQ(value_of(a_, "ok"), "7");
}


// The node a walk of the list finds, from `start` round to it: what the index must answer.
PropertyNode* walk(PropertyNode* list, PropertyNode* start, const char* name) {
  bool in = false;
  for (PropertyNode* n = list; n != nullptr; n = n->next) in = in || n == start;
  PropertyNode* from = in ? start : list;
  for (PropertyNode* n = from; n != nullptr; n = n->next)
    if (std::strcmp(n->rec.name, name) == 0) return n;
  for (PropertyNode* n = list; n != from; n = n->next)
    if (std::strcmp(n->rec.name, name) == 0) return n;
  return nullptr;
}

std::set<PropertyNode*> nodes_of(PropertyNode* list) {
  std::set<PropertyNode*> out;
  for (PropertyNode* n = list; n != nullptr; n = n->next) out.insert(n);
  return out;
}

std::vector<std::string> names_in_order(PropertyNode* list) {
  std::vector<std::string> out;
  for (PropertyNode* n = list; n != nullptr; n = n->next) out.push_back(n->rec.name);
  return out;
}

// Random creates (duplicates among them), reads with and without hints (which move the node
// to the front), changes inside and outside undoable steps, deletions, restores of lost
// versions and compactions: after each, the index agrees with the lists, and every name is
// found as a walk of the list finds it, hint included.
TEST_F(PropertyTest, TheIndexAnswersAsAWalkOfTheListUnderEveryChange) {
  std::mt19937 rng(13);
  std::mt19937 drop_rng(7);
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  auto pick = [&] { return names[rng() % 8]; };
  for (int i = 0; i < 3000; ++i) {
    int kind = rng() % 4 == 0 ? kKindMethod : kKindSlot;
    int what = kind == kKindMethod ? kPutMethod : kPutSlot;
    const char* name = pick();
    g.undo_level = static_cast<int>(rng() % 3);
    PropertyNode* hint = *prop_list(a_, kind);
    for (int k = static_cast<int>(rng() % 4); k > 0 && hint != nullptr; --k) hint = hint->next;
    uint64_t counter_before = answers_counter();
    std::set<PropertyNode*> slots_before = nodes_of(a_->slots), methods_before = nodes_of(a_->methods);
    switch (rng() % 7) {
      case 0:
        PutProp(nullptr, a_, name, what | PNEW, nullptr, val(std::to_string(i).c_str()), 0, false);
        break;
      case 1: {
        PropertyNode* pos = hint;
        PropValue pv;
        PropertyNode* expect = walk(*prop_list(a_, kind), hint, name);
        int rc = getprop(&pos, a_, kind, name, 0, false, 0, 0, &pv);
        EXPECT_EQ(rc == kPropFound ? pv.node : nullptr, expect);
        if (expect != nullptr) {
          EXPECT_EQ(*prop_list(a_, kind), expect);  // moved to the front
        }
        break;
      }
      case 2:
      case 3:
        PutProp(nullptr, a_, name, what | kPutChange, nullptr, val("(x y)"), 0, false);
        break;
      case 4:
        PutProp(nullptr, a_, name, what | PDEL, nullptr, nullptr, 0, false);
        break;
      case 5:
        restore_lost_property(a_, kind, name, static_cast<int>(rng() % 3) + 1);
        break;
      case 6:
        if (rng() % 2) compact_slot_pool(a_);
        else drop_property_unjournaled(a_, kind, name);
        break;
    }
    // The answers counter stays only while both lists hold the same nodes (in any order).
    if (answers_counter() == counter_before) {
      ASSERT_EQ(nodes_of(a_->slots), slots_before) << "step " << i;
      ASSERT_EQ(nodes_of(a_->methods), methods_before) << "step " << i;
    }
    // Whether a node is the only one of its name, asked with the index and, after it was
    // dropped, of a short list walked and of a long one indexed again.
    if (drop_rng() % 3 == 0) prop_lists_changed(a_);
    for (int k : {kKindSlot, kKindMethod})
      for (PropertyNode* n = *prop_list(a_, k); n != nullptr; n = n->next) {
        int same = 0;
        for (PropertyNode* p = *prop_list(a_, k); p != nullptr; p = p->next)
          same += std::strcmp(p->rec.name, n->rec.name) == 0 ? 1 : 0;
        ASSERT_EQ(prop_only_of_its_name(a_, k, n), same == 1) << "step " << i << " " << n->rec.name;
      }
    for (int k : {kKindSlot, kKindMethod}) {
      ASSERT_TRUE(prop_index_consistent(a_, k)) << "step " << i;
      for (const char* n : names) {
        PropertyNode* start = *prop_list(a_, k);
        if (start != nullptr && start->next != nullptr) start = start->next;
        ASSERT_EQ(prop_find(a_, k, n, start), walk(*prop_list(a_, k), start, n)) << "step " << i << " " << n;
      }
    }
  }
  g.undo_level = 0;
  // A list edited directly is answered again after prop_lists_changed.
  std::vector<std::string> before = names_in_order(a_->slots);
  if (a_->slots != nullptr && a_->slots->next != nullptr) {
    PropertyNode* first = a_->slots;
    a_->slots = first->next;
    first->next = nullptr;
    prop_lists_changed(a_);
    for (const char* n : names) EXPECT_EQ(prop_find(a_, kKindSlot, n, nullptr), walk(a_->slots, nullptr, n));
    EXPECT_TRUE(prop_index_consistent(a_, kKindSlot));
    first->next = a_->slots;
    a_->slots = first;
    prop_lists_changed(a_);
  }
  EXPECT_EQ(names_in_order(a_->slots), before);
}

// Besides the lists' shape (above), the answers counter moves on the changes a remembered
// record or holder answer depends on, and stays on reads, so that such answers last.
TEST_F(PropertyTest, TheAnswersCounterMovesOnTreeChangesCompactionAndTheEndOfARecord) {
  ASSERT_EQ(slot(a_, "l", "", "(0)"), 0);
  ASSERT_EQ(method(a_, "m:", "", "1"), 0);
  // Written back: B/W, untouched below, is then swapped out without writing (no tree request).
  ASSERT_EQ(cache_write_all(), 0);
  struct Case {
    const char* what;
    std::function<void()> run;
    bool moves;
  };
  std::vector<Case> cases = {
      {"getprop", [&] { value_of(a_, "m:", kKindMethod); }, false},
      {"refer_to", [&] { obj("A", "W"); }, false},
      {"in-place change", [&] { change(a_, "l", "(1)"); }, false},
      {"holder search", [&] { holder(0, "A", "W", "m:"); }, false},
      {"arc added", [&] { ASSERT_GE(arc("A", "W", "B", "W"), 0); }, true},
      {"property name entered", [&] { give(0, "B", "W", "n:"); }, true},
      {"current world", [&] { tree_set_current_world("W"); }, true},
      {"compaction", [&] { ASSERT_EQ(compact_slot_pool(a_), 0); }, true},
      {"swap-out", [&] {
         cache_clear_in_use(a_);
         cache_clear_in_use(b_);
         int before = cache_count();
         ASSERT_EQ(cache_swap_out_one(nullptr), 0);
         ASSERT_EQ(cache_count(), before - 1);
       }, true},
      {"record deleted", [&] { ASSERT_EQ(cache_delete_object(obj("B", "W")), 0); }, true},
      {"cache reset", [&] { cache_reset(); }, true},
  };
  for (const Case& c : cases) {
    uint64_t before = answers_counter();
    c.run();
    EXPECT_EQ(answers_counter() != before, c.moves) << c.what;
  }
}

}  // namespace
}  // namespace quarn::odbtest
