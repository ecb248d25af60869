// Tests of the object cache: stored forms written into block chains and read back, Hsob and
// the recency list, the memory budget, the upkeep between passes, read-only object files and
// the table of open object files.
#include <gtest/gtest.h>

#include <string>
#include <algorithm>
#include <vector>

#include "../fixtures/odb/cache_fixture.h"
#include "core/varnames.h"
#include "odb/cache/stored_form.h"

namespace quarn::odbtest {
namespace {

// Swaps every record out and forgets the cache, so the next lookup reads from the file.
void flush() {
  ASSERT_EQ(cache_swap_out_all(), 0);
  ASSERT_EQ(cache_count(), 0);
}

TEST_F(CacheTest, StoredFormRoundTripKeepsEveryKindOfValue) {
  world("Demo");
  ASSERT_EQ(make("Pt", "Demo", "TAVI", "TAVI"), 0);
  sob* p = obj("Pt", "Demo");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(save_state(p), kSaveNew);
  const char* values[] = {"5", "-7", "12L", "1.5", "NIL", "\"a b\"", "?x", "*y",
                          "(1  (2 3) \"s\")", "(a b)'", "`q", "name/W"};
  int i = 0;
  for (const char* v : values) ASSERT_EQ(slot(p, ("s" + std::to_string(i++)).c_str(), "", v), 0);
  ASSERT_EQ(slot(p, "def", "(check *?)", "3"), 0);
  ASSERT_EQ(method(p, "move|:to", ":to ?p", "(SELF pv: at ?p) , ?p"), 0);
  ASSERT_EQ(method(p, "empty", "", ""), 0);
  flush();
  EXPECT_EQ(req(kCodeGetFirstBlock, "Pt", "Demo").result, 0);  // block 0 of a new world file
  p = obj("Pt", "Demo");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(save_state(p), kSaveUnchanged);
  i = 0;
  for (const char* v : values) EXPECT_EQ(value_of(p, ("s" + std::to_string(i++)).c_str()), v);
  PropValue pv;
  ASSERT_EQ(getprop(nullptr, p, kKindSlot, "def", 0, false, 0, 0, &pv), kPropFound);
  EXPECT_EQ(print_to_string(pv.first, 0, false), "(check *?)");
  ASSERT_EQ(getprop(nullptr, p, kKindMethod, "move|:to", 0, false, 0, 0, &pv), kPropFound);
  EXPECT_EQ(print_to_string(pv.first, 0, false), ":to ?p");
  EXPECT_EQ(print_to_string(pv.second, 0, false), "(SELF pv: at ?p) , ?p");
  ASSERT_EQ(getprop(nullptr, p, kKindMethod, "empty", 0, false, 0, 0, &pv), kPropFound);
  EXPECT_EQ(pv.first, nullptr);
  EXPECT_EQ(pv.second, nullptr);
}

// A lost version's kind comes from what follows its first value: ":" and a zero byte for a
// slot, ")" for a method; marks inside the values decide nothing.
TEST(StoredFormTest, LostVersionKindFollowsTheFirstValue) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string text;
    int kind;
  } cases[] = {
      {"slot", "x\0:\0" "7\0"s, kKindSlot},
      {"slot with a definition", "s\0(check\0*?\0):\0" "3\0"s, kKindSlot},
      {"method whose body holds gv:", "m:\0)`(SELF\0gv:\0x\0)"s, kKindMethod},
      {"method whose pattern holds the name :", "f:\0?x\0:\0?y\0)?x\0"s, kKindMethod},
      {"method with keyword parts", "move|:to\0:to\0?p\0)(SELF\0pv:\0at\0?p\0)"s, kKindMethod},
      {"slot whose string value holds ) and :", "s\0:\0\"a) :\""s, kKindSlot},
      {"slot whose string definition holds )", "s\0\"x\\\")\":\0" "1\0"s, kKindSlot},
      {"slot whose value holds lists", "s\0:\0(a\0(b\0)'\0)\0"s, kKindSlot},
      {"method whose pattern holds a list", "m\0(a\0:\0)\0)b:\0"s, kKindMethod},
      {"no mark", "x\0"s, kKindMethod},
  };
  for (const Case& c : cases) EXPECT_EQ(lost_version_kind(c.text), c.kind) << c.what;
}

TEST_F(CacheTest, LongFormsSpanBlocksAndShorterRewritesReleaseTheRest) {
  world("Demo");
  ASSERT_EQ(make("Big", "Demo", "TAVI", "TAVI"), 0);
  sob* b = obj("Big", "Demo");
  std::string big = "(";
  for (int i = 0; i < 400; ++i) big += std::to_string(i) + " ";
  big += ")";
  ASSERT_EQ(slot(b, "v", "", big.c_str()), 0);
  ASSERT_EQ(cache_write_all(), 0);
  EXPECT_EQ(save_state(b), kSaveUnchanged);  // written as new once, never again
  int32_t first = b->first_block, last = b->last_block;
  EXPECT_NE(first, last);
  int32_t eof_long = req(kCodeGetEof, nullptr, "Demo").result;
  ASSERT_EQ(cache_write_all(), 0);  // unchanged: nothing is written, no new chain
  EXPECT_EQ(req(kCodeGetEof, nullptr, "Demo").result, eof_long);
  ASSERT_EQ(PutProp(nullptr, b, "v", kPutSlot | kPutChange, nullptr, val("1"), 0, false), 0);
  flush();
  b = obj("Big", "Demo");
  EXPECT_EQ(b->first_block, first);
  EXPECT_EQ(b->last_block, first);
  EXPECT_EQ(value_of(b, "v"), "1");
  // The released rest is reused by the next object instead of growing the file.
  ASSERT_EQ(make("Other", "Demo", "TAVI", "TAVI"), 0);
  sob* o = obj("Other", "Demo");
  ASSERT_EQ(slot(o, "v", "", "2"), 0);
  flush();
  EXPECT_EQ(req(kCodeGetEof, nullptr, "Demo").result, eof_long);
}

TEST_F(CacheTest, HostileStoredFormsAreRefusedNotFollowed) {
  sob s;
  std::snprintf(s.name, sizeof s.name, "X");
  struct Case {
    std::string bytes;
    bool ok;
  } cases[] = {
      {std::string("X\0\0\0\0\0@@@@", 10), true},
      {std::string("X\0\0\0\0\0@@", 8), false},                // lists not closed
      {std::string("X\0\0\0", 4), false},                     // flags cut short
      {std::string("X\0\0\0\0\0P\1\0\0\0\0\0\0\0a\0:\0", 19), false},  // text not closed
      {std::string("X\0\0\0\0\0Q@@@@", 11), false},            // bad entry tag
      {std::string("X", 1), false},                            // name not closed
      {std::string("Y\0\0\0\0\0@@@@", 10), false},             // another object
  };
  for (const Case& c : cases) {
    sob t;
    std::snprintf(t.name, sizeof t.name, "X");
    std::vector<uint8_t> d(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(decode_stored_form(d, &t).ok(), c.ok) << c.bytes.size();
    EXPECT_EQ(t.slots, nullptr);
  }
  // A chain whose link loops back is refused after eofbnr blocks.
  MemFileSystem mem;
  ASSERT_TRUE(mem.make_dir("W").ok());
  int32_t eof = 0;
  ASSERT_TRUE(init_object_file(mem, "W/W_O", false, &eof).ok());
  int32_t a = 0, b = 0;
  ASSERT_TRUE(alloc_object_block(mem, "W/W_O", &eof, &a).ok());
  ASSERT_TRUE(alloc_object_block(mem, "W/W_O", &eof, &b).ok());
  uint8_t data[kObjBlockData] = {};
  ASSERT_TRUE(write_object_block(mem, "W/W_O", a, b, data).ok());
  ASSERT_TRUE(write_object_block(mem, "W/W_O", b, a, data).ok());
  std::vector<uint8_t> out;
  int32_t last = -1;
  EXPECT_TRUE(read_block_chain(mem, "W/W_O", a, eof, &out, &last).is_corruption());
  EXPECT_TRUE(read_block_chain(mem, "W/W_O", eof + 5, eof, &out, &last).is_corruption());
}

TEST_F(CacheTest, StaleHintsAreFoundAgainByName) {
  world("Demo");
  ASSERT_EQ(make("A", "Demo", "TAVI", "TAVI"), 0);
  ASSERT_EQ(make("B", "Demo", "TAVI", "TAVI"), 0);
  sob* a = obj("A", "Demo");
  ASSERT_EQ(slot(a, "v", "", "1"), 0);
  int32_t hint = cache_handle(a);
  int status = -1;
  EXPECT_EQ(refer_to("A", "Demo", hint, 0, 0, &status), a);
  flush();  // A's record is gone; its handle may now denote another record
  sob* b = obj("B", "Demo");
  int32_t hint_b = cache_handle(b);
  sob* again = refer_to("A", "Demo", hint, 0, 0, &status);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(status, kReferFound);
  EXPECT_STREQ(again->name, "A");
  EXPECT_EQ(value_of(again, "v"), "1");
  // A hint of another object never answers for this one.
  EXPECT_EQ(refer_to("A", "Demo", hint_b, 0, 0, &status), again);
  // A missing object answers "missing", not a record.
  EXPECT_EQ(refer_to("Nope", "Demo", 0, 0, 0, &status), nullptr);
  EXPECT_EQ(status, kReferMissing);
}

TEST_F(CacheTest, SameHomeSlotObjectsAreBothFoundAfterOneWasReadAgain) {
  world("Demo");
  // Characters after the sixteenth only add up in the name hash: two names that differ by a
  // swap there share a home slot.
  std::string first = "pppppppppppppppppab", second = "pppppppppppppppppba";
  auto home = [](const std::string& n) { return hash_name((n + "/Demo").c_str(), kHsobHome); };
  ASSERT_EQ(home(first), home(second));
  ASSERT_EQ(make(first.c_str(), "Demo", "TAVI", "TAVI"), 0);
  ASSERT_EQ(make(second.c_str(), "Demo", "TAVI", "TAVI"), 0);
  sob* x = obj(first.c_str(), "Demo");
  sob* y = obj(second.c_str(), "Demo");
  ASSERT_NE(x, y);
  ASSERT_EQ(cache_write_all(), 0);
  cache_touch(y);
  ASSERT_EQ(cache_tail(), x);
  int32_t x_slot = x->hsob_slot;
  ASSERT_EQ(cache_swap_out_one(nullptr), 0);  // x's slot is released; y stays on the chain
  EXPECT_EQ(cache_lookup(first.c_str(), "Demo"), nullptr);
  EXPECT_EQ(cache_lookup(second.c_str(), "Demo"), y);
  sob* x2 = obj(first.c_str(), "Demo");
  ASSERT_NE(x2, nullptr);
  EXPECT_EQ(x2->hsob_slot, x_slot);  // the first free slot of the chain, as a walk from the home finds
  EXPECT_EQ(cache_lookup(first.c_str(), "Demo"), x2);
  EXPECT_EQ(cache_lookup(second.c_str(), "Demo"), y);
}

// Records of one name in several worlds share the lookup's chain: each is found by name and
// world, the one entered first going leaves the others findable, and read again it is found
// as itself.
TEST_F(CacheTest, OneNameInTwoWorldsIsFoundPerWorldAsRecordsComeAndGo) {
  world("W1");
  world("W2");
  constexpr int kNames = 200;
  auto name = [](int i) { return "n" + std::to_string(i); };
  std::vector<sob*> in_w2;
  for (int i = 0; i < kNames; ++i) {
    ASSERT_EQ(make(name(i).c_str(), "W1", "TAVI", "TAVI"), 0);
    ASSERT_EQ(make(name(i).c_str(), "W2", "TAVI", "TAVI"), 0);
    in_w2.push_back(cache_lookup(name(i).c_str(), "W2"));
    ASSERT_NE(in_w2.back(), nullptr);
  }
  ASSERT_EQ(cache_write_all(), 0);
  for (sob* s : in_w2) cache_touch(s);  // the records of W1 are the least recently used
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(cache_swap_out_one(nullptr), 0);
  for (int i = 0; i < kNames; ++i) {
    EXPECT_EQ(cache_lookup(name(i).c_str(), "W1"), nullptr) << i;
    EXPECT_EQ(cache_lookup(name(i).c_str(), "W2"), in_w2[i]) << i;
  }
  for (int i = 0; i < kNames; ++i) {
    sob* again = obj(name(i).c_str(), "W1");
    ASSERT_NE(again, nullptr) << i;
    EXPECT_STREQ(again->world, "W1");
    EXPECT_EQ(cache_lookup(name(i).c_str(), "W1"), again) << i;
    EXPECT_EQ(cache_lookup(name(i).c_str(), "W2"), in_w2[i]) << i;
  }
  EXPECT_EQ(cache_lookup("n0", "W3"), nullptr);
  EXPECT_EQ(cache_lookup("n", "W1"), nullptr);
}

// Claims take the slot a walk from the home finds (the first free slot along the chain, else
// the next free slot after the chain's end, linked to it), whatever was released before:
// checked against that walk on a table of its own, over a mixed run of new and deleted
// records whose names crowd onto two home slots, lie on the first crowd's chain, or spread.
TEST_F(CacheTest, ClaimsTakeTheSlotAWalkFromTheHomeFinds) {
  std::vector<int32_t> link(kHsobSlots + 1, 0);
  std::vector<bool> taken(kHsobSlots + 1, false);
  auto walk = [&](int32_t i) {
    if (!taken[i]) return i;
    for (;;) {
      if (link[i] == 0) break;
      i = link[i];
      if (!taken[i]) return i;
    }
    int32_t f = -1;
    for (int32_t j = i + 1; j < kHsobSlots && f < 0; ++j)
      if (!taken[j] && link[j] == 0) f = j;
    for (int32_t j = 1; j <= i && f < 0; ++j)
      if (!taken[j] && link[j] == 0) f = j;
    link[i] = f;
    return f;
  };
  // Characters after the sixteenth only add up in the name hash: the arrangements of one
  // tail share a home slot.
  std::vector<std::string> names;
  for (int bits = 0; bits < 1024; ++bits) {
    if (__builtin_popcount(static_cast<unsigned>(bits)) != 5) continue;
    std::string tail;
    for (int b = 0; b < 10; ++b) tail += (bits >> b) & 1 ? 'a' : 'b';
    names.push_back("pppppppppppppppp" + tail);
    names.push_back("qqqqqqqqqqqqqqqq" + tail);
  }
  // Names at home in the slots right after the first crowd's home, which its chain takes as
  // overflow slots: their walks join that chain part of the way.
  for (int d1 = 0; d1 < 12; ++d1)
    for (int d2 = d1; d2 < 30; d2 += 2)
      if (d1 + d2 > 0)
        names.push_back("pppppppppppppppp" + std::string("bbbbbaaa") + static_cast<char>('a' + d1) +
                        static_cast<char>('a' + d2));
  for (int i = 0; i < 300; ++i) names.push_back("r" + std::to_string(i));
  std::vector<sob*> live;
  std::vector<bool> made(names.size(), false);
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 10000; ++step) {
    if (live.empty() || next(10) < 6) {
      std::size_t k = next(static_cast<uint32_t>(names.size()));
      if (made[k]) continue;
      sob* s = cache_new_object(names[k].c_str(), "Demo");
      ASSERT_NE(s, nullptr);
      int32_t home = hash_name((names[k] + "/Demo").c_str(), kHsobHome);
      int32_t want = walk(home);
      ASSERT_EQ(s->hsob_slot, want) << "step " << step << " " << names[k];
      taken[want] = true;
      made[k] = true;
      live.push_back(s);
    } else {
      std::size_t k = next(static_cast<uint32_t>(live.size()));
      sob* s = live[k];
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
      taken[s->hsob_slot] = false;
      made[static_cast<std::size_t>(
          std::find(names.begin(), names.end(), std::string(s->name)) - names.begin())] = false;
      ASSERT_EQ(cache_delete_object(s), 0);
    }
  }
  EXPECT_EQ(cache_count(), static_cast<int>(live.size()));
}

TEST_F(CacheTest, DeletingANeverStoredObjectLeavesTheFileUntouched) {
  world("Demo");
  ASSERT_EQ(make("N", "Demo", "TAVI", "TAVI"), 0);
  sob* n = obj("N", "Demo");
  ASSERT_EQ(slot(n, "v", "", "1"), 0);
  std::vector<uint8_t> before = mem_.files()[object_file_path("Demo")];
  cache_mark_deleted(n);
  cache_mark_changed(n);  // a later change does not bring a deleted object back
  EXPECT_EQ(save_state(n), kSaveDeletedNew);
  ASSERT_EQ(cache_delete_object(n), 0);
  EXPECT_EQ(mem_.files()[object_file_path("Demo")], before);
  // A stored object's chain goes back to the released chain.
  ASSERT_EQ(make("S", "Demo", "TAVI", "TAVI"), 0);
  sob* s = obj("S", "Demo");
  ASSERT_EQ(slot(s, "v", "", "1"), 0);
  ASSERT_EQ(cache_write_all(), 0);
  int32_t block = s->first_block;
  int32_t eof = req(kCodeGetEof, nullptr, "Demo").result;
  cache_mark_deleted(s);
  cache_mark_changed(s);
  EXPECT_EQ(save_state(s), kSaveDeletedStored);
  ASSERT_EQ(cache_delete_object(s), 0);
  int32_t link = 0;
  uint8_t data[kObjBlockData];
  ASSERT_TRUE(read_object_block(mem_, object_file_path("Demo"), eof, &link, data).ok());
  EXPECT_EQ(link, block);
}

TEST_F(CacheTest, ReadOnlyObjectFileWritesNothingAndSaysSo) {
  world("Ro");
  FaultyFileSystem faulty(mem_);
  cache_attach(&faulty);
  ASSERT_EQ(make("R", "Ro", "TAVI", "TAVI"), 0);
  faulty.fail_writes(Fault::kIoError, 0, "Ro_O");
  g.error_report = true;
  testing::internal::CaptureStdout();
  sob* r = obj("R", "Ro");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(slot(r, "v", "", "1"), 0);
  std::vector<uint8_t> before = mem_.files()[object_file_path("Ro")];
  EXPECT_EQ(cache_swap_out_all(), 0);
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_NE(out.find("Ro/Ro_O is read_only\n"), std::string::npos);
  EXPECT_NE(out.find("File object R/Ro is protected\n"), std::string::npos);
  EXPECT_EQ(mem_.files()[object_file_path("Ro")], before);
  EXPECT_EQ(cache_count(), 0);
  cache_attach(&mem_);
}

TEST_F(CacheTest, AnEighthObjectFileClosesTheLeastRecentlyUsed) {
  std::vector<std::string> worlds;
  for (int i = 0; i < 8; ++i) {
    worlds.push_back("W" + std::to_string(i));
    world(worlds.back().c_str());
  }
  for (int i = 0; i < 7; ++i) ASSERT_EQ(cache_open_object_file(worlds[i].c_str()), 0);
  ASSERT_EQ(cache_open_object_file("W0"), 0);  // W0 becomes the most recent; W1 the least
  ASSERT_EQ(cache_open_object_file("W7"), 0);
  std::vector<std::string> open = cache_open_files();
  ASSERT_EQ(open.size(), 7u);
  EXPECT_EQ(open.front(), "W7");
  EXPECT_EQ(std::find(open.begin(), open.end(), "W1"), open.end());
  EXPECT_NE(std::find(open.begin(), open.end(), "W0"), open.end());
  g.error_report = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(cache_open_object_file("Nowhere"), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Nowhere/Nowhere_O"), std::string::npos);
  g.error_report = false;
}

TEST_F(CacheTest, UpkeepKeepsAThousandObjectsAfterAPass) {
  world("Many");
  constexpr int kObjects = 1030;
  for (int i = 0; i < kObjects; ++i) {
    std::string n = "m" + std::to_string(i);
    ASSERT_EQ(make(n.c_str(), "Many", "TAVI", "TAVI"), 0);
    sob* s = obj(n.c_str(), "Many");
    ASSERT_NE(s, nullptr) << i;
    cache_mark_in_use(s);
  }
  EXPECT_EQ(cache_count(), kObjects);
  cache_end_of_pass();
  EXPECT_EQ(cache_count(), kCacheKeepAfterPass);
  for (sob* s = cache_head(); s != nullptr; s = s->next) EXPECT_FALSE(in_use(s));
  // The least recently used went, and were written as new objects.
  EXPECT_EQ(cache_lookup("m0", "Many"), nullptr);
  EXPECT_NE(cache_lookup("m1029", "Many"), nullptr);
  EXPECT_GE(req(kCodeGetFirstBlock, "m0", "Many").result, 0);
  cache_end_of_pass();
  EXPECT_EQ(cache_count(), kCacheKeepAfterPass);
}

TEST_F(CacheTest, TheBudgetSwapsOutTheLeastRecentlyUsedObjectsNotInUse) {
  world("Mem");
  // A value of 4,000 cells: about 160 blocks of the slot pool per object.
  std::string big = "(";
  for (int i = 0; i < 4000; ++i) big += "1 ";
  big += ")";
  Val* value = val(big.c_str());
  PoolCounters& pc = pool_counters();
  uint64_t start = pc.object_bytes;
  ASSERT_LT(start, kCacheBudget / 2);
  ASSERT_EQ(make("Keep", "Mem", "TAVI", "TAVI"), 0);
  sob* keep = obj("Keep", "Mem");
  ASSERT_EQ(PutProp(nullptr, keep, "v", kPutSlot | PNEW, nullptr, value, 0, false), 0);
  cache_mark_in_use(keep);
  int made = 0;
  bool swapped = false;
  for (; made < 400 && !swapped; ++made) {
    std::string n = "b" + std::to_string(made);
    ASSERT_EQ(make(n.c_str(), "Mem", "TAVI", "TAVI"), 0);
    sob* s = obj(n.c_str(), "Mem");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(PutProp(nullptr, s, "v", kPutSlot | PNEW, nullptr, value, 0, false), 0) << made;
    swapped = cache_lookup("b0", "Mem") == nullptr;
  }
  ASSERT_TRUE(swapped);
  EXPECT_LT(made, 400);
  EXPECT_LE(pc.object_bytes, kCacheBudget + 64 * kBlockSize);
  EXPECT_EQ(cache_lookup("Keep", "Mem"), keep);  // in use: never chosen
  // The swapped-out object was written and reads back whole.
  cache_clear_in_use(keep);
  sob* b0 = obj("b0", "Mem");
  ASSERT_NE(b0, nullptr);
  PropValue pv;
  ASSERT_EQ(getprop(nullptr, b0, kKindSlot, "v", 0, false, 0, 0, &pv), kPropFound);
  EXPECT_EQ(chain_length(sub_of(pv.second)), 4000);
  cache_reset();
  EXPECT_EQ(pc.object_bytes, start);
}


// A running body holds a pin on its owner: when the owner's record dies meanwhile (here: every
// record swapped out), its method pool stays whole until the pin is let go, nested pins
// included, and then goes back like any released pool.
TEST_F(CacheTest, APinnedMethodPoolOutlivesItsRecordUntilThePinIsLetGo) {
  world("W");
  ASSERT_EQ(make("Owner", "W", "TAVI", "TAVI"), 0);
  sob* owner = obj("Owner", "W");
  ASSERT_EQ(method(owner, "m:", "?x", "((?x +: 1) (the body is still here))"), 0);
  PropValue pv;
  ASSERT_EQ(getprop(nullptr, owner, kKindMethod, "m:", 0, false, 0, 0, &pv), kPropFound);
  Val* body = pv.second;
  const std::string text = print_to_string(body, 0, false);
  PoolCounters& pc = pool_counters();
  const uint64_t pool_bytes = uint64_t{owner->method_pool.count} * kBlockSize;
  ASSERT_GT(pool_bytes, 0u);
  int outer = cache_pin_methods(owner);
  int inner = cache_pin_methods(owner);
  ASSERT_EQ(cache_swap_out_all(), 0);
  EXPECT_EQ(cache_lookup("Owner", "W"), nullptr);
  EXPECT_EQ(print_to_string(body, 0, false), text);
  cache_unpin_methods(inner);
  EXPECT_EQ(print_to_string(body, 0, false), text);
  const uint64_t pinned = pc.object_bytes;
  EXPECT_GE(pinned, pool_bytes);
  cache_unpin_methods(outer);
  EXPECT_EQ(pinned - pc.object_bytes, pool_bytes);
  // A pin on a record that lives on changes nothing.
  sob* again = obj("Owner", "W");
  ASSERT_NE(again, nullptr);
  int pin = cache_pin_methods(again);
  cache_unpin_methods(pin);
  EXPECT_EQ(value_of(again, "m:", kKindMethod), text);
}

}  // namespace
}  // namespace quarn::odbtest
