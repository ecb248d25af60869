// The message catalogue ERROR.msg: numbered diagnostics and trace labels kept outside the
// program, one 80-byte record per number (message n starts at byte 80 * n).
//
// Invariants:
//  1. Nothing is cached: every lookup finds, opens, reads and closes the file.
//  2. The text returned by error_msg stays valid until the next lookup (one static buffer).
//  3. Catalogue texts are formats, but they are never handed to printf as such: msg_format
//     interprets their conversions against typed arguments, so a damaged record can garble a
//     line but never read a wrong argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/interp.h"

namespace quarn {

inline constexpr int kCatalogueRecord = 80;

// The path tried first when ERROR is not set: the installation's data directory, fixed at
// build time (a build tree uses its own copy).
const char* catalogue_install_path();

// The text of message n with its final line feed, or "Error on reading message\n". When no
// catalogue can be opened, writes the installation message on stderr and exits with status 1.
const char* error_msg(int n);

// One argument of a catalogue message.
struct MsgArg {
  enum Kind { Int, Real, Text } kind;
  long long i = 0;
  double d = 0;
  const char* s = nullptr;
  MsgArg(int v) : kind(Int), i(v) {}
  MsgArg(long v) : kind(Int), i(v) {}
  MsgArg(long long v) : kind(Int), i(v) {}
  MsgArg(unsigned v) : kind(Int), i(v) {}
  MsgArg(unsigned long v) : kind(Int), i(static_cast<long long>(v)) {}       // size_t
  MsgArg(unsigned long long v) : kind(Int), i(static_cast<long long>(v)) {}
  MsgArg(double v) : kind(Real), d(v) {}
  MsgArg(const char* v) : kind(Text), s(v) {}
};

// Expands the printf conversions of `format` with `args`, checking each against the argument's
// kind (a text for %s, a number for %d ...); a missing or mismatched argument is printed in a
// neutral form instead of being misread.
std::string msg_format(const char* format, std::initializer_list<MsgArg> args);
// The same with the arguments as an array of `count` values (for callers that collect them).
std::string msg_format(const char* format, const MsgArg* args, std::size_t count);

// Message n printed on standard output (plain messages and trace labels).
void msg_print(int n, std::initializer_list<MsgArg> args = {});
// Message n printed on the error stream, only while error reporting is on.
void err_print(int n, std::initializer_list<MsgArg> args = {});

// Trace labels, printed on entry: a primitive's label while the primitive trace is on
// (test_on: 0), a core routine's label while the internal trace is on (test_on: 1).
inline void trace_primitive(int n) {
  if (g.prim_trace) msg_print(n);
}
inline void trace_routine(int n) {
  if (g.internal_trace) msg_print(n);
}

}  // namespace quarn
