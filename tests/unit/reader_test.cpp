#include "core/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

class ReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }
  void TearDown() override { release_pool(&sp_); }

  Val* read(const std::string& text, bool keep_comments = false) {
    return read_text(text.c_str(), &sp_, keep_comments);
  }
  // Reads `text` and returns what the reader printed meanwhile in *printed.
  Val* read_printing(const std::string& text, std::string* printed, bool keep_comments = false) {
    testing::internal::CaptureStdout();
    Val* v = read(text, keep_comments);
    *printed = testing::internal::GetCapturedStdout();
    return v;
  }
  // Reads the first line of `text` in line mode, as the read-eval loop does; the current
  // character after the read is stored in *after.
  Val* read_line(const std::string& text, int* after = nullptr, bool keep_comments = true) {
    line_buffer_ = text + "\n\xff";
    ReaderState saved = save_reader();
    set_string_source(line_buffer_.c_str());
    read_char();
    Val* v = next_token() == 0 ? read_value(&sp_, true, keep_comments) : nullptr;
    if (after != nullptr) *after = current_char();
    restore_reader(saved);
    return v;
  }
  // The printed form with the printer's layout folded to single spaces.
  static std::string printed(const Val* v) {
    std::string out;
    for (char c : print_to_string(v, kModeReadable, false)) {
      bool space = c == ' ' || c == '\n';
      if (space && (out.empty() || out.back() == ' ' || out.back() == '(' || out.back() == '{'))
        continue;
      if ((c == ')' || c == '}') && !out.empty() && out.back() == ' ') out.pop_back();
      out.push_back(space ? ' ' : c);
    }
    return out;
  }
  static std::string message(int n) { return error_msg(n); }

  spkette sp_{};
  std::string line_buffer_;
};

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST_F(ReaderTest, ListsReadAsNestedChainsAndEmptyBracketsAsNil) {
  Val* v = read("(a (b) c)");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Typ, T_LIST);
  EXPECT_EQ(v->next, nullptr);
  ASSERT_EQ(chain_length(sub_of(v)), 3);
  Val* second = sub_of(v)->next;
  ASSERT_EQ(second->Typ, T_LIST);
  EXPECT_EQ(chain_length(sub_of(second)), 1);
  EXPECT_STREQ(text_of(sub_of(second)), "b");

  for (const char* empty : {"()", "{}", "( )", "(\n)", "(}"}) {
    Val* nil = read(empty);
    ASSERT_NE(nil, nullptr) << empty;
    EXPECT_EQ(nil->Typ, T_NIL) << empty;
  }
  // Braces mark their list; either closing bracket ends either kind of list.
  Val* brace = read("{a b)");
  ASSERT_NE(brace, nullptr);
  EXPECT_EQ(brace->Typ, T_LIST);
  EXPECT_EQ(brace->lenge, kBraceMark);
  EXPECT_EQ(read("(a b}")->lenge, 0);
  EXPECT_EQ(printed(read("(a {b c} ())")), "(a {b c} NIL)");
}

TEST_F(ReaderTest, AtomsByTokenGrammar) {
  struct Case {
    const char* text;
    int32_t type;
    const char* cell_text;  // texts: the stored text
    int32_t number;         // ints and longs
    float real;             // floats
  };
  const Case cases[] = {
      {"abc", T_NAME, "abc", 0, 0},
      {"5", T_INT, nullptr, 5, 0},
      {"-5", T_INT, nullptr, -5, 0},
      {"-", T_NAME, "-", 0, 0},
      {"--5", T_NAME, "--5", 0, 0},
      {"5L", T_LONG, nullptr, 5, 0},
      {"5l", T_LONG, nullptr, 5, 0},
      {"-5L", T_LONG, nullptr, -5, 0},
      {"-L", T_NAME, "-L", 0, 0},
      {"5LL", T_NAME, "5LL", 0, 0},
      {"5L3", T_INT, nullptr, 5, 0},
      {"5.", T_NAME, "5.", 0, 0},
      {".5", T_NAME, ".5", 0, 0},
      {"5.5", T_FLOAT, nullptr, 0, 5.5f},
      {"-5.5", T_FLOAT, nullptr, 0, -5.5f},
      {"1e3", T_FLOAT, nullptr, 0, 1000.0f},
      {"1E3", T_FLOAT, nullptr, 0, 1000.0f},
      {"1.5e2", T_FLOAT, nullptr, 0, 150.0f},
      {"1e-3", T_FLOAT, nullptr, 0, 0.001f},
      {"1e", T_NAME, "1e", 0, 0},
      {"1e-", T_NAME, "1e-", 0, 0},
      {"5x", T_NAME, "5x", 0, 0},
      {"5-3", T_NAME, "5-3", 0, 0},
      {"5\\x", T_NAME, "5\\x", 0, 0},
      {"NIL", T_NIL, nullptr, 0, 0},
      {"NILx", T_NAME, "NILx", 0, 0},
      {"NI", T_NAME, "NI", 0, 0},
      {"N", T_NAME, "N", 0, 0},
      {"nil", T_NAME, "nil", 0, 0},
      {"\"abc\"", T_STRING, "abc", 0, 0},
      {"\"\"", T_NIL, nullptr, 0, 0},
      {"\"a b\"", T_STRING, "a b", 0, 0},
      {"\"a\\\"b\"", T_STRING, "a\\\"b", 0, 0},  // the escape stays as written
      {"\"a\nb\"", T_STRING, "a\\nb", 0, 0},     // a line break is stored as \n
      {"??", T_NAME, "??", 0, 0},
      {"*?x", T_NAME, "*?x", 0, 0},
      {"IF:", T_NAME, "IF:", 0, 0},
      {"nosuch:", T_NAME, "nosuch:", 0, 0},
      {"/", T_NAME, "/", 0, 0},
      {"/x", T_NAME, "/x", 0, 0},
      {"\\(", T_NAME, "\\(", 0, 0},
      {"\\\"x", T_NAME, "\\\"x", 0, 0},
      {"a\\ b", T_NAME, "a\\ b", 0, 0},
      {"\\", T_NAME, "\\", 0, 0},
      {"`\\x", T_NAME, "\\x", 0, 0},  // a backquote before a backslash starts a name
      {";", T_NAME, ";", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Val* v = read(c.text);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->next, nullptr);
    EXPECT_EQ(v->Typ, c.type);
    if (c.cell_text != nullptr) {
      ASSERT_NE(v->tep, nullptr);
      EXPECT_STREQ(text_of(v), c.cell_text);
      EXPECT_EQ(v->lenge, std::strlen(c.cell_text) + 1);
    } else if (c.type == T_INT || c.type == T_LONG) {
      EXPECT_EQ(int_of(v), c.number);
      EXPECT_EQ(v->lenge, 4);
    } else if (c.type == T_FLOAT) {
      EXPECT_FLOAT_EQ(float_of(v), c.real);
    }
  }
}

TEST_F(ReaderTest, LexerTokenKindsAndTexts) {
  struct Tok {
    int kind;
    std::string text;
    bool operator==(const Tok&) const = default;
  };
  auto lex = [this](const std::string& text) {
    line_buffer_ = text + "\n\xff";
    ReaderState saved = save_reader();
    set_string_source(line_buffer_.c_str());
    read_char();
    std::vector<Tok> out;
    while (next_token() == 0) out.push_back({token_kind(), token_text()});
    restore_reader(saved);
    return out;
  };
  EXPECT_EQ(lex("( ) { } `x"),
            (std::vector<Tok>{{TK_OPEN, "("}, {TK_CLOSE, ")"}, {TK_OPEN_BRACE, "{"},
                              {TK_CLOSE_BRACE, "}"}, {TK_BACKQUOTE, "`"}, {TK_NAME, "x"}}));
  // A long literal loses its L; the empty string leaves a lone quote.
  EXPECT_EQ(lex("5L \"\" \"ab\" NIL"),
            (std::vector<Tok>{{TK_LONG, "5"}, {TK_STRING, "\""}, {TK_STRING, "ab"},
                              {TK_NIL, "NIL"}}));
  EXPECT_EQ(lex("new: ?x * ?: a:b"),
            (std::vector<Tok>{{TK_SELECTOR, "new:"}, {TK_VAR, "?x"}, {TK_VAR, "*"},
                              {TK_SELECTOR, "?:"}, {TK_NAME, "a:b"}}));
  EXPECT_EQ(lex("/* c */ x"), (std::vector<Tok>{{TK_COMMENT, "/* c */"}, {TK_NAME, "x"}}));
  // A second backslash right after a leading one is dropped.
  EXPECT_EQ(lex("\\\\x"), (std::vector<Tok>{{TK_NAME, "\\x"}}));
  // Names end at every delimiter, with no space needed.
  EXPECT_EQ(lex("a\"s\"b(c)"),
            (std::vector<Tok>{{TK_NAME, "a"}, {TK_STRING, "s"}, {TK_NAME, "b"}, {TK_OPEN, "("},
                              {TK_NAME, "c"}, {TK_CLOSE, ")"}}));
}

TEST_F(ReaderTest, SelectorsBecomePrimitiveCellsByTheirCode) {
  struct Case {
    const char* text;
    int32_t type;
  };
  const Case cases[] = {
      {"new:", T_PRIM + 12}, {"gf:", 416}, {"if:", T_PRIM + 51}, {"gev:", T_PRIM + 168},
      {"guishow:", T_PRIM + 187}, {"IF:", T_NAME}, {"new", T_NAME}, {"new::", T_NAME},
  };
  for (const Case& c : cases) {
    Val* v = read(c.text);
    ASSERT_NE(v, nullptr) << c.text;
    EXPECT_EQ(v->Typ, c.type) << c.text;
    EXPECT_STREQ(text_of(v), c.text);
  }
}

TEST_F(ReaderTest, VariablesShareOneInternedEntry) {
  Val* v = read("?rdx *rdx ? * SELF");
  ASSERT_EQ(chain_length(v), 5);
  const char* entry = intern_var("rdx");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry, "*?rdx");

  Val* q = v;
  Val* s = q->next;
  for (Val* c = v; c != nullptr; c = c->next) EXPECT_EQ(c->Typ, T_VAR);
  EXPECT_EQ(q->tep, entry + 1);
  EXPECT_EQ(s->tep, entry);
  EXPECT_STREQ(text_of(q), "?rdx");
  EXPECT_STREQ(text_of(s), "*?rdx");
  EXPECT_EQ(q->lenge, 5);
  EXPECT_EQ(s->lenge, 6);

  Val* anonymous_q = s->next;
  Val* anonymous_s = anonymous_q->next;
  EXPECT_EQ(anonymous_q->tep, anonymous_entry() + 1);
  EXPECT_EQ(anonymous_s->tep, anonymous_entry());
  EXPECT_EQ(anonymous_s->next->tep, self_entry());

  // Reading again, or a selector-like variable, finds the same entries.
  Val* again = read("(f: *rdx ?rdx)");
  EXPECT_EQ(sub_of(again)->next->tep, entry);
  EXPECT_EQ(sub_of(again)->next->next->tep, entry + 1);
}

TEST_F(ReaderTest, PostfixQuoteAndBackquote) {
  Val* q = read("(x y)'");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Typ, T_QLIST);
  EXPECT_EQ(q->next, nullptr);  // the quote name is gone
  EXPECT_EQ(chain_length(sub_of(q)), 2);

  Val* b = read("`(x y)");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Typ, T_QUOTE);
  ASSERT_NE(sub_of(b), nullptr);
  EXPECT_EQ(sub_of(b)->Typ, T_LIST);

  struct Case {
    const char* line;
    const char* expect;
  };
  const Case lines[] = {
      {"(x y)' z", "(x y)' z"},
      {"(x y)   ' z", "(x y)' z"},     // spaces between list and quote
      {"`(x y)'", "`(x y)'"},          // a backquoted list gets its inner list quoted
      {"(a (b c)' d)", "(a (b c)' d)"},
      {"x '", "x '"},                  // a quote behind a name stays a name
      {"(x)'y", "(x)'"},               // any name beginning with ' counts
  };
  for (const Case& c : lines) {
    Val* v = read_line(c.line);
    ASSERT_NE(v, nullptr) << c.line;
    EXPECT_EQ(printed(v), c.expect) << c.line;
  }
  EXPECT_EQ(sub_of(read_line("`(x y)'"))->Typ, T_QLIST);
}

TEST_F(ReaderTest, CommentsAreDroppedOrKept) {
  Val* dropped = read("a /* c */ b");
  EXPECT_EQ(printed(dropped), "a b");
  Val* kept = read("a /* c */ b", true);
  ASSERT_EQ(chain_length(kept), 3);
  EXPECT_EQ(kept->next->Typ, T_COMMENT);
  EXPECT_STREQ(text_of(kept->next), "/* c */");
  // A list of nothing but a dropped comment is NIL; "**/" closes at its last two characters.
  EXPECT_EQ(read("(/* c */)")->Typ, T_NIL);
  EXPECT_STREQ(text_of(read("/**/", true)), "/**/");
  EXPECT_STREQ(text_of(read("/* a **/", true)), "/* a **/");
}

TEST_F(ReaderTest, CommentErrorsFailTheRead) {
  std::string out;
  EXPECT_EQ(read_printing("/* runs on\n*/ x", &out), nullptr);
  EXPECT_EQ(out, "Missing */ in /* runs on\n");
  EXPECT_EQ(read_printing("/* a /* b */", &out), nullptr);
  EXPECT_EQ(out, "Error in comment /* a /\n");
  EXPECT_EQ(read_printing("(a /* open", &out), nullptr);
  EXPECT_EQ(out, "Missing */ in /* open\n");
}

TEST_F(ReaderTest, LineModeReadsOneLineOfValues) {
  int after = 0;
  Val* v = read_line("a (b c) 3\nd", &after);
  EXPECT_EQ(printed(v), "a (b c) 3");
  EXPECT_EQ(after, '\n');
  // A list may run over several lines; the line ends after it.
  v = read_line("(a\n b) c\nd", &after);
  EXPECT_EQ(printed(v), "(a b) c");
  EXPECT_EQ(after, '\n');
  // Trailing spaces and comments do not pull in the next line.
  v = read_line("a  \nb", &after, false);
  EXPECT_EQ(printed(v), "a");
  v = read_line("a /* c */\nb", &after, false);
  EXPECT_EQ(printed(v), "a");
  v = read_line("/* c */ a\nb", &after, false);
  EXPECT_EQ(printed(v), "a");
}

TEST_F(ReaderTest, LineChainSourceJoinsLinesWithSpaces) {
  TextLine second{"b)", nullptr};
  TextLine first{"(a", &second};
  ReaderState saved = save_reader();
  set_lines_source(&first);
  read_char();
  ASSERT_EQ(next_token(), 0);
  Val* v = read_value(&sp_, false, false);
  // After the chain's last line a line break, then the end of input.
  ASSERT_EQ(current_char(), ' ');
  read_char();
  EXPECT_EQ(current_char(), '\n');
  read_char();
  EXPECT_EQ(current_char(), kEndOfInput);
  restore_reader(saved);
  EXPECT_EQ(printed(v), "(a b)");
}

TEST_F(ReaderTest, BracketErrorsFailTheRead) {
  std::string out;
  EXPECT_EQ(read_printing(")", &out), nullptr);
  EXPECT_EQ(out, message(129));
  EXPECT_EQ(read_printing("(a (b)", &out), nullptr);  // input ends inside a list
  EXPECT_EQ(read_printing("a `", &out), nullptr);      // a backquote with nothing behind
  EXPECT_EQ(read_printing("\"open", &out), nullptr);   // a string without its end
}

TEST_F(ReaderTest, TextLimitsAcceptTheLongestAndRejectOneMore) {
  struct Case {
    std::string text;
    int32_t type;  // accepted: the cell type
    int msg;       // rejected: the catalogue message (0: accepted)
  };
  const Case cases[] = {
      {repeat('a', 126), T_NAME, 0},
      {repeat('a', 127), 0, 131},
      {repeat('a', 125) + ":", T_NAME, 0},
      {repeat('a', 126) + ":", 0, 131},
      {repeat('a', 300), 0, 131},
      {"\"" + repeat('s', 126) + "\"", T_STRING, 0},
      {"\"" + repeat('s', 127) + "\"", 0, 133},
      {"\"" + repeat('s', 300) + "\"", 0, 133},
      {repeat('7', 125), T_INT, 0},
      {repeat('7', 126), 0, 132},
      {"-" + repeat('7', 124), T_INT, 0},
      {"-" + repeat('7', 200), 0, 132},
      {repeat('7', 200), 0, 132},
      {"7" + repeat('x', 200), 0, 131},  // a name that starts like a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    std::string out;
    Val* v = read_printing(c.text, &out);
    if (c.msg == 0) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->Typ, c.type);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(v, nullptr);
      EXPECT_EQ(out, message(c.msg));  // once, although the token goes on
    }
  }
  std::string comment125 = "/*" + repeat('c', 121) + "*/";
  std::string out;
  Val* v = read_printing(comment125, &out, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Typ, T_COMMENT);
  EXPECT_EQ(std::strlen(text_of(v)), 125u);
  EXPECT_EQ(read_printing("/*" + repeat('c', 122) + "*/", &out, true), nullptr);
  EXPECT_EQ(out, message(134) + message(135));
}

TEST_F(ReaderTest, ErrorAtALineEndLeavesTheLineEndCurrent) {
  // The read-eval loop skips the rest of a line after a lexical error; the next line must
  // survive, so the line break that ended the bad token stays the current character.
  const std::string bad_lines[] = {repeat('a', 127), "/* open", "x " + repeat('a', 127)};
  for (const std::string& bad : bad_lines) {
    line_buffer_ = bad + "\n(next)\n\xff";
    ReaderState saved = save_reader();
    set_string_source(line_buffer_.c_str());
    read_char();
    testing::internal::CaptureStdout();
    int rc = 0;
    while ((rc = next_token()) == 0) {
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1) << bad;
    EXPECT_EQ(current_char(), '\n') << bad;
    restore_reader(saved);
  }
}

TEST_F(ReaderTest, NestingIsBoundedSoHostileInputCannotExhaustTheStack) {
  std::string out;
  EXPECT_NE(read_printing(repeat('(', 1000) + "x" + repeat(')', 1000), &out), nullptr);
  EXPECT_EQ(out, "");
  for (char open : {'(', '{', '`'}) {
    EXPECT_EQ(read_printing(repeat(open, 200000) + "x", &out), nullptr) << open;
    EXPECT_EQ(out, "Lists nested deeper than 1000 levels\n");
  }
  // The reader is whole again afterwards.
  EXPECT_EQ(printed(read("((a))")), "((a))");
}

TEST(HashName, ValuesOfTheShiftedSum) {
  // Worked by hand: "ab" = 97*32 + 98*16 = 4672 = 8*533 + 408; "abcdef" shifts 14 down to 9.
  // Texts up to 5 characters shift from 5, up to 14 from 14, longer ones from 15, and
  // characters behind position 15 add unshifted. Bytes are signed; the result is |sum % size|.
  struct Case {
    const char* text;
    int size;
    int bucket;
  };
  const Case cases[] = {
      {"a", 533, 439},
      {"ab", 533, 408},
      {"abcde", 533, 203},
      {"abcdef", 533, 524},
      {"abcdefghijklmn", 533, 248},
      {"abcdefghijklmno", 533, 185},
      {"abcdefghijklmnop", 533, 297},
      {"abcdefghijklmnopqrstu", 533, 339},
      {"\xff", 533, 32},
      {"\xe9\xe9", 533, 38},
      {"\xe9t\xe9", 533, 403},
      {"a", 1123, 858},
      {"abcdefghijklmnopqrstu", 1123, 552},
      {"", 533, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hash_name(c.text, c.size), c.bucket) << c.text;
}

// The variable-name table is global and lives for the whole run, so the tests that fill it run
// in a child process; each check answers whether everything held.
std::string var_name(int i) { return "v" + std::to_string(i); }

bool many_names_keep_their_entries() {
  init_var_table();
  std::vector<const char*> entries;
  for (int i = 0; i < 1000; ++i) entries.push_back(intern_var(var_name(i).c_str()));
  std::set<const char*> distinct(entries.begin(), entries.end());
  bool ok = distinct.size() == entries.size();
  for (int i = 0; i < 1000; ++i)
    ok &= entries[i] != nullptr && intern_var(var_name(i).c_str()) == entries[i] &&
          std::string(entries[i]) == "*?" + var_name(i);
  return ok && intern_var("SELF") == self_entry() && intern_var("") == anonymous_entry();
}

// Names with one home slot: a sub-table takes a few of them, and there are ten sub-tables.
bool colliding_names_spill_into_further_sub_tables() {
  init_var_table();
  int home = hash_name("c0", kVarSubTableSize);
  std::vector<std::string> names;
  for (int i = 0; names.size() < 200; ++i)
    if (std::string n = "c" + std::to_string(i); hash_name(n.c_str(), kVarSubTableSize) == home)
      names.push_back(n);
  std::vector<const char*> entries;
  for (const std::string& n : names) entries.push_back(intern_var(n.c_str()));
  std::size_t stored = 0;
  while (stored < entries.size() && entries[stored] != nullptr) ++stored;
  bool ok = stored > 10 && stored < names.size();
  for (std::size_t i = stored; i < entries.size(); ++i) ok &= entries[i] == nullptr;
  for (std::size_t i = 0; i < stored; ++i) ok &= intern_var(names[i].c_str()) == entries[i];
  return ok;
}

bool full_table_refuses_new_names_but_finds_old_ones() {
  init_var_table();
  std::vector<const char*> entries;
  for (int i = 0; i < 20000; ++i) {
    const char* e = intern_var(var_name(i).c_str());
    if (e == nullptr) break;
    entries.push_back(e);
  }
  int n = static_cast<int>(entries.size());
  bool ok = n > 2 * kVarSubTableSize && n < kVarSubTables * kVarSubTableSize;
  for (int i = 0; i < n; ++i) ok &= intern_var(var_name(i).c_str()) == entries[i];
  ok &= intern_var(var_name(n).c_str()) == nullptr;
  // A read that needs that variable then fails; known ones still read.
  spkette sp{};
  ok &= read_text(("?" + var_name(n)).c_str(), &sp) == nullptr;
  ok &= read_text("?v1", &sp) != nullptr;
  release_pool(&sp);
  return ok;
}

TEST(VariableNames, ManyNamesKeepTheirEntries) {
  EXPECT_EXIT(std::exit(many_names_keep_their_entries() ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

TEST(VariableNames, CollidingNamesSpillIntoFurtherSubTables) {
  EXPECT_EXIT(std::exit(colliding_names_spill_into_further_sub_tables() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST(VariableNames, FullTableRefusesNewNamesButFindsOldOnes) {
  EXPECT_EXIT(std::exit(full_table_refuses_new_names_but_finds_old_ones() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

// Pseudo-random bytes through the reader: every read either fails or gives a chain that prints;
// under the sanitizers this covers what the fuzz target covers.
TEST_F(ReaderTest, RandomBytesNeverBreakTheReader) {
  const char alphabet[] = "()(){}`'\"\\/*?:;,-.eEL5 0\n\tNIabx\xff\x80";
  uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  testing::internal::CaptureStdout();
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    std::size_t len = next() % 160;
    bool raw = round % 4 == 0;
    for (std::size_t i = 0; i < len; ++i) {
      uint64_t x = next();
      text.push_back(raw ? static_cast<char>(x & 0xff)
                         : alphabet[x % (sizeof alphabet - 1)]);
    }
    Val* v = read(text, round % 2 == 1);
    if (v != nullptr) print_to_string(v, static_cast<int>(round % 3), round % 5 == 0);
    release_pool(&sp_);
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace quarn
