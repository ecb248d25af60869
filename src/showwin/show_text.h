// Loading the text of a show window from a file: rich text when the file's first line says
// so, plain text otherwise. Files come from anywhere and are read as hostile input.
//
// Guarantees:
//  1. At most kMaxShowFileBytes + 1 bytes of a file are ever read; a larger file is refused.
//  2. On any failure the result's `doc` is empty and `message` says what went wrong, naming
//     the file; on success `message` is empty and `doc` keeps the invariants of rich_text.h.
//  3. Plain text is kept byte for byte except its line ends: "\r\n" and a lone "\r" become
//     "\n". It is shown in the default style, as one run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "showwin/rich_text.h"
#include "showwin/rtf_reader.h"

namespace quarn::showwin {

inline constexpr std::size_t kMaxShowFileBytes = kMaxRtfBytes;
// What is printed on standard output when the file cannot be opened.
inline constexpr std::string_view kLoadRichEditError = " LoadRichEdit ERROR\n";

enum class ShowTextStatus { kOk, kCannotOpen, kTooLarge, kBadRichText };

struct ShowText {
  ShowTextStatus status = ShowTextStatus::kOk;
  bool rich = false;    // the file was taken as rich text
  std::string raw;      // the file's bytes (for the window-size estimate); empty on failure
  std::string message;  // empty on kOk; one line without line feed otherwise
  RichText doc;
};

// The first line of a file as the loader reads it: up to and including the first "\n", at
// most 9 characters.
std::string_view first_line_of(std::string_view bytes);

RichText plain_text(std::string_view bytes);

// Rich or plain by the first line, from bytes already read (`name` names them in messages).
ShowText show_text_from_bytes(std::string bytes, std::string_view name);

ShowText load_show_text(const std::string& path);

}  // namespace quarn::showwin
