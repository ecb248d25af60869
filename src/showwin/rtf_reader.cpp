#include "showwin/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quarn::showwin {
namespace {

constexpr std::size_t kMaxWordLetters = 32;  // the longest control word the format allows
constexpr std::size_t kMaxNumberDigits = 10;
constexpr int kMaxReplacementCount = 16;     // \ucN beyond this is garbage; N is capped

// Where the characters of the current group go.
enum class Dest { kText, kSkip, kFontTable, kColourTable };

struct GroupState {
  TextStyle style;
  int uc = 1;  // characters that stand in for each \uN
  Dest dest = Dest::kText;
};

// Destinations whose groups hold no text of the document.
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "stylesheet", "info",       "pict",       "object",      "header",   "headerl",
    "headerr",    "headerf",    "footer",     "footerl",     "footerr",  "footerf",
    "footnote",   "fldinst",    "listtable",  "listoverridetable",   "rsidtbl", "xmlnstbl",
    "themedata",  "colorschememapping", "latentstyles", "datastore", "generator", "filetbl"};

bool is_skipped_destination(std::string_view word) {
  return std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) !=
         kSkippedDestinations.end();
}

// Windows-1252 code points of the bytes 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t cp1252_to_unicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct ControlWord {
  std::string_view word;
  bool has_param = false;
  long long param = 0;  // within +-9999999999 (kMaxNumberDigits)
};

// One pass over the bytes. Every read goes through peek()/take(), which check the bound.
class RtfParser {
 public:
  explicit RtfParser(std::string_view data) : in_(data) {}

  RtfResult run() {
    RtfResult result;
    if (!starts_as_rtf()) {
      fail(RtfStatus::kNotRtf, "not rich text: it does not begin with {\\rtf");
    } else {
      while (status_ == RtfStatus::kOk && !finished_ && !at_end()) step();
      if (status_ == RtfStatus::kOk && !finished_)
        fail(RtfStatus::kTruncated, "rich text is truncated: it ends inside a group");
    }
    result.status = status_;
    result.message = message_;
    if (status_ == RtfStatus::kOk) result.doc = std::move(doc_);
    return result;
  }

 private:
  // --- cursor ---------------------------------------------------------------------------
  bool at_end() const { return pos_ >= in_.size(); }
  char peek() const { return at_end() ? '\0' : in_[pos_]; }
  char take() { return at_end() ? '\0' : in_[pos_++]; }

  void fail(RtfStatus status, std::string message) {
    if (status_ != RtfStatus::kOk) return;
    status_ = status;
    message_ = std::move(message);
  }

  bool starts_as_rtf() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
      ++pos_;
    return in_.substr(pos_).starts_with("{\\rtf");
  }

  // --- the main dispatch ------------------------------------------------------------------
  void step() {
    char c = take();
    switch (c) {
      case '{':
        open_group();
        break;
      case '}':
        close_group();
        break;
      case '\\':
        control();
        break;
      case '\r':
      case '\n':
      case '\0':
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
        character(cp1252_to_unicode(static_cast<unsigned char>(c)));
        break;
    }
  }

  void open_group() {
    if (static_cast<int>(stack_.size()) >= kMaxRtfDepth) {
      fail(RtfStatus::kGarbled, "rich text is garbled: groups are nested more than " +
                                    std::to_string(kMaxRtfDepth) + " deep");
      return;
    }
    stack_.push_back(cur_);
    pending_skip_ = 0;
  }

  void close_group() {
    if (stack_.empty()) {
      fail(RtfStatus::kGarbled, "rich text is garbled: a group is closed that was never opened");
      return;
    }
    if (cur_.dest == Dest::kFontTable) finish_font();
    cur_ = stack_.back();
    stack_.pop_back();
    pending_skip_ = 0;
    // The document is the outermost group; whatever follows it is not part of it.
    if (stack_.empty()) finished_ = true;
  }

  // --- control words and symbols ------------------------------------------------------------
  void control() {
    if (at_end()) {
      fail(RtfStatus::kTruncated, "rich text is truncated: it ends inside a control word");
      return;
    }
    char c = peek();
    if (!is_letter(c)) {
      take();
      control_symbol(c);
      return;
    }
    ControlWord w;
    if (!read_control_word(w)) return;
    control_word(w);
  }

  bool read_control_word(ControlWord& w) {
    std::size_t start = pos_;
    while (!at_end() && is_letter(peek())) ++pos_;
    if (pos_ - start > kMaxWordLetters) {
      fail(RtfStatus::kGarbled, "rich text is garbled: a control word is too long");
      return false;
    }
    w.word = in_.substr(start, pos_ - start);
    bool negative = false;
    if (peek() == '-' && pos_ + 1 < in_.size() && is_digit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    std::size_t digits = 0;
    while (!at_end() && is_digit(peek())) {
      if (++digits > kMaxNumberDigits) {
        fail(RtfStatus::kGarbled, "rich text is garbled: a number is too long");
        return false;
      }
      w.param = w.param * 10 + (take() - '0');
      w.has_param = true;
    }
    if (negative) w.param = -w.param;
    if (peek() == ' ') ++pos_;  // the delimiter belongs to the word
    return true;
  }

  void control_symbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        character(static_cast<unsigned char>(c));
        break;
      case '~':
        character(0x00A0);
        break;
      case '_':
        character(U'-');
        break;
      case '\'':
        hex_character();
        break;
      case '*':
        cur_.dest = Dest::kSkip;
        break;
      case '\r':
      case '\n':
        text_break(U'\n');
        break;
      default:  // \- (optional hyphen), \| \: and the rest show nothing
        break;
    }
  }

  void hex_character() {
    if (pos_ + 2 > in_.size()) {
      fail(RtfStatus::kTruncated, "rich text is truncated: it ends inside a \\' escape");
      return;
    }
    int hi = hex_value(in_[pos_]);
    int lo = hex_value(in_[pos_ + 1]);
    if (hi < 0 || lo < 0) {
      fail(RtfStatus::kGarbled, "rich text is garbled: \\' is not followed by two hex digits");
      return;
    }
    pos_ += 2;
    character(cp1252_to_unicode(static_cast<unsigned char>(hi * 16 + lo)));
  }

  int clamped(const ControlWord& w, int lo, int hi, int otherwise) const {
    if (!w.has_param) return otherwise;
    return static_cast<int>(std::clamp<long long>(w.param, lo, hi));
  }

  bool toggle_on(const ControlWord& w) const { return !w.has_param || w.param != 0; }

  void control_word(const ControlWord& w) {
    std::string_view word = w.word;
    if (word == "bin") {
      skip_binary(w);
    } else if (word == "fonttbl") {
      if (cur_.dest != Dest::kSkip) cur_.dest = Dest::kFontTable;
    } else if (word == "colortbl") {
      if (cur_.dest != Dest::kSkip) cur_.dest = Dest::kColourTable;
    } else if (is_skipped_destination(word)) {
      cur_.dest = Dest::kSkip;
    } else if (cur_.dest == Dest::kFontTable) {
      font_table_word(w);
    } else if (cur_.dest == Dest::kColourTable) {
      colour_table_word(w);
    } else if (cur_.dest == Dest::kText) {
      text_word(w);
    }
  }

  void skip_binary(const ControlWord& w) {
    if (!w.has_param || w.param < 0) {
      fail(RtfStatus::kGarbled, "rich text is garbled: \\bin without a length");
      return;
    }
    if (static_cast<unsigned long long>(w.param) > in_.size() - pos_) {
      fail(RtfStatus::kTruncated, "rich text is truncated: it ends inside binary data");
      return;
    }
    pos_ += static_cast<std::size_t>(w.param);
  }

  void text_word(const ControlWord& w) {
    std::string_view word = w.word;
    TextStyle& s = cur_.style;
    if (word == "par" || word == "line" || word == "row") {
      text_break(U'\n');
    } else if (word == "tab" || word == "cell") {
      text_break(U'\t');
    } else if (word == "b") {
      s.bold = toggle_on(w);
    } else if (word == "i") {
      s.italic = toggle_on(w);
    } else if (word == "ul") {
      s.underline = toggle_on(w);
    } else if (word == "ulnone") {
      s.underline = false;
    } else if (word == "cf") {
      s.colour = colour_at(clamped(w, -1, INT32_MAX - 1, 0));
    } else if (word == "fs") {
      int hp = clamped(w, 0, 3276, kDefaultHalfPoints);
      s.half_points = hp > 0 ? hp : kDefaultHalfPoints;
    } else if (word == "f") {
      s.font = font_index(clamped(w, -1, INT32_MAX - 1, 0));
    } else if (word == "deff") {
      default_font_number_ = clamped(w, -1, INT32_MAX - 1, 0);
    } else if (word == "plain") {
      s = TextStyle{};
      s.font = font_index(default_font_number_);
    } else if (word == "uc") {
      cur_.uc = clamped(w, 0, kMaxReplacementCount, 1);
    } else if (word == "u") {
      unicode_character(w);
    } else if (word == "emdash") {
      character(0x2014);
    } else if (word == "endash") {
      character(0x2013);
    } else if (word == "bullet") {
      character(0x2022);
    } else if (word == "lquote") {
      character(0x2018);
    } else if (word == "rquote") {
      character(0x2019);
    } else if (word == "ldblquote") {
      character(0x201C);
    } else if (word == "rdblquote") {
      character(0x201D);
    }
    // \pard, \rtf, \ansi and all other words change nothing we show.
  }

  // \uN: N is a signed 16-bit number; UTF-16 surrogate pairs come as two words.
  void unicode_character(const ControlWord& w) {
    long long n = w.has_param ? w.param : 0;
    if (n < 0) n += 65536;
    char32_t unit = (n < 0 || n > 0xFFFF) ? 0xFFFD : static_cast<char32_t>(n);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate_ != 0) {
      char32_t cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
      high_surrogate_ = 0;
      emit(cp);
    } else {
      emit(unit);
    }
    pending_skip_ = cur_.uc;
  }

  // --- tables ---------------------------------------------------------------------------
  void font_table_word(const ControlWord& w) {
    if (w.word == "f") {
      finish_font();
      font_number_ = clamped(w, 0, INT32_MAX - 1, 0);
      font_open_ = true;
    }
  }

  void finish_font() {
    if (!font_open_) return;
    font_open_ = false;
    std::string name = font_name_;
    font_name_.clear();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (doc_.fonts.size() >= kMaxRtfTableEntries) {
      fail(RtfStatus::kTooLarge, "rich text is too large: its font table has more than " +
                                     std::to_string(kMaxRtfTableEntries) + " entries");
      return;
    }
    doc_.fonts.push_back({font_number_, std::move(name)});
  }

  void colour_table_word(const ControlWord& w) {
    int v = clamped(w, 0, 255, 0);
    if (w.word == "red") {
      colour_.r = static_cast<std::uint8_t>(v);
      colour_given_ = true;
    } else if (w.word == "green") {
      colour_.g = static_cast<std::uint8_t>(v);
      colour_given_ = true;
    } else if (w.word == "blue") {
      colour_.b = static_cast<std::uint8_t>(v);
      colour_given_ = true;
    }
  }

  void finish_colour() {
    if (doc_.colours.size() >= kMaxRtfTableEntries) {
      fail(RtfStatus::kTooLarge, "rich text is too large: its colour table has more than " +
                                     std::to_string(kMaxRtfTableEntries) + " entries");
      return;
    }
    doc_.colours.push_back(colour_given_ ? std::optional<Colour>(colour_) : std::nullopt);
    colour_ = Colour{};
    colour_given_ = false;
  }

  std::optional<Colour> colour_at(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= doc_.colours.size()) return std::nullopt;
    return doc_.colours[static_cast<std::size_t>(index)];
  }

  int font_index(int number) const {
    for (std::size_t i = 0; i < doc_.fonts.size(); ++i)
      if (doc_.fonts[i].number == number) return static_cast<int>(i);
    return -1;
  }

  // --- characters ---------------------------------------------------------------------------
  // A character of the document (from the text, \'hh or a control symbol).
  void character(char32_t cp) {
    switch (cur_.dest) {
      case Dest::kSkip:
        return;
      case Dest::kFontTable:
        if (cp == U';') {
          finish_font();
        } else if (font_open_ && font_name_.size() < 256) {
          append_utf8(font_name_, cp);
        }
        return;
      case Dest::kColourTable:
        if (cp == U';') finish_colour();
        return;
      case Dest::kText:
        if (pending_skip_ > 0) {
          --pending_skip_;
          return;
        }
        emit(cp);
        return;
    }
  }

  // Paragraph and line ends, tabs: never replacement characters of a \uN.
  void text_break(char32_t cp) {
    if (cur_.dest != Dest::kText) return;
    pending_skip_ = 0;
    emit(cp);
  }

  void emit(char32_t cp) {
    if (cur_.dest != Dest::kText) return;
    if (high_surrogate_ != 0 && !(cp >= 0xDC00 && cp <= 0xDFFF)) {
      high_surrogate_ = 0;
      emit(0xFFFD);
    }
    std::string bytes;
    append_utf8(bytes, cp);
    if (doc_.text.size() + bytes.size() > kMaxRtfTextBytes) {
      fail(RtfStatus::kTooLarge, "rich text is too large: more than " +
                                     std::to_string(kMaxRtfTextBytes) + " bytes of text");
      return;
    }
    append_styled(doc_, bytes, cur_.style);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  RtfStatus status_ = RtfStatus::kOk;
  std::string message_;
  bool finished_ = false;
  std::vector<GroupState> stack_;
  GroupState cur_;
  RichText doc_;
  int pending_skip_ = 0;
  char32_t high_surrogate_ = 0;
  int default_font_number_ = 0;
  bool font_open_ = false;
  int font_number_ = 0;
  std::string font_name_;
  Colour colour_;
  bool colour_given_ = false;
};

}  // namespace

bool looks_like_rtf(std::string_view first_line) {
  return first_line.find("\\rtf") != std::string_view::npos;
}

RtfResult parse_rtf(std::string_view data) {
  if (data.size() > kMaxRtfBytes) {
    RtfResult r;
    r.status = RtfStatus::kTooLarge;
    r.message = "rich text is too large: more than " + std::to_string(kMaxRtfBytes) + " bytes";
    return r;
  }
  return RtfParser(data).run();
}

}  // namespace quarn::showwin
