// The stored form of an object: the text serialisation of a `sob` written into its chain of
// blocks in the world's object file (object_file.h), and read back from it.
//
// The data area of the chain (508 bytes per block, continuing from block to block) holds:
//
//   FIELD                SIZE      MEANING
//   object name          n + 1     the name and a zero byte
//   flags                4         int32 object flags (little-endian)
//   lost-property list   ...       entries, then the byte '@'
//   slot list            ...       entries, then the byte '@'
//   method list          ...       entries, then the byte '@'
//   fathers              ...       per father: name, zero, world, zero; then a final '@'
//
// An entry is the byte 'P', int32 version, int32 property flags, then either (flag 1, compiled)
// int32 first block of the compiled image, or the property text: name and zero, the first
// value, ":" and zero (slot) or ")" (method), the second value; then a line feed (10).
//
// Values are written element by element: integers "%d\0", longs "%ldL\0", floats "%f\0", NIL
// "NIL\0", strings "\"...\"" (a raw line feed inside is written as the escape \n, so that the
// entry's end stays unambiguous), variables "*name\0" or "?name\0", lists "(" ... ")", quoted
// lists "(" ... ")'\0", backquotes "`" + element, names, comments and selectors as their text
// and a zero. Other cell types are not written.
//
// Invariants:
//  1. The decoder treats the bytes as hostile: every length, count and block link is checked
//     before use; a chain is followed for at most eofbnr blocks (a longer one loops).
//  2. Decoding never parses property texts: nodes come back unparsed (parse_node does that on
//     first use), so an object with a damaged property stays usable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"
#include "odb/format/odb_file.h"
#include "odb/cache/sob.h"

namespace quarn {

// Appends the stored text form of every cell of `chain` (up to a null link or the value 1).
void append_value_text(std::string& out, const Val* chain);
// A string's text (as the reader keeps it, escapes raw) in double quotes, as the stored form and
// the reader take it back: a raw quote or line feed is escaped, the lone '"' (the reader's mark
// of the empty string) gives "".
void append_string_text(std::string& out, const char* text);

// The property text of a node (its stored text when unparsed, else built from its values).
std::string property_text(const PropertyNode& n, int kind);

// Parses a property text of `kind` into values in `sp`: the name into rec->name, the values
// into rec->first and rec->second (null for empty). 0, or 1 on a malformed text.
int parse_property_text(const std::string& text, int kind, spkette* sp, PropertyRecord* rec);

// The kind of a version from the lost-property list, whose entry does not say it: the first
// value is followed by ":" and a zero byte in a slot, by ")" in a method. The values' elements
// (strings, lists, names with their zero bytes) are stepped over, so a ":" or ")" inside them
// decides nothing. A text without either mark (or without a name) counts as a method.
int lost_version_kind(const std::string& text);

// The stored form of `s` with the given fathers.
std::vector<uint8_t> encode_stored_form(const sob& s, const std::vector<Father>& fathers);

// Fills `s` (name and world already set by the caller) from a stored form: checks the stored
// name, sets the flags' low 16 bits and enters the nodes unparsed. Corruption when the bytes
// are malformed; NotFound when the stored name differs (the caller prints message 182).
Status decode_stored_form(const std::vector<uint8_t>& data, sob* s);

// The first blocks of the compiled images that a stored form names (its three property
// lists). Corruption when the bytes are malformed (the blocks found before are listed).
Status stored_image_blocks(const std::vector<uint8_t>& data, std::vector<int32_t>* blocks);

// Reads the chain that starts at `first` (at most `eofbnr` blocks): its data areas in order
// and its last block.
Status read_block_chain(OdbFileSystem& fs, const std::string& path, int32_t first,
                        int32_t eofbnr, std::vector<uint8_t>* data, int32_t* last);

// Writes `data` into a chain: first the blocks of the existing chain `old_first`..`old_last`
// (-1: none), then released or new blocks (eofbnr may grow). A shorter form releases the unused
// rest of the old chain. *first and *last receive the new chain's ends.
Status write_block_chain(OdbFileSystem& fs, const std::string& path, int32_t old_first,
                         int32_t old_last, const std::vector<uint8_t>& data, int32_t* eofbnr,
                         int32_t* first, int32_t* last);

}  // namespace quarn
