// Tests of the storage records of the tree and of the file layer: byte-exact round trips, the
// limits of name blocks, the object file's block chains, and the behaviour of the file layers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "odb/format/byte_order.h"
#include "odb/format/main_world.h"
#include "odb/format/name_block.h"
#include "odb/format/object_file.h"
#include "odb/format/odb_file.h"
#include "odb/format/rollback_journal.h"
#include "odb/format/world_registry.h"
#include "odb/format/wstg.h"

namespace quarn {
namespace {

using Bytes = std::vector<uint8_t>;

// --- Name blocks ---------------------------------------------------------------------------

TEST(OdbNameBlock, A499ByteNameFitsAnEmptyBlockALongerOneNever) {
  Nbtab t;
  NamePos pos;
  std::string fits(499, 'a'), too_long(500, 'b');
  EXPECT_FALSE(t.copy(too_long.c_str(), &pos));
  ASSERT_TRUE(t.copy(fits.c_str(), &pos));
  EXPECT_EQ(pos.block, 0);
  EXPECT_EQ(pos.offset, 12);
  EXPECT_EQ(t.text(pos), fits);
  // The block is full: the next name goes into a second block.
  NamePos second;
  ASSERT_TRUE(t.copy("x", &second));
  EXPECT_EQ(second.block, 1);
  t.clear();
}

TEST(OdbNameBlock, ReleasingTheLastNameFreesTheBlockAndMiddleNamesAreCountedThenCompacted) {
  Nbtab t;
  std::vector<NamePos> pos(6);
  std::string big(80, 'q');
  for (int i = 0; i < 6; ++i) {
    std::string name = big + std::to_string(i);
    ASSERT_TRUE(t.copy(name.c_str(), &pos[i]));
    ASSERT_EQ(pos[i].block, 0);
  }
  // Middle names: counted, no compaction until more than 256 bytes are released.
  EXPECT_EQ(t.release(pos[1]), -1);
  EXPECT_EQ(t.release(pos[2]), -1);
  EXPECT_EQ(t.release(pos[3]), -1);  // 3 * 82 = 246 released
  EXPECT_EQ(t.release(pos[4]), 0);   // 328: block 0 wants compaction
  std::vector<NamePos*> live{&pos[0], &pos[5]};
  ASSERT_TRUE(t.compact(0, [&](auto&& fn) {
    for (NamePos* p : live) fn(*p);
  }));
  EXPECT_EQ(t.text(pos[0]), big + "0");
  EXPECT_EQ(t.text(pos[5]), big + "5");
  EXPECT_EQ(pos[5].offset, 12 + 82);
  // The last name shrinks the used area; the only one left frees the block.
  EXPECT_EQ(t.release(pos[5]), -1);
  EXPECT_EQ(t.release(pos[0]), -1);
  EXPECT_EQ(t.size(), 0);
  EXPECT_EQ(t.text(pos[0]), nullptr);
}

// Placement is first fit: the first block whose free room holds the name, else the first
// empty slot, else a new slot. A model that scans the slots checks every placement of a long
// random run of copies, releases (freeing blocks in the middle and at the end), compactions and
// a round trip through the file form.
TEST(OdbNameBlock, EveryNameGoesWhereAScanFromTheFirstBlockWouldPutIt) {
  struct Slot {
    bool live = false;
    int32_t end = kNameblockHeader;
  };
  Nbtab t;
  std::vector<Slot> model;
  std::vector<std::pair<NamePos, std::string>> names;
  auto sync_model = [&] {  // block ends as the table holds them, read back through the file form
    Bytes raw;
    t.encode(raw);
    model.assign(static_cast<std::size_t>(t.size()), Slot{});
    for (std::size_t at = 0; at + kNameblockSize <= raw.size(); at += kNameblockSize) {
      int32_t index = get_i32(raw.data() + at + 8);
      model[static_cast<std::size_t>(index)] = Slot{true, get_i32(raw.data() + at + 4)};
    }
  };
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
  for (int step = 0; step < 6000; ++step) {
    uint32_t what = next();
    uint32_t copies = step % 2000 < 1000 ? 700 : 250;  // phases of growth and of emptying
    if (what < copies || names.empty()) {
      // Mostly short names; now and then one that only an empty block can take.
      std::size_t len = next() < 900 ? 1 + next() % 60 : 300 + next() % 200;
      std::string name(len, static_cast<char>('a' + step % 26));
      int32_t need = static_cast<int32_t>(name.size()) + 1;
      int expect = -1, empty = -1;
      for (std::size_t i = 0; i < model.size() && expect < 0; ++i) {
        if (!model[i].live && empty < 0) empty = static_cast<int>(i);
        if (model[i].live && kNameblockSize - model[i].end >= need) expect = static_cast<int>(i);
      }
      if (expect < 0) expect = empty >= 0 ? empty : static_cast<int>(model.size());
      NamePos pos;
      ASSERT_TRUE(t.copy(name.c_str(), &pos)) << step;
      ASSERT_EQ(pos.block, expect) << step;
      names.emplace_back(pos, name);
    } else {
      std::size_t k = next() % names.size();
      NamePos pos = names[k].first;
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(k));
      int block = t.release(pos);
      if (block >= 0) {
        ASSERT_TRUE(t.compact(block, [&](auto&& fn) {
          for (auto& n : names) fn(n.first);
        }));
      }
    }
    if (what >= 990) {  // now and then through the file form, as a reload does
      Bytes raw;
      t.encode(raw);
      int32_t size = t.size();
      std::size_t at = 0;
      ASSERT_TRUE(t.decode(raw.data(), raw.size(), &at, size, "test").ok());
    }
    sync_model();
  }
  for (auto& n : names) EXPECT_EQ(t.text(n.first), n.second);
  t.clear();
}

TEST(OdbNameBlock, TextRejectsPositionsOutsideTheNames) {
  Nbtab t;
  NamePos p;
  ASSERT_TRUE(t.copy("abc", &p));
  for (NamePos bad : {NamePos{1, 12}, NamePos{-1, 12}, NamePos{0, 11}, NamePos{0, 16},
                      NamePos{0, 400}})
    EXPECT_EQ(t.text(bad), nullptr) << bad.block << "," << bad.offset;
  EXPECT_STREQ(t.text(NamePos{0, 13}), "bc");  // inside a name is still a terminated text
  t.clear();
}

// --- Round trips ---------------------------------------------------------------------------

Wstg sample_wstg() {
  Wstg w;
  EXPECT_TRUE(w.init());
  w.present = record_bit(0) | record_bit(1);
  w.rec[0].dense = 0;
  w.rec[1].dense = 1;
  w.dense_table[0] = 0;
  w.dense_table[1] = 1;
  w.fath[1] = record_bit(0);
  w.anc[1] = record_bit(0);
  w.rec[0].sons = 1;
  w.rec[1].fathers = 2;
  w.rec[0].first_block = 5;
  NamePos pos;
  EXPECT_TRUE(w.nbtab.copy("prop", &pos));
  int e = w.pblocks[0]->take(pos, "prop", kLetterMethod);
  w.pblocks[0]->mask[e] = record_bit(1);
  w.pblocks[0]->entry[e].count = 1;
  EXPECT_TRUE(w.nbtab.copy("Far", &pos));
  w.awtab[0].world = 3;
  w.awtab[0].name = pos;
  w.awtab[0].wstg = 2;
  w.awtab[0].record = 7;
  w.awtab[0].next_free = -1;
  w.aw_free = 1;
  w.aw_in_use = 1;
  w.rec[1].fath_other = 0;
  return w;
}

TEST(OdbRecords, WstgFileRoundTripsByteForByte) {
  Wstg w = sample_wstg();
  Bytes out;
  w.encode(out, kPoolBase);
  // Header, one name block, 8 Awtab entries, no further property blocks.
  EXPECT_EQ(out.size(), static_cast<std::size_t>(kWstgHeaderSize + 512 + 8 * 24));
  EXPECT_EQ(get_i32(out.data() + kWsOffAddresses), record_address(kPoolBase, 0));
  EXPECT_EQ(get_i32(out.data() + kWsOffAddresses + 4), kPoolBase + 16 + 36);
  EXPECT_EQ(get_i32(out.data() + kWsOffAddresses + 8), 0);
  EXPECT_EQ(out[kWsOffFathers + 2], 0x80);  // row 1 has the bit of record 0
  Wstg back;
  ASSERT_TRUE(back.decode(out, kPoolBase).ok());
  Bytes again;
  back.encode(again, kPoolBase);
  EXPECT_EQ(again, out);
  // Read against another base, the same bytes are off their base.
  EXPECT_TRUE(back.decode(out, kPoolBase + 4).is_corruption());
  w.release();
  back.release();
}

// The list order of a main world's object blocks (most recently used first) is what the file
// holds: using a block puts it in front, a new block goes in front, and a reloaded world goes
// on from the file's order. Objects are found by name, and new ones go into the preferred
// block when it has room, else into the most recently used block with room.
TEST(OdbRecords, MainWorldBlocksKeepTheirListOrderAndAreFoundByName) {
  auto numbers_in_file = [](const MainWorld& mw) {
    Bytes out;
    mw.encode(out, kRegistryBase, 2, -1, 1);
    MainWorld back;
    EXPECT_TRUE(back.decode(out).ok());
    std::vector<int32_t> n;
    for (const auto& b : back.blocks) n.push_back(b->number);
    back.release();
    return n;
  };
  MainWorld mw;
  ObjectBlock* b[4];
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<ObjectBlock> fresh = object_block_cache().take();
    fresh->init(i);
    b[i] = mw.add_block(std::move(fresh));
    std::string name = "o" + std::to_string(i);
    NamePos pos;
    ASSERT_TRUE(mw.nbtab.copy(name.c_str(), &pos));
    b[i]->take(pos, name.c_str(), kLetterTop);
    mw.name_taken(name.c_str(), b[i]);
  }
  EXPECT_EQ(numbers_in_file(mw), (std::vector<int32_t>{3, 2, 1, 0}));
  mw.touch(b[1]);
  mw.touch(b[0]);
  EXPECT_EQ(numbers_in_file(mw), (std::vector<int32_t>{0, 1, 3, 2}));
  EXPECT_EQ(mw.block_of_name("o3"), b[3]);
  EXPECT_EQ(mw.block_of_name("o9"), nullptr);
  EXPECT_EQ(mw.block_number(2), b[2]);
  // Every block has room: the preferred one is taken, else the most recently used.
  EXPECT_EQ(mw.block_with_room(2), b[2]);
  EXPECT_EQ(numbers_in_file(mw), (std::vector<int32_t>{2, 0, 1, 3}));
  EXPECT_EQ(mw.block_with_room(-1), b[2]);
  // Giving an entry back forgets its name.
  int e = b[3]->find(mw.nbtab, "o3");
  ASSERT_GE(e, 0);
  b[3]->give_back(e, mw.nbtab);
  mw.name_released("o3", b[3]);
  EXPECT_EQ(mw.block_of_name("o3"), nullptr);
  // A reloaded world goes on from the order of its file.
  Bytes out;
  mw.encode(out, kRegistryBase, 2, -1, 1);
  MainWorld back;
  ASSERT_TRUE(back.decode(out).ok());
  back.touch(back.block_number(3));
  EXPECT_EQ(numbers_in_file(back), (std::vector<int32_t>{3, 2, 0, 1}));
  EXPECT_EQ(back.block_of_name("o1"), back.block_number(1));
  // The reloaded world answers every name it holds, and keeps answering as names come and go.
  EXPECT_EQ(back.block_of_name("o0"), back.block_number(0));
  EXPECT_EQ(back.block_of_name("o2"), back.block_number(2));
  EXPECT_EQ(back.block_of_name("o3"), nullptr);
  NamePos pos;
  ASSERT_TRUE(back.nbtab.copy("o7", &pos));
  back.block_number(2)->take(pos, "o7", kLetterTop);
  back.name_taken("o7", back.block_number(2));
  EXPECT_EQ(back.block_of_name("o7"), back.block_number(2));
  int e0 = back.block_number(0)->find(back.nbtab, "o0");
  ASSERT_GE(e0, 0);
  back.block_number(0)->give_back(e0, back.nbtab);
  back.name_released("o0", back.block_number(0));
  EXPECT_EQ(back.block_of_name("o0"), nullptr);
  EXPECT_EQ(back.block_of_name("o1"), back.block_number(1));
  // The entry comes with the block: the one remembered when it was taken or read, searched
  // for when not known (o8 is told without it); a name given back has none.
  ASSERT_TRUE(back.nbtab.copy("o8", &pos));
  back.block_number(0)->take(pos, "o8", kLetterTop);
  back.name_taken("o8", back.block_number(0));
  for (const char* name : {"o1", "o2", "o7", "o8"}) {
    int entry = -2;
    ObjectBlock* b = back.find_object(name, &entry);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b, back.block_of_name(name)) << name;
    EXPECT_EQ(entry, b->find(back.nbtab, name)) << name;
  }
  int none = -2;
  EXPECT_EQ(back.find_object("o0", &none), nullptr);
  EXPECT_EQ(none, -1);
  mw.release();
  back.release();
}

// A file that names one object twice (in two blocks, from two name positions) is refused;
// the same names once each are not.
TEST(OdbRecords, MainWorldNamingAnObjectTwiceIsRefused) {
  for (const char* second : {"twin", "other"}) {
    MainWorld mw;
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<ObjectBlock> fresh = object_block_cache().take();
      fresh->init(i);
      ObjectBlock* b = mw.add_block(std::move(fresh));
      const char* name = i == 0 ? "twin" : second;
      NamePos pos;
      ASSERT_TRUE(mw.nbtab.copy(name, &pos));
      b->take(pos, name, kLetterTop);
    }
    Bytes out;
    mw.encode(out, kRegistryBase, 2, -1, 1);
    MainWorld back;
    Status st = back.decode(out);
    EXPECT_EQ(st.ok(), std::string(second) != "twin") << second;
    mw.release();
    back.release();
  }
}

TEST(OdbRecords, MainWorldAndRegistryRoundTripByteForByte) {
  MainWorld mw;
  mw.blocks.push_back(object_block_cache().take());
  mw.blocks[0]->init(0);
  Bytes empty;
  mw.encode(empty, kRegistryBase, 2, -1, 1);
  // An empty name-block table: the record followed by its object blocks.
  EXPECT_EQ(empty.size(), static_cast<std::size_t>(kMainwdescSize + kObjectBlockSize));
  NamePos pos;
  ASSERT_TRUE(mw.nbtab.copy("obj", &pos));
  mw.blocks[0]->take(pos, "obj", kLetterTop);
  Bytes out;
  mw.encode(out, kRegistryBase, 2, -1, 1);
  MainWorld back;
  ASSERT_TRUE(back.decode(out).ok());
  Bytes again;
  back.encode(again, kRegistryBase, 2, -1, 1);
  EXPECT_EQ(again, out);
  EXPECT_EQ(back.blocks[0]->find(back.nbtab, "obj"), 0);
  mw.release();
  back.release();

  Registry reg;
  reg.init();
  ASSERT_GE(reg.add("TAVI"), 0);
  ASSERT_GE(reg.add("Demo"), 0);
  reg.remove(reg.add("Gone"));
  Bytes db = reg.encode(kPoolBase, kRegistryBase);
  EXPECT_EQ(db.size(), static_cast<std::size_t>(4064 + 28 * 500));
  Registry rb;
  int32_t p0 = 0;
  bool rebased = true;
  ASSERT_TRUE(rb.decode(db, &p0, &rebased).ok());
  EXPECT_EQ(p0, kPoolBase);
  EXPECT_FALSE(rebased);
  EXPECT_EQ(rb.encode(kPoolBase, kRegistryBase), db);
  EXPECT_EQ(rb.count(), 2);
  EXPECT_GE(rb.find("Demo"), 0);
  EXPECT_LT(rb.find("Gone"), 0);
}

TEST(OdbRecords, RegistryGrowsInStepsOf30) {
  Registry reg;
  reg.init();
  for (int i = 0; i < 501; ++i) ASSERT_GE(reg.add(("w" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(reg.capacity(), 530);
  for (int i = 0; i < 501; ++i) EXPECT_GE(reg.find(("w" + std::to_string(i)).c_str()), 0);
}

// --- The object file -----------------------------------------------------------------------

TEST(OdbObjectFile, BlocksAreTakenFromTheReleasedChainBeforeTheFileGrows) {
  MemFileSystem fs;
  ASSERT_TRUE(fs.make_dir("W").ok());
  const std::string path = object_file_path("W");
  int32_t eof = -1;
  ASSERT_TRUE(init_object_file(fs, path, false, &eof).ok());
  EXPECT_EQ(eof, 0);
  EXPECT_EQ(fs.files()[path].size(), 512u);
  int32_t a = -1, b = -1, c = -1;
  ASSERT_TRUE(alloc_object_block(fs, path, &eof, &a).ok());
  ASSERT_TRUE(alloc_object_block(fs, path, &eof, &b).ok());
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(eof, 2);
  // Chain a -> b released, then taken again in chain order.
  ASSERT_TRUE(write_block_link(fs, path, a, b).ok());
  ASSERT_TRUE(release_object_chain(fs, path, eof, a, b, 0).ok());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(release_object_chain(fs, path, eof, a, b, 1).ok());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Garbage block loop! eofbnr=2 Save=1 first=0 last=1\n");
  ASSERT_TRUE(alloc_object_block(fs, path, &eof, &c).ok());
  EXPECT_EQ(c, a);
  ASSERT_TRUE(alloc_object_block(fs, path, &eof, &c).ok());
  EXPECT_EQ(c, b);
  ASSERT_TRUE(alloc_object_block(fs, path, &eof, &c).ok());
  EXPECT_EQ(c, 2);
  EXPECT_EQ(eof, 3);
  int32_t link = 0;
  uint8_t data[kObjBlockData];
  ASSERT_TRUE(read_object_block(fs, path, eof, &link, data).ok());
  EXPECT_EQ(link, -1);
  EXPECT_TRUE(read_object_block(fs, path, eof + 1, &link, data).is_corruption());

  int32_t sys_eof = -1;
  ASSERT_TRUE(fs.make_dir("TAVI").ok());
  ASSERT_TRUE(init_object_file(fs, object_file_path("TAVI"), true, &sys_eof).ok());
  EXPECT_EQ(sys_eof, 1);
  EXPECT_EQ(fs.files()["TAVI/TAVI_O"].size(), 1024u);
}

TEST(OdbObjectFile, AReleasedChainThatLoopsOrLeavesTheFileIsCorruption) {
  MemFileSystem fs;
  ASSERT_TRUE(fs.make_dir("W").ok());
  const std::string path = object_file_path("W");
  int32_t eof = -1, b = -1;
  ASSERT_TRUE(init_object_file(fs, path, false, &eof).ok());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(alloc_object_block(fs, path, &eof, &b).ok());
  for (int32_t head : {eof, 77, -5}) {
    ASSERT_TRUE(write_block_link(fs, path, eof, head).ok());
    EXPECT_TRUE(alloc_object_block(fs, path, &eof, &b).is_corruption()) << head;
  }
  ASSERT_TRUE(write_block_link(fs, path, eof, 1).ok());
  ASSERT_TRUE(write_block_link(fs, path, 1, 1).ok());  // a block that is its own successor
  EXPECT_TRUE(alloc_object_block(fs, path, &eof, &b).is_corruption());
}

// --- File layers ---------------------------------------------------------------------------

void exercise_file_layer(OdbFileSystem& fs) {
  const uint8_t abc[] = {'a', 'b', 'c', 'd'};
  EXPECT_TRUE(fs.write_at("D/f", 0, abc, 4).is_not_found());  // no directory: nothing made
  ASSERT_TRUE(fs.make_dir("D").ok());
  ASSERT_TRUE(fs.make_dir("D").ok());
  ASSERT_TRUE(fs.write_at("D/f", 0, abc, 4).ok());
  ASSERT_TRUE(fs.write_at("D/f", 1, abc, 1).ok());  // no truncation
  Bytes got;
  ASSERT_TRUE(fs.read_file("D/f", &got).ok());
  EXPECT_EQ(got, (Bytes{'a', 'a', 'c', 'd'}));
  uint8_t buf[8];
  std::size_t n = 0;
  ASSERT_TRUE(fs.read_at("D/f", 2, buf, 8, &n).ok());
  EXPECT_EQ(n, 2u);
  ASSERT_TRUE(fs.rename_file("D/f", "D/g").ok());
  EXPECT_FALSE(fs.exists("D/f"));
  ASSERT_TRUE(fs.create_empty("D/g").ok());
  ASSERT_TRUE(fs.read_file("D/g", &got).ok());
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(fs.read_file("D/none", &got).is_not_found());
  ASSERT_TRUE(fs.remove_file("D/g").ok());
  ASSERT_TRUE(fs.remove_dir("D").ok());
  EXPECT_FALSE(fs.exists("D"));
}

TEST(OdbFileLayer, MemoryAndDiskBehaveAlike) {
  MemFileSystem mem;
  exercise_file_layer(mem);
  char tmpl[] = "/tmp/odb_files_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  DiskFileSystem disk(tmpl);
  exercise_file_layer(disk);
  std::filesystem::remove_all(tmpl);
}

// A kept file is read and written through one descriptor, which never outlives what its path
// names: removal, renaming and replacement through the layer, and an outside change after the
// descriptors were let go, are all seen.
TEST(OdbFileLayer, KeptDiskFilesAnswerLikeFilesOpenedPerCall) {
  char tmpl[] = "/tmp/odb_kept_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  {
    DiskFileSystem disk(root);
    const uint8_t one[] = {'1', '1'}, two[] = {'2', '2', '2'};
    ASSERT_TRUE(disk.write_at("f", 0, one, 2).ok());
    disk.keep_open("f");
    disk.keep_open("f");  // once is enough
    uint8_t buf[4] = {};
    std::size_t n = 0;
    ASSERT_TRUE(disk.read_at("f", 0, buf, 4, &n).ok());
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(disk.open_descriptors(), 1u);
    ASSERT_TRUE(disk.write_at("f", 2, two, 3).ok());
    Bytes got;
    ASSERT_TRUE(disk.read_file("f", &got).ok());
    EXPECT_EQ(got, (Bytes{'1', '1', '2', '2', '2'}));
    // Replaced by a rename through the layer: the next read sees the new file.
    ASSERT_TRUE(disk.write_at("g", 0, two, 1).ok());
    ASSERT_TRUE(disk.rename_file("g", "f").ok());
    ASSERT_TRUE(disk.read_at("f", 0, buf, 4, &n).ok());
    EXPECT_EQ(n, 1u);
    // Removed through the layer: reads fail as for a file never kept, a write creates it anew.
    ASSERT_TRUE(disk.remove_file("f").ok());
    EXPECT_TRUE(disk.read_at("f", 0, buf, 4, &n).is_not_found());
    ASSERT_TRUE(disk.write_at("f", 0, one, 2).ok());
    ASSERT_TRUE(disk.read_file("f", &got).ok());
    EXPECT_EQ(got, (Bytes{'1', '1'}));
    // Replaced from outside after the descriptors were let go.
    ASSERT_TRUE(disk.close_kept_handles().ok());
    EXPECT_EQ(disk.open_descriptors(), 0u);
    std::filesystem::remove(root + "/f");
    {
      DiskFileSystem other(root);
      ASSERT_TRUE(other.write_at("f", 0, two, 3).ok());
    }
    ASSERT_TRUE(disk.read_at("f", 0, buf, 4, &n).ok());
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(buf[0], '2');
    // A read-only file kept open is read, and refuses writes as before.
    ASSERT_TRUE(disk.write_at("ro", 0, one, 2).ok());
    ASSERT_EQ(::chmod((root + "/ro").c_str(), 0444), 0);
    disk.keep_open("ro");
    ASSERT_TRUE(disk.read_at("ro", 0, buf, 4, &n).ok());
    EXPECT_EQ(n, 2u);
    if (::geteuid() != 0) {
      EXPECT_FALSE(disk.write_at("ro", 0, two, 1).ok());
    }
    // The table is bounded: the least recently used kept file is let go.
    for (std::size_t i = 0; i < kMaxKeptFiles + 2; ++i) {
      std::string name = "k" + std::to_string(i);
      disk.keep_open(name);
      ASSERT_TRUE(disk.write_at(name, 0, one, 2).ok());
    }
    EXPECT_LE(disk.open_descriptors(), kMaxKeptFiles);
    ASSERT_TRUE(disk.close_kept("k9").ok());
    ASSERT_TRUE(disk.close_kept("never-kept").ok());
    ASSERT_TRUE(disk.read_file("k9", &got).ok());
    EXPECT_EQ(got.size(), 2u);
  }
  std::filesystem::remove_all(root);
}

// The windows a kept file's reads and writes leave behind answer as the file does: a write
// inside or across a read-ahead window is seen, a truncation and an outside change after the
// descriptors were let go are seen, and a read beyond the file's end still ends there.
TEST(OdbFileLayer, KeptFileWindowsNeverAnswerStaleBytes) {
  char tmpl[] = "/tmp/odb_window_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  {
    DiskFileSystem disk(root);
    Bytes blocks(4 * 512);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i / 512 + 1);
    ASSERT_TRUE(disk.write_at("f", 0, blocks.data(), blocks.size()).ok());
    disk.keep_open("f");
    auto byte_at = [&](uint64_t offset) {
      uint8_t b = 0;
      std::size_t n = 0;
      EXPECT_TRUE(disk.read_at("f", offset, &b, 1, &n).ok());
      return n == 1 ? static_cast<int>(b) : -1;
    };
    EXPECT_EQ(byte_at(0), 1);  // reads ahead over all four blocks
    const uint8_t nine[] = {9, 9, 9, 9};
    ASSERT_TRUE(disk.write_at("f", 1022, nine, 4).ok());  // across blocks 1 and 2
    EXPECT_EQ(byte_at(1021), 2);
    EXPECT_EQ(byte_at(1023), 9);
    EXPECT_EQ(byte_at(1025), 9);
    EXPECT_EQ(byte_at(1026), 3);
    // Appended past the end that the read-ahead saw.
    ASSERT_TRUE(disk.write_at("f", 2048, nine, 4).ok());
    EXPECT_EQ(byte_at(2051), 9);
    EXPECT_EQ(byte_at(2052), -1);
    ASSERT_TRUE(disk.truncate_file("f", 512).ok());
    EXPECT_EQ(byte_at(511), 1);
    EXPECT_EQ(byte_at(512), -1);
    ASSERT_TRUE(disk.close_kept_handles().ok());
    {
      DiskFileSystem other(root);
      ASSERT_TRUE(other.write_at("f", 0, nine, 4).ok());
    }
    EXPECT_EQ(byte_at(3), 9);
  }
  std::filesystem::remove_all(root);
}

// The bytes of `path` as a second layer on the same directory (the disk itself) sees them.
Bytes on_disk(const std::string& root, const std::string& path) {
  DiskFileSystem other(root);
  Bytes got;
  EXPECT_TRUE(other.read_file(path, &got).ok() || got.empty());
  return got;
}

// Writes to a kept file that continue the last one are held and go out joined, in one call;
// any other change, a sync, a size question or a read the windows cannot answer issues them
// first, so the system sees the changes in the order they were made. Emptying or removing
// the file lets its held bytes go.
TEST(OdbFileLayer, HeldWritesGoOutJoinedAndBeforeEveryOtherChange) {
  char tmpl[] = "/tmp/odb_held_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  {
    DiskFileSystem disk(root);
    MemFileSystem mem;  // the same writes, answered at once
    disk.keep_open("f");
    // A block and the end block after it, one block further each time (as new objects are
    // stored), then a rewrite inside the range.
    Bytes two(1024);
    for (int i = 0; i < 8; ++i) {
      for (std::size_t b = 0; b < two.size(); ++b) two[b] = static_cast<uint8_t>(i * 16 + b / 512);
      ASSERT_TRUE(disk.write_at("f", 512u * i, two.data(), two.size()).ok());
      ASSERT_TRUE(mem.write_at("f", 512u * i, two.data(), two.size()).ok());
    }
    const uint8_t seven[] = {7, 7, 7};
    ASSERT_TRUE(disk.write_at("f", 100, seven, 3).ok());
    ASSERT_TRUE(mem.write_at("f", 100, seven, 3).ok());
    EXPECT_EQ(disk.writes_issued(), 0u);
    EXPECT_TRUE(on_disk(root, "f").empty());
    Bytes want;
    ASSERT_TRUE(mem.read_file("f", &want).ok());
    uint8_t b = 0;
    std::size_t n = 0;
    ASSERT_TRUE(disk.read_at("f", 4000, &b, 1, &n).ok());  // answered by the held range
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(b, want[4000]);
    // A write to another file issues the held range first, in one call.
    ASSERT_TRUE(disk.write_at("g", 0, seven, 3).ok());
    EXPECT_EQ(disk.writes_issued(), 2u);
    EXPECT_EQ(on_disk(root, "f"), want);
    // A write that leaves a gap is not joined; a size question issues it.
    ASSERT_TRUE(disk.write_at("f", 512, seven, 3).ok());
    ASSERT_TRUE(disk.write_at("f", 9000, seven, 3).ok());
    EXPECT_EQ(disk.writes_issued(), 3u);
    uint64_t size = 0;
    ASSERT_TRUE(disk.file_size("f", &size).ok());
    EXPECT_EQ(size, 9003u);
    EXPECT_EQ(disk.writes_issued(), 4u);
    // A sync, a rename and a directory change each issue what is held.
    for (int step = 0; step < 3; ++step) {
      ASSERT_TRUE(disk.write_at("f", 0, seven, 3).ok());
      uint64_t before = disk.writes_issued();
      Status s = step == 0   ? disk.sync_file("g")
                 : step == 1 ? disk.rename_file("g", "h")
                             : disk.make_dir("D");
      ASSERT_TRUE(s.ok()) << step;
      EXPECT_EQ(disk.writes_issued(), before + 1) << step;
    }
    // Emptied while held: nothing of the held bytes reaches the file.
    ASSERT_TRUE(disk.write_at("f", 20000, seven, 3).ok());
    uint64_t before = disk.writes_issued();
    ASSERT_TRUE(disk.create_empty("f").ok());
    EXPECT_EQ(disk.writes_issued(), before);
    EXPECT_TRUE(on_disk(root, "f").empty());
    ASSERT_TRUE(disk.write_at("f", 0, seven, 3).ok());
    ASSERT_TRUE(disk.remove_file("f").ok());
    EXPECT_FALSE(disk.exists("f"));
    // A file made anew (emptied, then written whole, as a world string is) exists at once;
    // any call between the two, here one that replaces it, is seen by the write.
    ASSERT_TRUE(disk.create_empty("n").ok());
    EXPECT_TRUE(disk.exists("n"));
    ASSERT_TRUE(disk.write_at("n", 0, seven, 3).ok());
    EXPECT_EQ(on_disk(root, "n"), (Bytes{7, 7, 7}));
    ASSERT_TRUE(disk.create_empty("n").ok());
    ASSERT_TRUE(disk.write_at("m", 0, seven, 2).ok());
    ASSERT_TRUE(disk.rename_file("m", "n").ok());
    ASSERT_TRUE(disk.write_at("n", 2, seven, 1).ok());
    EXPECT_EQ(on_disk(root, "n"), (Bytes{7, 7, 7}));
    // The end of the layer issues what is still held.
    ASSERT_TRUE(disk.write_at("f", 0, seven, 3).ok());
  }
  EXPECT_EQ(on_disk(root, "f"), (Bytes{7, 7, 7}));
  std::filesystem::remove_all(root);
}

// A held write that fails when it goes out is reported by the change, sync or read that
// needed it, which is not made (nothing overtakes the failed write); the range stays held and
// goes out at the next try. Through the rollback journal: the commit fails, the journal stays
// for a rollback, and a later commit writes everything.
TEST(OdbFileLayer, AHeldWriteThatFailsIsReportedNoLaterThanTheCommitAndRetried) {
  char tmpl[] = "/tmp/odb_heldfault_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  const uint8_t one[] = {1, 1, 1, 1}, two[] = {2, 2};
  {
    DiskFileSystem disk(root);
    disk.keep_open("f");
    ASSERT_TRUE(disk.write_at("f", 0, one, 4).ok());
    disk.inject_write_errno(ENOSPC);
    Status s = disk.write_at("g", 0, two, 2);
    EXPECT_TRUE(s.is_no_space()) << s.message();
    EXPECT_FALSE(disk.exists("g"));  // not made before the failed write
    uint8_t buf[8] = {};
    std::size_t n = 0;
    EXPECT_TRUE(disk.read_at("f", 4, buf, 4, &n).is_no_space());  // beyond the window: issued
    EXPECT_TRUE(disk.sync_file("f").is_no_space());
    EXPECT_TRUE(disk.close_kept_handles().is_no_space());
    EXPECT_TRUE(disk.close_kept("f").is_no_space());  // no longer kept; the range is still held
    ASSERT_TRUE(disk.write_at("f", 4, two, 2).ok());   // and still joins
    disk.inject_write_errno(0);
    ASSERT_TRUE(disk.sync_file("f").ok());
    EXPECT_EQ(on_disk(root, "f"), (Bytes{1, 1, 1, 1, 2, 2}));
    disk.keep_open("f");
    ASSERT_TRUE(disk.write_at("g", 0, two, 2).ok());
  }
  {
    DiskFileSystem disk(root);
    JournaledFileSystem j(disk);
    disk.keep_open("f");
    ASSERT_TRUE(j.write_at("f", 6, two, 2).ok());  // past the saved length: goes through, held
    ASSERT_TRUE(j.write_at("f", 0, two, 2).ok());  // over saved bytes: recorded first
    disk.inject_write_errno(EIO);
    Status s = j.commit();
    EXPECT_TRUE(s.is_io_error()) << s.message();
    EXPECT_TRUE(disk.exists(kJournalFile));
    disk.inject_write_errno(0);
    ASSERT_TRUE(j.commit().ok());
    EXPECT_FALSE(disk.exists(kJournalFile));
  }
  EXPECT_EQ(on_disk(root, "f"), (Bytes{2, 2, 1, 1, 2, 2, 2, 2}));
  std::filesystem::remove_all(root);
}

TEST(OdbFileLayer, FaultsAreInjectedIntoChosenWrites) {
  MemFileSystem mem;
  FaultyFileSystem fs(mem);
  ASSERT_TRUE(fs.make_dir("D").ok());
  const uint8_t data[] = {1, 2, 3, 4};
  fs.fail_writes(Fault::kNoSpace, 1, "D/x");
  EXPECT_TRUE(fs.write_at("D/x", 0, data, 4).ok());  // skipped
  EXPECT_TRUE(fs.write_at("D/y", 0, data, 4).ok());  // other path
  EXPECT_TRUE(fs.write_at("D/x", 0, data, 4).is_no_space());
  fs.fail_writes(Fault::kShortWrite);
  EXPECT_TRUE(fs.write_at("D/z", 0, data, 4).is_io_error());
  EXPECT_EQ(mem.files()["D/z"].size(), 2u);
  fs.fail_writes(Fault::kIoError);
  EXPECT_TRUE(fs.create_empty("D/y").is_io_error());
  EXPECT_EQ(mem.files()["D/y"].size(), 4u);
  fs.fail_writes(Fault::kNone);
  fs.fail_reads("D/y");
  Bytes got;
  EXPECT_TRUE(fs.read_file("D/y", &got).is_io_error());
}

}  // namespace
}  // namespace quarn
