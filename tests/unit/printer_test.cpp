/*
 * Checks the printer by building cells by hand, printing them and comparing the result character
 * by character, blanks and line breaks included. The base fixture owns a scratch pool: its helpers
 * make cells there, link them through next, and hand them to print_to_string, print_value or
 * print_show. Two derived fixtures add state that must be put back afterwards: the working
 * directory for the show buffer and its spill file, and the global g for trace lines. Unescaping
 * and re-indenting work on plain text and need no pool.
 */
#include "core/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/interp.h"
#include "core/pool.h"

namespace quarn {
namespace {

// Builds cells in a scratch pool the way the reader leaves them.
class PrinterTest : public ::testing::Test {
 protected:
  // Frees the cells of a test in one go, so tests never release single cells. A derived fixture
  // that overrides this must call it last in its own TearDown.
  void TearDown() override { release_pool(&sp_); }

  Val* name(const char* t) { return new_text(T_NAME, t, &sp_); }
  Val* str(const char* t) { return new_text(T_STRING, t, &sp_); }
  Val* integer(int32_t x) { return new_int(x, &sp_); }
  Val* long_int(int32_t x) { return new_int(x, &sp_, T_LONG); }
  Val* real(float x) { return new_float(x, &sp_); }
  Val* nil() { return new_nil(&sp_); }
  // Points the cell at the caller's text instead of making a new one, so the position passed in
  // decides the kind: the start of "*?x" prints as *x, one character further prints as ?x. The
  // stored length counts the final NUL.
  Val* var(const char* entry_position) {
    Val* v = new_nil(&sp_);
    v->Typ = T_VAR;
    v->tep = const_cast<char*>(entry_position);
    v->lenge = static_cast<uint8_t>(std::strlen(entry_position) + 1);
    return v;
  }
  // Links the cells in the order given and returns the first, or null for an empty list. It
  // overwrites next, so a cell can belong to one chain only.
  Val* chain(std::initializer_list<Val*> cells) {
    Val* head = nullptr;
    Val* tail = nullptr;
    for (Val* c : cells) {
      (tail != nullptr ? tail->next : head) = c;
      tail = c;
    }
    return head;
  }
  Val* list(std::initializer_list<Val*> cells) { return new_list(chain(cells), &sp_); }
  Val* qlist(std::initializer_list<Val*> cells) { return new_list(chain(cells), &sp_, T_QLIST); }
  // The mark in lenge is all that sets this apart from list(); the cell is built the same way.
  Val* brace(std::initializer_list<Val*> cells) {
    Val* v = list(cells);
    v->lenge = kBraceMark;
    return v;
  }
  Val* quote(Val* quoted) { return new_list(quoted, &sp_, T_QUOTE); }

  // A chain of `n` names "w000", "w001", ...
  Val* many_names(int n) {
    Val* head = nullptr;
    Val* tail = nullptr;
    for (int i = 0; i < n; ++i) {
      char t[16];
      // Three padded digits keep names at four characters up to n = 1000. The show-buffer tests
      // rely on this: four characters, a NUL and a separator make 6 bytes a name.
      std::snprintf(t, sizeof t, "w%03d", i);
      Val* c = name(t);
      (tail != nullptr ? tail->next : head) = c;
      tail = c;
    }
    return head;
  }

  spkette sp_{};
};

// The interned entry of the variable x, as the variable-name table holds it.
char x_entry[] = "*?x";
// With no name behind the two marks, the printer shows just the mark: "*" from the start, "?" from
// one further.
char anonymous_entry[] = "*?";

TEST_F(PrinterTest, AtomsPrintByTypeAndMode) {
  struct Case {
    const char* what;
    // A function rather than a finished cell, so a row can retag its cell before printing and the
    // cell is made only when its row runs.
    std::function<Val*()> make;
    int mode;
    const char* expected;
  };
  // Mode 0 is readable (quotes, L suffix), 1 is display (escapes resolved), 2 is raw (text as
  // stored, no quotes). A float whose digits show no decimal point gets .00 appended, even behind
  // an exponent: 5 gives 5.00 and 1e10 gives 1e+10.00, while 5.5 stays as it is.
  const Case cases[] = {
      {"int", [&] { return integer(-42); }, 0, "-42"},
      {"long readable", [&] { return long_int(7); }, 0, "7L"},
      {"long display", [&] { return long_int(7); }, 1, "7"},
      {"long raw", [&] { return long_int(7); }, 2, "7"},
      {"whole float", [&] { return real(5.0f); }, 0, "5.00"},
      {"fraction float", [&] { return real(5.5f); }, 0, "5.5"},
      {"float with exponent", [&] { return real(1e10f); }, 0, "1e+10.00"},
      {"nil", [&] { return nil(); }, 0, "NIL"},
      {"string readable", [&] { return str("a\\nb"); }, 0, "\"a\\nb\""},
      {"string display", [&] { return str("a\\nb"); }, 1, "a\nb"},
      {"string raw", [&] { return str("a\\nb"); }, 2, "a\\nb"},
      {"name", [&] { return name("foo"); }, 0, "foo"},
      {"backslash name", [&] { return name("\\"); }, 0, "\\\\"},
      {"backslash name2",
       [&] {
         Val* v = name("\\");
         v->Typ = T_NAME2;
         return v;
       },
       0, "\\\\"},
      {"object reference",
       [&] {
         Val* v = name("Counter/Demo");
         v->Typ = T_OBJREF + 3;
         return v;
       },
       0, "Counter/Demo"},
      {"primitive", [&] { return new_text(T_PRIM + 12, "new:", &sp_); }, 0, "new:"},
      {"star variable", [&] { return var(x_entry); }, 0, "*x"},
      {"query variable", [&] { return var(x_entry + 1); }, 0, "?x"},
      {"anonymous star", [&] { return var(anonymous_entry); }, 0, "*"},
      {"anonymous query", [&] { return var(anonymous_entry + 1); }, 0, "?"},
      {"SELF", [&] { return var("SELF"); }, 0, "SELF"},
      {"none",
       [&] {
         // The cell does carry text, which shows that the type alone suppresses the output.
         Val* v = name("hidden");
         v->Typ = T_NONE;
         return v;
       },
       0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(print_to_string(c.make(), c.mode, false), c.expected) << c.what;
}

TEST(Unescape, ResolvesEscapesForDisplay) {
  // An octal escape ends after three digits or at the first non-octal character: \1012 gives A and
  // then 2, \18 gives byte 1 and then 8. An unknown escape such as \q keeps its backslash.
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"\\\"", "\""},   {"\\'", "'"},     {"\\(", "("},    {"\\)", ")"},
      {"\\;", ";"},     {"\\`", "`"},     {"\\b", "\b"},   {"\\f", "\f"},
      {"\\n", "\n"},    {"\\r", "\r"},    {"\\t", "\t"},   {"\\v", "\v"},
      {"\\101", "A"},   {"\\1012", "A2"},  // at most three octal digits
      {"\\7x", "\7x"},  {"\\18", "\1" "8"},
      {"\\\\", "\\\\"},  // stays doubled
      {"ab\\", "ab\\\\"},  // a final backslash is doubled
      {"\\q", "\\q"},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(unescape(source), expected) << source;
}

TEST_F(PrinterTest, SeparatorsBetweenAtoms) {
  EXPECT_EQ(print_to_string(chain({name("a"), integer(1), nil(), real(2.5f)}), 0, false),
            "a 1 NIL 2.5");
  // A following string that starts a new line takes no space outside mode 0.
  EXPECT_EQ(print_to_string(chain({name("a"), str("\\nb")}), 1, false), "a\nb");
  EXPECT_EQ(print_to_string(chain({name("a"), str("\\nb")}), 2, false), "a\\nb");
  // In readable mode the opening quote comes before the escape, so the separator stays.
  EXPECT_EQ(print_to_string(chain({name("a"), str("\\nb")}), 0, false), "a \"\\nb\"");
  // A display string that ends in a line feed takes no space either.
  EXPECT_EQ(print_to_string(chain({str("x\\n"), name("b")}), 1, false), "x\nb");
  // Raw mode is not symmetrical: a leading \n in the next string drops the separator, a trailing
  // one does not.
  EXPECT_EQ(print_to_string(chain({str("x\\n"), name("b")}), 2, false), "x\\n b");
  // An octal NUL ends the displayed text.
  EXPECT_EQ(print_to_string(chain({str("ab\\0cd"), name("e")}), 1, false), "ab e");
}

TEST_F(PrinterTest, TooLongDisplayStringIsCutButCellUntouched) {
  std::string text(130, 'x');
  Val* v = str("");
  v->tep = text.data();  // no pool cell holds such a text; it stands in for a damaged one
  // The warning goes to stdout and not into the returned text, so the two are checked apart. The
  // 130 characters come back cut to 127.
  testing::internal::CaptureStdout();
  std::string printed = print_to_string(v, 1, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too long string!\n");
  EXPECT_EQ(printed, std::string(127, 'x'));
  EXPECT_EQ(text.size(), 130u);
}

TEST_F(PrinterTest, ChainsOfCommentsAndIndentedAtoms) {
  Val* comment = new_text(T_COMMENT, "/* c */", &sp_);
  EXPECT_EQ(print_to_string(chain({comment, name("a")}), 0, false), "/* c */ \na");
  // A null cursor together with a file sends the output to the file; a cursor into the show buffer
  // with a null file sends it there.
  char* cursor = nullptr;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The second argument indents each atom on top of the usual separator: two blanks before a, then
  // 1 + 2 = 3 before b.
  print_value(chain({name("a"), name("b")}), 2, &cursor, 0, false, f);
  std::rewind(f);
  char buf[32] = {};
  ASSERT_GT(std::fread(buf, 1, sizeof buf - 1, f), 0u);
  std::fclose(f);
  EXPECT_STREQ(buf, "  a   b");
}

TEST_F(PrinterTest, ListsQuotesAndBraces) {
  EXPECT_EQ(print_to_string(list({name("a"), name("b"), name("c")}), 0, false), "(a b c)");
  EXPECT_EQ(print_to_string(qlist({name("a"), name("b")}), 0, false), "(a b)'");
  EXPECT_EQ(print_to_string(chain({list({name("a")}), name("b")}), 0, false), "(a) b");
  EXPECT_EQ(print_to_string(list({list({name("a")}), list({name("b")})}), 0, false),
            "((a) (b))");
  EXPECT_EQ(print_to_string(chain({quote(list({name("x"), name("y")})), name("z")}), 0, false),
            "`(x y) z");
  EXPECT_EQ(print_to_string(list({name("if:"), quote(name("x")), name("y")}), 0, false),
            "(if: `x y)");
  // A brace list closes on a line of its own, both at the top and inside a list.
  EXPECT_EQ(print_to_string(brace({name("a"), name("b")}), 0, false), " {a b\n  }");
  // After an atom the opening brace stays on the line, but as the first element it moves to a new
  // line, as the next check shows.
  EXPECT_EQ(print_to_string(list({name("do:"), brace({name("a")})}), 0, false),
            "(do: {a\n  })");
  EXPECT_EQ(print_to_string(list({brace({name("a")})}), 0, false), "(\n  {a\n  })");
}

// Outside the pretty layout a sub-list after atoms gets a space of its own on top of the atom's
// separator, unless the element after it is itself a list (or nothing follows).
TEST_F(PrinterTest, SubListAfterAtomsGetsItsOwnSpace) {
  struct Case {
    const char* what;
    Val* value;
    const char* expected;
  };
  // In "(a  (b) c)" one blank is the separator of a and the other belongs to the list. A
  // backquoted list does not count as a list here: it gets no extra blank itself, and standing
  // after a list it does not remove that list's blank.
  const Case cases[] = {
      {"atom after", list({name("a"), list({name("b")}), name("c")}), "(a  (b) c)"},
      {"quoted list after", list({name("a"), list({name("b")}), quote(list({name("c")}))}),
       "(a  (b) `(c))"},
      {"string after", list({name("a"), qlist({name("b")}), str("c")}), "(a  (b)' \"c\")"},
      {"list after", list({name("a"), list({name("b")}), list({name("c")})}), "(a (b) (c))"},
      {"last element", list({name("a"), list({name("b")})}), "(a (b))"},
      {"first element", list({list({name("b")}), name("c")}), "((b) c)"},
      {"after a list", list({name("a"), list({name("b")}), list({name("c")}), name("d")}),
       "(a (b) (c) d)"},
      {"backquoted list", list({name("a"), quote(list({name("b")})), name("c")}), "(a `(b) c)"},
      {"nested", list({name("x"), list({name("a"), list({name("b")}), name("c")}), name("y")}),
       "(x  (a  (b) c) y)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(print_to_string(c.value, 0, false), c.expected) << c.what;
  // The rule holds in every mode.
  EXPECT_EQ(print_to_string(list({name("a"), list({name("b")}), name("c")}), 1, false),
            "(a  (b) c)");
}

TEST_F(PrinterTest, FormatCellsSwitchModeAndIndentation) {
  // The cell prints nothing itself. It turns on display mode and an indentation of 3, so b loses
  // its quotes and stands 1 + 3 = 4 blanks after "a". The later "no" cell brings the quotes back
  // for "c".
  Val* yes = new_list(chain({name("yes"), integer(3)}), &sp_, T_FORMAT);
  Val* no = new_list(chain({name("no")}), &sp_, T_FORMAT);
  EXPECT_EQ(print_to_string(chain({str("a"), yes, str("b"), no, str("c")}), 0, false),
            "\"a\"    b    \"c\"");  // the indentation stays after (format no)
}

TEST_F(PrinterTest, PrettyLayoutOfNestedLists) {
  struct Case {
    const char* what;
    Val* value;
    const char* expected;
  };
  // A sub-list behind an atom starts a new line, indented by 1 in the outer list and by 3 one
  // level deeper. A list ending in a sub-list puts its closing bracket on a new line only if more
  // cells follow it; a final semicolon does so too. A comma sticks to the list before it.
  const Case cases[] = {
      {"atoms around a list", list({name("a"), list({name("b"), name("c")}), name("d")}),
       "(a \n (b c)\n d)"},
      {"two lists", list({list({name("a")}), list({name("b")})}), "((a)\n  (b))"},
      {"nested message",
       list({name("if:"), list({name("a"), name("b")}),
             list({name("c"), list({name("d"), name("e")})})}),
       "(if: \n (a b)\n (c \n   (d e)))"},
      {"list ending in a list, more cells after",
       chain({list({name("x"), list({name("y")})}), name("z")}), "(x \n (y)\n) z"},
      {"final semicolon", list({name("a"), name(";")}), "(a ;\n)"},
      {"comma after a list", list({list({name("a")}), name(","), name("b")}), "((a), b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(print_to_string(c.value, 0, true), c.expected) << c.what;
}

// Show-buffer tests run in a directory of their own, since the spill file is "shtmp" in the
// current directory.
class ShowBufferTest : public PrinterTest {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/printer-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    std::remove("shtmp");
    // One test makes shtmp a directory instead of a file. Either way it must be gone before the
    // directory around it can be removed, since rmdir takes only empty ones.
    rmdir("shtmp");
    EXPECT_EQ(chdir(old_dir_), 0);
    rmdir(dir_.c_str());
    PrinterTest::TearDown();
  }
  static bool buffer_terminated() { return show_buffer()[kShowBufferSize - 1] == '\0'; }

  char old_dir_[PATH_MAX] = {};
  std::string dir_;
};

TEST_F(ShowBufferTest, AtomsAreNulTerminatedExceptNil) {
  print_show(list({name("a"), nil(), name("b")}), 0, false);
  // The NULs inside would stop a string comparison early, hence memcmp. sizeof counts the
  // literal's own final NUL, so the end of the buffer text is checked as well.
  const char expected[] = "(a\0 NIL b\0)";
  EXPECT_EQ(std::memcmp(show_buffer(), expected, sizeof expected), 0);
  EXPECT_FALSE(show_spilled());
  EXPECT_EQ(show_text(), "(a NIL b)");

  char* cursor = show_buffer();
  print_value(chain({name("x"), name("y")}), 0, &cursor, 0, false, nullptr);
  // x, NUL, blank, y, NUL make the 5 bytes.
  EXPECT_EQ(cursor, show_buffer() + 5);  // behind the NUL of y
}

TEST_F(ShowBufferTest, SpillsPastThresholdIntoShtmp) {
  // 150 names need about 900 bytes, just past the limit of 872.
  Val* value = many_names(150);  // 6 bytes a name in the buffer
  std::string full = print_to_string(value, 0, false);
  print_show(value, 0, false);
  // Two bytes of value 27 at the start mark a buffer whose text went to the file; show_text then
  // still returns the whole text.
  EXPECT_EQ(show_buffer()[0], 27);
  EXPECT_EQ(show_buffer()[1], 27);
  EXPECT_TRUE(show_spilled());
  EXPECT_EQ(show_text(), full);

  // The next print clears the mark.
  print_show(name("small"), 0, false);
  EXPECT_FALSE(show_spilled());
  EXPECT_EQ(show_text(), "small");
}

TEST_F(ShowBufferTest, SpillStartsAtExactly872Bytes) {
  // 144 names of 6 bytes, then a last name whose NUL ends at byte 871 or 872.
  for (const auto& [last, spills] : {std::pair{"abcdef", false}, std::pair{"abcdefg", true}}) {
    Val* value = many_names(144);
    Val* tail = value;
    while (tail->next != nullptr) tail = tail->next;
    // The first 144 names fill 144 * 6 = 864 bytes. "abcdef" and its NUL bring that to 871, which
    // stays in the buffer; "abcdefg" reaches 872 and spills.
    tail->next = name(last);
    print_show(value, 0, false);
    EXPECT_EQ(show_spilled(), spills) << last;
    EXPECT_EQ(show_text(), print_to_string(value, 0, false)) << last;
  }
}

TEST_F(ShowBufferTest, SingleHugeValueSpillsBeforeOverrun) {
  Val* value = new_list(many_names(300), &sp_);  // one top-level cell of 1,800 bytes
  std::string full = print_to_string(value, 0, false);
  // Precondition for the test: without NULs the text has 300 * 4 + 299 + 2 = 1501 characters,
  // which must be more than the buffer holds.
  ASSERT_GT(full.size(), kShowBufferSize);
  print_show(value, 0, false);
  EXPECT_TRUE(show_spilled());
  EXPECT_TRUE(buffer_terminated());
  EXPECT_EQ(show_text(), full);
}

TEST_F(ShowBufferTest, CutsWhenShtmpCannotBeCreated) {
  ASSERT_EQ(mkdir("shtmp", 0700), 0);  // a directory cannot be opened for writing
  Val* value = new_list(many_names(300), &sp_);
  std::string full = print_to_string(value, 0, false);
  print_show(value, 0, false);
  EXPECT_FALSE(show_spilled());
  EXPECT_TRUE(buffer_terminated());
  std::string kept = show_text();
  EXPECT_GT(kept.size(), 800u);  // the buffer is used up to its end
  // What survives must be an unbroken start of the full text; only the end may be lost.
  EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
}

// Trace lines go to a temporary trace stream; the globals are restored afterwards.
class TraceLineTest : public PrinterTest {
 protected:
  void SetUp() override {
    // Copied before the first change, so that TearDown can put back the whole struct and g does
    // not keep pointing at the closed stream.
    saved_ = g;
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
    g.trace_stream = out_;
    g.msg_depth = 2;
    g.max_trace_depth = 100;
    g.trace_level = 1;
  }
  void TearDown() override {
    std::fclose(out_);
    g = saved_;
    PrinterTest::TearDown();
  }
  std::string written() {
    std::fflush(out_);
    std::rewind(out_);
    std::string text;
    // An int, so that EOF stays distinct from a byte of 0xff. Reading up to end of file also
    // allows the next trace_line to write to the same stream without repositioning.
    int c;
    while ((c = std::fgetc(out_)) != EOF) text += static_cast<char>(c);
    return text;
  }

  Interp saved_;
  std::FILE* out_ = nullptr;
};

TEST_F(TraceLineTest, WritesIndentedLabelledLine) {
  // The second argument shifts the line from a base of 10 blanks, and the label field of 12
  // shrinks by as much, so the colons line up. A null label prints as NIL, as does a line with
  // neither value nor text.
  trace_line(false, 0, nullptr, "=> Msg", "hello", 1);
  trace_line(true, 1, list({name("a"), str("s")}), "Receiver", nullptr, 0);
  trace_line(false, 0, name("val"), nullptr, nullptr, 0);
  trace_line(false, 0, nullptr, "<= Reply", nullptr, 0);
  EXPECT_EQ(written(),
            "          2=> Msg      : hello\n"
            "           2Receiver   : (a \"s\")\n"
            "          2NIL         : val\n"
            "          2<= Reply    : NIL\n");
}

TEST_F(TraceLineTest, WritesNothingOutsideDepthOrLevel) {
  g.max_trace_depth = 3;
  // The depth must be below the maximum: 3 of 3 is already silent, as is a negative depth.
  g.msg_depth = 3;
  trace_line(false, 0, nullptr, "Arg", "x", 0);
  g.msg_depth = -1;
  trace_line(false, 0, nullptr, "Arg", "x", 0);
  g.msg_depth = 0;
  trace_line(false, 0, nullptr, "Arg", "x", 2);  // finer than the trace level
  EXPECT_EQ(written(), "");
  g.msg_depth = 2;
  // A shift of -10 removes all leading blanks and widens the label field from 12 to 22, so the
  // colon keeps its column.
  trace_line(false, -10, nullptr, "Arg", "x", 0);
  EXPECT_EQ(written(), "2Arg                   : x\n");
}

std::string reindent(const char* text, int indent = 0) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return "<no tmpfile>";
  const char* cursor = text;
  reindent_text(&cursor, indent, f);
  // The whole text must have been consumed, with the cursor left on the final NUL.
  EXPECT_EQ(*cursor, '\0');
  std::rewind(f);
  std::string out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

TEST(ReindentText, BreaksBeforeLaterListsAndDropsBlankRuns) {
  EXPECT_EQ(reindent("(a (b c) d)"), "(a\n (b c) d)");
  EXPECT_EQ(reindent("(a\r\n   (b    c)\n d)"), "(a\n (b c) d)");
  EXPECT_EQ(reindent("(x (y)' `(z))"), "(x\n (y)' \n `(z))");
  // Because w follows, the closing bracket gets a line of its own; in the first case nothing
  // follows and it stays.
  EXPECT_EQ(reindent("(x (y) z) w"), "(x\n (y) z\n  ) w");
  // Blanks and brackets inside a string are kept, apart from the carriage return. A backquote
  // before a plain name causes no break.
  EXPECT_EQ(reindent("(say: \"a  (b)\r\nc\" `q)"), "(say: \"a  (b)\nc\" `q)");
}

TEST(ReindentText, StopsAtEndMark) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const char text[] = "(a b)\n\xff(ignored)";
  const char* cursor = text;
  reindent_text(&cursor, 0, f);
  // Five characters and the line feed are consumed, leaving the cursor on the 0xff byte itself,
  // not behind it.
  EXPECT_EQ(cursor, text + 6);
  std::fclose(f);
}

}  // namespace
}  // namespace quarn
