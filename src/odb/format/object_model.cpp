/*
 * Tests the names of worlds and objects against their limits and splits an identifier into its two
 * parts. The checks keep no state and return a NameCheck, which world_name_usable turns into a yes
 * or no with an optional message. parse_object_id tests lengths only, so a world part such as
 * "a/b" passes it and needs check_world_name afterwards.
 */
#include "odb/format/object_model.h"

#include <cstdio>
#include <cstring>

namespace quarn {

// One pass over the name (every tree request that names a world checks it): a name longer
// than the limit is too long whatever it holds.
NameCheck check_world_name(const char* name) {
  if (name == nullptr || name[0] == 0) return NameCheck::kEmpty;
  bool plain = true;
  std::size_t len = 0;
  for (; name[len] != 0; ++len) {
    // Reached only while another byte follows: a 12-byte name leaves the loop with len 12, a
    // 13-byte name stops here.
    if (len == static_cast<std::size_t>(kMaxWorldName)) return NameCheck::kTooLong;
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters.
    unsigned char c = static_cast<unsigned char>(name[len]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) plain = false;
  }
  if (!plain) return NameCheck::kNotPlain;
  if (name[0] == '.' && (len == 1 || (len == 2 && name[1] == '.'))) return NameCheck::kNotPlain;
  return NameCheck::kOk;
}

bool world_name_usable(const char* name, bool report) {
  NameCheck c = check_world_name(name);
  if (c == NameCheck::kOk) return true;
  if (!report) return false;
  if (c == NameCheck::kTooLong) {
    std::fputs("World name is too long\n", stdout);
  } else {
    // The name itself is not echoed: it may hold control characters.
    std::fputs("World name is not a plain name (empty, \".\", \"..\", \"/\", \"\\\" or a "
               "control character)\n",
               stdout);
  }
  return false;
}

NameCheck check_object_name(const char* name) {
  if (name == nullptr || name[0] == 0) return NameCheck::kEmpty;
  std::size_t len = std::strlen(name);
  if (len > static_cast<std::size_t>(kMaxObjectName)) return NameCheck::kTooLong;
  if (std::memchr(name, '/', len) != nullptr) return NameCheck::kNotPlain;
  return NameCheck::kOk;
}

int parse_object_id(const char* text, ObjectId* out) {
  *out = ObjectId();
  const char* slash = std::strchr(text, '/');
  std::size_t name_len = slash ? static_cast<std::size_t>(slash - text) : std::strlen(text);
  if (name_len == 0 || name_len > static_cast<std::size_t>(kMaxObjectName)) return 1;
  // The reset above zeroed both buffers, which terminates the copies: at most 127 bytes go into
  // 128 here, and 12 into 16 below.
  std::memcpy(out->name, text, name_len);
  if (slash == nullptr) {
    out->any_world = true;
    return 0;
  }
  const char* world = slash + 1;
  std::size_t world_len = std::strlen(world);
  if (world_len > static_cast<std::size_t>(kMaxWorldName)) return 2;
  std::memcpy(out->world, world, world_len);
  out->any_world = world_len <= 1 || world[0] == '*';
  return 0;
}

}  // namespace quarn
