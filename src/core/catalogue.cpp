// The message catalogue ERROR.msg: lookup of numbered records and the safe
// expansion of their printf-style conversions.
#include "core/catalogue.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/interp.h"

#ifndef QUARN_DATA_DIR
#define QUARN_DATA_DIR "."
#endif

namespace quarn {

namespace {

constexpr const char kReadError[] = "Error on reading message\n";
constexpr const char kNotInstalled[] = "ERROR.msg file is not correctly installed.";

// The one message buffer: first the catalogue path, then the text of the record.
char msg_buffer[kCatalogueRecord];

bool file_exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

// Steps 1 to 4 of the lookup: the open catalogue, or the end of the program.
std::FILE* open_catalogue() {
  const char* path = nullptr;
  if (const char* dir = std::getenv("ERROR")) {
    int len = std::snprintf(msg_buffer, sizeof msg_buffer, "%s/ERROR.msg", dir);
    // A value too long for the buffer names no file that this lookup could use: it counts
    // as "no file at that path" and the search goes on in the current and parent directory.
    if (len >= 0 && static_cast<size_t>(len) < sizeof msg_buffer) path = msg_buffer;
  } else {
    // The install path is a constant of the build; it is used as it is, so that a long
    // build directory cannot make the catalogue unreachable.
    path = catalogue_install_path();
  }

  std::FILE* f = nullptr;
  if (path && file_exists(path)) {
    f = std::fopen(path, "r");
  } else {
    f = std::fopen("ERROR.msg", "r");
    if (!f) f = std::fopen("../ERROR.msg", "r");
  }
  if (!f) {
    int err = errno;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kNotInstalled, std::strerror(err));
    std::exit(1);
  }
  return f;
}

// --- msg_format -------------------------------------------------------------------------

constexpr int kMaxField = 1024;  // bound on widths and precisions taken from a format

struct Spec {
  std::string flags;   // subset of "-+ #0", in the order written, each at most once
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  int longness = 0;    // -2 hh, -1 h, 0 none, 1 l, 2 ll (also j z t q L)
  char conv = 0;
};

// Appends the result of snprintf(spec, value) to out; `spec` is always a conversion built
// by this file from checked pieces, never text taken from the catalogue.
template <typename T>
void append_formatted(std::string& out, const std::string& spec, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), static_cast<size_t>(n));
}

// Flags that C defines for each conversion; any other flag is dropped (printf leaves their
// effect undefined, for instance '#' with %d or '0' with %s).
const char* allowed_flags(char conv) {
  switch (conv) {
    case 'd': case 'i': return "-+ 0";
    case 'u': return "-0";
    case 'o': case 'x': case 'X': return "-#0";
    case 'c': case 's': return "-";
    default: return "-+ #0";  // the real conversions
  }
}

std::string build_spec(const Spec& s, bool with_precision, const char* length, char conv) {
  std::string spec = "%";
  for (char f : s.flags)
    if (std::strchr(allowed_flags(conv), f)) spec += f;
  if (s.width >= 0) spec += std::to_string(s.width);
  if (with_precision && s.precision >= 0) {
    spec += '.';
    spec += std::to_string(s.precision);
  }
  spec += length;
  spec += conv;
  return spec;
}

// A value shown through a conversion of another kind: its plain text, padded to the width
// (left-justified with '-'), never cut by the precision.
void append_neutral(std::string& out, const Spec& s, const std::string& text) {
  Spec t;
  t.width = s.width;
  if (s.flags.find('-') != std::string::npos) t.flags = "-";
  append_formatted(out, build_spec(t, false, "", 's'), text.c_str());
}

std::string real_text(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

void append_integer(std::string& out, const Spec& s, long long v) {
  bool is_signed = s.conv == 'd' || s.conv == 'i';
  if (s.conv == 'c') {
    append_formatted(out, build_spec(s, false, "", 'c'),
                     static_cast<int>(static_cast<unsigned char>(v)));
    return;
  }
  // With h or hh the value is narrowed as printf narrows an argument of that length.
  if (is_signed) {
    long long x = v;
    switch (s.longness) {
      case -2: x = static_cast<signed char>(v); break;
      case -1: x = static_cast<short>(v); break;
      default: break;  // no length or l, ll: the full value (never a misread)
    }
    append_formatted(out, build_spec(s, true, "ll", s.conv), x);
  } else {
    unsigned long long x = static_cast<unsigned long long>(v);
    switch (s.longness) {
      case -2: x = static_cast<unsigned char>(v); break;
      case -1: x = static_cast<unsigned short>(v); break;
      case 0:  // an int's bits as printf shows them (-1 gives ffffffff); wider values whole
        if (v >= INT_MIN && v <= static_cast<long long>(UINT_MAX)) x = static_cast<unsigned>(v);
        break;
      default: break;
    }
    append_formatted(out, build_spec(s, true, "ll", s.conv), x);
  }
}

void append_real(std::string& out, const Spec& s, double d) {
  append_formatted(out, build_spec(s, true, "", s.conv), d);
}

void append_text(std::string& out, const Spec& s, const char* text) {
  append_formatted(out, build_spec(s, true, "", 's'), text ? text : "");
}

bool is_integer_conv(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c';
}
bool is_real_conv(char c) {
  return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' ||
         c == 'A';
}

void append_arg(std::string& out, const Spec& s, const MsgArg& a) {
  if (is_integer_conv(s.conv)) {
    switch (a.kind) {
      case MsgArg::Int: append_integer(out, s, a.i); break;
      case MsgArg::Real: append_neutral(out, s, real_text(a.d)); break;
      case MsgArg::Text: append_neutral(out, s, a.s ? a.s : ""); break;
    }
  } else if (is_real_conv(s.conv)) {
    switch (a.kind) {
      case MsgArg::Int: append_real(out, s, static_cast<double>(a.i)); break;
      case MsgArg::Real: append_real(out, s, a.d); break;
      case MsgArg::Text: append_neutral(out, s, a.s ? a.s : ""); break;
    }
  } else {  // 's'
    switch (a.kind) {
      case MsgArg::Int: append_neutral(out, s, std::to_string(a.i)); break;
      case MsgArg::Real: append_neutral(out, s, real_text(a.d)); break;
      case MsgArg::Text: append_text(out, s, a.s); break;
    }
  }
}

// Reads a decimal field, saturating at kMaxField.
int read_number(const char*& p) {
  int v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < kMaxField) v = v * 10 + (*p - '0');
    ++p;
  }
  return v > kMaxField ? kMaxField : v;
}

}  // namespace

const char* catalogue_install_path() { return QUARN_DATA_DIR "/ERROR.msg"; }

const char* error_msg(int n) {
  std::FILE* f = open_catalogue();
  bool ok = false;
  if (n >= 0 && std::fseek(f, static_cast<long>(kCatalogueRecord) * n, SEEK_SET) == 0 &&
      std::fgets(msg_buffer, sizeof msg_buffer, f) != nullptr && msg_buffer[0] != '\0') {
    ok = true;
    // A carriage return and line feed pair reads as a single line feed (text mode).
    size_t len = std::strlen(msg_buffer);
    if (len >= 2 && msg_buffer[len - 2] == '\r' && msg_buffer[len - 1] == '\n') {
      msg_buffer[len - 2] = '\n';
      msg_buffer[len - 1] = '\0';
    }
  }
  std::fclose(f);
  return ok ? msg_buffer : kReadError;
}

std::string msg_format(const char* format, std::initializer_list<MsgArg> args) {
  return msg_format(format, args.begin(), args.size());
}

std::string msg_format(const char* format, const MsgArg* args, size_t count) {
  std::string out;
  if (!format) return out;
  const MsgArg* next = args;
  const MsgArg* end = args ? args + count : args;

  const char* p = format;
  while (*p) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t len = q ? static_cast<size_t>(q - p) : std::strlen(p);
      out.append(p, len);
      p += len;
      continue;
    }
    const char* start = p++;
    Spec s;
    // Flags.
    while (*p && std::strchr("-+ #0", *p)) {
      if (s.flags.find(*p) == std::string::npos) s.flags += *p;
      ++p;
    }
    // Width: digits, or '*' taking a number from the arguments.
    if (*p == '*') {
      ++p;
      if (next != end) {
        const MsgArg& a = *next++;
        if (a.kind == MsgArg::Int) {
          long long w = a.i;
          if (w < 0) {
            if (s.flags.find('-') == std::string::npos) s.flags += '-';
            w = w == LLONG_MIN ? kMaxField : -w;
          }
          s.width = w > kMaxField ? kMaxField : static_cast<int>(w);
        }
      }
    } else if (*p >= '0' && *p <= '9') {
      s.width = read_number(p);
    }
    // Precision.
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        if (next != end) {
          const MsgArg& a = *next++;
          if (a.kind == MsgArg::Int && a.i >= 0)
            s.precision = a.i > kMaxField ? kMaxField : static_cast<int>(a.i);
        }
      } else {
        s.precision = read_number(p);
      }
    }
    // Length modifiers: accepted and used only to narrow integers as printf would.
    for (;;) {
      if (*p == 'h') {
        s.longness = s.longness <= -1 ? -2 : -1;
      } else if (*p == 'l') {
        s.longness = s.longness >= 1 ? 2 : 1;
      } else if (*p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') {
        s.longness = 2;
      } else {
        break;
      }
      ++p;
    }
    char c = *p;
    if (c == '%') {
      out += '%';
      ++p;
      continue;
    }
    if (c == 's' || is_integer_conv(c) || is_real_conv(c)) {
      ++p;
      s.conv = c;
      if (next != end) append_arg(out, s, *next++);
      // A missing argument prints nothing.
      continue;
    }
    // Not a conversion this routine knows (also %n and %p, which it never performs): the
    // text is copied as written, up to the offending character, which is then copied too.
    out.append(start, static_cast<size_t>(p - start));
    if (c) {
      out += c;
      ++p;
    }
  }
  return out;
}

void msg_print(int n, std::initializer_list<MsgArg> args) {
  std::string text = msg_format(error_msg(n), args);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void err_print(int n, std::initializer_list<MsgArg> args) {
  if (!g.error_report) return;
  // The error stream is standard output (the console).
  std::string text = msg_format(error_msg(n), args);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace quarn
