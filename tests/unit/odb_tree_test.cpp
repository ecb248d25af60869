// Tests of the structure store through tree requests only: worlds, objects, property names,
// arcs and the searches along them, persistence and residency.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "../fixtures/odb/tree_fixture.h"
#include "core/catalogue.h"
#include "odb/tree/tree_memo.h"
#include "odb/tree/tree_request.h"

namespace quarn::odbtest {
namespace {

using Names = std::vector<std::string>;

TEST(OdbTreeClosed, EveryRequestAnswersNoDatabaseAndReportGivesUp) {
  MemFileSystem mem;
  tree_attach(&mem);
  g.odb_open = false;
  for (int code : {kCodeInit, kCodeCreateWorld, kCodeSearchMethod, kCodeListWorlds, kCodeNoop}) {
    TreeRequest r;
    r.code = code;
    r.world1 = "W";
    tree_request(r);
    EXPECT_EQ(r.result, kResultNoDatabase) << code;
    testing::internal::CaptureStdout();
    EXPECT_EQ(report_request(r), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Activate TAVI Browser and select a base!\n");
  }
  EXPECT_TRUE(mem.files().empty());
  tree_attach(nullptr);
}

// --- Worlds --------------------------------------------------------------------------------

TEST_F(TreeTest, WorldNamesThatCouldLeaveTheDirectoryAreRefused) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"W", true},       {"ABCDEFGHIJKL", true}, {"ABCDEFGHIJKLM", false}, {"", false},
      {".", false},      {"..", false},          {"a/b", false},           {"a\\b", false},
      {"x\x01y", false}, {"\x7f", false},        {"..x", true},
  };
  for (const Case& c : cases) {
    std::size_t files_before = mem_.files().size();
    testing::internal::CaptureStdout();
    int32_t rc = mkw(c.name);
    std::string out = testing::internal::GetCapturedStdout();
    if (c.ok) {
      EXPECT_EQ(rc, 0) << c.name;
      EXPECT_TRUE(fs_->exists(std::string(c.name) + "/" + c.name)) << c.name;
    } else {
      EXPECT_EQ(rc, -kErrBadName) << c.name;
      EXPECT_NE(out.find("World name"), std::string::npos) << c.name;
      EXPECT_EQ(mem_.files().size(), files_before) << c.name;
    }
  }
  testing::internal::CaptureStdout();
  mkw("ABCDEFGHIJKLM");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "World name is too long\n");
}

TEST_F(TreeTest, WorldsAreCreatedListedFlaggedAndDeleted) {
  ASSERT_EQ(mkw("Demo"), 0);
  EXPECT_EQ(mkw("Demo"), -2);
  ASSERT_EQ(mkw("Empty"), 0);
  EXPECT_EQ(list(kCodeListWorlds, nullptr, nullptr), (Names{"TAVI", "Demo", "Empty"}));

  // 302 sets the trace bit, 300 reads it, 303 stores the low four bits, 301 clears the bit.
  EXPECT_EQ(req(kCodeWorldFlags, nullptr, "Demo", nullptr, nullptr, nullptr, 302).result, 0);
  TreeRequest r = req(kCodeWorldFlags, nullptr, "Demo", nullptr, nullptr, nullptr, 300);
  EXPECT_EQ(r.result, kWorldTraced);
  EXPECT_EQ(r.world_flags, kWorldTraced);
  TreeRequest traced = req(kCodeListWorlds, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(names_of(traced.list), (Names{"Demo"}));
  TreeRequest set;
  set.code = kCodeWorldFlags;
  set.world1 = "Demo";
  set.result = 303;
  set.world_flags = kWorldWriteProtected | kWorldTraced;
  tree_request(set);
  EXPECT_EQ(set.world_flags, kWorldWriteProtected | kWorldTraced);
  req(kCodeWorldFlags, nullptr, "Demo", nullptr, nullptr, nullptr, 301);
  EXPECT_EQ(req(kCodeWorldFlags, nullptr, "Demo", nullptr, nullptr, nullptr, 300).result,
            kWorldWriteProtected);
  EXPECT_EQ(req(kCodeWorldFlags, nullptr, "Nope", nullptr, nullptr, nullptr, 300).result, -1);

  // A world with objects cannot be deleted; an empty one can, with its files.
  ASSERT_EQ(make("Thing", "Empty", "TAVI", "TAVI"), 1);
  EXPECT_EQ(req(kCodeDeleteWorld, nullptr, "Empty").result, -2);
  EXPECT_EQ(req(kCodeDeleteObject, "Thing", "Empty").result, 1);
  EXPECT_EQ(req(kCodeDeleteWorld, nullptr, "Empty").result, 0);
  EXPECT_FALSE(fs_->exists("Empty/Empty"));
  EXPECT_FALSE(fs_->exists("Empty/1Empty"));
  EXPECT_EQ(req(kCodeDeleteWorld, nullptr, "Empty").result, -1);
  EXPECT_EQ(req(kCodeDeleteWorld, nullptr, "TAVI").result, -2);
  EXPECT_EQ(list(kCodeListWorlds, nullptr, nullptr), (Names{"TAVI", "Demo"}));
}

TEST_F(TreeTest, EofbnrAndFirstBlocksAreStoredPerWorldAndObject) {
  ASSERT_EQ(mkw("W"), 0);
  EXPECT_EQ(req(kCodePutEof, nullptr, "W", nullptr, nullptr, nullptr, 7).result, 0);
  EXPECT_EQ(req(kCodeGetEof, nullptr, "W").result, 7);
  EXPECT_EQ(req(kCodeGetEof, nullptr, "X").result, -1);
  EXPECT_EQ(req(kCodeGetFirstBlock, "TAVI", "TAVI").result, 0);
  ASSERT_EQ(make("o", "W", "TAVI", "TAVI"), 1);
  EXPECT_EQ(req(kCodeGetFirstBlock, "o", "W").result, 1);  // the create flag until stored
  EXPECT_EQ(req(kCodeSetFirstBlock, "o", "W", nullptr, nullptr, nullptr, 42).result, 0);
  EXPECT_EQ(req(kCodeGetFirstBlock, "o", "W").result, 42);
  EXPECT_EQ(req(kCodeGetFirstBlock, "p", "W").result, -1);
  EXPECT_EQ(req(kCodeGetFirstBlock, "o", "Z").result, -3);
  reload();
  EXPECT_EQ(req(kCodeGetEof, nullptr, "W").result, 7);
  EXPECT_EQ(req(kCodeGetFirstBlock, "o", "W").result, 42);
}

// The object cache trusts an object found in one located generation without asking again:
// the requests that keep it advance only the query generation; those that may remove an
// object or change its world's flags advance both.
TEST_F(TreeTest, LocatedGenerationMovesOnlyWhenAnObjectMayGoOrChangeFlags) {
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("o", "W", "TAVI", "TAVI"), 1);
  uint64_t located = tree_located_generation();
  uint64_t queries = tree_generation();
  ASSERT_EQ(make("p", "W", "o", "W"), 1);
  EXPECT_GE(give(1, "o", "W", "v"), 0);
  EXPECT_EQ(req(kCodeSetFirstBlock, "o", "W", nullptr, nullptr, nullptr, 42).result, 0);
  EXPECT_EQ(req(kCodePutEof, nullptr, "W", nullptr, nullptr, nullptr, 7).result, 0);
  EXPECT_EQ(tree_located_generation(), located);
  EXPECT_GT(tree_generation(), queries);

  struct Case {
    const char* what;
    int32_t code;
    const char* name;
    int32_t result;
  } moving[] = {
      {"world flags", kCodeWorldFlags, nullptr, 302},
      {"remove arc", kCodeRemoveArc, "p", 0},
      {"delete object", kCodeDeleteObject, "p", 0},
  };
  for (const Case& c : moving) {
    located = tree_located_generation();
    if (c.code == kCodeRemoveArc) unarc("p", "W", "o", "W");
    else req(c.code, c.name, "W", nullptr, nullptr, nullptr, c.result);
    EXPECT_GT(tree_located_generation(), located) << c.what;
  }
}

// --- Objects and property names ------------------------------------------------------------

TEST_F(TreeTest, ObjectsAreCreatedOnceAndListedWithTheirKind) {
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("top", "W", "TAVI", "TAVI"), 1);
  ASSERT_EQ(make("child", "W", "top", "W"), 1);
  EXPECT_EQ(make("child", "W", "top", "W"), -10);
  EXPECT_EQ(make("x", "W", "nobody", "W"), -3);
  EXPECT_EQ(make("x", "Nowhere", "TAVI", "TAVI"), -2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(make("a/b", "W", "top", "W"), -kErrBadName);
  EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
  EXPECT_EQ(list(kCodeListObjects, nullptr, "W"), (Names{"top/W", "child/W"}));
  EXPECT_EQ(list(kCodeListTopObjects, nullptr, "W"), (Names{"top/W"}));
  EXPECT_EQ(list(kCodeListTopObjects, nullptr, "TAVI"), (Names{"TAVI/TAVI"}));

  // An object with sons is not deleted; the refusal can list the sons.
  TreeRequest r = req(kCodeDeleteObject, "top", "W", nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(r.result, -3);
  EXPECT_EQ(names_of(r.list), (Names{"child/W"}));
  EXPECT_EQ(req(kCodeDeleteObject, "child", "W").result, 1);
  EXPECT_EQ(req(kCodeDeleteObject, "child", "W").result, -2);
  EXPECT_EQ(list(kCodeSons, "top", "W"), Names{});
  // The name is free again.
  EXPECT_EQ(make("child", "W", "top", "W"), 1);
}

TEST_F(TreeTest, PropertyNamesAreEnteredAndRemovedPerKind) {
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("o", "W", "TAVI", "TAVI"), 1);
  ASSERT_EQ(make("p", "W", "TAVI", "TAVI"), 1);
  EXPECT_EQ(give(0, "o", "W", "run"), 1);
  EXPECT_EQ(give(0, "o", "W", "run"), -3);
  EXPECT_EQ(give(1, "o", "W", "run"), 1);  // another kind, another entry
  EXPECT_EQ(give(0, "p", "W", "run"), 1);
  EXPECT_EQ(give(0, "q", "W", "run"), -1);
  EXPECT_EQ(holder(0, "p", "W", "run"), "p/W");

  EXPECT_EQ(req(kCodeOuttabMethod, "o", "W", nullptr, nullptr, "walk").result, -2);
  EXPECT_EQ(req(kCodeOuttabMethod, "o", "W", nullptr, nullptr, "run").result, 0);
  EXPECT_EQ(req(kCodeOuttabMethod, "o", "W", nullptr, nullptr, "run").result, -4);
  EXPECT_EQ(req(kCodeOuttabMethod, "q", "W", nullptr, nullptr, "run").result, -1);
  EXPECT_EQ(req(kCodeOuttabMethod, "o", "Z", nullptr, nullptr, "run").result, -3);
  EXPECT_EQ(holder(0, "o", "W", "run", kOptOwnOnly), "-1");
  EXPECT_EQ(holder(1, "o", "W", "run", kOptOwnOnly), "o/W");

  // Names longer than 127 bytes are matched on their first 127.
  std::string long_name(200, 'n');
  EXPECT_EQ(give(2, "o", "W", long_name.c_str()), 1);
  EXPECT_EQ(holder(2, "o", "W", long_name.substr(0, 127).c_str(), kOptOwnOnly), "o/W");

  // Many properties spill into further property blocks and survive a reload.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(give(0, "p", "W", ("m" + std::to_string(i)).c_str()), 1);
  reload();
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(holder(0, "p", "W", ("m" + std::to_string(i)).c_str(), kOptOwnOnly), "p/W") << i;
}

TEST_F(TreeTest, FindByNameSearchesTheCurrentWorldFirstThenTheOthers) {
  ASSERT_EQ(mkw("A"), 0);
  ASSERT_EQ(mkw("B"), 0);
  ASSERT_EQ(make("same", "A", "TAVI", "TAVI"), 1);
  ASSERT_EQ(make("same", "B", "TAVI", "TAVI"), 1);
  tree_set_current_world("B");
  TreeRequest r = req(kCodeFindName, "same");
  EXPECT_EQ(r.result, 0);
  EXPECT_STREQ(r.world1_buf, "B");
  EXPECT_EQ(req(kCodeFindName, "none").result, -2);

  // With a list of searched worlds, repeated requests find every world holding the name.
  std::vector<int32_t> searched;
  Names found;
  for (;;) {
    TreeRequest f;
    f.code = kCodeFindName;
    f.name1 = "same";
    f.options = kOptOwnWorld;
    f.searched = &searched;
    tree_request(f);
    if (f.result < 0) break;
    found.push_back(f.world1_buf);
  }
  EXPECT_EQ(found, (Names{"B", "A"}));
}

// --- Arcs ----------------------------------------------------------------------------------

// A small graph: in world A, Base under TAVI/TAVI (another world), Mid under Base and Leaf
// under Mid (one Wstg); in world B, Ext under TAVI/TAVI.
class ArcTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    ASSERT_EQ(mkw("A"), 0);
    ASSERT_EQ(mkw("B"), 0);
    ASSERT_EQ(make("Base", "A", "TAVI", "TAVI"), 1);
    ASSERT_EQ(make("Mid", "A", "Base", "A"), 1);
    ASSERT_EQ(make("Leaf", "A", "Mid", "A"), 1);
    ASSERT_EQ(make("Ext", "B", "TAVI", "TAVI"), 1);
  }
};

// The write-back asks for fathers as (name, world) pairs: the same objects in the same order
// as the list, within a world string (Mid/A) and across worlds (Ext/B), and none on an error.
TEST_F(ArcTest, FathersAsPairsMatchTheList) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  ASSERT_EQ(arc("Ext", "B", "Leaf", "A"), 1);
  auto pairs = [](int32_t code, const char* o, const char* w, int32_t* result) {
    Pairs out;
    TreeRequest r;
    r.code = code;
    r.name1 = o;
    r.world1 = w;
    r.pairs = &out;
    tree_request(r);
    *result = r.result;
    return out;
  };
  int32_t rc = 0;
  EXPECT_EQ(pairs(kCodeFathers, "Ext", "B", &rc), (Pairs{{"TAVI", "TAVI"}, {"Leaf", "A"}}));
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(pairs(kCodeFathers, "Leaf", "A", &rc), (Pairs{{"Mid", "A"}}));
  EXPECT_EQ(pairs(kCodeSons, "Leaf", "A", &rc), (Pairs{{"Ext", "B"}}));
  EXPECT_EQ(list(kCodeFathers, "Ext", "B"), (Names{"TAVI/TAVI", "Leaf/A"}));
  EXPECT_TRUE(pairs(kCodeFathers, "Nobody", "A", &rc).empty());
  EXPECT_EQ(rc, -3);
}

TEST_F(ArcTest, CyclesAndDuplicateArcsAreRefusedAndChangeNothing) {
  EXPECT_EQ(arc("Base", "A", "Base", "A"), -4);  // to itself
  EXPECT_EQ(arc("Base", "A", "Leaf", "A"), -4);  // through the Wstg
  ASSERT_EQ(arc("Ext", "B", "Leaf", "A"), 1);
  EXPECT_EQ(arc("Base", "A", "Ext", "B"), -4);   // through another world
  EXPECT_EQ(arc("TAVI", "TAVI", "Ext", "B"), -4);
  EXPECT_EQ(arc("Leaf", "A", "Mid", "A"), -9);   // exists inside the Wstg
  EXPECT_EQ(arc("Ext", "B", "Leaf", "A"), -7);   // exists across worlds
  EXPECT_EQ(list(kCodeFathers, "Ext", "B"), (Names{"TAVI/TAVI", "Leaf/A"}));
  EXPECT_EQ(list(kCodeSons, "Leaf", "A"), (Names{"Ext/B"}));
  EXPECT_EQ(list(kCodeFathers, "Base", "A"), (Names{"TAVI/TAVI"}));
  // Variant and world mismatches.
  EXPECT_EQ(req(kCodeAddArc + 0, "Ext", "B", "Mid", "A").result, -8);
  EXPECT_EQ(arc("Nobody", "A", "Mid", "A"), -11);
}

// A father with many sons, in its own world and under the same names in another: a son of one
// name in the other world is a new arc, every repeated arc is refused, and after a removal the
// arc can be made again and comes last.
TEST_F(ArcTest, LongSonListsTellArcsApartByNameAndWorld) {
  constexpr int kSons = 40;
  ASSERT_EQ(make("F", "A", "TAVI", "TAVI"), 1);
  Names sons;
  for (int i = 0; i < kSons; ++i) {
    std::string n = "S" + std::to_string(i);
    ASSERT_EQ(make(n.c_str(), "A", "F", "A"), 1) << n;
    sons.push_back(n + "/A");
  }
  for (int i = 0; i < kSons; ++i) {
    std::string n = "S" + std::to_string(i);
    ASSERT_EQ(make(n.c_str(), "B", "TAVI", "TAVI"), 1) << n;
    ASSERT_EQ(arc(n.c_str(), "B", "F", "A"), 1) << n;
    sons.push_back(n + "/B");
  }
  for (int i = 0; i < kSons; ++i) {
    std::string n = "S" + std::to_string(i);
    EXPECT_LT(arc(n.c_str(), "A", "F", "A"), 0) << n;
    EXPECT_LT(arc(n.c_str(), "B", "F", "A"), 0) << n;
  }
  EXPECT_EQ(list(kCodeSons, "F", "A"), sons);
  ASSERT_EQ(unarc("S7", "B", "F", "A").result, 1);
  EXPECT_LT(arc("S8", "B", "F", "A"), 0);
  EXPECT_EQ(arc("S7", "B", "F", "A"), 1);
  sons.erase(std::find(sons.begin(), sons.end(), "S7/B"));
  sons.push_back("S7/B");
  EXPECT_EQ(list(kCodeSons, "F", "A"), sons);
}

TEST_F(ArcTest, RemovalKeepsTheOnlyFatherOfAnObjectWithSons) {
  EXPECT_EQ(unarc("Mid", "A", "Base", "A").result, -6);
  EXPECT_EQ(unarc("Leaf", "A", "Base", "A").result, -10);  // no such arc
  // Leaf is the only son of Mid and Mid its only father.
  EXPECT_EQ(unarc("Leaf", "A", "Mid", "A").result, -12);
  ASSERT_EQ(make("Leaf2", "A", "Mid", "A"), 1);
  // Now Mid has two sons: removing Leaf's only father deletes Leaf from the tree.
  TreeRequest r = unarc("Leaf", "A", "Mid", "A");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(list(kCodeListObjects, nullptr, "A"), (Names{"Base/A", "Mid/A", "Leaf2/A"}));
  EXPECT_EQ(list(kCodeSons, "Mid", "A"), (Names{"Leaf2/A"}));
  EXPECT_EQ(unarc("Leaf", "A", "Mid", "A").result, -4);
}

TEST_F(ArcTest, ArcsAcrossWorldsSetTheKindLetter) {
  ASSERT_EQ(arc("Mid", "A", "Ext", "B"), 1);
  EXPECT_EQ(list(kCodeListTopObjects, nullptr, "A"), (Names{"Base/A", "Mid/A"}));
  EXPECT_EQ(unarc("Mid", "A", "Ext", "B").result, 1);
  EXPECT_EQ(list(kCodeListTopObjects, nullptr, "A"), (Names{"Base/A"}));
  // The first father only, in the second-name buffers.
  ASSERT_EQ(arc("Mid", "A", "Ext", "B"), 1);
  TreeRequest r = req(kCodeFathers, "Mid", "A", nullptr, nullptr, nullptr, -1);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.list, nullptr);
  EXPECT_STREQ(r.name2_buf, "Base");
  EXPECT_STREQ(r.world2_buf, "A");
  EXPECT_EQ(req(kCodeFathers, "Nobody", "A").result, -3);
  EXPECT_EQ(req(kCodeFathers, "Mid", "Nowhere").result, -2);
}

TEST_F(ArcTest, WriteProtectedWorldsRefuseArcs) {
  TreeRequest set;
  set.code = kCodeWorldFlags;
  set.world1 = "B";
  set.result = 303;
  set.world_flags = kWorldWriteProtected;
  tree_request(set);
  EXPECT_EQ(arc("Mid", "A", "Ext", "B"), -12);
  EXPECT_EQ(arc("Ext", "B", "Mid", "A"), -13);
  EXPECT_EQ(make("New", "B", "TAVI", "TAVI"), -13);
}

TEST_F(ArcTest, IsAFollowsArcsInsideAndAcrossWorldStrings) {
  ASSERT_EQ(arc("Ext", "B", "Leaf", "A"), 1);
  struct Case {
    const char *o, *ow, *t, *tw;
    int32_t result;
  } cases[] = {
      {"Leaf", "A", "Leaf", "A", 1},  {"Leaf", "A", "Base", "A", 1},
      {"Ext", "B", "Base", "A", 1},   {"Ext", "B", "TAVI", "TAVI", 0},
      {"Base", "A", "Leaf", "A", -7}, {"Mid", "A", "Ext", "B", -7},
      {"Nobody", "A", "Base", "A", -2}, {"Leaf", "A", "Base", "Z", -5},
      {"Leaf", "A", "Nobody", "A", -6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(req(kCodeIsA, c.o, c.ow, c.t, c.tw).result, c.result)
        << c.o << "/" << c.ow << " isa " << c.t << "/" << c.tw;
}

// --- Searches ------------------------------------------------------------------------------

TEST_F(ArcTest, NearestHolderHonoursEveryOption) {
  ASSERT_EQ(give(0, "Leaf", "A", "m"), 1);
  ASSERT_EQ(give(0, "Base", "A", "m"), 1);
  ASSERT_EQ(give(0, "TAVI", "TAVI", "t"), 0);  // TAVI/TAVI is stored at block 0
  ASSERT_EQ(give(0, "Mid", "A", "d"), 1);
  struct Case {
    const char* obj;
    const char* prop;
    int32_t options;
    const char* view;
    std::string expect;
  } cases[] = {
      {"Leaf", "m", 0, nullptr, "Leaf/A"},
      {"Leaf", "m", kOptSkipSelf, nullptr, "Base/A"},
      {"Mid", "m", kOptOwnOnly, nullptr, "-1"},
      {"Leaf", "m", kOptOwnOnly, nullptr, "Leaf/A"},
      {"Leaf", "d", kOptDirectFathers, nullptr, "Mid/A"},
      {"Leaf", "m", kOptDirectFathers | kOptSkipSelf, nullptr, "-1"},  // Base is two up
      {"Leaf", "t", 0, nullptr, "-1"},                // TAVI/TAVI lies in another world
      {"Leaf", "t", kOptOtherWorlds, nullptr, "TAVI/TAVI"},
      {"Base", "t", kOptDirectFathers, nullptr, "-1"},
      {"Base", "t", kOptDirectFathers | kOptOtherWorlds, nullptr, "TAVI/TAVI"},
      {"Leaf", "m", kOptViewedAs, "Mid", "Base/A"},
      {"Leaf", "m", kOptViewedAs | kOptSkipSelf, "Base", "-1"},
      {"Mid", "m", kOptViewedAs, "Leaf", "-7"},      // Leaf is no ancestor of Mid
      {"Leaf", "x", kOptOtherWorlds, nullptr, "-1"},
      {"Nobody", "m", 0, nullptr, "-2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(holder(0, c.obj, "A", c.prop, c.options, c.view, c.view ? "A" : nullptr), c.expect)
        << c.obj << " " << c.prop << " options " << c.options;
  EXPECT_EQ(holder(0, "Leaf", "Z", "m"), "-3");
  // The holder's first block and the property's own number come back.
  TreeRequest r = req(kCodeSearchMethod, "Leaf", "A", nullptr, nullptr, "m", 0, kOptSkipSelf);
  EXPECT_EQ(r.result, 1);
  EXPECT_GE(r.code, 0);
  EXPECT_LT(r.code, 16);
}

TEST_F(TreeTest, AncestorsInAWstgAreVisitedFromTheMostSpecificAfterReverseArcs) {
  // Created R, P1, P2, P3 (dense 0..3); then P2 under P3 and P1 under P2: the order of
  // specificity is the reverse of creation.
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("R", "W", "TAVI", "TAVI"), 1);
  for (const char* p : {"P1", "P2", "P3"}) ASSERT_EQ(make(p, "W", "R", "W"), 1);
  ASSERT_EQ(arc("P2", "W", "P3", "W"), 1);
  ASSERT_EQ(arc("P1", "W", "P2", "W"), 1);
  for (const char* p : {"R", "P2", "P3"}) ASSERT_EQ(give(0, p, "W", "q"), 1);
  EXPECT_EQ(holder(0, "P1", "W", "q"), "P2/W");
  EXPECT_EQ(iterate(0, "P1", "W", "q"), (Names{"P2/W", "P3/W", "R/W"}));
  EXPECT_EQ(req(kCodeIsA, "P1", "W", "P3", "W").result, 1);
  EXPECT_EQ(arc("P3", "W", "P1", "W"), -4);
  // Removing P2 -> P3 recomputes the closure: P3 is no longer above P1.
  EXPECT_EQ(unarc("P2", "W", "P3", "W").result, 1);
  EXPECT_EQ(req(kCodeIsA, "P1", "W", "P3", "W").result, -7);
  EXPECT_EQ(iterate(0, "P1", "W", "q"), (Names{"P2/W", "R/W"}));
  reload();
  EXPECT_EQ(iterate(0, "P1", "W", "q"), (Names{"P2/W", "R/W"}));
}

TEST_F(TreeTest, InWstgAncestorIsFoundBeforeAFatherInAnotherWorld) {
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(mkw("X"), 0);
  ASSERT_EQ(make("Far", "X", "TAVI", "TAVI"), 1);
  ASSERT_EQ(make("Near", "W", "TAVI", "TAVI"), 1);
  ASSERT_EQ(make("Son", "W", "Far", "X"), 1);
  ASSERT_EQ(arc("Son", "W", "Near", "W"), 1);
  ASSERT_EQ(give(0, "Far", "X", "p"), 1);
  ASSERT_EQ(give(0, "Near", "W", "p"), 1);
  EXPECT_EQ(holder(0, "Son", "W", "p", kOptOtherWorlds), "Near/W");
  EXPECT_EQ(iterate(0, "Son", "W", "p", kOptOtherWorlds), (Names{"Near/W", "Far/X"}));
}

// More than 16 objects in a world: arcs between world strings of one world.
TEST_F(TreeTest, ArcsBetweenWorldStringsOfOneWorld) {
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("Root", "W", "TAVI", "TAVI"), 1);
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(make(("o" + std::to_string(i)).c_str(), "W", "Root", "W"), 1) << i;
  EXPECT_TRUE(fs_->exists("W/2W"));
  // o19 lies in the second Wstg; chain it under o0 of the first.
  ASSERT_EQ(arc("o19", "W", "o0", "W"), 1);
  EXPECT_EQ(arc("o19", "W", "o0", "W"), -7);
  EXPECT_EQ(arc("o0", "W", "o19", "W"), -4);
  ASSERT_EQ(give(1, "o0", "W", "slot"), 1);
  EXPECT_EQ(holder(1, "o19", "W", "slot", kOptSkipSelf), "o0/W");
  ASSERT_EQ(give(1, "Root", "W", "slot"), 1);
  // Fathers outside the Wstg are visited breadth-first in the order the arcs were added.
  EXPECT_EQ(iterate(1, "o19", "W", "slot"), (Names{"Root/W", "o0/W"}));
  EXPECT_EQ(list(kCodeFathers, "o19", "W"), (Names{"Root/W", "o0/W"}));
  EXPECT_EQ(list(kCodeSons, "o0", "W"), (Names{"o19/W"}));
  ASSERT_EQ(give(1, "o19", "W", "slot"), 1);
  EXPECT_EQ(list(kCodeDescendantHolders + 1, "Root", "W", "slot"),
            (Names{"Root/W", "o0/W", "o19/W"}));
  reload();
  EXPECT_EQ(list(kCodeFathers, "o19", "W"), (Names{"Root/W", "o0/W"}));
  EXPECT_EQ(iterate(1, "o19", "W", "slot", kOptSkipSelf), (Names{"Root/W", "o0/W"}));
  EXPECT_EQ(unarc("o19", "W", "o0", "W").result, 1);
  EXPECT_EQ(list(kCodeSons, "o0", "W"), Names{});
  EXPECT_EQ(iterate(1, "o19", "W", "slot", kOptSkipSelf), (Names{"Root/W"}));
}

TEST_F(ArcTest, IterationsListsAndScansOverHolders) {
  ASSERT_EQ(give(2, "Leaf", "A", "v"), 1);
  ASSERT_EQ(give(2, "Base", "A", "v"), 1);
  ASSERT_EQ(give(2, "Ext", "B", "v"), 1);
  ASSERT_EQ(arc("Ext", "B", "Leaf", "A"), 1);
  EXPECT_EQ(iterate(2, "Ext", "B", "v", kOptOtherWorlds), (Names{"Ext/B", "Leaf/A", "Base/A"}));
  // 112 after the last holder answers error 1.
  TreeRequest r = req(kCodeIterStart + 2, "Leaf", "A", nullptr, nullptr, "v");
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(req(kCodeIterNext).result, 1);  // Base
  EXPECT_EQ(req(kCodeIterNext).result, -1);
  EXPECT_EQ(req(kCodeIterNext).result, -1);
  req(kCodeIterReleaseAll);
  EXPECT_EQ(req(kCodeIterNext).result, -1);

  TreeRequest anc = req(kCodeAncestorHolders + 2, "Ext", "B", nullptr, nullptr, "v", 0,
                        kOptOtherWorlds);
  EXPECT_EQ(names_of(anc.list), (Names{"Ext/B", "Leaf/A", "Base/A"}));
  EXPECT_EQ(req(kCodeAncestorHolders + 2, "Mid", "A", nullptr, nullptr, "none").result, -1);
  EXPECT_EQ(list(kCodeDescendantHolders + 2, "Base", "A", "v"), (Names{"Base/A", "Leaf/A", "Ext/B"}));
  EXPECT_EQ(list(kCodeDescendantHolders + 2, "Base", "A", "v", "B"), (Names{"Ext/B"}));
  EXPECT_EQ(list(kCodeAllHolders + 2, nullptr, nullptr, "v"), (Names{"Base/A", "Leaf/A", "Ext/B"}));
  EXPECT_EQ(list(kCodeWorldHolders + 2, nullptr, "A", "v"), (Names{"Base/A", "Leaf/A"}));
  TreeRequest first = req(kCodeFirstInWorld + 2, nullptr, "B", nullptr, nullptr, "v");
  EXPECT_EQ(first.result, 1);
  EXPECT_STREQ(first.name1_buf, "Ext");
  EXPECT_EQ(req(kCodeFirstInWorld + 2, nullptr, "B", nullptr, nullptr, "w").result, -1);
  TreeRequest any = req(kCodeFirstAnyMethod + 2, nullptr, nullptr, nullptr, nullptr, "v");
  EXPECT_STREQ(any.world1_buf, "A");
}

TEST_F(ArcTest, DeletingAnObjectReleasesItsArcsOnTheFatherSide) {
  ASSERT_EQ(arc("Ext", "B", "Leaf", "A"), 1);
  ASSERT_EQ(arc("Ext", "B", "Mid", "A"), 1);
  EXPECT_EQ(req(kCodeDeleteObject, "Ext", "B").result, 1);
  EXPECT_EQ(list(kCodeSons, "Leaf", "A"), Names{});
  EXPECT_EQ(list(kCodeSons, "Mid", "A"), (Names{"Leaf/A"}));
  EXPECT_EQ(list(kCodeSons, "TAVI", "TAVI"), (Names{"Base/A"}));
  // Leaf has no sons any more: its only father, Mid, can be removed... but Mid has only Leaf.
  EXPECT_EQ(unarc("Leaf", "A", "Mid", "A").result, -12);
  EXPECT_EQ(req(kCodeDeleteObject, "Leaf", "A").result, 1);
  EXPECT_EQ(req(kCodeDeleteObject, "Mid", "A").result, 1);
  reload();
  EXPECT_EQ(list(kCodeListObjects, nullptr, "A"), (Names{"Base/A"}));
  EXPECT_EQ(list(kCodeListObjects, nullptr, "B"), Names{});
}

TEST_F(TreeTest, DenseNumbersStayUniqueAfterDeletions) {
  // Deleting in the middle and creating again must not give two objects one place in the
  // order: the order decides which ancestor is more specific.
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("R", "W", "TAVI", "TAVI"), 1);
  ASSERT_EQ(make("a", "W", "R", "W"), 1);
  ASSERT_EQ(make("b", "W", "a", "W"), 1);
  ASSERT_EQ(make("gone", "W", "R", "W"), 1);
  ASSERT_EQ(req(kCodeDeleteObject, "gone", "W").result, 1);
  ASSERT_EQ(make("c", "W", "b", "W"), 1);
  ASSERT_EQ(make("d", "W", "c", "W"), 1);
  for (const char* p : {"R", "a", "b", "c"}) ASSERT_EQ(give(0, p, "W", "q"), 1);
  EXPECT_EQ(iterate(0, "d", "W", "q"), (Names{"c/W", "b/W", "a/W", "R/W"}));
  reload();  // the reader checks that the order is a topological one
  EXPECT_EQ(iterate(0, "d", "W", "q"), (Names{"c/W", "b/W", "a/W", "R/W"}));
}

TEST_F(TreeTest, RestoreModePutsANewObjectWhereTheLastDeletionFreedRoom) {
  // Root and o0..o14 fill the first world string, o15..o19 go into the second.
  ASSERT_EQ(mkw("W"), 0);
  ASSERT_EQ(make("Root", "W", "TAVI", "TAVI"), 1);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(make(("o" + std::to_string(i)).c_str(), "W", "Root", "W"), 1);
  auto sons_after = [&](bool restore) {
    req(restore ? kCodeRestoreOn : kCodeRestoreOff);
    g.undo_level = 1;  // inside an undoable step the stack of freed blocks is kept
    EXPECT_EQ(req(kCodeDeleteObject, "o3", "W").result, 1);
    EXPECT_EQ(req(kCodeDeleteObject, "o16", "W").result, 1);
    EXPECT_EQ(make("new", "W", "Root", "W"), 1);
    g.undo_level = 0;
    Names sons = list(kCodeSons, "Root", "W");
    // Put things back for the next round.
    EXPECT_EQ(req(kCodeDeleteObject, "new", "W").result, 1);
    EXPECT_EQ(make("o3", "W", "Root", "W"), 1);
    EXPECT_EQ(make("o16", "W", "Root", "W"), 1);
    return sons;
  };
  // Without restore mode the new object takes the free entry of Root's own world string.
  Names plain = sons_after(false);
  ASSERT_GE(plain.size(), 4u);
  EXPECT_EQ(plain[3], "new/W");
  // With it, the world string of the latest deletion: an arc between world strings, listed last.
  Names restored = sons_after(true);
  EXPECT_EQ(restored.back(), "new/W");
  req(kCodeRestoreOff);
}

// --- Persistence and residency -------------------------------------------------------------

TEST_F(ArcTest, EverythingStoredIsReadBackWithTheSameAnswers) {
  ASSERT_EQ(arc("Ext", "B", "Leaf", "A"), 1);
  ASSERT_EQ(give(0, "Base", "A", "m"), 1);
  ASSERT_EQ(give(2, "Ext", "B", "s"), 1);
  auto answers = [&] {
    Names a = list(kCodeListWorlds, nullptr, nullptr);
    for (const char* w : {"TAVI", "A", "B"})
      for (const std::string& o : list(kCodeListObjects, nullptr, w)) {
        std::string name = o.substr(0, o.find('/'));
        for (const std::string& f : list(kCodeFathers, name.c_str(), w)) a.push_back(o + "<" + f);
        for (const std::string& s : list(kCodeSons, name.c_str(), w)) a.push_back(o + ">" + s);
      }
    a.push_back(holder(0, "Ext", "B", "m", kOptOtherWorlds));
    a.push_back(holder(2, "Ext", "B", "s"));
    Names top = list(kCodeListTopObjects, nullptr, "B");
    a.insert(a.end(), top.begin(), top.end());
    return a;
  };
  Names before = answers();
  reload("B");
  EXPECT_STREQ(tree_current_world(), "B");
  EXPECT_EQ(answers(), before);
  reload();
  EXPECT_EQ(answers(), before);
}

TEST_F(TreeTest, ManyWorldsForceEvictionAndWriteBack) {
  // 230 worlds with one object each: more than 201 main worlds and 200 world strings.
  constexpr int kWorlds = 230;
  auto w = [](int i) { return "W" + std::to_string(i); };
  for (int i = 0; i < kWorlds; ++i) {
    ASSERT_EQ(mkw(w(i).c_str()), 0) << i;
    const std::string fw = i == 0 ? "TAVI" : w(i - 1);
    ASSERT_EQ(make("o", w(i).c_str(), i == 0 ? "TAVI" : "o", fw.c_str()), 1) << i;
  }
  ASSERT_EQ(give(0, "o", "W0", "deep"), 1);
  // W0 has long been evicted: its files were written back.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(fs_->read_file("W0/W0", &bytes).ok());
  EXPECT_GT(bytes.size(), 36u);
  auto check = [&] {
    const std::string last = w(kWorlds - 1);
    EXPECT_EQ(holder(0, "o", last.c_str(), "deep", kOptOtherWorlds), "o/W0");
    EXPECT_EQ(req(kCodeIsA, "o", last.c_str(), "TAVI", "TAVI").result, 0);
    EXPECT_EQ(arc("o", "W0", "o", last.c_str()), -4);
    EXPECT_EQ(iterate(0, "o", last.c_str(), "deep", kOptOtherWorlds), (Names{"o/W0"}));
    EXPECT_EQ(list(kCodeAllHolders, nullptr, nullptr, "deep"), (Names{"o/W0"}));
    EXPECT_EQ(list(kCodeListWorlds, nullptr, nullptr).size(), static_cast<std::size_t>(kWorlds + 1));
  };
  check();
  reload();
  check();
}

// --- Reporting -----------------------------------------------------------------------------

std::string expected(int n, std::initializer_list<MsgArg> args) {
  return msg_format(error_msg(n), args);
}

TEST(OdbTreeReport, MessagesAndGiveUpAnswersFollowTheTable) {
  struct Case {
    int code;
    int err;
    bool error_on;
    int answer;
    std::string out;
  } cases[] = {
      {9, 4, false, 1, expected(86, {"method", "o", "/", "w"}) + expected(87, {})},
      {9, 1, false, 0, ""},
      {9, 1, true, 0, expected(80, {"method", "p", "o", "/", "w"})},
      {10, 1, true, 0, expected(83, {"p"})},
      {31, 5, false, 0, ""},
      {31, 5, true, 0, expected(39, {"w"})},
      {31, 10, false, 1, expected(31, {})},
      {16, 1, false, 1, expected(101, {}) + expected(102, {})},
      {63, 3, true, 0, expected(47, {}) + expected(52, {"o2", "/", "w2"})},
      {63, 5, false, 1, expected(47, {}) + expected(56, {"o", "/", "w"})},
      {83, 12, true, 0, expected(84, {"o2", "o"})},
      {90, 2, false, 1, expected(127, {}) + expected(128, {"o", "/", "w"})},
      {27, 3, true, 0, ""},
  };
  for (const Case& c : cases) {
    TreeRequest r;
    r.code = c.code;
    r.result = -c.err;
    r.name1 = "o";
    r.world1 = "w";
    r.name2 = "o2";
    r.world2 = "w2";
    r.prop = "p";
    g.error_report = c.error_on;
    testing::internal::CaptureStdout();
    int answer = report_request(r);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, c.answer) << c.code << "/" << c.err;
    EXPECT_EQ(out, c.out) << c.code << "/" << c.err;
  }
  g.error_report = true;
}

}  // namespace
}  // namespace quarn::odbtest
