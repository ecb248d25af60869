// Printer: turns chains of value cells into text for the read-eval echo, `print:`, the Browser,
// show windows and the message trace; also the re-indenter of expression text and the writer of
// trace lines.
//
// Modes: 0 re-readable (strings quoted, longs with L), 1 display (strings unescaped, unquoted,
// cut to 127 characters), 2 raw (texts as stored).
//
// Destinations: a non-null stream receives the text. With a null stream the text goes at
// `*cursor` into the show buffer, and:
//  1. Every atom is followed by its NUL and the cursor stands behind that NUL, so the buffer
//     holds the atoms as NUL-terminated texts separated by the separator characters. NIL is the
//     exception: the cursor stays on its NUL, which the next output overwrites.
//  2. After every write the byte at `*cursor` is NUL, so the buffer is always terminated.
//  3. The buffer is never written past its 1,008 bytes. The spill into "shtmp" happens when a
//     top-level cell of the chain leaves the cursor 872 bytes or more from the buffer's start,
//     and also, earlier, as soon as a single write (text or an atom's NUL) would not fit: a huge
//     value therefore spills in the middle and "shtmp" still receives the whole text. Only when
//     "shtmp" cannot be created is the text cut at the end of the buffer, still terminated.
//  4. A spill copies the non-NUL bytes from the buffer's start to the cursor into "shtmp", sets
//     the first two bytes of the buffer to 27, 27, sends the rest of the call to the file and
//     closes it when the call ends. The cursor stays where the spill happened.
//  5. Every print call with the buffer destination clears the spill mark left by an earlier
//     call before it writes anything.
//  6. REQUIRES: with a null stream, `cursor` and `*cursor` are non-null and `*cursor` points
//     into the show buffer; otherwise the call writes nothing.
//
// Cells are never modified: a mode-1 string of 127 characters or more (which no well-formed
// cell holds, see value.h invariant 2) gets its message and is printed cut, but stays whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/value.h"

namespace quarn {

inline constexpr std::size_t kShowBufferSize = 1008;
inline constexpr std::size_t kShowSpillAt = 872;
inline constexpr char kShowSpillFile[] = "shtmp";
inline constexpr char kSpillMark = 27;
inline constexpr std::size_t kDisplayStringMax = 127;

enum PrintMode : int { kModeReadable = 0, kModeDisplay = 1, kModeRaw = 2 };

// The global show buffer (kShowBufferSize bytes).
char* show_buffer();
// True when the buffer's first two bytes carry the spill mark: its text is then in "shtmp".
bool show_spilled();
// The text last printed into the show buffer by print_show: "shtmp"'s content when spilled,
// otherwise the buffer's non-NUL bytes.
std::string show_text();

// Prints every cell of `chain` (up to a null link or the value 1).
void print_value(const Val* chain, int indent, char** cursor, int mode, bool pretty,
                 std::FILE* stream);
// Prints one non-list cell and, if another cell follows it, the separator.
void print_atom(const Val* cell, char** cursor, int mode, std::FILE* stream);
// Prints the elements of a list (without its brackets) with the list layout rules.
void print_list_body(const Val* elements, int indent, char** cursor, int mode, bool pretty,
                     std::FILE* stream);

// Resolves the escape sequences of a string for display (mode 1). An octal escape may yield a
// NUL byte; printers stop the text there.
std::string unescape(std::string_view source);

// Writes one line of the message trace on trace_out(), if the current message depth is in
// [0, g.max_trace_depth) and `level` is at most g.trace_level.
void trace_line(bool print_value, int extra_indent, const Val* value, const char* label,
                const char* text, int level);

// Re-indents the expression text at `*cursor` (ending at a NUL or the byte 0xFF) onto `stream`;
// `*cursor` is left at the end of the consumed text.
void reindent_text(const char** cursor, int indent, std::FILE* stream);

// The chain as print_value writes it to a stream (no NULs, no spill).
std::string print_to_string(const Val* chain, int mode, bool pretty);
// Clears the show buffer (and so its spill mark) and prints `chain` into it from its start.
// Afterwards the buffer's non-NUL bytes are the printed text (see show_text).
void print_show(const Val* chain, int mode, bool pretty);

}  // namespace quarn
