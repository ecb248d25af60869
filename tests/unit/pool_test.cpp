#include "core/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/printer.h"
#include "core/reader.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

// Every block obtained from the system sits either in the free list or in a pool, and the
// counters say how many pools of each kind hold.
void expect_balanced() {
  const PoolCounters& c = pool_counters();
  uint32_t walked = 0;
  Block* last = nullptr;
  for (Block* b = c.free_head; b != nullptr; b = b->older) {
    last = b;
    ++walked;
  }
  EXPECT_EQ(walked, c.free_count);
  EXPECT_EQ(last, c.free_tail);
  EXPECT_EQ(c.system_blocks,
            c.free_count + c.scratch_blocks + c.varl_blocks + c.object_bytes / kBlockSize);
}

// Walks a pool's chain from its newest block and checks both links and the count.
std::vector<Block*> chain_of(const spkette& sp) {
  std::vector<Block*> blocks;
  Block* newer = nullptr;
  for (Block* b = sp.current; b != nullptr; b = b->older) {
    EXPECT_EQ(b->newer, newer);
    blocks.push_back(b);
    newer = b;
  }
  EXPECT_EQ(blocks.size(), sp.count);
  EXPECT_EQ(blocks.empty() ? nullptr : blocks.back(), sp.oldest);
  return blocks;
}

bool inside(const void* p, const Block* b) {
  auto* c = static_cast<const char*>(p);
  auto* start = reinterpret_cast<const char*>(b);
  return c >= start + kBlockHeader && c < start + kBlockSize;
}

// The printed form with the printer's layout folded to single spaces.
std::string flat(const Val* v) {
  std::string out;
  for (char c : print_to_string(v, kModeReadable, false)) {
    bool space = c == ' ' || c == '\n';
    if (space && (out.empty() || out.back() == ' ' || out.back() == '(')) continue;
    if (c == ')' && !out.empty() && out.back() == ' ') out.pop_back();
    out.push_back(space ? ' ' : c);
  }
  return out;
}

spkette pool_of(int32_t kind) { return spkette{nullptr, nullptr, nullptr, 0, kind, nullptr}; }

void take_blocks(spkette* sp, int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(GETBLOCK(sp), 0);
}

std::size_t left_in(const spkette& sp) {
  return static_cast<std::size_t>(reinterpret_cast<char*>(sp.current) + kBlockSize - sp.alloc);
}

// Fills the current block so that the next cell starts a new one.
void fill_block(spkette* sp) {
  while (left_in(*sp) >= 32) new_nil(sp);
}

TEST(Pool, CountersFollowTheBlocksOfEachKind) {
  PoolCounters before = pool_counters();
  spkette scratch = pool_of(kScratchPool);
  spkette other = pool_of(7);
  spkette varl = pool_of(kVarlPool);
  spkette object = pool_of(kObjectPool);
  spkette large = pool_of(kObjectPoolLarge);
  take_blocks(&scratch, 3);
  take_blocks(&other, 2);
  take_blocks(&varl, 4);
  take_blocks(&object, 5);
  take_blocks(&large, 1);
  const PoolCounters& now = pool_counters();
  EXPECT_EQ(now.scratch_blocks, before.scratch_blocks + 5);
  EXPECT_EQ(now.varl_blocks, before.varl_blocks + 4);
  EXPECT_EQ(now.object_bytes, before.object_bytes + 6 * kBlockSize);
  EXPECT_EQ(chain_of(object).size(), 5u);
  expect_balanced();
  for (spkette* sp : {&scratch, &other, &varl, &object, &large}) {
    release_pool(sp);
    EXPECT_EQ(sp->current, nullptr);
    EXPECT_EQ(sp->count, 0u);
  }
  EXPECT_EQ(now.scratch_blocks, before.scratch_blocks);
  EXPECT_EQ(now.varl_blocks, before.varl_blocks);
  EXPECT_EQ(now.object_bytes, before.object_bytes);
  expect_balanced();
  // Releasing an empty or null pool changes nothing.
  release_pool(&scratch);
  release_pool(nullptr);
  expect_balanced();
}

TEST(Pool, RequestLargerThanTheRestTakesANewBlock) {
  spkette sp = pool_of(kScratchPool);
  ASSERT_NE(new_nil(&sp), nullptr);
  Block* first = sp.current;
  // A payload request of exactly what is left still fits the block.
  std::size_t left = left_in(sp);
  void* exact = alloc_payload(static_cast<int>(left - 4), &sp);
  EXPECT_TRUE(inside(exact, first));
  EXPECT_EQ(left_in(sp), 0u);
  EXPECT_EQ(sp.current, first);

  // Leave some room in a fresh block, then ask for a little more than that.
  Val* cell = new_nil(&sp);
  Block* second = sp.current;
  ASSERT_NE(second, first);
  EXPECT_TRUE(inside(cell, second));
  alloc_payload(static_cast<int>(left_in(sp) - 4 - 64), &sp);
  ASSERT_EQ(left_in(sp), 64u);
  Val* big = nodtnod(0, 64, &sp);
  ASSERT_NE(big, nullptr);
  Block* third = sp.current;
  EXPECT_NE(third, second);
  EXPECT_TRUE(inside(big, third));
  EXPECT_TRUE(inside(static_cast<char*>(big->tep) + 63, third));
  // The old block's remainder stays empty: later small cells go to the new block.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(inside(new_nil(&sp), third));
  EXPECT_EQ(chain_of(sp).size(), 3u);
  // Nothing bigger than a block can be had at all.
  EXPECT_EQ(nodtnod(0, static_cast<int>(kBlockSize), &sp), nullptr);
  release_pool(&sp);
}

TEST(Pool, CellsAreLaidOutAsAsked) {
  spkette sp = pool_of(kScratchPool);
  Val* list = nodtnod(1, 8, &sp);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Typ, T_LIST);
  EXPECT_EQ(list->lenge, 0);
  Val* inner = sub_of(list);
  EXPECT_EQ(inner->Typ, T_NIL);
  EXPECT_EQ(inner->lenge, 8);
  EXPECT_EQ(inner->next, nullptr);
  // The payload follows the cells directly and is the inner cell's.
  EXPECT_EQ(static_cast<char*>(inner->tep), reinterpret_cast<char*>(list) + 2 * kCellSize);
  Val* three = nodtnod(2, 0, &sp);
  EXPECT_EQ(three->Typ, T_NIL);
  for (int i = 1; i < 3; ++i) {
    auto* c = reinterpret_cast<Val*>(reinterpret_cast<char*>(three) + i * kCellSize);
    EXPECT_EQ(c->Typ, T_NIL);
    EXPECT_EQ(c->tep, nullptr);
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(new_nil(&sp)) % alignof(Val*), 0u);
  release_pool(&sp);
}

TEST(Pool, ReleaseTrimsTheIdleBlocksBelow800) {
  drain_free_list();
  const PoolCounters& c = pool_counters();
  uint64_t in_use = c.system_blocks;
  spkette small = pool_of(kScratchPool);
  take_blocks(&small, 900);
  release_pool(&small);
  EXPECT_EQ(c.free_count, 900u);  // up to 1,000 idle blocks are kept
  expect_balanced();

  spkette big = pool_of(kScratchPool);
  take_blocks(&big, 1200);
  release_pool(&big);
  EXPECT_EQ(c.free_count, kFreeTrimTo - 1);
  EXPECT_EQ(c.system_blocks, in_use + kFreeTrimTo - 1);
  expect_balanced();
  drain_free_list();
}

TEST(Pool, ScratchLimitRefusesTheBlockWithoutLinkingIt) {
  spkette sp = pool_of(kScratchPool);
  uint32_t room = kMaxScratchBlocks - pool_counters().scratch_blocks;
  take_blocks(&sp, static_cast<int>(room));
  Block* current = sp.current;
  std::string expected = error_msg(154);
  expected += error_msg(155);
  testing::internal::CaptureStdout();
  EXPECT_NE(GETBLOCK(&sp), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  fill_block(&sp);
  testing::internal::CaptureStdout();
  EXPECT_EQ(new_nil(&sp), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(sp.current, current);
  EXPECT_EQ(sp.count, room);
  expect_balanced();
  release_pool(&sp);
  expect_balanced();
  drain_free_list();
}

TEST(Pool, RewindFreesNewerBlocksAndFillsTheMark) {
  spkette sp = pool_of(kScratchPool);
  Val* before = new_text(T_NAME, "kept", &sp);
  Block* mark = pool_mark(&sp);
  ASSERT_EQ(mark, sp.current);
  for (int i = 0; i < 60; ++i) new_nil(&sp);  // spills over into further blocks
  ASSERT_GE(sp.count, 3u);
  uint32_t scratch = pool_counters().scratch_blocks;
  uint32_t newer = sp.count - 1;

  rewind_to_mark(mark, &sp);
  EXPECT_EQ(sp.current, mark);
  EXPECT_EQ(chain_of(sp).size(), 1u);
  EXPECT_EQ(pool_counters().scratch_blocks, scratch - newer);
  EXPECT_EQ(left_in(sp), 0u);
  // The next cell takes a fresh block; nothing allocated before the mark is overwritten.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(inside(new_text(T_NAME, "overwrite?", &sp), mark));
  EXPECT_STREQ(text_of(before), "kept");
  expect_balanced();

  // A null mark, the current block, or a block of another pool change nothing.
  spkette other = pool_of(kScratchPool);
  new_nil(&other);
  Block* current = sp.current;
  char* alloc = sp.alloc;
  uint32_t count = sp.count;
  for (Block* m : {static_cast<Block*>(nullptr), current, other.current}) {
    rewind_to_mark(m, &sp);
    EXPECT_EQ(sp.current, current);
    EXPECT_EQ(sp.alloc, alloc);
    EXPECT_EQ(sp.count, count);
  }
  release_pool(&other);
  release_pool(&sp);
  expect_balanced();
}

TEST(Pool, KeepResultReleasesExactlyTheGarbageBetweenMarkAndResult) {
  spkette sp = pool_of(kScratchPool);
  Block* mark = pool_mark(&sp);
  fill_block(&sp);
  new_nil(&sp);  // garbage in a second block
  fill_block(&sp);
  new_nil(&sp);
  Block* before = sp.current;  // the result starts in this third block
  Val* result = new_text(T_NAME, "result", &sp);
  fill_block(&sp);
  Val* tail = new_text(T_NAME, "tail", &sp);
  Block* after = sp.current;
  fill_block(&sp);
  new_nil(&sp);  // junk behind the result
  ASSERT_EQ(chain_of(sp).size(), 5u);
  uint32_t scratch = pool_counters().scratch_blocks;

  keep_result(mark, before, after, &sp);
  EXPECT_EQ(chain_of(sp), (std::vector<Block*>{after, before, mark}));
  EXPECT_EQ(pool_counters().scratch_blocks, scratch - 2);
  EXPECT_STREQ(text_of(result), "result");
  EXPECT_STREQ(text_of(tail), "tail");
  EXPECT_EQ(left_in(sp), 0u);  // rewound to the after-block, which counts as full
  expect_balanced();

  // With the result starting right at the mark, or without a mark, nothing is released.
  keep_result(mark, mark, sp.current, &sp);
  EXPECT_EQ(chain_of(sp).size(), 3u);
  keep_result(nullptr, sp.current, sp.current, &sp);
  EXPECT_EQ(chain_of(sp).size(), 3u);
  release_pool(&sp);
  expect_balanced();
}

TEST(Pool, HandOverBlocksAppendsOnTheNewerSide) {
  PoolCounters start = pool_counters();
  spkette source = pool_of(kScratchPool);
  spkette destination = pool_of(kObjectPool);
  take_blocks(&destination, 2);
  take_blocks(&source, 3);
  std::vector<Block*> src = chain_of(source);
  std::vector<Block*> dst = chain_of(destination);
  Val* cell = new_text(T_NAME, "moved", &source);

  hand_over_blocks(&source, &destination);
  std::vector<Block*> joined = chain_of(destination);
  std::vector<Block*> expected = src;
  expected.insert(expected.end(), dst.begin(), dst.end());
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(source.current, nullptr);
  EXPECT_EQ(source.count, 0u);
  // The blocks now count for the destination's kind.
  EXPECT_EQ(pool_counters().scratch_blocks, start.scratch_blocks);
  EXPECT_EQ(pool_counters().object_bytes, start.object_bytes + 5 * kBlockSize);
  expect_balanced();
  // Allocation goes on where the source stopped.
  EXPECT_TRUE(inside(new_nil(&destination), src.front()));
  EXPECT_STREQ(text_of(cell), "moved");

  // Into an empty pool of the same kind.
  spkette empty = pool_of(kObjectPool);
  hand_over_blocks(&destination, &empty);
  EXPECT_EQ(chain_of(empty), expected);
  EXPECT_EQ(pool_counters().object_bytes, start.object_bytes + 5 * kBlockSize);
  release_pool(&empty);
  EXPECT_EQ(pool_counters().object_bytes, start.object_bytes);
  expect_balanced();
}

class PoolValues : public ::testing::Test {
 protected:
  void TearDown() override { release_pool(&sp_); }
  Val* read(const char* text, bool keep_comments = false) {
    return read_text(text, &sp_, keep_comments);
  }
  // A text cell built by hand, so that texts longer than the reader allows can be had.
  Val* long_name(std::size_t length) {
    Val* v = nodtnod(0, static_cast<int>(length + 1), &sp_);
    std::memset(v->tep, 'n', length);
    mutable_text(v)[length] = '\0';
    v->Typ = T_NAME;
    v->lenge = static_cast<uint8_t>(length + 1);
    return v;
  }
  spkette sp_ = pool_of(kScratchPool);
};

TEST_F(PoolValues, CopyIsDeepExceptForVariablesAndKeptComments) {
  Val* source = read("a /* note */ (b 5 \"s\" ?v) 2.5 7L NIL", true);
  ASSERT_EQ(chain_length(source), 6);
  spkette other = pool_of(kScratchPool);
  Val* kept = copy_value(source, nullptr, &other, true);
  Val* dropped = copy_value(source, nullptr, &other, false);
  EXPECT_EQ(print_to_string(kept, kModeReadable, false),
            print_to_string(source, kModeReadable, false));
  EXPECT_EQ(chain_length(kept), 6);
  EXPECT_EQ(chain_length(dropped), 5);
  EXPECT_EQ(dropped->next->Typ, T_LIST);
  // A kept comment and a variable share their source's text; everything else is fresh.
  EXPECT_EQ(kept->next->tep, source->next->tep);
  Val* source_var = sub_of(source->next->next)->next->next->next;
  Val* copied_var = sub_of(kept->next->next)->next->next->next;
  ASSERT_EQ(copied_var->Typ, T_VAR);
  EXPECT_EQ(copied_var->tep, source_var->tep);
  EXPECT_NE(kept->tep, source->tep);
  EXPECT_NE(sub_of(kept->next->next), sub_of(source->next->next));
  EXPECT_NE(kept->next->next->next->tep, source->next->next->next->tep);
  release_pool(&sp_);  // the copies do not depend on the source's pool
  EXPECT_EQ(flat(dropped), "a (b 5 \"s\" ?v) 2.5 7L NIL");
  release_pool(&other);
}

TEST_F(PoolValues, CopyStopsAtTheEndCellAndDropsATrailingComment) {
  Val* source = read("a b c /* end */", true);
  Val* upto_c = copy_value(source, source->next->next, &sp_, true);
  EXPECT_EQ(print_to_string(upto_c, kModeReadable, false), "a b");
  Val* without = copy_value(source, nullptr, &sp_, false);
  EXPECT_EQ(chain_length(without), 3);
  EXPECT_EQ(without->next->next->next, nullptr);
  // Nothing to copy, or only a dropped comment: a single NIL.
  for (Val* nil : {copy_value(nullptr, nullptr, &sp_, false),
                   copy_value(source, one_value(), &sp_, false),
                   copy_value(source->next->next->next, nullptr, &sp_, false)}) {
    ASSERT_NE(nil, nullptr);
    EXPECT_EQ(nil->Typ, T_NIL);
    EXPECT_EQ(nil->next, nullptr);
  }
  // copy_cell takes one cell with its sub-chain.
  Val* list = read("(x y) z");
  EXPECT_EQ(flat(copy_cell(list, &sp_)), "(x y)");
}

TEST_F(PoolValues, CopyRefusesTextsOfMoreThan126Characters) {
  Val* ok = copy_value(long_name(126), nullptr, &sp_, false);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(std::strlen(text_of(ok)), 126u);
  EXPECT_EQ(ok->lenge, 127);

  Val* inner = long_name(127);
  Val* list = new_list(inner, &sp_);
  testing::internal::CaptureStdout();
  Val* bad = copy_value(inner, nullptr, &sp_, false);
  Val* bad_list = copy_value(list, nullptr, &sp_, false);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bad, nullptr);
  EXPECT_EQ(bad_list, nullptr);  // the failure of an element fails the whole copy
  EXPECT_EQ(out, "Too long name or string\nToo long name or string\n");
}

TEST_F(PoolValues, EqualValuesComparesNumbersByTheirText) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"5", "5", true},
      {"5", "\"5\"", false},  // a string never equals a number
      {"5", "5L", true},
      {"5", "5.0", true},
      {"5L", "5.0", true},
      {"5", "5.5", false},
      {"5", "6", false},
      {"5.5", "5.5", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "\"abc\"", false},
      {"NIL", "NIL", true},
      {"NIL", "()", true},
      {"NIL", "x", false},
      {"(a (b 5))", "(a (b 5L))", true},
      {"(a (b 5))", "(a (b 6))", false},
      {"(a b)", "(a b c)", false},
      {"(a b)", "(a b)'", false},
      {"`x", "`x", true},
      {"?v", "?v", true},
      {"?v", "*v", false},
      {"a b", "a b", true},
      {"a b", "a", false},
      {"new:", "new:", true},
      {"new:", "new", false},
  };
  for (const Case& c : cases) {
    Val* a = read(c.a);
    Val* b = read(c.b);
    std::string a_text = print_to_string(a, kModeReadable, false);
    EXPECT_EQ(equal_values(a, b, nullptr, false), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(equal_values(b, a, nullptr, false), c.equal) << c.b << " vs " << c.a;
    // Cells turned into names for the comparison are restored.
    EXPECT_EQ(print_to_string(a, kModeReadable, false), a_text);
    if (a->Typ == T_INT) {
      EXPECT_EQ(a->lenge, 4);
    }
  }
  // First cells only, and an end cell on the second chain.
  Val* a = read("x 1");
  Val* b = read("x 2");
  EXPECT_TRUE(equal_values(a, b, nullptr, true));
  EXPECT_FALSE(equal_values(a, b, nullptr, false));
  EXPECT_TRUE(equal_values(read("x"), b, b->next, false));
}

TEST_F(PoolValues, ToNameGivesNumbersTheirPrintedText) {
  struct Case {
    const char* text;
    bool accept_selectors;
    int rc;
    const char* name;
  };
  const Case cases[] = {
      {"42", false, 0, "42"},     {"-7L", false, 0, "-7"},   {"2.5", false, 0, "2.5"},
      {"5.0", false, 0, "5"},     {"abc", false, 0, "abc"},  {"new:", true, 0, "new:"},
      {"new:", false, 1, nullptr}, {"NIL", false, 1, nullptr}, {"\"s\"", false, 1, nullptr},
      {"(a)", false, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Val* v = read(c.text);
    char buf[32];
    testing::internal::CaptureStdout();
    int rc = to_name(c.accept_selectors, v, buf, -1);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, c.rc);
    if (rc == 0) {
      EXPECT_EQ(v->Typ, T_NAME);
      EXPECT_STREQ(text_of(v), c.name);
      EXPECT_EQ(v->lenge, std::strlen(c.name) + 1);
    } else {
      // Only a refused selector reports without being asked to.
      EXPECT_EQ(out, v->Typ == T_PRIM + 12 ? std::string(error_msg(409)) : std::string());
    }
  }
  EXPECT_EQ(to_name(false, nullptr, nullptr, -1), 1);
  Val* s = read("\"s\"");
  char buf[32];
  testing::internal::CaptureStdout();
  to_name(false, s, buf, 297);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), error_msg(297));
}

TEST(TextToNumber, ReadsIntegersLongsAndFloats) {
  struct Case {
    const char* text;
    int rc;
    int32_t type;
    int32_t i;
    float f;
  };
  const Case cases[] = {
      {"42", 0, T_INT, 42, 0},     {"+42", 0, T_INT, 42, 0},      {"-42", 0, T_INT, -42, 0},
      {"0", 0, T_INT, 0, 0},       {"42L", 0, T_LONG, 42, 0},     {"-42L", 0, T_LONG, -42, 0},
      {"2.5", 0, T_FLOAT, 0, 2.5f}, {"-2.5", 0, T_FLOAT, 0, -2.5f}, {"+0.25", 0, T_FLOAT, 0, 0.25f},
      {"2.", 1, 0, 0, 0},          {".5", 1, 0, 0, 0},            {"-.5", 1, 0, 0, 0},
      {"2.5.1", 1, 0, 0, 0},       {"2.5L", 1, 0, 0, 0},          {"42LL", 1, 0, 0, 0},
      {"42l", 1, 0, 0, 0},         {"1e3", 1, 0, 0, 0},           {"", 1, 0, 0, 0},
      {"-", 1, 0, 0, 0},           {"+", 1, 0, 0, 0},             {"L", 1, 0, 0, 0},
      {"4 2", 1, 0, 0, 0},         {"x1", 1, 0, 0, 0},            {"--1", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t i = -99;
    float f = -99;
    int32_t type = -1;
    ASSERT_EQ(text_to_number(c.text, &i, &f, &type), c.rc) << c.text;
    if (c.rc != 0) continue;
    EXPECT_EQ(type, c.type) << c.text;
    if (c.type == T_FLOAT)
      EXPECT_FLOAT_EQ(f, c.f) << c.text;
    else
      EXPECT_EQ(i, c.i) << c.text;
  }
}

}  // namespace
}  // namespace quarn
