// Tests of the show-window readers: the rich-text subset, plain text and the bitmap reader,
// with damaged variants of good files; and the seed corpus of their fuzz targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "showwin/bmp_reader.h"
#include "showwin/rtf_reader.h"
#include "showwin/show_text.h"
#include "showwin/window_size.h"
#include "showwin_samples.h"

namespace quarn::showwin {
namespace {

namespace fs = std::filesystem;

// A heap block of exactly the bytes (a short std::string keeps them inside itself, where the
// sanitizers would not see a read past them).
std::vector<char> exact_copy(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }
// The view borrows the vector's memory, so the vector must stay alive and unchanged while the view
// is used; the tests keep it in a named local across the parse.
std::string_view view_of(const std::vector<char>& v) { return {v.data(), v.size()}; }

// The text of each run, with its style in a short form: b i u, colour as #rrggbb, f<font>,
// s<half points>.
std::string describe(const RichText& doc) {
  std::string out;
  // Only text covered by a run is printed, in run order, so a gap between runs drops out of the
  // result. The run's start and end are byte offsets into the UTF-8 text.
  for (const StyledRun& r : doc.runs) {
    const TextStyle& s = r.style;
    out += "[";
    if (s.bold) out += "b";
    if (s.italic) out += "i";
    if (s.underline) out += "u";
    if (s.colour) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x", s.colour->r, s.colour->g, s.colour->b);
      out += buf;
    }
    // The style's font is used as a position in doc.fonts, and a negative value means no font was
    // chosen. The name follows the "f" directly, with nothing to separate it from what comes next.
    if (s.font >= 0) out += "f" + doc.fonts[static_cast<std::size_t>(s.font)].name;
    // Default values print nothing, so a run without any formatting shows as "[]" before its text.
    if (s.half_points != kDefaultHalfPoints) out += "s" + std::to_string(s.half_points);
    out += "]" + doc.text.substr(r.start, r.end - r.start);
  }
  return out;
}

TEST(RtfReader, FormatsTablesAndBreaks) {
  RtfResult r = parse_rtf(samples::rtf_styles());
  ASSERT_EQ(r.status, RtfStatus::kOk) << r.message;
  ASSERT_EQ(r.doc.fonts.size(), 2u);
  EXPECT_EQ(r.doc.fonts[1], (FontEntry{1, "Courier New"}));
  ASSERT_EQ(r.doc.colours.size(), 3u);
  EXPECT_FALSE(r.doc.colours[0].has_value());  // the leading empty entry is "auto"
  EXPECT_EQ(r.doc.colours[2], (Colour{0, 0, 255}));
  EXPECT_EQ(r.doc.text, "Plain bold red italic\nunder small\tend\nnext");
  // "[fCourier News20]" reads as font "Courier New" followed by s20, that is 20 half points or 10
  // points. The blank between the bold and the italic words and the line break after them are runs
  // of their own, since they carry neither style.
  EXPECT_EQ(describe(r.doc),
            "[fArial]Plain [bfArial]bold[fArial] [i#ff0000fArial]red italic[fArial]\n"
            "[ufArial]under[fArial] [fCourier News20]small\tend\nnext");
  EXPECT_TRUE(runs_are_well_formed(r.doc));
}

// Runs split only where the style really changes: after \b0, the \plain before "c" alters nothing,
// so "b" and "c" share one run. In the \bin3 row the three bytes "{{}" are skipped by count, and
// the brace after them closes the \pict group; matching braces instead would swallow the "c".
TEST(RtfReader, SubsetCases) {
  struct Case {
    const char* rtf;
    // Expected text is UTF-8 whatever the escape was: byte e9 becomes the two bytes C3 A9. Raw
    // line ends in the file vanish, while a backslash before one gives a line break.
    const char* text;
    // Values out of range do not fail the parse: \cf9 with no such colour falls back to no colour,
    // \fs0 and \fs-4 leave the default size, and \fs99999 is held at 3276.
    const char* styles;  // describe(), or null to skip
  } cases[] = {
      {"{\\rtf1 caf\\'e9}", "caf\xC3\xA9", nullptr},
      {"{\\rtf1 \\'80\\'93}", "\xE2\x82\xAC\xE2\x80\x9C", nullptr},  // Windows-1252 high bytes
      {"{\\rtf1 a\\u8364?b}", "a\xE2\x82\xAC" "b", nullptr},        // \u with its stand-in
      {"{\\rtf1 \\uc2\\u-3913??x}", "\xEF\x82\xB7x", nullptr},       // negative, two stand-ins
      {"{\\rtf1 \\uc0\\u65 B}", "AB", nullptr},
      {"{\\rtf1 \\u55357?\\u56832?}", "\xF0\x9F\x98\x80", nullptr},  // a surrogate pair
      {"{\\rtf1 \\{x\\}\\\\}", "{x}\\", nullptr},
      {"{\\rtf1 a{\\*\\unknown {nested} stuff}b}", "ab", nullptr},
      {"{\\rtf1 a{\\stylesheet{\\s0 Normal;}}b{\\pict\\bin3 {{}}c}", "abc", nullptr},
      {"{\\rtf1 {\\b a{\\i b}c}d}", "abcd", "[b]a[bi]b[b]c[]d"},
      {"{\\rtf1 \\b a\\b0 b\\plain c}", "abc", "[b]a[]bc"},
      {"{\\rtf1 \\ul a\\ulnone b\\ul c\\ul0 d}", "abcd", "[u]a[]b[u]c[]d"},
      {"{\\rtf1 {\\colortbl;\\red1\\green2\\blue3;}\\cf1 a\\cf9 b\\cf0 c}", "abc",
       "[#010203]a[]bc"},
      {"{\\rtf1 \\fs0 a\\fs-4 b\\fs99999 c}", "abc", "[]ab[s3276]c"},
      {"{\\rtf1 line\r\nbreaks\\\nhere\\~x\\_y\\-z}", "linebreaks\nhere\xC2\xA0x-yz", nullptr},
      {"  \n{\\rtf1 after blanks}", "after blanks", nullptr},
      {"{\\rtf1 body}trailing garbage }}}", "body", nullptr},
      {"{\\rtf1 {\\fonttbl\\f0 Arial;\\f3 Times;}\\f3 t}", "t", "[fTimes]t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    RtfResult r = parse_rtf(c.rtf);
    // ASSERT leaves the whole test, so a row that fails to parse also keeps the rows after it from
    // running; the trace above names the row.
    ASSERT_EQ(r.status, RtfStatus::kOk) << r.message;
    EXPECT_EQ(r.doc.text, c.text);
    if (c.styles) {
      EXPECT_EQ(describe(r.doc), c.styles);
    }
    EXPECT_TRUE(runs_are_well_formed(r.doc));
  }
}

// Whatever was read before the fault must not leak out: text, runs and fonts all come back empty.
// The 300 open braces must be stopped by the depth limit, as reaching the end of input would
// report kTruncated instead.
TEST(RtfReader, HostileInputGivesAMessageAndNothing) {
  struct Case {
    std::string rtf;
    RtfStatus status;
    // A part of the message, which tells apart causes that share a status: both size rows give
    // kTooLarge, one for the text produced and one for the file. The file row is 8 bytes over
    // kMaxRtfBytes, the blanks alone filling the limit.
    const char* says;
  } cases[] = {
      {"plain words", RtfStatus::kNotRtf, "not rich text"},
      {"", RtfStatus::kNotRtf, "not rich text"},
      {"{\\rtf1 never closed", RtfStatus::kTruncated, "ends inside a group"},
      {"{\\rtf1 a{\\b b}", RtfStatus::kTruncated, "ends inside a group"},
      {"{\\rtf1 cut \\", RtfStatus::kTruncated, "inside a control word"},
      {"{\\rtf1 cut \\'e", RtfStatus::kTruncated, "\\' escape"},
      {"{\\rtf1 \\'zz}", RtfStatus::kGarbled, "two hex digits"},
      {"{\\rtf1 \\bin99 ab}", RtfStatus::kTruncated, "binary data"},
      {"{\\rtf1 \\bin-1 ab}", RtfStatus::kGarbled, "\\bin"},
      {"{\\rtf1 \\" + std::string(40, 'a') + " x}", RtfStatus::kGarbled, "control word is too long"},
      {"{\\rtf1 \\fs123456789012 x}", RtfStatus::kGarbled, "number is too long"},
      {"{\\rtf1 " + std::string(300, '{'), RtfStatus::kGarbled, "nested more than 200"},
      {"{\\rtf1 " + std::string(kMaxRtfTextBytes + 1, 'x') + "}", RtfStatus::kTooLarge,
       "bytes of text"},
      {"{\\rtf1 " + std::string(kMaxRtfBytes, ' ') + "}", RtfStatus::kTooLarge, "too large"},
  };
  for (const Case& c : cases) {
    // Some rows are as long as the size limits, so only their first 40 bytes go into the trace.
    SCOPED_TRACE(c.rtf.substr(0, 40));
    std::vector<char> copy = exact_copy(c.rtf);
    RtfResult r = parse_rtf(view_of(copy));
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_TRUE(r.doc.text.empty());
    EXPECT_TRUE(r.doc.runs.empty());
    EXPECT_TRUE(r.doc.fonts.empty());
  }
}

TEST(RtfReader, EveryPrefixOfAGoodFileIsRefusedOrReadSafely) {
  // Cut anywhere, a document either fails cleanly or (cut after its last brace) reads.
  std::string good = samples::rtf_styles() + samples::rtf_escapes();
  // The two samples are complete documents end to end, so cuts within the second one still read
  // the first and ignore the rest. Length 0 is covered; the full length is not.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<char> cut = exact_copy(std::string_view(good).substr(0, n));
    RtfResult r = parse_rtf(view_of(cut));
    if (r.status == RtfStatus::kOk) {
      EXPECT_TRUE(runs_are_well_formed(r.doc));
    } else {
      EXPECT_TRUE(r.doc.text.empty());
    }
  }
}

TEST(ShowText, RichOrPlainByTheFirstLine) {
  struct Case {
    const char* bytes;
    // Tells which reader was chosen, even if that reader then fails: "\rtf but broken" counts as
    // rich because the marker is in the first 9 characters, and the missing brace is found only by
    // the parser. In "123456789\rtf" the marker starts just past them.
    bool rich;
    ShowTextStatus status;
    const char* text;
  } cases[] = {
      {"{\\rtf1 x}", true, ShowTextStatus::kOk, "x"},
      {"one\r\ntwo\rthree\nfour", false, ShowTextStatus::kOk, "one\ntwo\nthree\nfour"},
      // Only the first line, at most 9 characters, is looked at.
      {"123456789\\rtf not rich", false, ShowTextStatus::kOk, "123456789\\rtf not rich"},
      {"line\n{\\rtf1 x}", false, ShowTextStatus::kOk, "line\n{\\rtf1 x}"},
      {"\\rtf but broken", true, ShowTextStatus::kBadRichText, ""},
      {"", false, ShowTextStatus::kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ShowText t = show_text_from_bytes(c.bytes, "f.txt");
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.rich, c.rich);
    EXPECT_EQ(t.doc.text, c.text);
    EXPECT_TRUE(runs_are_well_formed(t.doc));
    if (c.status != ShowTextStatus::kOk) {
      // rfind with position 0 can match only at the start, so this checks that the message begins
      // with the given file name.
      EXPECT_EQ(t.message.rfind("f.txt: ", 0), 0u);
    }
  }
}

TEST(ShowText, FilesThatCannotBeReadOrAreTooLarge) {
  ShowText missing = load_show_text("/nonexistent/dir/x.rtf");
  EXPECT_EQ(missing.status, ShowTextStatus::kCannotOpen);
  EXPECT_TRUE(missing.doc.text.empty());

  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  fs::path dir = fs::temp_directory_path() / ("quarn_showtext_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path big = dir / "big.txt";
  {
    // The stream lives in its own block so that it is flushed and closed before the file is
    // loaded.
    std::ofstream out(big, std::ios::binary);
    std::string chunk(1 << 20, 'x');
    // The "<=" writes one chunk more than the limit holds, so the file is over it even when the
    // limit is a whole number of chunks: a limit of 4 chunks would get 5.
    for (std::size_t i = 0; i <= kMaxShowFileBytes / chunk.size(); ++i) out << chunk;
  }
  ShowText t = load_show_text(big.string());
  EXPECT_EQ(t.status, ShowTextStatus::kTooLarge);
  EXPECT_TRUE(t.doc.text.empty());
  fs::path small = dir / "small.rtf";
  // The unnamed stream is destroyed at the end of this statement, so the bytes are on disk before
  // the next line reads them.
  std::ofstream(small, std::ios::binary) << samples::rtf_escapes();
  ShowText ok = load_show_text(small.string());
  EXPECT_EQ(ok.status, ShowTextStatus::kOk);
  EXPECT_TRUE(ok.rich);
  // raw keeps the file's bytes as they were, control words included, beside the parsed document.
  EXPECT_EQ(ok.raw, samples::rtf_escapes());
  fs::remove_all(dir);
}

// The help files the program ships (data/man) are read whole as rich text, each opening with
// its bold title; a brace or backslash left in the text would be a control word mistyped.
TEST(ShowText, TheShippedHelpFilesAreRichTextWithABoldTitle) {
  fs::path dir = fs::path(QUARN_TEST_SOURCE_DIR) / ".." / "data" / "man";
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().string());
    ++files;
    ShowText t = load_show_text(e.path().string());
    ASSERT_EQ(t.status, ShowTextStatus::kOk) << t.message;
    EXPECT_TRUE(t.rich);
    // front() on an empty list is undefined, so this has to be an ASSERT.
    ASSERT_FALSE(t.doc.runs.empty());
    const StyledRun& title = t.doc.runs.front();
    EXPECT_TRUE(title.style.bold);
    // The bold run must cover exactly the first line: its length equals the offset of the first
    // line break. A file without a line break fails too, as find gives npos.
    EXPECT_EQ(t.doc.text.find('\n'), title.end - title.start);
    EXPECT_EQ(t.doc.text.find_first_of("{}\\"), std::string::npos);
  }
  // Without this count an empty directory would pass, since the loop would check nothing.
  EXPECT_GT(files, 0);
}

TEST(WindowSize, EstimatedLineByLine) {
  // Every byte 8 pixels wide, every line 16 high.
  MeasureLine measure = [](std::string_view line) {
    return Extent{static_cast<int>(line.size()) * 8, 16};
  };
  struct Case {
    std::string raw;
    bool rich;
    // Width is the widest line, capped at 450, plus 30; height is at least 100. Rich text is
    // measured with its control words: "\par abcdefgh" counts as 13 characters, giving 104 + 30.
    Extent size;
  } cases[] = {
      {"", false, {30, 100}},
      {"abc", false, {24 + 30, 100}},                      // no line end: width only
      // 7 lines of plain text: k = 1, 3, 5 ... 13: 16 + 1 - 0.2k toward zero.
      {std::string(7 * 4, 'x').replace(0, 0, ""), false, {0, 0}},
      {std::string(60, 'w'), false, {450 + 30, 100}},      // width capped at 450
      {"\\par abcdefgh\r\n\\b xyzuvw\r\n", true, {13 * 8 + 30, 100}},
  };
  // Row 2 gets its real input and size here, before the loop runs. The index depends on the
  // table's order, so a row inserted above it would be overwritten instead.
  cases[2].raw.clear();
  for (int i = 0; i < 7; ++i) cases[2].raw += "ab\r\n";
  // Heights 16 + 1 - 0.2 k for k = 1, 3, ..., 13: 16, 16, 16, 15, 15, 14, 14 = 106.
  cases[2].size = {16 + 30, 106};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(estimate_show_window_size(c.raw, c.rich, measure), c.size);
  }
  // Many lines: the height is capped at 600, and far more lines make it sink to 100 again
  // (the increments turn negative as k grows).
  std::string many;
  for (int i = 0; i < 60; ++i) many += "x\n";
  // Rich text is needed to reach the cap. For plain text the increments 17 - 0.2k with k = 1, 3, 5
  // ... fall to zero by k = 85 and add up to only 344.
  EXPECT_EQ(estimate_show_window_size(many, true, measure).height, 600);
  for (int i = 0; i < 2000; ++i) many += "x\n";
  EXPECT_EQ(estimate_show_window_size(many, true, measure).height, 100);
}

// --- bitmaps ---------------------------------------------------------------------------------

std::uint32_t rgb_at(const Picture& p, int x, int y) {
  // Rows lie top first without padding, three bytes a pixel. In a picture 3 wide, pixel (1, 1)
  // starts at (1 * 3 + 1) * 3 = 12.
  std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
  return (p.rgb[at] << 16) | (p.rgb[at + 1] << 8) | p.rgb[at + 2];
}

TEST(BmpReader, DepthsOrdersAndPalettes) {
  struct Case {
    const char* name;
    std::string file;
    int width, height;
    // Colours actually stored in the file, not the most its depth allows: 3 rather than 16 for the
    // 4-bit sample, and 0 for 24 bits.
    std::size_t palette;
    // Gives the expected 0xRRGGBB at column x and row y, row 0 being the top. In the grey ramp,
    // (3, 2) is 16 * 11 = 176, so 0xB0B0B0. The 9-pixel row of the 1-bit sample needs a second
    // byte for its last pixel.
    std::function<std::uint32_t(int, int)> expect;
  } cases[] = {
      {"24 bits, bottom-up, padded rows", samples::rgb_3x2(), 3, 2, 0,
       [](int x, int y) {
         static const std::uint32_t k[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF},
                                               {0xFFFFFF, 0x000000, 0x808080}};
         return k[y][x];
       }},
      {"4 bits, top-down, 3 colours used", samples::paletted4_5x3_top_down(), 5, 3, 3,
       [](int x, int y) {
         static const std::uint32_t k[3] = {0x112233, 0x445566, 0x778899};
         // The diagonal pattern shows a wrong row order: read upside down, (0, 0) would be
         // 0x778899 instead of 0x112233.
         return k[(x + y) % 3];
       }},
      {"1 bit, 9 wide", samples::mono_9x2(), 9, 2, 2,
       [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }},
      {"8 bits, grey ramp", samples::grey8_4x4(), 4, 4, 256,
       [](int x, int y) { return static_cast<std::uint32_t>(16 * (4 * y + x)) * 0x010101u; }},
      {"core header, 1 bit", samples::bmp_seeds()[4].second, 2, 2, 2,
       [](int x, int) { return x ? 0x405060u : 0x102030u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpResult r = parse_bmp(c.file);
    ASSERT_EQ(r.status, BmpStatus::kOk) << r.message;
    EXPECT_EQ(r.picture.width, c.width);
    EXPECT_EQ(r.picture.height, c.height);
    EXPECT_EQ(r.palette.size(), c.palette);
    // Guards the pixel loop below, which would otherwise index past the end of a short buffer.
    ASSERT_EQ(r.picture.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) EXPECT_EQ(rgb_at(r.picture, x, y), c.expect(x, y)) << x << "," << y;
  }
}

TEST(BmpReader, IndexesBeyondTheColourTableShowBlack) {
  // One row of four 8-bit pixels whose values are 0, 1, 2, 3, with a table of only two colours, so
  // the last two point beyond it.
  std::string f = samples::make_bmp({4, 1, 8, {0xABCDEF, 0x123456}, false, 2,
                                     [](int x, int) { return static_cast<std::uint32_t>(x); }});
  BmpResult r = parse_bmp(f);
  ASSERT_EQ(r.status, BmpStatus::kOk) << r.message;
  EXPECT_EQ(rgb_at(r.picture, 0, 0), 0xABCDEFu);
  EXPECT_EQ(rgb_at(r.picture, 1, 0), 0x123456u);
  EXPECT_EQ(rgb_at(r.picture, 2, 0), 0u);
  EXPECT_EQ(rgb_at(r.picture, 3, 0), 0u);
}

TEST(BmpReader, TheLastRowMayLackItsPadding) {
  std::string f = samples::rgb_3x2();
  // Rows are padded to a multiple of 4 bytes, here from 9 to 12, so the file now ends with its
  // last pixel byte.
  f.resize(f.size() - 3);  // 9 bytes of pixels, 3 of padding
  BmpResult r = parse_bmp(f);
  EXPECT_EQ(r.status, BmpStatus::kOk) << r.message;
  // One byte more, and a colour byte of the last pixel is gone.
  f.resize(f.size() - 1);
  EXPECT_EQ(parse_bmp(f).status, BmpStatus::kTruncated);
}

TEST(BmpReader, HostileFilesGiveAMessageAndNoPicture) {
  using samples::put16;
  using samples::put32;
  // Takes the file by value, so each row damages its own copy and "good" stays intact. The changes
  // hit fixed header offsets: 10 pixel offset, 14 info header size, 18 width, 22 height, 28 bits
  // per pixel, 30 compression, 46 colours used.
  auto with = [](std::string f, auto change) {
    change(f);
    return f;
  };
  std::string good = samples::paletted4_5x3_top_down();
  struct Case {
    const char* name;
    std::string file;
    // Negative heights are legal and mean top-down rows, while negative widths are garbled.
    // INT_MIN is the height that has no positive 32-bit counterpart, and must come out as too
    // large. 16384 is accepted as a side, but not for both sides at once; 16385 already fails
    // alone.
    BmpStatus status;
    const char* says;
  } cases[] = {
      {"empty", "", BmpStatus::kNotBitmap, "\"BM\""},
      {"not BM", "PK\x03\x04", BmpStatus::kNotBitmap, "\"BM\""},
      {"file header only", good.substr(0, 14), BmpStatus::kTruncated, "headers"},
      {"info header cut", good.substr(0, 30), BmpStatus::kTruncated, "headers"},
      {"info size 0", with(good, [](std::string& f) { put32(f, 14, 0); }), BmpStatus::kGarbled, "header"},
      {"info size huge", with(good, [](std::string& f) { put32(f, 14, 0xFFFFFFF0u); }), BmpStatus::kGarbled, "header"},
      {"16 bits", with(good, [](std::string& f) { put16(f, 28, 16); }), BmpStatus::kUnsupported, "16 bits"},
      {"0 bits", with(good, [](std::string& f) { put16(f, 28, 0); }), BmpStatus::kUnsupported, "0 bits"},
      {"RLE", with(good, [](std::string& f) { put32(f, 30, 2); }), BmpStatus::kUnsupported, "compression"},
      {"width 0", with(good, [](std::string& f) { put32(f, 18, 0); }), BmpStatus::kGarbled, "0 by"},
      {"width negative", with(good, [](std::string& f) { put32(f, 18, 0xFFFFFFFFu); }), BmpStatus::kGarbled, "-1 by"},
      {"height 0", with(good, [](std::string& f) { put32(f, 22, 0); }), BmpStatus::kGarbled, "by 0"},
      {"height INT_MIN", with(good, [](std::string& f) { put32(f, 22, 0x80000000u); }), BmpStatus::kTooLarge, "too large"},
      {"too wide", with(good, [](std::string& f) { put32(f, 18, 16385); }), BmpStatus::kTooLarge, "too large"},
      {"too many pixels", with(good, [](std::string& f) { put32(f, 18, 16384); put32(f, 22, 16384); }), BmpStatus::kTooLarge, "too large"},
      {"more colours than bits allow", with(good, [](std::string& f) { put32(f, 46, 17); }), BmpStatus::kGarbled, "17 colours"},
      {"colour table past the end", with(good, [](std::string& f) { put32(f, 46, 16); }), BmpStatus::kTruncated, "colour table"},
      {"pixel offset inside the colour table", with(good, [](std::string& f) { put32(f, 10, 60); }), BmpStatus::kGarbled, "overlap"},
      {"pixel offset inside the headers", with(samples::rgb_3x2(), [](std::string& f) { put32(f, 10, 20); }), BmpStatus::kGarbled, "headers"},
      {"pixel offset past the end", with(good, [](std::string& f) { put32(f, 10, 0xFFFFFFFFu); }), BmpStatus::kTruncated, "pixels"},
      {"pixels cut", good.substr(0, good.size() - 4), BmpStatus::kTruncated, "pixels"},
      {"taller than the data", with(good, [](std::string& f) { put32(f, 22, static_cast<std::uint32_t>(-300)); }), BmpStatus::kTruncated, "pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> copy = exact_copy(c.file);
    BmpResult r = parse_bmp(view_of(copy));
    EXPECT_EQ(r.status, c.status) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    // A failed read must hand over no partial picture or palette, even if the fault lies in the
    // pixels after a good colour table.
    EXPECT_EQ(r.picture.width, 0);
    EXPECT_TRUE(r.picture.rgb.empty());
    EXPECT_TRUE(r.palette.empty());
  }
}

TEST(BmpReader, EveryPrefixOfAGoodFileIsRefusedOrRead) {
  for (const auto& [name, file] : samples::bmp_seeds()) {
    for (std::size_t n = 0; n < file.size(); ++n) {
      std::vector<char> cut = exact_copy(std::string_view(file).substr(0, n));
      BmpResult r = parse_bmp(view_of(cut));
      // A cut file may still read, for instance when only the padding of its last row is missing;
      // the picture must then have its full size.
      if (r.status == BmpStatus::kOk) {
        EXPECT_EQ(r.picture.rgb.size(),
                  static_cast<std::size_t>(r.picture.width) * r.picture.height * 3);
      } else {
        EXPECT_TRUE(r.picture.rgb.empty()) << name << " cut at " << n;
      }
    }
  }
}

TEST(BmpReader, FileNamesAndMissingFiles) {
  EXPECT_EQ(undouble_backslashes("c:\\\\pics\\\\map.bmp"), "c:\\pics\\map.bmp");
  // Three backslashes become two: the first pair shrinks to one and the odd one stays.
  EXPECT_EQ(undouble_backslashes("a\\\\\\b"), "a\\\\b");
  // The resulting name is cut to 255 bytes.
  EXPECT_EQ(undouble_backslashes(std::string(300, 'n')).size(), 255u);
  BmpResult r = load_bmp_file("/nonexistent/x.bmp");
  EXPECT_EQ(r.status, BmpStatus::kCannotOpen);
  EXPECT_EQ(r.message, "BitmapFile does not exist!");
}

// --- the seed corpus of the fuzz targets --------------------------------------------------------

// The seeds under fuzz/corpus are these samples; QUARN_WRITE_FUZZ_CORPUS=1 writes them anew.
TEST(FuzzCorpus, SeedsAreTheSamples) {
  fs::path corpus = fs::path(QUARN_TEST_SOURCE_DIR) / ".." / "fuzz" / "corpus";
  // Only the variable's presence counts, so setting it to 0 also writes the files.
  bool write = std::getenv("QUARN_WRITE_FUZZ_CORPUS") != nullptr;
  auto check = [&](const char* dir, const auto& seeds) {
    for (const auto& [name, bytes] : seeds) {
      fs::path p = corpus / dir / name;
      if (write) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
      }
      // A missing file is not reported as such: it reads as empty and fails the comparison below.
      // Files in the corpus that match no sample go unnoticed.
      std::ifstream in(p, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(have, bytes) << p << " differs from its sample; rerun with QUARN_WRITE_FUZZ_CORPUS=1";
    }
  };
  check("rtf", samples::rtf_seeds());
  check("bmp", samples::bmp_seeds());
  // Each seed must also be accepted by its reader, so that the fuzz targets start from input that
  // gets through the whole parse.
  for (const auto& [name, bytes] : samples::rtf_seeds()) EXPECT_EQ(parse_rtf(bytes).status, RtfStatus::kOk) << name;
  for (const auto& [name, bytes] : samples::bmp_seeds()) EXPECT_EQ(parse_bmp(bytes).status, BmpStatus::kOk) << name;
}

}  // namespace
}  // namespace quarn::showwin
