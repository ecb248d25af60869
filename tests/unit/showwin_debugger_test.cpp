// Tests of the show windows' plain logic: bracket picking, selector words, the break-point
// table and its commands, the stepping display and method entry (against a recording view),
// the show-window and bitmap tables, and the region gestures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "showwin/brackets.h"
#include "showwin/break_table.h"
#include "showwin/regions.h"
#include "showwin/selector_words.h"
#include "showwin/show_tables.h"
#include "showwin/show_title.h"
#include "showwin/stepping.h"
#include "showwin_fake_view.h"

namespace quarn::showwin {
namespace {

std::string picked(std::string_view text, int caret) {
  auto r = pick_bracket_range(text, caret);
  return r ? std::string(text.substr(r->start, r->end - r->start)) : "<none>";
}

TEST(Brackets, PickingWithShiftAndLeftButton) {
  const std::string t = "(a b: (c d: 1)  (e f:) g)";
  //                     0123456789012345678901234
  struct Case {
    int caret;
    const char* range;
  } cases[] = {
      {0, "(a b: (c d: 1)  (e f:) g)"},   // on "("
      {24, "(a b: (c d: 1)  (e f:) g)"},  // on ")"
      {3, "(a b: (c d: 1)  (e f:) g)"},   // a blank between two words: the whole expression
      {1, "(a b: (c d: 1)  (e f:) g)"},   // after "(": back one
      {7, "(c d: 1)"},                    // after the inner "("
      {15, "(e f:)"},                     // a blank between a blank and "("
      {14, "(c d: 1)"},                   // after ")": back one to it
      {10, "(c d: 1)"},                   // inside the inner expression
      {23, "(a b: (c d: 1)  (e f:) g)"},  // after a closed inner expression: the outer one
  };
  for (const Case& c : cases) EXPECT_EQ(picked(t, c.caret), c.range) << "caret " << c.caret;
  // A blank after ") " moves back two.
  EXPECT_EQ(picked("((x)  y)", 5), "(x)");
  EXPECT_EQ(picked("no brackets", 3), "<none>");
  EXPECT_EQ(picked("(unclosed (x)", 3), "<none>");
  EXPECT_EQ(picked("a)", 0), "<none>");
  EXPECT_EQ(picked("(x)", 99), "<none>");
  // Only the first 5120 bytes are looked at.
  std::string long_text = "(" + std::string(6000, 'x') + ")";
  EXPECT_EQ(picked(long_text, 3), "<none>");
  EXPECT_EQ(bracket_partner(")", 0), -1);
  EXPECT_EQ(bracket_partner("(()", 0), -1);
  EXPECT_EQ(bracket_partner("(())", 3), 0);
}

TEST(Brackets, OrdinalOfTheOpeningBracket) {
  const std::string t = "(SELF do: (a b: 1) (c d: (e f: 2)))";
  EXPECT_EQ(paren_ordinal(t, 0), 1);
  EXPECT_EQ(paren_ordinal(t, static_cast<int>(t.find("(c"))), 3);
  EXPECT_EQ(paren_ordinal(t, static_cast<int>(t.find("(e"))), 4);
  EXPECT_EQ(paren_ordinal(t, 2), 0);  // not on a "("
  EXPECT_EQ(break_ordinal(t, {static_cast<int>(t.find("(c")), 0}), 3);
}

TEST(SelectorWords, FoundByTheirColons) {
  auto words = [](std::string_view text) {
    std::vector<std::string> out;
    for (TextRange r : find_selector_words(text).words)
      out.emplace_back(text.substr(r.start, r.end - r.start));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(words("(Counter/Demo inc: 1)"), V{"inc:"});
  EXPECT_EQ(words("(a b: (c d:) e :f g :)"), V({"b:", "d:"}));  // ":f" and " :" are not
  EXPECT_EQ(words("(x y:z w: 1)"), V{"w:"});                  // ":z" is not
  EXPECT_EQ(words("(x (y: 1) [z: 2] *q: 3)"), V{});            // "(" "[" "*" come first
  EXPECT_EQ(words("go: now"), V{"go:"});                        // from the start of the text
  EXPECT_EQ(words("(a bb:cc: 1)"), V{"bb:cc:"});               // back to the nearest blank
  EXPECT_EQ(words("end:"), V{});                                // nothing right of the colon
  SelectorWords big = find_selector_words(std::string(5200, 'x') + " a: b");
  EXPECT_TRUE(big.too_long);
  EXPECT_TRUE(big.words.empty());
  EXPECT_FALSE(find_selector_words(std::string(5119, 'x')).too_long);
}

// Distinct cells to stand for parenthesised expressions; the table never reads them.
struct Cells {
  Val cells[30] = {};
  const Val* operator[](int i) const { return &cells[i]; }
};

TEST(BreakTable, TwentyEntriesFirstFreeFirst) {
  BreakTable t;
  Cells c;
  for (int i = 0; i < kBreakTableSize; ++i)
    EXPECT_EQ(add_break_point(t, {c[i], kUserBreak, 7, {i, i + 1}}), i);
  EXPECT_TRUE(break_table_full(t));
  EXPECT_EQ(add_break_point(t, {c[25], kUserBreak, 7, {0, 1}}), -1);
  remove_break_point(t, 4);
  EXPECT_EQ(add_break_point(t, {c[25], kExecPosition, 8, {0, 0}}), 4);
  EXPECT_EQ(find_break_point(t, c[25], kExecPosition), 4);
  EXPECT_EQ(find_break_point(t, c[25], kUserBreak), -1);
  EXPECT_EQ(first_break_of(t, 8, kExecPosition), 4);
  // Entries without a cell or a control are refused.
  remove_break_point(t, 0);
  EXPECT_EQ(add_break_point(t, {nullptr, kUserBreak, 7, {}}), -1);
  EXPECT_EQ(add_break_point(t, {c[26], kUserBreak, kNoControl, {}}), -1);
  clear_break_table(t);
  EXPECT_EQ(used_break_points(t), 0);
}

TEST(BreakTable, UnBreakRemovesLaterBreakPointsOfTheSameWindowOnly) {
  BreakTable t;
  Cells c;
  add_break_point(t, {c[0], kUserBreak, 1, {5, 10}});
  add_break_point(t, {c[1], kUserBreak, 2, {30, 40}});   // another window
  add_break_point(t, {c[2], kUserBreak, 1, {20, 25}});
  add_break_point(t, {c[3], kUserBreak, 1, {12, 18}});
  add_break_point(t, {c[4], kUserBreak, 2, {2, 3}});
  unbreak(t, 1, {12, 18});
  EXPECT_EQ(breaks_of(t, 1), std::vector<int>{0});
  EXPECT_EQ(breaks_of(t, 2), std::vector<int>({1, 4}));
  remove_breaks_of(t, 2);  // its window destroyed
  EXPECT_TRUE(breaks_of(t, 2).empty());
  EXPECT_EQ(used_break_points(t), 1);
}

const char* const kMethod = "(SELF do: (a b: 1) (c d: (e f: 2 ; g: 3)))";

TEST(StepRange, WholeExpressionsAndElements) {
  struct Case {
    int from, list, element, mode;
    const char* range;
  } cases[] = {
      {0, 0, 0, 0, "(SELF do: (a b: 1) (c d: (e f: 2 ; g: 3)))"},
      {0, 1, 0, 0, "(a b: 1)"},
      {0, 3, 0, 0, "(e f: 2 ; g: 3)"},
      {10, 0, 0, 0, "(a b: 1)"},     // counted from the entry's start
      {0, 9, 0, 0, "<none>"},        // no such "("
      {0, 3, 1, 1, " d: (e f: 2 ; g: 3))"},  // from the 1st blank to the closing bracket
      {0, 4, 1, 1, " f: 2 ;"},               // up to the ";" at the same depth
      {0, 4, 4, 1, " g: 3)"},
      {0, 4, 9, 1, "<none>"},                // fewer blanks
      {0, 0, 1, 1, "<none>"},                // a positive mode counts from 1
  };
  for (const Case& c : cases) {
    auto r = step_range(kMethod, c.from, c.list, c.element, c.mode);
    std::string got = r ? std::string(kMethod).substr(r->start, r->end - r->start) : "<none>";
    EXPECT_EQ(got, c.range) << c.from << " " << c.list << " " << c.element << " " << c.mode;
  }
  // A "(" is looked for only up to position 1000, in the first 2048 bytes.
  std::string far = std::string(1001, ' ') + "(x)";
  EXPECT_FALSE(step_range(far, 0, 0, 0, 0));
  std::string unclosed = "(" + std::string(3000, 'x') + ")";
  EXPECT_FALSE(step_range(unclosed, 0, 0, 0, 0));
}

TEST(ShowStep, ShowsTheRangeAndReturnsTheKey) {
  BreakTable t;
  Cells c;
  FakeView v;
  v.texts[5] = kMethod;
  int e = add_break_point(t, {c[0], kUserBreak, 5, {10, 18}});
  struct Case {
    int key, result;
  } cases[] = {{112, 112}, {113, 113}, {114, 114}, {'A', 0}, {0, 0}};
  for (const Case& k : cases) {
    v.log.clear();
    v.keys = {k.key};
    EXPECT_EQ(show_step(t, v, e, 0, 0, 0), k.result);
    EXPECT_EQ(v.log, std::vector<std::string>({"forward 5", "blue (a b: 1)", "red (a b: 1)", "hide"}));
  }
  // A range that cannot be completed ends with 1 before anything is coloured red.
  v.log.clear();
  EXPECT_EQ(show_step(t, v, e, 7, 0, 0), 1);
  EXPECT_EQ(v.log, std::vector<std::string>({"forward 5", "blue (a b: 1)"}));
  // A free or bad entry shows nothing.
  EXPECT_EQ(show_step(t, v, 19, 0, 0, 0), 0);
  EXPECT_EQ(show_step(t, v, -1, 0, 0, 0), 0);
}

TEST(ShowStep, ClearingAnExecutionPositionRecoloursTheUserBreak) {
  BreakTable t;
  Cells c;
  FakeView v;
  v.texts[5] = kMethod;
  int exec = add_break_point(t, {c[0], kExecPosition, 5, {0, 0}});
  add_break_point(t, {c[1], kUserBreak, 5, {10, 18}});
  EXPECT_EQ(show_step(t, v, exec, 0, 0, -1), 0);
  EXPECT_EQ(v.log, std::vector<std::string>({"forward 5", "blue (a b: 1)"}));
  // Without a user break the execution position's whole text turns black.
  BreakTable only;
  exec = add_break_point(only, {c[0], kExecPosition, 5, {0, 0}});
  v.log.clear();
  v.keys = {113};
  EXPECT_EQ(show_step(only, v, exec, 2, 0, 0), 113);
  EXPECT_EQ(v.log, std::vector<std::string>(
                       {"forward 5", "all black 5", "red (c d: (e f: 2 ; g: 3))", "hide"}));
}

TEST(ShowMethodEntry, OpensOrReusesTheMethodWindow) {
  Cells c;
  {  // no window yet: show: opens it, and the entry is put with its control
    BreakTable t;
    FakeView v;
    v.next_opened = 9;
    EXPECT_EQ(show_method_entry(t, v, "Counter/Demo met inc:", c[0]), 0);
    EXPECT_EQ(v.log, std::vector<std::string>{"show: Counter/Demo met inc:"});
    int e = find_break_point(t, c[0], kExecPosition);
    ASSERT_GE(e, 0);
    EXPECT_EQ(t.entries[e].control, 9u);
    EXPECT_EQ(t.entries[e].range, (TextRange{0, 0}));
  }
  {  // an open window gets one execution position only
    BreakTable t;
    FakeView v;
    v.windows["Counter/Demo met inc:"] = 4;
    show_method_entry(t, v, "Counter/Demo met inc:", c[0]);
    show_method_entry(t, v, "Counter/Demo met inc:", c[1]);
    EXPECT_EQ(used_break_points(t), 1);
    EXPECT_EQ(first_break_of(t, 4, kExecPosition), 0);
    EXPECT_EQ(v.log, std::vector<std::string>({"forward 4", "forward 4"}));
  }
  {  // a full table prints and adds nothing; a title that names no method opens nothing
    BreakTable t;
    FakeView v;
    for (int i = 0; i < kBreakTableSize; ++i) add_break_point(t, {c[i], kUserBreak, 1, {}});
    show_method_entry(t, v, "Counter/Demo met inc:", c[25]);
    EXPECT_EQ(v.printed, "Too much break point\n");
    BreakTable empty;
    show_method_entry(empty, v, "Counter/Demo slt count", c[0]);
    EXPECT_EQ(used_break_points(empty), 0);
  }
}

TEST(SetBreakPoint, EntersTheCellOrSaysTheTableIsFull) {
  BreakTable t;
  Cells c;
  FakeView v;
  EXPECT_EQ(set_break_point(t, v, 3, {10, 18}, nullptr), BreakResult::kNoCell);  // gm: failed
  EXPECT_EQ(used_break_points(t), 0);
  for (int i = 0; i < kBreakTableSize; ++i)
    EXPECT_EQ(set_break_point(t, v, 3, {i, i + 1}, c[i]), BreakResult::kSet);
  EXPECT_EQ(set_break_point(t, v, 3, {0, 1}, c[25]), BreakResult::kTableFull);
  EXPECT_EQ(v.printed, "Too many break points!\n");
}

TEST(ShowTables, FiftyShowWindowsAndTheFiftyFirstRefused) {
  ShowTable t;
  for (int i = 0; i < kShowTableSize; ++i) {
    ShowDecision d = decide_show(t, "Counter/Demo", "met", "inc:", false, true);
    ASSERT_EQ(d.action, ShowAction::kOpenText);
    EXPECT_EQ(d.slot, i);
    put_show_window(t, d.slot, 100 + i);
    ++t.count;
  }
  EXPECT_TRUE(show_windows_full(t));
  ShowDecision full = decide_show(t, "x", "", "", false, true);
  EXPECT_EQ(full.action, ShowAction::kRefuseFull);
  EXPECT_EQ(kTooManyShowWindows, "Too many show windows, delete some of them");
  // A destroyed window frees its slot for the next.
  show_window_destroyed(t, 107);
  EXPECT_EQ(t.count, 49);
  EXPECT_EQ(decide_show(t, "x", "", "", false, true).slot, 7);
  // "&shows" destroys them all and new windows open again from the first slot.
  std::vector<WindowId> all = take_all_show_windows(t);
  EXPECT_EQ(all.size(), 49u);
  EXPECT_EQ(t.count, 0);
  for (WindowId w : all) show_window_destroyed(t, w);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(decide_show(t, "x", "", "", false, true).slot, 0);
}

TEST(ShowTables, WhatShowOpens) {
  ShowTable t;
  struct Case {
    const char *text, *kind, *name;
    bool refreshing, odb;
    ShowAction action;
    const char* title;
  } cases[] = {
      {"Counter/Demo", "slt", "count", false, true, ShowAction::kOpenText, "Counter/Demo slt count"},
      {"Counter/Demo", "slt", "count", false, false, ShowAction::kWarnLoadOdb, "Counter/Demo slt count"},
      {"pics/map.bmp", "", "", false, false, ShowAction::kOpenBitmap, "pics/map.bmp"},
      {"map.bmp.txt", "File", "", false, true, ShowAction::kOpenText, "map.bmp.txt File"},
      {"Counter/Demo", "", "", true, true, ShowAction::kNothing, ""},
  };
  for (const Case& c : cases) {
    ShowDecision d = decide_show(t, c.text, c.kind, c.name, c.refreshing, c.odb);
    EXPECT_EQ(d.action, c.action) << c.text;
    EXPECT_EQ(d.title, c.title);
  }
}

TEST(ShowTables, BitmapSlotsAndTheFirstWindowsFrame) {
  BitmapTable t;
  for (int i = 0; i < kBitmapTableSize; ++i) {
    int slot = find_bitmap_slot(t);
    ASSERT_EQ(slot, i);
    put_bitmap_window(t, slot, 200 + i, BmpResult{});
  }
  EXPECT_EQ(find_bitmap_slot(t), -1);
  bitmap_window_destroyed(t, 210);
  EXPECT_EQ(find_bitmap_slot(t), 10);
  EXPECT_EQ(bitmap_slot_of(t, 210), nullptr);
  EXPECT_NE(bitmap_slot_of(t, 211), nullptr);
  EXPECT_EQ(bitmap_window_rect(t, 40, 30), (WindowRect{300, 200, 395, 258}));
  EXPECT_EQ(bitmap_window_rect(t, 40, 30), (WindowRect{-1, -1, 48, 56}));
}

TEST(ShowTitle, WordsAndFileNames) {
  EXPECT_EQ(make_show_title("a", "", ""), "a");
  EXPECT_EQ(make_show_title("a", "met", "m:"), "a met m:");
  TitleWords w = split_title("Counter/Demo  met inc: extra");
  EXPECT_EQ(w.receiver, "Counter/Demo");
  EXPECT_EQ(w.kind, "met");
  EXPECT_EQ(w.name, "inc:");
  EXPECT_EQ(file_name_part("c:\\pics\\map.bmp File"), "map.bmp");
  EXPECT_EQ(file_name_part("/home/u/pics/map.bmp setRegion "), "map.bmp");
  EXPECT_EQ(file_name_part("map.bmp"), "map.bmp");
  EXPECT_TRUE(names_bitmap("x.bmp"));
  EXPECT_FALSE(names_bitmap("x.bmp.txt"));
}

TEST(Regions, MenuClicksAndDoubleClicks) {
  RegionState s;
  region_shift_click(s, "c:\\pics\\map.bmp File");
  EXPECT_EQ(s.picture, "c:\\pics\\map.bmp");
  EXPECT_EQ(s.region, "map.bmp");

  RegionStep set = region_menu(s, kCmdSetRegion);
  EXPECT_EQ(s.mode, kRegionDefining);
  ASSERT_EQ(set.calls.size(), 1u);
  EXPECT_EQ(set.calls[0].method, "setRegion");
  EXPECT_EQ(set.calls[0].args, std::vector<std::string>({"c:\\pics\\map.bmp", "map.bmp"}));
  EXPECT_EQ(set.calls[0].failure_box, "setRegion return NIL");
  EXPECT_EQ(set.new_title, "c:\\pics\\map.bmp setRegion ");

  // The title now reads "... setRegion ": its first word is still the picture.
  RegionStep click = region_click(s, *set.new_title, 12, 34);
  ASSERT_EQ(click.calls.size(), 1u);
  EXPECT_EQ(click.calls[0].method, "setCoordinate");
  EXPECT_EQ(click.calls[0].args, std::vector<std::string>({"map.bmp", "\"12 34\""}));
  EXPECT_TRUE(region_click(s, "other.bmp File", 1, 2).calls.empty());

  RegionStep close = region_menu(s, kCmdCloseRegion);
  ASSERT_EQ(close.calls.size(), 1u);
  EXPECT_EQ(close.calls[0].method, "closeRegion");
  EXPECT_EQ(close.new_title, "c:\\pics\\map.bmp File");
  EXPECT_EQ(s.mode, kRegionNone);
  EXPECT_TRUE(s.region.empty());
  EXPECT_TRUE(region_click(s, "c:\\pics\\map.bmp File", 1, 2).calls.empty());
  // closeRegion outside defining mode calls nothing.
  EXPECT_TRUE(region_menu(s, kCmdCloseRegion).calls.empty());

  RegionStep find = region_menu(s, kCmdFindRegion);
  EXPECT_EQ(s.mode, kRegionFinding);
  EXPECT_EQ(find.calls[0].failure_box, "bmpLBTN_DN return NIL");
  EXPECT_EQ(find.new_title, "c:\\pics\\map.bmp findRegion ");

  // A double click on another picture finds its regions first, then asks which was hit.
  RegionStep dbl = region_double_click(s, "d:\\maps\\town.bmp File", 5, 6);
  ASSERT_EQ(dbl.calls.size(), 2u);
  EXPECT_EQ(dbl.calls[0].method, "findRegion");
  EXPECT_EQ(dbl.calls[0].args, std::vector<std::string>({"d:\\maps\\town.bmp", "town.bmp"}));
  EXPECT_EQ(dbl.calls[1].method, "getRegion");
  EXPECT_EQ(dbl.calls[1].args, std::vector<std::string>({"town.bmp", "\"5 6\""}));
  EXPECT_EQ(region_double_click(s, "c:\\pics\\map.bmp x", 1, 1).calls.size(), 1u);
}

TEST(Callbacks, WordCoordinateAndCallbackRequests) {
  auto calls = word_callback_calls("Counter/Demo met inc:", "inc:");
  ASSERT_TRUE(calls);
  ASSERT_EQ(calls->size(), 3u);
  EXPECT_EQ((*calls)[0].code, kPrimPv);
  EXPECT_EQ((*calls)[0].args, std::vector<std::string>({"shell", "Counter/Demo"}));
  EXPECT_EQ((*calls)[0].failure_box, "QUARN returned NIL on pv: shell");
  EXPECT_EQ((*calls)[1].args, std::vector<std::string>({"word", "inc:"}));
  EXPECT_EQ((*calls)[2].code, kPrimGev);
  EXPECT_EQ((*calls)[2].failure_box, "No callback in Divirizav or NIL!");
  EXPECT_TRUE(word_callback_calls("t", std::string(127, 'w')));
  EXPECT_FALSE(word_callback_calls("t", std::string(128, 'w')));  // "Too much text selected"
  EXPECT_FALSE(word_callback_calls("t", std::string(200, 'w')));

  const std::string t = "(a word) [b]c\nnext";
  auto word = [&](int caret, int max) {
    TextRange r = word_at_caret(t, caret, max);
    return t.substr(r.start, r.end - r.start);
  };
  EXPECT_EQ(word(3, 120), "word");
  EXPECT_EQ(word(10, 120), "b");
  EXPECT_EQ(word(12, 120), "c");
  EXPECT_EQ(word(3, 2), "wo");
  EXPECT_EQ(word(99, 120), "");
  DivirizavCall c = coordinate_call(12, -3);
  EXPECT_EQ(c.method, "StrToValue");
  EXPECT_EQ(c.args, std::vector<std::string>({"coordinate", "\"(12 -3)\""}));
  EXPECT_EQ(c.failure_box, "QUARN returned NIL on pv: coordinate");
}

}  // namespace
}  // namespace quarn::showwin
