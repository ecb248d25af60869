// A shown text: the characters a show window displays and the character formats over them,
// as both window backends take it. The RTF reader (rtf_reader.h) and the plain-text loader
// (show_text.h) produce it; the window layer applies it to its rich-edit control.
//
// Invariants of a RichText:
//  1. `text` is UTF-8 with "\n" line ends (never "\r"); run offsets are byte offsets into it.
//  2. `runs` cover the text without gaps or overlaps, in order: the first starts at 0, each
//     starts where the one before ended, the last ends at text.size(); no run is empty. Two
//     neighbouring runs never have equal styles (they are merged). An empty text has no runs.
//  3. A style's `font` indexes `fonts` or is -1 (the control's own font); its `colour` is the
//     colour itself or absent (the control's default, black).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::showwin {

struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr int kDefaultHalfPoints = 24;  // 12 points, the size of text without \fs

struct TextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int font = -1;                          // index into RichText::fonts, -1 none
  int half_points = kDefaultHalfPoints;   // font size in half points
  std::optional<Colour> colour;           // absent: the default colour
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct StyledRun {
  std::size_t start = 0;  // byte offsets into RichText::text, start < end
  std::size_t end = 0;
  TextStyle style;
  friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

struct FontEntry {
  int number = 0;    // the number the document uses for it (\fN)
  std::string name;  // face name, as given
  friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

struct RichText {
  std::string text;
  std::vector<StyledRun> runs;
  std::vector<FontEntry> fonts;
  std::vector<std::optional<Colour>> colours;  // the document's colour table (absent: auto)
};

// Appends `bytes` in `style`, merging with the last run when the style is the same
// (invariant 2). Empty `bytes` change nothing.
void append_styled(RichText& doc, std::string_view bytes, const TextStyle& style);

// True when the runs keep invariant 2 (used by tests and the fuzz target).
bool runs_are_well_formed(const RichText& doc);

}  // namespace quarn::showwin
