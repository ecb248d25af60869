// File, print and trace primitives (`print:`, `scan:`, `fopen:`, `fclose:`, `frew:`, `chstr:`,
// `quote:`, `in:`, `test_on:`, `test_off:`): the table of open file handles they share, the
// text processing of their algorithms, and the object-database services three of them ask for.
//
// Invariants:
//  1. A file handle value is a T_LONG cell whose 32-bit payload names a slot of the handle table
//     and that slot's generation:
//         bits 0-7    slot number + 1 (1 .. kMaxFileHandles)
//         bits 8-30   generation of the slot when the stream was opened
//     A payload is never turned into a pointer. A value that does not name an open slot of its
//     current generation is not a handle: "Wrong File pointer" is reported and nothing is used.
//  2. A slot's generation grows every time its stream is closed, so a stale handle of a slot
//     that has since been reused names an old generation and is refused.
//  3. The standard streams are never in the table, and no primitive here closes them.
//  4. A primitive that opens a file by name closes it before it returns, on every path, and a
//     primitive that fails leaves no file of its own open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// --- file handles ------------------------------------------------------------------------------

inline constexpr int kMaxFileHandles = 32;

// Takes ownership of `f` and returns its handle value, or -1 when the table is full (the caller
// still owns `f` then).
int32_t open_handle(std::FILE* f);
// The stream of an open handle, or null when `handle` is not one.
std::FILE* handle_stream(int32_t handle);
// Closes an open handle. False when it is not one or the stream's close failed (the handle is
// closed either way).
bool close_handle(int32_t handle);
// Closes every open handle (the end of a session; tests).
void close_all_handles();
int open_handle_count();

// Opens a file for reading; null when it cannot be opened or is a directory.
std::FILE* open_for_reading(const char* path);

// --- text of templates and scanned lines -----------------------------------------------------

inline constexpr std::size_t kMaxScanLine = 1000;     // characters of a scanned line
inline constexpr std::size_t kQuotePieceMax = 125;    // characters of one "quote" piece
inline constexpr std::size_t kMaxChstrText = 126;     // characters of a string made by chstr:

// One piece of a template line: literal text, or the source text of an embedded expression
// (`$( ... )$` gives "( ... )") or variable (`$?x$` gives "?x"); an embedding that does not end
// on its line is kept as literal text and marked.
struct TemplatePiece {
  enum Kind { Text, Embedded, Unterminated } kind;
  std::string text;
};
std::vector<TemplatePiece> split_template_line(std::string_view line);

// The words of a line split at spaces (runs of spaces separate; no empty words).
std::vector<std::string> split_words(std::string_view line);
// The line cut at spaces into pieces of at most kQuotePieceMax characters (the space at a cut is
// dropped). False when a run without spaces is longer than a piece.
bool cut_quote_line(std::string_view line, std::vector<std::string>* pieces);
// Each pair of spaces reduced to one space (the printed form that chstr: turns into a string).
std::string squeeze_space_pairs(std::string_view text);

// --- the object database's side ----------------------------------------------------------------

// Installed by the object database. While none is installed, or no database is open, the
// primitives answer as a closed database does ("Activate TAVI Browser and select a base!", NIL).
struct FilePrimDatabase {
  // `in:`: 0 when `object` exists in `world`, 2 when not, 1 on a failure of the database.
  int (*find_in_world)(const char* object, const char* world) = nullptr;
  // `test_on: 18`: 0 when `name` resolves to an object, 1 when resolution fails.
  int (*resolve_object)(const char* name) = nullptr;
  // `test_on: 100` / `test_off: 100`: the tree trace on or off; 0 or 1.
  int (*tree_trace)(bool on) = nullptr;
  // Writes the database's pending changes to its files, so that another program (a shell
  // command) sees them.
  void (*flush_files)() = nullptr;
};
void set_file_prim_database(const FilePrimDatabase& hooks);
// Calls the flush_files hook when one is installed.
void flush_database_files();

// The flag of `test_on: 2`; nothing reads it, but it is kept like the others.
bool test_flag_2();

}  // namespace quarn
