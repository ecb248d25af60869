// A database written by another program at other base addresses: the test lays out every
// file field by field from the record tables (not with this program's writer), opens it, and
// expects the same answers as from a database written here, and the files rewritten at this
// program's bases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../fixtures/odb/tree_fixture.h"
#include "core/varnames.h"
#include "odb/format/world_registry.h"
#include "odb/format/wstg.h"

namespace quarn::odbtest {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kForeignP0 = 0x0041A000;
constexpr int32_t kForeignR0 = 0x00530000;

struct Out {
  Bytes b;
  explicit Out(std::size_t n, uint8_t fill = 0) : b(n, fill) {}
  void i32(std::size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
  }
  void i16(std::size_t at, int16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
  void text(std::size_t at, const char* s) { std::memcpy(&b.at(at), s, std::strlen(s) + 1); }
  void append(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
  int32_t get(std::size_t at) const {
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(b.at(at + k)) << (8 * k);
    return static_cast<int32_t>(u);
  }
};

// A name block holding `names` from offset 12; the offsets come back in *offsets.
Bytes name_block(int32_t index, const std::vector<const char*>& names, std::vector<int16_t>* offsets) {
  Out nb(512);
  int32_t end = 12;
  for (const char* n : names) {
    offsets->push_back(static_cast<int16_t>(end));
    nb.text(end, n);
    end += static_cast<int32_t>(std::strlen(n)) + 1;
  }
  nb.i32(0, 0);
  nb.i32(4, end);
  nb.i32(8, index);
  return nb.b;
}

// An object block with the given names (entry i = names[i]) and kinds.
Bytes object_block(int32_t number, const std::vector<const char*>& names,
                   const std::vector<int16_t>& offsets, const char* kinds) {
  Out ob(364);
  int n = static_cast<int>(names.size());
  int32_t chains[23];
  for (int32_t& c : chains) c = -1;
  std::vector<int32_t> next(16, -1);
  for (int i = 0; i < n; ++i) {
    int c = hash_name(names[i], 23);
    if (chains[c] == -1) {
      chains[c] = i;
    } else {
      int j = chains[c];
      while (next[j] != -1) j = next[j];
      next[j] = i;
    }
  }
  for (int i = 0; i < 16; ++i) {
    std::size_t at = 16 * i;
    bool used = i < n;
    ob.i32(at + 0, next[i]);
    ob.i16(at + 4, used ? 0 : -1);
    ob.i16(at + 6, used ? offsets[i] : -1);
    ob.b[at + 8] = used ? static_cast<uint8_t>(kinds[i]) : 'n';
    ob.i32(at + 12, used ? -1 : (i + 1 < 16 ? i + 1 : -1));
  }
  for (int c = 0; c < 23; ++c) ob.i32(256 + 4 * c, chains[c]);
  ob.i32(348, n);
  ob.i32(352, n < 16 ? n : -1);
  ob.i32(356, number);
  ob.i32(360, 9);  // a Pool row of the writer's memory: must be ignored
  return ob.b;
}

Bytes main_world_file(const std::vector<const char*>& names, const char* kinds, int32_t reg_entry) {
  Out mw(36);
  mw.i32(0, kForeignR0 + 28 * reg_entry);
  mw.i32(4, 1);            // Obblockanz
  mw.i32(8, 0x00600000);   // the writer's address of the first object block
  mw.i32(12, 2);
  mw.i32(16, 1);
  mw.i32(20, 4);
  mw.i32(24, 6);
  mw.i32(28, 0x00610000);
  mw.i32(32, 1);           // Nbtabgroesse
  std::vector<int16_t> offsets;
  mw.append(name_block(0, names, &offsets));
  mw.append(object_block(0, names, offsets, kinds));
  return mw.b;
}

struct Rec {
  int32_t sons, fathers, first, fath_same, son_same, fath_other, son_other, dense;
};
struct Arc {
  int32_t world;
  const char* name;
  int32_t wstg, record;
};
struct Prop {
  const char* name;
  char kind;
  uint8_t mask_byte0;
};

// A world string with `recs` in records 0.., record 1 son of record 0 when `chain`, the Awtab
// entries `arcs` (entry i) and the properties `props`.
Bytes wstg_file(const std::vector<Rec>& recs, bool chain, const std::vector<Arc>& arcs,
                const std::vector<Prop>& props) {
  std::vector<const char*> names;
  for (const Arc& a : arcs) names.push_back(a.name);
  for (const Prop& p : props) names.push_back(p.name);
  std::vector<int16_t> offsets;
  Bytes nb = name_block(0, names, &offsets);

  Out h(1384);
  h.i32(0, 0x00620000);
  h.i32(4, static_cast<int32_t>(arcs.size()) < 8 ? static_cast<int32_t>(arcs.size()) : -1);
  h.i32(8, 8);
  h.i32(12, static_cast<int32_t>(arcs.size()));
  for (int i = 0; i < 16; ++i) {
    std::size_t at = 16 + 36 * i;
    bool used = i < static_cast<int>(recs.size());
    Rec r = used ? recs[i] : Rec{0, 0, -1, -1, -1, -1, -1, -1};
    h.i32(at + 0, r.sons);
    h.i32(at + 4, r.fathers);
    h.i32(at + 8, r.first);
    h.i32(at + 12, r.fath_same);
    h.i32(at + 16, r.son_same);
    h.i32(at + 20, r.fath_other);
    h.i32(at + 24, r.son_other);
    h.i32(at + 28, i);
    h.i32(at + 32, r.dense);
    h.i32(656 + 4 * i, used ? kForeignP0 + 16 + 36 * i : 0);
    h.i32(720 + 4 * i, used ? i : -1);
  }
  if (chain) {
    h.b[592 + 2] = 0x80;  // ancestor row 1: record 0
    h.b[624 + 2] = 0x80;  // father row 1: record 0
  }
  // The embedded property block.
  std::size_t pb = 784;
  int np = static_cast<int>(props.size());
  int32_t chains[23];
  for (int32_t& c : chains) c = -1;
  std::vector<int32_t> next(16, -1);
  for (int i = 0; i < np; ++i) {
    int c = hash_name(props[i].name, 23);
    if (chains[c] == -1) {
      chains[c] = i;
    } else {
      int j = chains[c];
      while (next[j] != -1) j = next[j];
      next[j] = i;
    }
  }
  for (int i = 0; i < 16; ++i) {
    std::size_t at = pb + 24 * i;
    bool used = i < np;
    h.i32(at + 0, next[i]);
    h.i16(at + 4, used ? 0 : -1);
    h.i16(at + 6, used ? offsets[arcs.size() + i] : -1);
    h.i32(at + 8, used ? 1 : 0);
    h.b[at + 12] = used ? static_cast<uint8_t>(props[i].kind) : 'n';
    h.i32(at + 16, i);
    h.i32(at + 20, used ? -1 : (i + 1 < 16 ? i + 1 : -1));
    h.b[pb + 476 + 2 * i] = used ? props[i].mask_byte0 : 0;
    h.i32(pb + 508 + 4 * i, i);
  }
  for (int c = 0; c < 23; ++c) h.i32(pb + 384 + 4 * c, chains[c]);
  h.i32(pb + 572, np);
  h.i32(pb + 576, np < 16 ? np : -1);
  h.i32(1364, 0x00630000);
  h.i32(1368, 1);
  h.i32(1372, 0x00640000);
  h.i32(1376, 0x00650000);
  h.i32(1380, 1);
  h.append(nb);
  for (int i = 0; i < 8; ++i) {
    Out e(24);
    bool used = i < static_cast<int>(arcs.size());
    e.i32(0, used ? arcs[i].world : -1);
    e.i16(4, used ? 0 : -1);
    e.i16(6, used ? offsets[i] : -1);
    e.i32(8, used ? arcs[i].wstg : -1);
    e.i32(12, used ? arcs[i].record : -1);
    e.i32(16, -1);
    e.i32(20, used ? -1 : (i + 1 < 8 ? i + 1 : -1));
    h.append(e.b);
  }
  return h.b;
}

// The database file: registry of capacity 3 (TAVI, Demo, one free entry).
Bytes database_file() {
  const int32_t n = 3;
  Out db(4064 + 28 * n);
  db.i32(0, kForeignP0);
  db.i32(4, n);
  const char* names[2] = {"TAVI", "Demo"};
  int32_t last_in_bucket[1011];
  for (int32_t& x : last_in_bucket) x = -1;
  std::vector<int32_t> link(n, 0);
  for (int i = 0; i < 2; ++i) {
    int b = hash_name(names[i], 1011);
    if (last_in_bucket[b] == -1) db.i32(8 + 4 * b, kForeignR0 + 28 * i);
    else link[last_in_bucket[b]] = kForeignR0 + 28 * i;
    last_in_bucket[b] = i;
  }
  db.i32(4052, kForeignR0);
  for (int i = 0; i < n; ++i) {
    std::size_t at = 4056 + 28 * i;
    if (i < 2) db.text(at, names[i]);
    db.b[at + 13] = i == 1 ? 1 : 0;  // Demo is traced
    db.i32(at + 16, link[i]);
    db.i32(at + 20, i == 0 ? 1 : (i == 1 ? 3 : -1));
    db.i32(at + 24, 17);  // a Mainwdesc row of the writer: must be ignored
  }
  db.i32(4056 + 28 * n, kForeignR0 + 28 * 2);  // entry 2 heads the free list
  db.i32(4060 + 28 * n, 2);
  return db.b;
}

class RebaseTest : public TreeTest {
 protected:
  void SetUp() override {
    g.odb_open = true;
    g.error_report = false;
    pool_.kind = kScratchPool;
    attach(&mem_);
    for (const char* d : {"TAVI", "Demo"}) ASSERT_TRUE(mem_.make_dir(d).ok());
    auto& f = mem_.files();
    f["fx.qrn"] = database_file();
    f["TAVI/TAVI"] = main_world_file({"TAVI"}, "t", 0);
    f["TAVI/1TAVI"] = wstg_file({{1, 0, 0, -1, -1, -1, 0, 0}}, false, {{1, "Animal", 1, 0}}, {});
    f["Demo/Demo"] = main_world_file({"Animal", "Dog"}, "tc", 1);
    f["Demo/1Demo"] = wstg_file({{1, 1, 1, -1, -1, 0, -1, 0}, {0, 1, 2, -1, -1, -1, -1, 1}}, true,
                                {{0, "TAVI", 1, 0}}, {{"bark", 'm', 0x40}, {"legs", 'w', 0x80}});
  }
  void expect_answers() {
    EXPECT_EQ(holder(0, "Dog", "Demo", "bark"), "Dog/Demo");
    EXPECT_EQ(holder(2, "Dog", "Demo", "legs", kOptSkipSelf), "Animal/Demo");
    EXPECT_EQ(req(kCodeIsA, "Dog", "Demo", "TAVI", "TAVI").result, 0);
    EXPECT_EQ(list(kCodeFathers, "Animal", "Demo"), (Names{"TAVI/TAVI"}));
    EXPECT_EQ(list(kCodeSons, "TAVI", "TAVI"), (Names{"Animal/Demo"}));
    EXPECT_EQ(list(kCodeSons, "Animal", "Demo"), (Names{"Dog/Demo"}));
    EXPECT_EQ(list(kCodeListTopObjects, nullptr, "Demo"), (Names{"Animal/Demo"}));
    EXPECT_EQ(req(kCodeWorldFlags, nullptr, "Demo", nullptr, nullptr, nullptr, 300).result,
              kWorldTraced);
    EXPECT_EQ(req(kCodeGetEof, nullptr, "Demo").result, 3);
    EXPECT_EQ(req(kCodeGetFirstBlock, "Dog", "Demo").result, 2);
  }
  using Names = std::vector<std::string>;
};

TEST_F(RebaseTest, ADatabaseWrittenAtOtherBasesIsReadRebasedAndUsed) {
  ASSERT_EQ(req(kCodeOpen, "fx.qrn", "Demo").result, 0);
  // Rebased before any world is used: the files carry this program's bases.
  Out db{0};
  db.b = mem_.files()["fx.qrn"];
  EXPECT_EQ(db.get(0), kPoolBase);
  EXPECT_EQ(db.get(4052), kRegistryBase);
  Out w{0};
  w.b = mem_.files()["Demo/1Demo"];
  EXPECT_EQ(w.get(656), kPoolBase + 16);
  EXPECT_EQ(w.get(660), kPoolBase + 52);
  EXPECT_EQ(w.get(664), 0);
  expect_answers();
  // Changed, stored and read again.
  ASSERT_EQ(make("Puppy", "Demo", "Dog", "Demo"), 1);
  ASSERT_EQ(req(kCodeStore, "fx.qrn").result, 0);
  tree_reset();
  ASSERT_EQ(req(kCodeOpen, "fx.qrn", "Demo").result, 0);
  expect_answers();
  EXPECT_EQ(holder(0, "Puppy", "Demo", "bark"), "Dog/Demo");
}

TEST_F(RebaseTest, AnInterruptedRebasingIsCompletedAtTheNextOpen) {
  // As if a first open had rewritten Demo's world string but not yet the database file.
  ASSERT_EQ(req(kCodeOpen, "fx.qrn", "Demo").result, 0);
  Bytes rebased_wstg = mem_.files()["Demo/1Demo"];
  tree_reset();
  SetUp();
  mem_.files()["Demo/1Demo"] = rebased_wstg;
  testing::internal::CaptureStdout();
  ASSERT_EQ(req(kCodeOpen, "fx.qrn", "Demo").result, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  expect_answers();
}

TEST_F(RebaseTest, AWorldStringThatCannotBeRebasedIsReportedAndSkipped) {
  mem_.files()["TAVI/1TAVI"].resize(100);
  const std::vector<uint8_t> defect = mem_.files()["TAVI/1TAVI"];
  testing::internal::CaptureStdout();
  TreeRequest r = req(kCodeOpen, "fx.qrn", "Demo");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(mem_.files()["TAVI/1TAVI"], defect);  // skipped, not rewritten
  EXPECT_NE(out.find("The block 0 of the world TAVI is defect\n"), std::string::npos);
  // The system world's Wstg is unreadable: its object cannot be reached, Demo still can.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(holder(0, "Dog", "Demo", "bark"), "Dog/Demo");
  EXPECT_EQ(req(kCodeGetFirstBlock, "TAVI", "TAVI").code, kCodeWorldError);
}

}  // namespace
}  // namespace quarn::odbtest
