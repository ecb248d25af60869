// Our own reader of the rich-text subset that show windows display, shared by both window
// backends. It takes bytes from any file, so it treats them as hostile.
//
// The subset:
//   groups { } nested up to kMaxRtfDepth; the font table (\fonttbl) and the colour table
//   (\colortbl, \redN \greenN \blueN); character formats \b \i \ul (\b0 \i0 \ul0 \ulnone end
//   them) \cfN \fsN \fN \plain; \par \line \tab; \'hh (Windows-1252); \uN with \ucN
//   replacement characters; \\ \{ \} \~ \_ \-; \pard and every other control word are
//   read and ignored; groups that begin with \* and the destinations listed in rtf_reader.cpp
//   (stylesheet, info, pict, headers and footers ...) are skipped whole.
//
// Guarantees:
//  1. Every byte is read through one bounds-checked cursor; nothing is read past the data.
//  2. A document that is not rich text, is truncated (ends inside a group or a control word),
//     is garbled (a group closed that was never opened, nesting deeper than kMaxRtfDepth, a
//     control word or number too long) or is too large (more than kMaxRtfBytes of input, more
//     than kMaxRtfTextBytes of text, kMaxRtfTableEntries fonts or colours) gives a status
//     other than kOk, a message saying which, and an empty RichText.
//  3. On kOk the RichText keeps the invariants of rich_text.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "showwin/rich_text.h"

namespace quarn::showwin {

inline constexpr std::size_t kMaxRtfBytes = 16u << 20;      // input
inline constexpr std::size_t kMaxRtfTextBytes = 4u << 20;   // text produced
inline constexpr int kMaxRtfDepth = 200;                    // group nesting
inline constexpr std::size_t kMaxRtfTableEntries = 4096;    // fonts, colours each

enum class RtfStatus { kOk, kNotRtf, kTruncated, kGarbled, kTooLarge };

struct RtfResult {
  RtfStatus status = RtfStatus::kOk;
  std::string message;  // empty on kOk; else one line saying what is wrong, no line feed
  RichText doc;
};

// True when `first_line` (the first line of a file, as the loader reads it) marks rich text:
// it contains "\rtf".
bool looks_like_rtf(std::string_view first_line);

RtfResult parse_rtf(std::string_view data);

}  // namespace quarn::showwin
