// Text files and cards: mktextfile: mkcard: getcard: delcard:.
//
// A text object is an object whose name has the text extension (".txt"); it owns the text
// file "W/name" (W its world) in the database directory, laid out like an object file
// (object_file.h): 512-byte blocks, a 4-byte link and 508 bytes of text each; block 0 is the
// initial end-of-file block (link -1), released blocks form a free chain headed by the
// end-of-file block, whose number the text object keeps in its slot `eofbnr`. Outside of
// writing a card the file is read-only.
//
// A card is an object with the card extension (".crd"), a son of its text object, with the
// slots textfile (its text object's name), outfile (where it was last read to), txtstat
// ("MODIFIED"), fpos and lpos (first and last block of its text). Its text lies in a chain of
// blocks whose last link is -1:
//
//   OFFSET  SIZE  MEANING (one block of a card's chain)
//        0     4  int32 link to the next block of the card (-1 = last)
//        4   508  text; in the last block a text shorter than 508 bytes is followed by blanks,
//                 and the byte 255 stands one position after the last text byte when that
//                 position is inside the block (a text of 508 * k bytes has no 255)
//
// Readers stop at the 255 byte or at the end of the chain.
//
// Invariants:
//  1. An existing text file is the user's data: mktextfile: empties it only after the console
//     has answered yes to overwriting it (without a terminal the answer is no).
//  2. Every link read from a text file is checked against the file's eofbnr, and a chain is
//     followed for at most eofbnr + 1 blocks.
#pragma once

#include <string>

namespace quarn {

// The extension tests: the character after the last "." is 't' and the next is 'x' or the one
// after that is 't' (text); 'c' and 'r' or 'd' likewise (card).
bool has_text_extension(const std::string& name);
bool has_card_extension(const std::string& name);

// Registers mktextfile: mkcard: getcard: delcard: and installs the undo journal.
void register_card_prims();

}  // namespace quarn
