/*
 * Turns the argument value of a request into an object name with its world, and supplies bounded
 * text copies. A name that carries its own world is split and accepted without a lookup; any other
 * goes through a tree request that reports the world. A failure prints its message here, so a
 * caller has just the result code to test.
 */
#include "browser/bridge_args.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/catalogue.h"
#include "core/pool.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

// The argument's text: a name, a string, or a number as to_name prints it.
bool argument_text(const Val* v, char* buf, std::size_t size) {
  if (v == nullptr || is_one(v)) return false;
  if (is_text_type(v->Typ) && v->tep != nullptr) {
    copy_bounded(buf, size, text_of(v));
    return true;
  }
  if (is_number_type(v->Typ)) {
    number_text(v, buf, size);
    return true;
  }
  return false;
}

}  // namespace

int resolve_object_name(const Val* argument, ResolvedName* out, char* world_hint) {
  *out = ResolvedName{};
  char text[kResolvedNameSize];
  if (!argument_text(argument, text, sizeof text) || text[0] == '\0') {
    err_print(126, {""});
    return kResolveFailed;
  }
  char* slash = std::strchr(text, '/');
  if (slash != nullptr) {
    const char* world = slash + 1;
    if (std::strlen(world) >= 2 && world[0] != '*') {
      if (slash == text) {
        err_print(9, {world});
        return kResolveFailed;
      }
      // `full` is taken before the slash is overwritten, since it must keep both halves.
      copy_bounded(out->full, sizeof out->full, text);
      *slash = '\0';
      copy_bounded(out->name, sizeof out->name, text);
      copy_bounded(out->world, sizeof out->world, world);
      return kResolveExplicit;
    }
    *slash = '\0';  // a world of one character or "*": any world will do
  }
  if (text[0] == '\0' || std::strlen(text) > static_cast<std::size_t>(kMaxObjectName)) {
    err_print(126, {text});
    return kResolveFailed;
  }
  TreeRequest r;
  r.code = kCodeFindName;
  r.options = kOptOwnOnly;
  r.name1 = text;
  tree_request(r);
  // Tested ahead of the general failure, so that a missing database is not reported as an unknown
  // name.
  if (r.result == kResultNoDatabase) {
    report_request(r);
    return kResolveFailed;
  }
  if (r.result < 0 || r.world1_buf[0] == '\0') {
    err_print(126, {text});
    return kResolveFailed;
  }
  copy_bounded(out->name, sizeof out->name, text);
  copy_bounded(out->world, sizeof out->world, r.world1_buf);
  std::string full = std::string(out->name) + "/" + out->world;
  copy_bounded(out->full, sizeof out->full, full.c_str());
  if (world_hint != nullptr) copy_bounded(world_hint, kWorldBuffer, out->world);
  return kResolveFound;
}

void copy_bounded(char* dst, std::size_t size, const char* src) { copy_cut(dst, size, src); }

void copy_bounded_cutting(char* dst, std::size_t size, char* src) {
  copy_cut(dst, size, src);
  std::size_t n = std::strlen(dst);
  // src[n] is nonzero only when the copy was cut: with size 4, "abcdef" becomes "abc" in both
  // buffers.
  if (src[n] != '\0') src[n] = '\0';
}

void copy_double_byte(char* dst, std::size_t n, const char* src) {
  std::size_t i = 0;
  while (i < n && src[i] != '\0') {
    bool lead = static_cast<unsigned char>(src[i]) >= 128;
    if (lead) {
      // With n = 3 and two double-byte characters, the second finds no room for its second byte;
      // the copy ends after two bytes.
      if (i + 1 >= n || src[i + 1] == '\0') break;
      dst[i] = src[i];
      dst[i + 1] = src[i + 1];
      i += 2;
      continue;
    }
    dst[i] = src[i];
    ++i;
  }
  dst[i] = '\0';
}

}  // namespace quarn
