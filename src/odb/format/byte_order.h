// Little-endian encoding of the integers of the database files. Every record of the ODB is
// little-endian whatever the host; these helpers are the only place where bytes become numbers.
//
// REQUIRES (all functions): the pointer addresses at least as many bytes as the value needs;
// callers check the bounds of the buffer first (every record codec works on a buffer of the
// record's fixed size).
#pragma once

#include <cstdint>

namespace quarn {

inline void put_i32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

inline int32_t get_i32(const uint8_t* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

inline void put_i16(uint8_t* p, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

inline int16_t get_i16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The 16-bit record masks (ancestor and father matrices, property masks) are stored as two
// bytes: byte j/8 holds record j under the mask 0x80 >> (j % 8). In memory they are a uint16_t
// whose bit (15 - j) stands for record j, so that both bytes come out in storage order.
inline uint16_t record_bit(int j) { return static_cast<uint16_t>(0x8000u >> j); }
inline void put_mask(uint8_t* p, uint16_t m) {
  p[0] = static_cast<uint8_t>(m >> 8);
  p[1] = static_cast<uint8_t>(m);
}
inline uint16_t get_mask(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace quarn
