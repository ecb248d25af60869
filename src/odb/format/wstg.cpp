/*
 * Converts a world string between its structure in memory and its file image, and sets up or
 * empties the structure. encode appends the header, the name blocks, the Awtab and the further
 * property blocks; decode reads them in that order, because the position of each part follows from
 * the sizes of those before it. decode then compares the parts with each other: matrices first,
 * then the dense order, then the Awtab lists and arc counts, each step relying on the ones before.
 * After an error the structure may hold a partial load.
 */
#include "odb/format/wstg.h"

#include <bit>
#include <cstring>

#include "odb/format/byte_order.h"
#include "odb/format/link_walk.h"

namespace quarn {

void encode_awtab_entry(const AwtabEntry& e, uint8_t* out) {
  put_i32(out + 0, e.world);
  put_i16(out + 4, e.name.block);
  put_i16(out + 6, e.name.offset);
  put_i32(out + 8, e.wstg);
  put_i32(out + 12, e.record);
  put_i32(out + 16, e.next);
  put_i32(out + 20, e.next_free);
}

// Copies the fields without judging them; Wstg::decode checks the entries when it walks the lists.
AwtabEntry decode_awtab_entry(const uint8_t* in) {
  AwtabEntry e;
  e.world = get_i32(in + 0);
  e.name.block = get_i16(in + 4);
  e.name.offset = get_i16(in + 6);
  e.wstg = get_i32(in + 8);
  e.record = get_i32(in + 12);
  e.next = get_i32(in + 16);
  e.next_free = get_i32(in + 20);
  return e;
}

namespace {

void encode_record(const ObjectRecord& r, uint8_t* p) {
  put_i32(p + 0, r.sons);
  put_i32(p + 4, r.fathers);
  put_i32(p + 8, r.first_block);
  put_i32(p + 12, r.fath_same);
  put_i32(p + 16, r.son_same);
  put_i32(p + 20, r.fath_other);
  put_i32(p + 24, r.son_other);
  put_i32(p + 28, r.index);
  put_i32(p + 32, r.dense);
}

ObjectRecord decode_record(const uint8_t* p) {
  ObjectRecord r;
  r.sons = get_i32(p + 0);
  r.fathers = get_i32(p + 4);
  r.first_block = get_i32(p + 8);
  r.fath_same = get_i32(p + 12);
  r.son_same = get_i32(p + 16);
  r.fath_other = get_i32(p + 20);
  r.son_other = get_i32(p + 24);
  r.index = get_i32(p + 28);
  r.dense = get_i32(p + 32);
  return r;
}

// Chains the entries from `from` to the end of the table and leaves the free head to the caller.
// With 8 entries and from = 0, entry 0 leads to 1 and so on, and entry 7 holds -1.
void make_free_awtab(std::vector<AwtabEntry>& t, std::size_t from) {
  for (std::size_t i = from; i < t.size(); ++i) {
    t[i] = AwtabEntry();
    t[i].next_free = i + 1 < t.size() ? static_cast<int32_t>(i + 1) : -1;
  }
}

}  // namespace

bool Wstg::init() {
  release();
  awtab.assign(kAwtabInitial, AwtabEntry());
  make_free_awtab(awtab, 0);
  aw_free = 0;
  aw_in_use = 0;
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    reset_record(i);
    dense_table[i] = -1;
  }
  present = 0;
  // encode writes pblocks[0] into the header without a test, so a usable Wstg needs at least this
  // one block.
  std::unique_ptr<PropertyBlock> pb = property_block_cache().take();
  if (!pb) return false;
  pblocks.push_back(std::move(pb));
  return true;
}

void Wstg::release() {
  for (auto& b : pblocks) property_block_cache().give(std::move(b));
  pblocks.clear();
  nbtab.clear();
  awtab.clear();
  prop_places.clear();
  prop_places_complete = false;
  // The generation is advanced and not set back to a start value, so a number remembered from
  // before the release does not match again.
  ++aw_generation;
  aw_chains.clear();
}

// Clears only the record's own row. Its bits in the rows of others, its bit in present and its
// dense_table place are left to the caller.
void Wstg::reset_record(int i) {
  ++aw_generation;
  rec[i] = ObjectRecord();
  rec[i].index = i;
  anc[i] = 0;
  fath[i] = 0;
}

void Wstg::encode(std::vector<uint8_t>& out, int32_t p0) const {
  std::size_t at = out.size();
  out.resize(at + kWstgHeaderSize, 0);
  // This pointer is good only until out grows again, so the whole header is filled in before the
  // name blocks are appended.
  uint8_t* h = out.data() + at;
  put_i32(h + 0, 0);
  put_i32(h + 4, aw_free);
  put_i32(h + 8, static_cast<int32_t>(awtab.size()));
  put_i32(h + 12, aw_in_use);
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    encode_record(rec[i], h + kWsOffRecords + kObjectRecordSize * i);
    put_mask(h + kWsOffAncestors + 2 * i, anc[i]);
    put_mask(h + kWsOffFathers + 2 * i, fath[i]);
    // With p0 = 65536, record 3 is written as 65536 + 16 + 108 = 65660.
    put_i32(h + kWsOffAddresses + 4 * i, (present & record_bit(i)) ? record_address(p0, i) : 0);
    put_i32(h + kWsOffDense + 4 * i, dense_table[i]);
  }
  pblocks[0]->encode(h + kWsOffPropBlock);
  put_i32(h + kWsOffNextPropBlock, 0);
  put_i32(h + kWsOffPropblockanz, static_cast<int32_t>(pblocks.size()));
  put_i32(h + kWsOffPropList, 0);
  put_i32(h + kWsOffNbtab, 0);
  put_i32(h + kWsOffNbtabSize, nbtab.size());
  nbtab.encode(out);
  for (const AwtabEntry& e : awtab) {
    std::size_t p = out.size();
    out.resize(p + kAwtabEntrySize);
    encode_awtab_entry(e, out.data() + p);
  }
  for (std::size_t b = 1; b < pblocks.size(); ++b) {
    std::size_t p = out.size();
    out.resize(p + kPropertyBlockSize);
    pblocks[b]->encode(out.data() + p);
  }
}

namespace {

// Invariant 1 of wstg.h: closure, containment, no record its own ancestor.
bool matrices_sound(const Wstg& w) {
  for (int r = 0; r < kObjectsPerWstg; ++r) {
    bool used = (w.present & record_bit(r)) != 0;
    if (!used && (w.anc[r] | w.fath[r]) != 0) return false;
    if ((w.anc[r] & ~w.present) || (w.fath[r] & ~w.anc[r]) || (w.anc[r] & record_bit(r)))
      return false;
    // The ancestors of r must be its fathers plus the ancestors of those fathers. One step is
    // enough: a circle of fathers would make a record its own ancestor, which is refused above, so
    // the rule carries down from the records without fathers. If 2 has father 1 and 1 has father
    // 0, the row of 2 must hold exactly 0 and 1.
    uint16_t closure = 0;
    for (int f = 0; f < kObjectsPerWstg; ++f)
      if (w.fath[r] & record_bit(f)) closure |= static_cast<uint16_t>(record_bit(f) | w.anc[f]);
    if (closure != w.anc[r]) return false;
  }
  return true;
}

// Invariant 2 of wstg.h.
bool dense_order_sound(const Wstg& w) {
  int k = std::popcount(w.present);
  bool seen[kObjectsPerWstg] = {};
  for (int r = 0; r < kObjectsPerWstg; ++r) {
    if (!(w.present & record_bit(r))) continue;
    int d = w.rec[r].dense;
    // The range test comes first because d indexes both arrays. As k records take different
    // numbers below k, they fill 0..k-1 without a gap.
    if (d < 0 || d >= k || seen[d] || w.dense_table[d] != r) return false;
    seen[d] = true;
    for (int a = 0; a < kObjectsPerWstg; ++a)
      if ((w.anc[r] & record_bit(a)) && w.rec[a].dense >= d) return false;
  }
  return true;
}

}  // namespace

Status Wstg::decode(const std::vector<uint8_t>& in, int32_t p0) {
  release();
  if (in.size() < static_cast<std::size_t>(kWstgHeaderSize))
    return Status::Corruption("world string header cut short");
  const uint8_t* h = in.data();
  aw_free = get_i32(h + 4);
  int32_t aw_size = get_i32(h + 8);
  aw_in_use = get_i32(h + 12);
  present = 0;
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    rec[i] = decode_record(h + kWsOffRecords + kObjectRecordSize * i);
    anc[i] = get_mask(h + kWsOffAncestors + 2 * i);
    fath[i] = get_mask(h + kWsOffFathers + 2 * i);
    int32_t address = get_i32(h + kWsOffAddresses + 4 * i);
    if (address != 0) {
      // A string can be read only with the Pool base it was written against; under another base
      // its addresses fail here.
      if (address != record_address(p0, i))
        return Status::Corruption("world string: record address off its base");
      present |= record_bit(i);
    }
    dense_table[i] = get_i32(h + kWsOffDense + 4 * i);
  }
  int32_t propblockanz = get_i32(h + kWsOffPropblockanz);
  int32_t nb_size = get_i32(h + kWsOffNbtabSize);
  if (aw_size < 0 || aw_size > kMaxAwtab || propblockanz < 1 || propblockanz > kMaxPropblocks)
    return Status::Corruption("world string: table sizes out of range");

  std::size_t pos = kWstgHeaderSize;
  Status s = nbtab.decode(in.data(), in.size(), &pos, nb_size, "world string");
  if (!s.ok()) return s;

  std::size_t aw_bytes = static_cast<std::size_t>(aw_size) * kAwtabEntrySize;
  std::size_t pb_bytes = static_cast<std::size_t>(propblockanz - 1) * kPropertyBlockSize;
  // The room is tested before the Awtab is resized, so its size is bounded by the bytes present.
  // An Awtab of 8 entries and 2 further property blocks need 192 + 1160 = 1352 bytes after the
  // name blocks.
  if (in.size() - pos < aw_bytes + pb_bytes) return Status::Corruption("world string cut short");
  awtab.resize(static_cast<std::size_t>(aw_size));
  for (int32_t i = 0; i < aw_size; ++i)
    awtab[i] = decode_awtab_entry(in.data() + pos + static_cast<std::size_t>(i) * kAwtabEntrySize);
  pos += aw_bytes;

  for (int32_t b = 0; b < propblockanz; ++b) {
    std::unique_ptr<PropertyBlock> pb = property_block_cache().take();
    if (!pb) return Status::NoMemory("world string: no memory for a property block");
    const uint8_t* src = b == 0 ? h + kWsOffPropBlock : in.data() + pos + (b - 1) * kPropertyBlockSize;
    // Decoding a block takes the name table and the mask of used records, so both have to be read
    // before this loop.
    s = pb->decode(src, nbtab, present);
    if (!s.ok()) return s;
    pblocks.push_back(std::move(pb));
  }

  // Records: unused ones are normalised; used ones must be consistent.
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    if (!(present & record_bit(i))) {
      // Tested before the reset, which would wipe the stray bits and hide the damage.
      if (anc[i] || fath[i]) return Status::Corruption("world string: arcs of an unused record");
      reset_record(i);
      continue;
    }
    if (rec[i].index != i || rec[i].sons < 0 || rec[i].fathers < 0)
      return Status::Corruption("world string: record header out of range");
  }
  if (!matrices_sound(*this)) return Status::Corruption("world string: inconsistent matrices");
  if (!dense_order_sound(*this)) return Status::Corruption("world string: bad dense order");

  // The Awtab: every entry in use on exactly one list, every free one on the free list.
  std::vector<uint8_t> owner(awtab.size(), 0);
  int32_t listed = 0;
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    if (!(present & record_bit(i))) continue;
    // Even places hold the father lists and odd places the son lists; the count check below relies
    // on this order.
    int32_t heads[4] = {rec[i].fath_same, rec[i].son_same, rec[i].fath_other, rec[i].son_other};
    int32_t list_len[4] = {};
    for (int l = 0; l < 4; ++l) {
      bool ok = walk_links(heads[l], aw_size, [&](int32_t e) { return awtab[e].next; },
                           [&](int32_t e) {
                             const AwtabEntry& a = awtab[e];
                             // A non-zero owner means the entry was already met, through a loop or
                             // on another list.
                             if (owner[e] || !a.in_use() || a.next_free != -1) return false;
                             if (a.record < 0 || a.record >= kObjectsPerWstg || a.wstg < 1)
                               return false;
                             if (nbtab.text(a.name) == nullptr) return false;
                             owner[e] = 1;
                             ++list_len[l];
                             return true;
                           });
      if (!ok) return Status::Corruption("world string: broken Awtab list");
    }
    listed += list_len[0] + list_len[1] + list_len[2] + list_len[3];
    int32_t in_fathers = std::popcount(fath[i]);
    int32_t in_sons = 0;
    // Fathers are the bits in row i, sons the bits in column i. A record with two fathers in its
    // matrix row and one entry on each father list must have a fathers count of 4.
    for (int r = 0; r < kObjectsPerWstg; ++r) in_sons += (fath[r] & record_bit(i)) ? 1 : 0;
    if (rec[i].fathers != in_fathers + list_len[0] + list_len[2] ||
        rec[i].sons != in_sons + list_len[1] + list_len[3])
      return Status::Corruption("world string: arc counts disagree");
  }
  if (listed != aw_in_use) return Status::Corruption("world string: Awtab count disagrees");
  int32_t free_count = 0;
  bool ok = walk_links(aw_free, aw_size, [&](int32_t e) { return awtab[e].next_free; },
                       [&](int32_t e) {
                         if (owner[e] || awtab[e].in_use()) return false;
                         owner[e] = 2;
                         ++free_count;
                         return true;
                       });
  // No entry may be missing from both kinds of list: with 8 entries and 3 listed, the free list
  // must hold exactly 5.
  if (!ok || free_count + listed != aw_size)
    return Status::Corruption("world string: broken Awtab free list");
  return Status::Ok();
}

}  // namespace quarn
