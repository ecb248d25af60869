// The message input box without its window: the history of 100 slots, the record file
// "QUARNProto", the pretty print with bracket balance and matching, selector colouring, the
// double-click word and callback, and the evaluation of the typed text in one-shot mode.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/interp.h"
#include "core/prims.h"
#include "core/varnames.h"
#include "host/field_click.h"
#include "host/input_box.h"
#include "host/message_eval.h"
#include "host/message_history.h"
#include "host/message_input.h"
#include "host/message_record.h"
#include "host/pretty_print.h"
#include "host/selector_colour.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

std::string message(int n) { return "(" + std::to_string(n) + " +: 0)"; }

// --- history ------------------------------------------------------------------------------------

TEST(MessageHistory, StepsBackToTheEmptySlotZeroAndForwardToTheNewest) {
  MessageHistory h;
  EXPECT_FALSE(h.back());
  EXPECT_FALSE(h.forward());
  h.add("a");
  h.add("b");
  EXPECT_EQ(h.back(), "a");
  EXPECT_EQ(h.back(), "");  // slot 0, never filled
  EXPECT_FALSE(h.back());
  EXPECT_EQ(h.forward(), "a");
  EXPECT_EQ(h.forward(), "b");
  EXPECT_FALSE(h.forward());
  h.back();
  h.add("c");  // sending moves the position to the newest text
  EXPECT_EQ(h.position(), 3);
  EXPECT_EQ(h.back(), "b");
}

TEST(MessageHistory, AfterOneHundredMessagesHoldsMessagesFiftyToOneHundred) {
  MessageHistory h;
  for (int n = 1; n <= 99; ++n) h.add(message(n));
  EXPECT_EQ(h.count(), 99);
  EXPECT_EQ(h.slot(99), message(99));
  h.add(message(100));
  EXPECT_EQ(h.count(), 50);
  EXPECT_EQ(h.position(), 50);
  for (int slot = 0; slot <= 50; ++slot) EXPECT_EQ(h.slot(slot), message(50 + slot)) << slot;
  std::vector<std::string> stepped;
  while (auto text = h.back()) stepped.push_back(*text);
  ASSERT_EQ(stepped.size(), 50u);
  EXPECT_EQ(stepped.front(), message(99));
  EXPECT_EQ(stepped.back(), message(50));
  EXPECT_FALSE(h.forward() == std::nullopt);
  // The next half fills again up to the next drop.
  for (int n = 101; n <= 149; ++n) h.add(message(n));
  EXPECT_EQ(h.count(), 99);
  h.add(message(150));
  EXPECT_EQ(h.count(), 50);
  EXPECT_EQ(h.slot(0), message(100));
  EXPECT_EQ(h.slot(50), message(150));
}

// --- pretty print ---------------------------------------------------------------------------------

TEST(PrettyPrint, BalancesOutsideStringsOnly) {
  struct Case {
    const char* text;
    int unclosed;
    std::size_t surplus;
  } cases[] = {
      {"(a (b c) d)", 0, std::string_view::npos},
      {"(a (b c", 2, std::string_view::npos},
      {"(a b)) (c d)", 0, 5},
      {"(say: \"(\" x)", 0, std::string_view::npos},
      {"(say: \"a\\\")\" x", 1, std::string_view::npos},
      {")", 0, 0},
      {"", 0, std::string_view::npos},
  };
  for (const Case& c : cases) {
    BracketBalance b = balance_brackets(c.text);
    EXPECT_EQ(b.unclosed, c.unclosed) << c.text;
    EXPECT_EQ(b.surplus, c.surplus) << c.text;
  }
}

TEST(PrettyPrint, ClosesUnclosedAndKeepsTheSurplusBelowDashes) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"(a (b c) d)", "(a\n (b c) d)"},
      {"(a\n\n   (b    c)\n d)", "(a\n (b c) d)"},
      {"(a (b c) d", "(a\n (b c) d >)"},
      {"(a (b c", "(a\n (b c >) >)"},
      {"(a b)) (c d)", "(a b)\n-----\n) (c d)"},
      {"(x (y) z)) w", "(x\n (y) z)\n-----\n) w"},
      {"(say: \")\"", "(say: \")\" >)"},
  };
  for (const Case& c : cases) EXPECT_EQ(pretty_text(c.text), c.shown) << c.text;
}

TEST(PrettyPrint, DropsLinesOfBlanksAndCutsTheFormattedText) {
  // (x (y) z) w breaks before the closing bracket; with the rest the line of blanks is gone.
  std::string shown = pretty_text("(x (y) z) w");
  EXPECT_EQ(shown.find("\n  \n"), std::string::npos) << shown;
  std::string long_text = "(";
  for (int i = 0; i < 1500; ++i) long_text += "abcd ";
  long_text += ")";
  EXPECT_EQ(pretty_text(long_text).size(), kPrettyTextMax);
}

TEST(PrettyPrint, OddTextsAreFormattedWithoutLosingTheirEnd) {
  // A backslash at the very end, inside and outside a string, an unclosed string, brackets
  // only: each is formatted, and what the bracket balance keeps apart is still there.
  const char* texts[] = {"\\", "(a \\", "(say: \"x\\", "(\"", "((((", "))))", "(a))\"(\"", "\"\\\")\""};
  for (const char* text : texts) {
    std::string shown = pretty_text(text);
    BracketBalance b = balance_brackets(text);
    if (b.surplus != std::string_view::npos) {
      EXPECT_EQ(shown.substr(shown.size() - (std::strlen(text) - b.surplus)),
                std::string(text).substr(b.surplus)) << text;
    }
    EXPECT_LE(shown.size(), kPrettyTextMax + std::strlen(text) + 8) << text;
  }
  std::string closed = pretty_text("((((");
  EXPECT_EQ(std::count(closed.begin(), closed.end(), '>'), 4) << closed;
  EXPECT_EQ(balance_brackets(closed).unclosed, 0) << closed;
  EXPECT_EQ(balance_brackets(closed).surplus, std::string_view::npos) << closed;
}

TEST(PrettyPrint, FindsThePartnerOfTheBracketAtTheCaret) {
  const std::string text = "(a (b c) \"(\" d)";
  struct Case {
    int caret;
    std::optional<TextSpan> span;
  } cases[] = {
      {0, std::nullopt},        // quotes are not considered: the "(" in the string stays open
      {3, TextSpan{3, 8}},      // from "(" forward
      {7, TextSpan{3, 8}},      // from ")" backward
      {14, TextSpan{10, 15}},   // the "(" in the string is this one's partner
      {1, std::nullopt},      // not a bracket
      {99, std::nullopt},
      {-1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bracket_span(text, c.caret), c.span) << c.caret;
  EXPECT_EQ(bracket_span(")", 0), std::nullopt);       // a ")" at the very start has none
  EXPECT_EQ(bracket_span("(a (b", 0), std::nullopt);   // the search stops at the end
}

// --- selector colouring -------------------------------------------------------------------------

std::vector<std::string> coloured_words(const std::string& text) {
  std::vector<std::string> words;
  for (TextSpan s : selector_spans(text).spans)
    words.push_back(text.substr(static_cast<std::size_t>(s.start),
                                static_cast<std::size_t>(s.end - s.start)));
  return words;
}

TEST(SelectorColour, ColoursSelectorWordsOnly) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* text;
    Words words;
  } cases[] = {
      {"(1 +: 2 3)", {"+:"}},
      {"(Cat/Zoo gv: legs)", {"gv:"}},
      {"(x do: (y not:))", {"do:", "not:"}},
      {"(foo: x)", {}},            // a receiver after "("
      {"(x [a: 1])", {}},          // "[" before the colon
      {"(*x: y)", {}},
      {"(x a:b c)", {}},           // no blank or ")" after the colon
      {"(x : y)", {}},             // a blank before the colon
      {"gv: x", {"gv:"}},          // the start of the text bounds the word
      {"(a b\nfoo: 1)", {"foo:"}}, // so does a line break
      {"(a\n: b)", {}},
      {"x:", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(coloured_words(c.text), c.words) << c.text;
}

TEST(SelectorColour, ATextOfTheScanLimitIsColouredUpToIt) {
  std::string text = "(x a: 1)";
  text.resize(kColourScanMax - 1, ' ');
  EXPECT_FALSE(selector_spans(text).too_long);
  text += " (y b: 2)";
  SelectorSpans spans = selector_spans(text);
  EXPECT_TRUE(spans.too_long);
  ASSERT_EQ(spans.spans.size(), 1u);
  testing::internal::CaptureStdout();
  colour_selectors(text);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kColourTooLong);
}

// --- double click -------------------------------------------------------------------------------

TEST(FieldClick, SelectsTheWordAndReportsTheCoordinates) {
  const std::string text = "(Cat/Zoo gv: legs)\n[a b]";
  EXPECT_EQ(word_at(text, 3), (TextSpan{0, 8}));    // "(Cat/Zoo"
  EXPECT_EQ(word_at(text, 14), (TextSpan{13, 17})); // "legs", not its ")"
  EXPECT_EQ(word_at(text, 20), (TextSpan{19, 21})); // "[a"
  EXPECT_EQ(word_at(text, 8), (TextSpan{8, 8}));    // on a blank: nothing
  std::string long_word(300, 'w');
  TextSpan w = word_at(long_word, 150);
  EXPECT_LE(w.end - w.start, kClickWordMax);
  EXPECT_TRUE(w.start <= 150 && 150 < w.end);

  WindowRequest r = coordinate_callback(12, 345);
  EXPECT_EQ(r.code, kMethodRequestCode);
  EXPECT_EQ(r.receiver, "Divirizav/SHOW");
  EXPECT_EQ(r.selector, "StrToValue");
  EXPECT_EQ(r.arg1, "coordinate");
  EXPECT_EQ(r.arg2, "\"(12 345)\"");
}

// --- the box with the interpreter ---------------------------------------------------------------

class MessageInputBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }
  void SetUp() override {
    char templ[] = "/tmp/quarn-input-box-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    saved_ = fs::current_path();
    fs::current_path(dir_);
    g.quit_request = 0;
  }
  void TearDown() override {
    close_message_record();
    g.quit_request = 0;
    fs::current_path(saved_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string record_text() {
    std::ifstream in(kMessageRecordFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  SendOutcome send(const std::string& text) {
    testing::internal::CaptureStdout();
    SendOutcome o = box_.send(text);
    console_ = testing::internal::GetCapturedStdout();
    return o;
  }

  fs::path dir_, saved_;
  MessageInputBox box_;
  std::string console_;
};

TEST_F(MessageInputBoxTest, SendingEvaluatesRecordsAndRemembers) {
  ASSERT_TRUE(open_message_record());
  SendOutcome o = send("(1 +: 2 3)\r\n");
  EXPECT_EQ(o.evaluation.status, TypedTextStatus::kEvaluated);
  EXPECT_EQ(o.evaluation.echo, "6");
  EXPECT_FALSE(o.ask_restore);
  EXPECT_NE(console_.find("6"), std::string::npos) << console_;
  send("(2 *: 21)");
  EXPECT_EQ(record_text(), "(1 +: 2 3)\n\n(2 *: 21)\n");
  EXPECT_EQ(box_.history().count(), 2);
  std::optional<FieldUpdate> up = box_.back();
  ASSERT_TRUE(up && up->text);
  EXPECT_EQ(*up->text, "(1 +: 2 3)\n");
  EXPECT_EQ(up->selectors, (std::vector<TextSpan>{{3, 5}}));
  EXPECT_EQ(box_.cancel().text, "");
  EXPECT_EQ(g.quit_request, 0);
}

TEST_F(MessageInputBoxTest, RefusedTextsAskToRestoreAndNeverEndTheProgram) {
  struct Case {
    std::string text;
    TypedTextStatus status;
    const char* console;
  } cases[] = {
      {")", TypedTextStatus::kSyntaxError, kTypedTextFailed},
      {"(1 +: \"open", TypedTextStatus::kSyntaxError, kTypedTextFailed},
      {std::string(kTypedTextMax + 1, ' '), TypedTextStatus::kTooLong, kTypedTextTooLong},
  };
  for (const Case& c : cases) {
    SendOutcome o = send(c.text);
    EXPECT_EQ(o.evaluation.status, c.status) << c.text;
    EXPECT_TRUE(o.ask_restore) << c.text;
    EXPECT_NE(console_.find(c.console), std::string::npos) << console_;
    EXPECT_EQ(g.quit_request, 0) << c.text;
  }
  SendOutcome empty = send("");
  EXPECT_EQ(empty.evaluation.status, TypedTextStatus::kNothing);
  EXPECT_FALSE(empty.ask_restore);
  EXPECT_EQ(g.quit_request, 0);
  SendOutcome fits = send(std::string(kTypedTextMax - 5, ' ') + "`x");
  EXPECT_EQ(fits.evaluation.echo, "x");
}

TEST_F(MessageInputBoxTest, WithoutARecordFileTheBoxGoesOn) {
  fs::create_directory(kMessageRecordFile);  // a directory of that name: it cannot be created
  testing::internal::CaptureStdout();
  EXPECT_FALSE(open_message_record());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QUARNproto file open error\n");
  EXPECT_EQ(send("`x").evaluation.echo, "x");
}

TEST_F(MessageInputBoxTest, PrettyPrintFormatsOnceThenMatchesTheBracketAtTheCaret) {
  FieldUpdate first = box_.pretty_print("(a (b c) (d e:", 5);
  ASSERT_TRUE(first.text);
  EXPECT_EQ(*first.text, "(a\n (b c) \n (d e: >) >)");
  EXPECT_EQ(first.bracket, (TextSpan{0, 23}));  // the caret is at the start of a new text
  EXPECT_EQ(first.selectors, (std::vector<TextSpan>{{15, 17}}));
  EXPECT_EQ(first.caret, 0);
  FieldUpdate again = box_.pretty_print(*first.text, 4);
  EXPECT_FALSE(again.text);
  EXPECT_EQ(again.bracket, (TextSpan{4, 9}));
  FieldUpdate plain = box_.pretty_print(*first.text, 1);
  EXPECT_FALSE(plain.bracket);
  FieldUpdate other = box_.pretty_print("(x y)) z", 0);
  ASSERT_TRUE(other.text);
  EXPECT_EQ(*other.text, "(x y)\n-----\n) z");
  EXPECT_EQ(other.bracket, (TextSpan{0, 5}));
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// --- the input box's kinds, buttons and layout --------------------------------------------------

std::pair<int, int> eight_by_sixteen(std::string_view line) {
  return {static_cast<int>(line.size()) * 8, 16};
}

TEST(InputBox, OneDialogBoxAtATimeBesideTheMessageInputBox) {
  InputBoxGate gate;
  EXPECT_TRUE(gate.may_open("cat/zoo New Object"));
  gate.opened("cat/zoo New Object");
  EXPECT_FALSE(gate.may_open("Make World"));
  EXPECT_TRUE(gate.may_open(kMessageBoxTitle));
  gate.closed(kMessageBoxTitle);  // closing the message input box leaves the dialog's flag
  EXPECT_FALSE(gate.may_open("Make World"));
  gate.closed("cat/zoo New Object");
  EXPECT_TRUE(gate.may_open("Make World"));
  gate.opened("Make World");
  // Opening the message input box meanwhile leaves the flag: a second dialog box would take
  // over the handler and fields of the open one.
  gate.opened(kMessageBoxTitle);
  EXPECT_FALSE(gate.may_open("cat/zoo New Arc"));
  gate.closed("Make World");
  EXPECT_TRUE(gate.may_open("cat/zoo New Arc"));

  auto ids = [](int mode) {
    std::vector<int> out;
    for (ButtonSpec b : input_box_buttons(mode)) out.push_back(b.id);
    return out;
  };
  EXPECT_EQ(ids(0), (std::vector<int>{1, 2, 9}));
  EXPECT_EQ(ids(1), (std::vector<int>{1, 2, 9, 10350}));
  EXPECT_EQ(ids(2), (std::vector<int>{1, 2, 9, 10350, 2701, 2702}));
}

TEST(InputBox, LaysOutTheMessageInputBoxAndTheDialogs) {
  std::optional<InputBoxLayout> msg = layout_input_box(
      false, {{kMessageBoxLabel, "", kMessageBoxWidth, kMessageBoxHeight, 0}}, 5, eight_by_sixteen);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->inner_width, 462);
  EXPECT_EQ(msg->fields[0].label, (PixelRect{8, 8, 462, 26}));
  EXPECT_EQ(msg->fields[0].edit, (PixelRect{8, 34, 484, 143}));
  EXPECT_EQ(msg->buttons.size(), 5u);
  EXPECT_EQ(msg->buttons[0], (PixelRect{8, 185, 70, 25}));
  EXPECT_EQ(msg->buttons[4], (PixelRect{8 + 4 * 78, 185, 70, 25}));
  EXPECT_EQ(msg->width, 500);
  EXPECT_EQ(msg->height, 241);

  // A dialog: a short text gets 80 pixels, wide fields make the inner width 400, an empty
  // field of 300 or more keeps its height up to the limit of 300.
  std::optional<InputBoxLayout> method = layout_input_box(
      true, {{"Method Name      Filter =>", "", 300, 60, 0}, {"Method Body", "", 500, 301, 0}}, 4,
      eight_by_sixteen);
  ASSERT_TRUE(method);
  EXPECT_EQ(method->inner_width, 400);
  EXPECT_EQ(method->fields[0].edit, (PixelRect{8, 34, 330, 88}));
  EXPECT_EQ(method->fields[1].label, (PixelRect{8, 138, 400, 26}));
  EXPECT_EQ(method->fields[1].edit, (PixelRect{8, 164, 530, 308}));
  EXPECT_EQ(method->buttons[0], (PixelRect{8, 480, 70, 25}));
  EXPECT_EQ(method->height, 536);

  // A text of many lines keeps its given height; a field without a height takes its text's.
  std::string six_lines = "a\nb\nc\nd\ne\nf";
  std::optional<InputBoxLayout> edit = layout_input_box(
      true, {{"Card Text", six_lines, 500, 100, 0}, {"two\nlines", "x", 0, 0, 0}}, 3,
      eight_by_sixteen);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->fields[0].edit.height, 108);
  EXPECT_EQ(edit->fields[1].label.height, 32 + 8);
  EXPECT_EQ(edit->fields[1].edit, (PixelRect{8, edit->fields[1].edit.y, 414, 18 + 8}));

  EXPECT_FALSE(layout_input_box(true, {{"label", std::nullopt, 300, 30, 0}}, 3, eight_by_sixteen));
  EXPECT_FALSE(layout_input_box(true, {}, 3, eight_by_sixteen));
  EXPECT_FALSE(layout_input_box(true, std::vector<FieldSpec>(11, {"l", "", 10, 10, 0}), 3,
                                eight_by_sixteen));
}

}  // namespace
}  // namespace quarn
