#include "core/varl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/varnames.h"

namespace quarn {
namespace {

// Reorganisation of the variable lists' value pools, driven to the variable-list block limit the
// way a long-running program gets there: by rebinding a large value until the garbage fills the
// pools. Each test leaves no list in use and no retired block behind.
class VarlReorganisation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_var_table(); }
  void SetUp() override {
    ASSERT_EQ(Usedvlist, nullptr);
    vl_ = mkvlist();
    enter_used(vl_);
    // 1,000 integers: 67 blocks for every copy in a value pool.
    Val* last = nullptr;
    for (int i = 1; i <= 1000; ++i) {
      Val* cell = new_int(i, &scratch_);
      ASSERT_NE(cell, nullptr);
      if (last == nullptr)
        big_ = cell;
      else
        last->next = cell;
      last = cell;
    }
  }
  void TearDown() override {
    release_all_varls();
    release_pool(&scratch_);
    release_pool(&filler_);
    EXPECT_EQ(pool_counters().retired_blocks, 0u);
    EXPECT_EQ(pool_counters().varl_blocks, 0u);
    drain_free_list();
  }

  static Binding* bind(varl* vl, const char* var, const Val* value) {
    Binding* b = find_or_create_binding(vl, var);
    EXPECT_NE(b, nullptr);
    if (b != nullptr) {
      EXPECT_EQ(set_binding_value(vl, b, value, nullptr), 0);
    }
    return b;
  }
  // Rebinds `var` of the test's list to the large value until the variable-list blocks are within
  // one copy of the limit; the old copies are garbage that a reorganisation can free.
  Binding* fill_up_to_the_limit(const char* var) {
    Binding* b = bind(vl_, var, big_);
    while (pool_counters().varl_blocks + 2 * copy_blocks_ < MAXVARLBL) {
      if (set_binding_value(vl_, b, big_, nullptr) != 0) return nullptr;
    }
    EXPECT_GT(vl_->size, kReorganiseAbove);
    return b;
  }
  bool holds_big(const Binding* b) const {
    return b != nullptr && b->value != nullptr && equal_values(b->value, big_, nullptr, false);
  }
  static void expect_balanced() {
    const PoolCounters& c = pool_counters();
    uint32_t idle = 0;
    for (Block* b = c.free_head; b != nullptr; b = b->older) ++idle;
    EXPECT_EQ(idle, c.free_count);
    EXPECT_EQ(c.system_blocks, c.free_count + c.scratch_blocks + c.varl_blocks +
                                   c.object_bytes / kBlockSize + c.retired_blocks +
                                   c.detached_blocks);
  }

  static constexpr uint32_t copy_blocks_ = 67;
  varl* vl_ = nullptr;
  Val* big_ = nullptr;
  spkette scratch_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  spkette filler_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
};

// At the limit the allocation that needs a block reorganises the lists in use, whatever it is in
// the middle of: a value half copied into the list being compacted, or a value being copied out
// of it into another list. Both copies come out whole (the sanitizer build sees any read of a
// freed block), the reorganisation does not start itself again, and the next settling point
// frees what was retired. Several rounds each reach the limit again.
TEST_F(VarlReorganisation, AtTheLimitKeepsValuesThatAreBeingBuiltOrCopied) {
  struct Case {
    const char* what;
    bool copy_out;  // copy out of the compacted list (Transvarl) rather than into it
  };
  for (const Case& c : {Case{"into the list", false}, Case{"out of the list", true}}) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 3; ++round) {
      Binding* b = fill_up_to_the_limit("?a");
      ASSERT_NE(b, nullptr);
      varl* other = mkvlist();
      enter_used(other);
      // The next copy cannot be made below the limit: the reorganisation runs inside it.
      for (int i = 0; i < 3 && pool_counters().retired_blocks == 0; ++i) {
        if (c.copy_out)
          ASSERT_EQ(Transvarl(other, vl_, 0), 0);
        else
          ASSERT_EQ(set_binding_value(vl_, b, big_, nullptr), 0);
      }
      ASSERT_GT(pool_counters().retired_blocks, 0u);
      EXPECT_LT(pool_counters().varl_blocks, MAXVARLBL);
      EXPECT_TRUE(holds_big(b));
      if (c.copy_out) {
        EXPECT_TRUE(holds_big(find_binding_ref(other, var_ref_of_text("?a"))));
      }
      expect_balanced();

      ASSERT_EQ(settle_reorganisation(), 0);
      EXPECT_EQ(pool_counters().retired_blocks, 0u);
      EXPECT_TRUE(holds_big(b));
      // What is left: the live copies of the two lists and the other list's garbage.
      EXPECT_LT(pool_counters().varl_blocks, 8 * copy_blocks_);
      expect_balanced();
      release_varl(other);
    }
  }
}

// The reorganisation a message send starts releases the garbage of the lists above the estimate
// at once and leaves the others as they are.
TEST_F(VarlReorganisation, CompactsOnlyListsAboveTheEstimate) {
  Binding* b = bind(vl_, "?a", big_);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(set_binding_value(vl_, b, big_, nullptr), 0);
  varl* tidy = mkvlist();
  enter_used(tidy);
  Binding* t = bind(tidy, "?t", big_);
  const Val* tidy_value = t->value;
  uint32_t before = pool_counters().varl_blocks;

  ASSERT_EQ(varlreorga(Usedvlist, nullptr), 0);
  EXPECT_TRUE(holds_big(b));
  EXPECT_EQ(vl_->size, 0);
  EXPECT_EQ(t->value, tidy_value);
  EXPECT_LE(pool_counters().varl_blocks, before - 19 * copy_blocks_);
  EXPECT_EQ(pool_counters().retired_blocks, 0u);
  expect_balanced();
}

// A reorganisation that cannot make its copy (here: no scratch block left for it) changes no
// binding; at the limit the allocation then fails with the limit's messages.
TEST_F(VarlReorganisation, FailedCopyKeepsTheBindingsAndTheLimitHolds) {
  Binding* b = fill_up_to_the_limit("?a");
  ASSERT_NE(b, nullptr);
  while (pool_counters().scratch_blocks < kMaxScratchBlocks) ASSERT_EQ(GETBLOCK(&filler_), 0);
  std::string expected = error_msg(169);
  expected += "varlreorga Falsch\n";
  expected += error_msg(156);
  expected += error_msg(157);
  testing::internal::CaptureStdout();
  int rc = 0;
  const Val* value = nullptr;
  for (int i = 0; i < 3 && rc == 0; ++i) {
    value = b->value;
    rc = set_binding_value(vl_, b, big_, nullptr);
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(b->value, value);
  EXPECT_TRUE(holds_big(b));
  EXPECT_EQ(pool_counters().retired_blocks, 0u);
  expect_balanced();
}

// A copy lent the chain of a bound list keeps it alive through the compactions that release its
// pool, at a message send and at the limit alike (the sanitizer build sees any read of a freed
// block); the old pool is freed when the copy goes, and never before.
TEST_F(VarlReorganisation, LentChainsOutliveTheCompactionThatReleasesTheirPool) {
  for (bool at_the_limit : {false, true}) {
    SCOPED_TRACE(at_the_limit ? "at the limit" : "at a send");
    spkette copies{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
    Val* list = new_list(big_, &scratch_);
    ASSERT_NE(list, nullptr);
    Binding* b = bind(vl_, "?a", list);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(set_binding_value(vl_, b, list, nullptr), 0);
    make_lender(&vl_->values);
    Val* lent = share_copy(b->value, nullptr, &copies, false);
    ASSERT_NE(lent, nullptr);
    ASSERT_EQ(sub_of(lent), sub_of(b->value));
    if (at_the_limit) {
      retire_pool(&vl_->values);
      release_retired();
    } else {
      ASSERT_EQ(varlreorga(Usedvlist, nullptr), 0);
      EXPECT_NE(sub_of(lent), sub_of(b->value));
      EXPECT_TRUE(equal_values(sub_of(b->value), big_, nullptr, false));
    }
    EXPECT_GT(pool_counters().detached_blocks, 0u);
    EXPECT_TRUE(equal_values(sub_of(lent), big_, nullptr, false));
    expect_balanced();
    release_pool(&copies);
    EXPECT_EQ(pool_counters().detached_blocks, 0u);
    EXPECT_EQ(pool_counters().pinned_blocks, 0u);
    expect_balanced();
    if (at_the_limit) {
      b->value = nullptr;  // its pool is gone
      vl_->size = 0;
    }
  }
}

// Copies share only where the copy's block may point: a variable list's pool shares with itself
// only, and a scratch block pins up to kMaxBlockPins lenders (one while the internal trace is
// on); anything else is copied.
TEST_F(VarlReorganisation, CopiesShareOnlyWhereTheirBlockMayPoint) {
  Val* list = new_list(big_, &scratch_);
  ASSERT_NE(list, nullptr);
  Binding* a = bind(vl_, "?a", list);
  varl* other = mkvlist();
  enter_used(other);
  Binding* o = bind(other, "?o", list);
  make_lender(&vl_->values);
  make_lender(&other->values);

  Val* same = share_copy(a->value, nullptr, &vl_->values, false);
  Val* into_other = share_copy(a->value, nullptr, &other->values, false);
  ASSERT_NE(same, nullptr);
  ASSERT_NE(into_other, nullptr);
  EXPECT_EQ(sub_of(same), sub_of(a->value));
  EXPECT_NE(sub_of(into_other), sub_of(a->value));
  EXPECT_EQ(pool_counters().pinned_blocks, 0u);

  for (bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "internal trace on" : "internal trace off");
    spkette copies{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
    testing::internal::CaptureStdout();
    g.internal_trace = traced;
    Val* first = share_copy(a->value, nullptr, &copies, false);
    Val* second = share_copy(o->value, nullptr, &copies, false);
    uint32_t pinning = pool_counters().pinned_blocks;
    // The block that pins both shares with either of them again.
    Val* again = traced ? nullptr : share_copy(a->value, nullptr, &copies, false);
    g.internal_trace = false;
    testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(sub_of(first), sub_of(a->value));
    EXPECT_TRUE(equal_values(second, list, nullptr, false));
    if (traced) {
      // In the block that pins ?a's pool the elements of ?o are copied, until a copied element
      // lands in a fresh block, which may pin ?o's pool for the rest.
      EXPECT_NE(sub_of(second), sub_of(o->value));
      EXPECT_EQ(pinning, 2u);
    } else {
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(sub_of(second), sub_of(o->value));
      EXPECT_EQ(sub_of(again), sub_of(a->value));
      EXPECT_EQ(pinning, 1u);
      EXPECT_EQ(pool_counters().pinned_blocks, 1u);
      EXPECT_EQ(copies.count, 1u);
    }
    release_pool(&copies);
    EXPECT_EQ(pool_counters().pinned_blocks, 0u);
  }
  release_varl(other);
  expect_balanced();
}

// One scratch block pins as many lenders as it may and copies from the next; the lenders it pins
// outlive the release of their lists, every one of them until the block goes.
TEST_F(VarlReorganisation, ABlockPinsSeveralLendersUntilItIsFreed) {
  Val* three = new_int(7, &scratch_);
  ASSERT_NE(three, nullptr);
  three->next = new_int(8, &scratch_);
  ASSERT_NE(three->next, nullptr);
  Val* list = new_list(three, &scratch_);
  ASSERT_NE(list, nullptr);
  std::vector<varl*> lists;
  std::vector<Val*> shared;
  spkette copies{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  for (int i = 0; i <= kMaxBlockPins; ++i) {
    varl* vl = mkvlist();
    enter_used(vl);
    Binding* b = bind(vl, "?l", list);
    make_lender(&vl->values);
    Val* copy = share_copy(b->value, nullptr, &copies, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sub_of(copy) == sub_of(b->value), i < kMaxBlockPins) << "lender " << i;
    lists.push_back(vl);
    shared.push_back(copy);
  }
  EXPECT_EQ(copies.count, 1u);
  EXPECT_EQ(pool_counters().pinned_blocks, 1u);
  for (varl* vl : lists) release_varl(vl);
  EXPECT_GT(pool_counters().detached_blocks, 0u);
  for (Val* copy : shared) EXPECT_TRUE(equal_values(copy, list, nullptr, false));
  expect_balanced();
  release_pool(&copies);
  EXPECT_EQ(pool_counters().detached_blocks, 0u);
  EXPECT_EQ(pool_counters().pinned_blocks, 0u);
  expect_balanced();
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// Entries carry bits of their own for the sets of plain names: the 64 entries that follow the two
// fixed ones in a run (including those made before this test) take every bit, each once, and an
// entry's bit stays what it is when the name is interned again.
TEST(VariableNames, EntriesTakeDistinctBitsInTheOrderMade) {
  init_var_table();
  EXPECT_EQ(entry_bit(self_entry()), 0u);
  EXPECT_EQ(entry_bit(anonymous_entry()), 1u);
  uint64_t seen = 0;
  std::vector<const char*> made;
  for (int i = 0; i < 64; ++i) {
    std::string name = "bit_name_" + std::to_string(i);
    const char* entry = intern_var(name.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry_name(entry), name.c_str());
    EXPECT_EQ(entry[0], '*');
    made.push_back(entry);
    seen |= uint64_t{1} << entry_bit(entry);
  }
  EXPECT_EQ(seen, ~uint64_t{0});
  for (int i = 0; i < 64; ++i) {
    std::string name = "bit_name_" + std::to_string(i);
    EXPECT_EQ(intern_var(name.c_str()), made[i]);
  }
  for (int i = 1; i < 64; ++i) EXPECT_NE(entry_bit(made[i]), entry_bit(made[i - 1]));
}

// The lookup rules of a variable cell, answered alike by the inline common case and by the full
// rules (which the internal trace forces): a plain binding outranks a newer prefixed one of the
// same name, an ordinary binding outranks a global one for an unmarked cell, a `#` cell sees
// only plain global bindings, and a removed plain binding no longer counts.
TEST(VariableLookup, RanksBindingsAlikeWithAndWithoutTheFullRules) {
  init_var_table();
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  const char* x = intern_var("lookup_x");
  const char* y = intern_var("lookup_y");
  VarRef q{x, VarForm::Question};
  VarRef other_q{y, VarForm::Question};
  VarRef other_plain{y, VarForm::Plain};
  VarRef plain{x, VarForm::Plain};
  VarRef self{self_entry(), VarForm::Plain};
  struct Made {
    VarRef ref;
    int flag;
  };
  struct Case {
    const char* what;
    std::vector<Made> made;  // oldest first
    VarRef cell;
    bool marked;             // the cell's `lenge` is '#'
    int expected;            // index into `made`, -1 for none
    bool remove_first = false;
  };
  const std::vector<Case> cases = {
      {"only a prefixed binding", {{q, kBindOrdinary}}, q, false, 0},
      {"plain outranks a newer prefixed", {{plain, kBindOrdinary}, {q, kBindOrdinary}}, q, false, 0},
      {"ordinary outranks a newer global", {{q, kBindOrdinary}, {q, kBindGlobal}}, q, false, 0},
      {"a # cell sees a plain global only", {{plain, kBindGlobal}, {q, kBindGlobal}}, q, true, 0},
      {"a prefixed match outranks a plain global", {{q, kBindOrdinary}, {plain, kBindGlobal}}, q, false, 0},
      {"a global alone is the fallback", {{q, kBindGlobal}}, q, false, 0},
      {"a # cell finds no ordinary binding", {{q, kBindOrdinary}}, q, true, -1},
      {"a removed plain binding counts no more", {{plain, kBindOrdinary}, {q, kBindOrdinary}}, q, false, 1, true},
      {"SELF", {{q, kBindOrdinary}, {self, kBindOrdinary}}, self, false, 1},
      {"no binding at all", {}, q, false, -1},
      {"bindings of other names only", {{other_plain, kBindGlobal}, {self, kBindOrdinary}, {other_q, kBindOrdinary}}, q, false, -1},
      {"SELF unbound", {{other_q, kBindOrdinary}}, self, false, -1},
  };
  for (bool full : {false, true}) {
    for (const Case& c : cases) {
      varl* vl = mkvlist();
      std::vector<Binding*> nodes;
      for (const Made& m : c.made) {
        nodes.push_back(new_binding_ref(vl, m.ref));
        ASSERT_NE(nodes.back(), nullptr);
        nodes.back()->flag = m.flag;
      }
      if (c.remove_first) remove_binding(vl, nodes.front());
      Val* cell = make_var_cell(c.cell, &sp);
      ASSERT_NE(cell, nullptr);
      if (c.marked) cell->lenge = kGlobalMark;
      g.internal_trace = full;
      testing::internal::CaptureStdout();
      Binding* found = lookup_variable(vl, cell);
      std::string trace = testing::internal::GetCapturedStdout();
      g.internal_trace = false;
      EXPECT_EQ(found, c.expected < 0 ? nullptr : nodes[c.expected])
          << c.what << (full ? " (full rules)" : "");
      EXPECT_EQ(trace.empty(), !full) << c.what;
      release_varl(vl);
    }
  }
  release_pool(&sp);
}

// A binding of one cell (a number, a name, a name carrying an object's handle, a string), as a
// method's SELF and its arguments are bound, holds a copy equal to copy_value's, made in the
// list's value pool, of that cell alone even when more cells follow it in the source; a text
// bound with its length given (set_binding_text, as SELF is bound) is the same copy.
TEST(BindingValues, OneCellIsBoundAsCopyValueCopiesIt) {
  init_var_table();
  spkette src{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  spkette copies{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  Val* handle_name = new_text(T_NAME, "Counter/Bench", &src);
  ASSERT_NE(handle_name, nullptr);
  handle_name->Typ = 5001;
  Val* followed = new_int(7, &src);
  ASSERT_NE(followed, nullptr);
  followed->next = new_text(T_NAME, "after", &src);
  std::vector<Val*> cells{new_int(-42, &src), new_float(2.5f, &src), new_int(3, &src, T_INT + 1),
                          new_text(T_NAME, "SELF-like", &src), handle_name,
                          new_text(T_STRING, "a string", &src), followed};
  varl* vl = mkvlist();
  auto expect_copy = [&](const Val* bound, const Val* cell) {
    Val* expected = copy_value(cell, cell->next, &copies, false);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, cell);
    EXPECT_EQ(bound->next, nullptr);
    EXPECT_EQ(bound->Typ, expected->Typ);
    EXPECT_EQ(bound->lenge, expected->lenge);
    if (is_number_type(cell->Typ))
      EXPECT_EQ(std::memcmp(bound->tep, expected->tep, 4), 0);
    else
      EXPECT_STREQ(text_of(bound), text_of(expected));
    EXPECT_NE(bound->tep, cell->tep);
    bool in_values = false;
    for (Block* blk = vl->values.current; blk != nullptr; blk = blk->older) {
      auto* lo = reinterpret_cast<const char*>(blk);
      auto* p = reinterpret_cast<const char*>(bound);
      if (p >= lo && p < lo + kBlockSize) in_values = true;
    }
    EXPECT_TRUE(in_values);
  };
  for (Val* cell : cells) {
    ASSERT_NE(cell, nullptr);
    Binding* b = new_binding(vl, "?one_cell");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(set_binding_value(vl, b, cell, cell->next), 0);
    expect_copy(b->value, cell);
    if (is_number_type(cell->Typ)) continue;
    Binding* t = new_binding(vl, "SELF");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(set_binding_text(vl, t, cell, std::strlen(text_of(cell))), 0);
    expect_copy(t->value, cell);
  }
  release_varl(vl);
  release_pool(&copies);
  release_pool(&src);
}

// A method call's list makes its first kCallNodes nodes in its own record, the rest in its node
// pool, and all of them in the pool while the internal trace is on; two call lists alive at
// once (a call inside a call) never share a node, and a list given back and made again starts
// with no bindings.
TEST(CallLists, NodesOfTheRecordThenOfThePoolEachListItsOwn) {
  init_var_table();
  uint32_t before = pool_counters().varl_blocks;
  varl* outer = mkvlist_for_call();
  varl* inner = mkvlist_for_call();
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  std::vector<Binding*> made;
  const char* names[] = {"?a", "?b", "?c", "?d", "?e", "?f", "?g", "?h"};
  for (const char* name : names) {
    made.push_back(new_binding(outer, name));
    ASSERT_NE(made.back(), nullptr);
    made.push_back(new_binding(inner, name));
    ASSERT_NE(made.back(), nullptr);
    // The record holds the first nodes; the next node of each list takes a node block.
    uint32_t node_blocks = made.size() / 2 > static_cast<std::size_t>(kCallNodes) ? 2 : 0;
    EXPECT_EQ(pool_counters().varl_blocks, before + node_blocks) << name;
  }
  for (std::size_t i = 0; i < made.size(); ++i)
    for (std::size_t j = i + 1; j < made.size(); ++j) EXPECT_NE(made[i], made[j]);
  EXPECT_EQ(outer->nodes_made, 8u);
  EXPECT_EQ(find_or_create_binding(outer, "?c"), made[4]);
  release_varl(inner);
  g.internal_trace = true;
  testing::internal::CaptureStdout();
  varl* traced = mkvlist_for_call();
  Binding* b = traced != nullptr ? new_binding(traced, "?a") : nullptr;
  std::string trace = testing::internal::GetCapturedStdout();
  g.internal_trace = false;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(traced->call_nodes_used, 0);
  EXPECT_NE(trace.find("GETBLOCK"), std::string::npos) << trace;
  EXPECT_EQ(traced->first, b);
  EXPECT_EQ(b->next, nullptr) << "a list made again starts empty";
  release_varl(traced);
  release_varl(outer);
  EXPECT_EQ(pool_counters().varl_blocks, before);
}

}  // namespace
}  // namespace quarn
