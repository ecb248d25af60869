// The database password and the Settings dialog's logic: the scramble, the key of the
// installation, setting, confirming, changing and refusing a password against a database on
// disk, and the values, enabling rules and requests of the Settings dialog.
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"

#include <cstdlib>
#include <string>

#include "core/interp.h"
#include "host/password.h"
#include "host/settings_form.h"
#include "odb/db/database.h"
#include "odb/prims/password_gate.h"

namespace quarn {
namespace {

TEST(ScramblePassword, MapsEachCharacterByItsSumWithTheKey) {
  // b = c + k - 128 (16 bits): below 32 -> b + 32; 32..99 -> b; 100..131 -> pad, b - 90;
  // 132 and above -> pad, low byte of b - 100, pad + 1. The pad starts at the blank.
  struct Case {
    std::string password;
    std::string key;
    std::string scrambled;
  } cases[] = {
      {"A", "AAAA", std::string(1, char(2 + 32))},           // b = 2
      {"a", "aaaa", "B"},                                     // b = 66
      {"x", "xxxx", std::string{' ', char(112 - 90)}},        // b = 112
      {"xx", "xxxx", std::string{' ', char(22), '!', char(22)}},  // the pad grows
      {"\x01", "AAAA", std::string{' ', char((65536 - 62 - 100) & 0xFF), '!'}},  // b wraps
      {"\x01" "x", "Axxx", std::string{' ', char((65536 - 62 - 100) & 0xFF), '!', '"', char(22)}},
      {"abcde", "qRn7", ""},  // filled below: the key cycles after four characters
  };
  for (const Case& c : cases) {
    if (c.scrambled.empty()) continue;
    EXPECT_EQ(scramble_text(c.password, c.key), c.scrambled) << c.password;
  }
  std::string five = scramble_text("abcde", "qRn7");
  EXPECT_EQ(five.substr(five.size() - scramble_text("e", "qRn7").size()),
            scramble_text("e", "qRn7"));
  // Lengths of one character: 1, 2 or 3 by the range of its sum.
  EXPECT_EQ(scramble_text("a", "aaaa").size(), 1u);
  EXPECT_EQ(scramble_text("x", "xxxx").size(), 2u);
  EXPECT_EQ(scramble_text("\x01", "AAAA").size(), 3u);
  // Bytes above 127 are signed: 0xE9 is -23.
  EXPECT_EQ(scramble_text("\xE9", "zzzz"), scramble_text(std::string(1, char(-23)), "zzzz"));
}

TEST(ScramblePassword, TheKeyIsASettingOfTheInstallation) {
  ::unsetenv(kScrambleKeyVariable);
  EXPECT_EQ(scramble_key(), kDefaultScrambleKey);
  ::setenv(kScrambleKeyVariable, "abcd", 1);
  EXPECT_EQ(scramble_key(), "abcd");
  ::setenv(kScrambleKeyVariable, "toolong", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(scramble_key(), kDefaultScrambleKey);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("QUARNKEY"), std::string::npos);
  ::unsetenv(kScrambleKeyVariable);
}

class PasswordTest : public testing_support::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ::unsetenv(kScrambleKeyVariable);
    set_password_gate(false);
    set_stored_password("");
  }
  void TearDown() override {
    set_password_gate(false);
    set_stored_password("");
    ::unsetenv(kScrambleKeyVariable);
    DatabaseTest::TearDown();
  }
  void make_database() {
    ASSERT_EQ(quiet("(db init:)"), "db");
    ASSERT_EQ(quiet("(W mkw:)"), "W");
  }
  // A fresh run of the program on the database: the gate closed, the password loaded.
  void restart() {
    ASSERT_EQ(database_write_back(kSaveModeClose), 0);
    set_password_gate(false);
    set_stored_password("");
    ASSERT_EQ(quiet("(db load: W)"), "db");
  }
  std::string slot() { return run("(TAVI/TAVI gv: passWd)"); }
  // The password as the slot holds it.
  std::string scrambled(const std::string& password) {
    return password_slot_text(scramble_text(password, kDefaultScrambleKey));
  }
  PasswordNotice notice_;
};

TEST_F(PasswordTest, TheFirstPasswordIsStoredAndOpensTheGate) {
  make_database();
  EXPECT_FALSE(password_gate_open());
  EXPECT_EQ(run("(Integer/TAVI permit: r)"), "NIL");
  EXPECT_EQ(scramble_password("secret", &notice_), 1);
  EXPECT_TRUE(password_gate_open());
  EXPECT_EQ(stored_password(), scrambled("secret"));
  EXPECT_EQ(slot(), "\"" + scrambled("secret") + "\"");
  EXPECT_NE(run("(Integer/TAVI permit: r)"), "NIL");
  restart();
  EXPECT_EQ(stored_password(), scrambled("secret"));
  EXPECT_FALSE(password_gate_open());
}

TEST_F(PasswordTest, StoringThePasswordIsNeverTraced) {
  make_database();
  g.trace_on = true;
  g.trace_level = 4;
  g.max_trace_depth = 100;
  testing::internal::CaptureStdout();
  int rc = scramble_password("secret");
  std::string out = testing::internal::GetCapturedStdout();
  g.trace_on = false;
  g.trace_level = 0;
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out.find(scrambled("secret")), std::string::npos) << out;
  EXPECT_EQ(out.find(kPasswordSlot), std::string::npos) << out;
}

TEST_F(PasswordTest, AWrongPasswordIsRefusedAndChangesNothing) {
  make_database();
  ASSERT_EQ(scramble_password("secret"), 1);
  restart();
  EXPECT_EQ(scramble_password("guess", &notice_), 0);
  EXPECT_EQ(notice_.text, kWrongPasswordText);
  EXPECT_EQ(notice_.caption, kPasswordCaption);
  EXPECT_FALSE(password_gate_open());
  EXPECT_EQ(stored_password(), scrambled("secret"));
  EXPECT_EQ(run("(Integer/TAVI permit: r)"), "NIL");
  restart();
  EXPECT_EQ(stored_password(), scrambled("secret"));
}

TEST_F(PasswordTest, TheRightPasswordConfirmsThenAChangeReplacesIt) {
  make_database();
  ASSERT_EQ(scramble_password("secret"), 1);
  restart();
  EXPECT_EQ(scramble_password("secret"), 1);
  EXPECT_TRUE(password_gate_open());
  EXPECT_EQ(scramble_password("newer"), 1);  // confirmed earlier in this run
  EXPECT_EQ(stored_password(), scrambled("newer"));
  restart();
  EXPECT_EQ(scramble_password("secret", &notice_), 0);
  EXPECT_EQ(scramble_password("newer"), 1);
  // Setting twice in one run: the second replaces the first.
  EXPECT_EQ(scramble_password("third"), 1);
  EXPECT_EQ(slot(), "\"" + scrambled("third") + "\"");
}

TEST_F(PasswordTest, EveryByteOfTheScrambledTextSurvivesTheDatabase) {
  // With the default key "qRn7", "1" scrambles to a double quote, "k" to a backslash and
  // "s" to a line feed: a database string keeps its escapes as written, so these bytes are
  // held as escapes, and the password still matches after the database was closed.
  ASSERT_EQ(scramble_text("1", kDefaultScrambleKey), "\"");
  ASSERT_EQ(scramble_text("k", kDefaultScrambleKey), "\\");
  ASSERT_EQ(scramble_text("s", kDefaultScrambleKey), std::string(" \n"));
  make_database();
  for (const char* password : {"1", "k", "s", "kk1s", "secret"}) {
    set_password_gate(true);
    ASSERT_EQ(scramble_password(password), 1) << password;
    restart();
    EXPECT_EQ(stored_password(), scrambled(password)) << password;
    EXPECT_EQ(scramble_password(password), 1) << password;
    EXPECT_TRUE(password_gate_open());
  }
}

TEST(PasswordSlotText, EscapesWhatADatabaseStringCannotHoldAsIs) {
  struct Case {
    std::string scrambled;
    std::string held;
  } cases[] = {
      {"plain 7Q)VF", "plain 7Q)VF"},
      {"a\"b", "a\\\"b"},
      {"\\", "\\\\"},
      {"x\ny\r", "x\\ny\\r"},
      {std::string{'a', '\0', char(0xFF)}, "a\\000\\377"},
      {"\xE9\x80", "\xE9\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(password_slot_text(c.scrambled), c.held) << c.held;
}

TEST_F(PasswordTest, ThePasswordOfOneDatabaseOpensNoOther) {
  make_database();
  ASSERT_EQ(scramble_password("secret"), 1);
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  ASSERT_EQ(quiet("(other init:)"), "other");
  EXPECT_FALSE(password_gate_open());
  EXPECT_EQ(run("(Integer/TAVI permit: r)"), "NIL");
  ASSERT_EQ(scramble_password("mine"), 1);  // the first password of the new database
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  ASSERT_EQ(quiet("(db load: W)"), "db");
  // Confirmed for "other" in this run, not for "db": its password is not replaced.
  EXPECT_FALSE(password_gate_open());
  EXPECT_EQ(scramble_password("hijack", &notice_), 0);
  EXPECT_EQ(notice_.text, kWrongPasswordText);
  EXPECT_EQ(stored_password(), scrambled("secret"));
  // Back in the same database in the same run, the confirmation holds again.
  ASSERT_EQ(scramble_password("secret"), 1);
  ASSERT_EQ(quiet("(db load: W)"), "db");
  EXPECT_TRUE(password_gate_open());
}

TEST_F(PasswordTest, APasswordThatCannotBeStoredIsRefused) {
  // Without a database there is nowhere to store it: the gate stays closed, or any database
  // loaded later would be open to permit:.
  EXPECT_EQ(scramble_password("secret", &notice_), 0);
  EXPECT_EQ(notice_.text, kPasswordNoDatabaseText);
  EXPECT_FALSE(password_gate_open());
  make_database();
  // 63 characters that scramble to three bytes each do not fit a string of the database.
  std::string longest(kPasswordFieldMax, '\x01');
  ASSERT_GT(scrambled(longest).size() + 1, static_cast<std::size_t>(kMaxTextBytes));
  EXPECT_EQ(scramble_password(longest, &notice_), 0);
  EXPECT_EQ(notice_.text, kPasswordUnstorableText);
  EXPECT_FALSE(password_gate_open());
  EXPECT_EQ(stored_password(), "");
  EXPECT_EQ(slot(), "NIL");
  EXPECT_EQ(scramble_password(""), 0);
  EXPECT_FALSE(password_gate_open());
}

TEST_F(PasswordTest, TheSettingsDialogChecksTheConfirmationFirst) {
  make_database();
  struct Case {
    std::string password;
    std::string confirmation;
    PasswordStep step;
    const char* notice;
  } cases[] = {
      {"", "anything", PasswordStep::kNone, ""},
      {"secret", "secreT", PasswordStep::kMismatch, kPasswordMismatchText},
      {"secret", "secret", PasswordStep::kAccepted, ""},
      {"secret", "secret", PasswordStep::kAccepted, ""},
      // Both fields are read up to 63 characters; the change is made after confirmation.
      {std::string(70, 'p'), std::string(kPasswordFieldMax, 'p'), PasswordStep::kAccepted, ""},
  };
  for (const Case& c : cases) {
    notice_ = PasswordNotice{};
    EXPECT_EQ(settings_password(c.password, c.confirmation, &notice_), c.step) << c.password;
    EXPECT_EQ(notice_.text, c.notice) << c.password;
  }
  EXPECT_EQ(stored_password(), scrambled(std::string(kPasswordFieldMax, 'p')));
  EXPECT_TRUE(password_gate_open());
  restart();
  EXPECT_EQ(settings_password("secret", "secret", &notice_), PasswordStep::kRefused);
  EXPECT_EQ(notice_.text, kWrongPasswordText);
}

// --- the Settings dialog -----------------------------------------------------------------------

TEST(SettingsForm, OpensWithTheCurrentStateAndEnablesTheTracerControlsWithTheTracer) {
  SettingsSources s;
  s.world_prefix = true;
  s.error_report = true;
  s.trace_level = 0;
  s.max_trace_depth = 0;
  SettingsForm f = settings_form(s);
  EXPECT_TRUE(f.world_prefix);
  EXPECT_FALSE(f.hold_pattern);
  EXPECT_TRUE(f.error);
  EXPECT_FALSE(f.tracer);
  EXPECT_EQ(f.depth, "10");    // depth 0 shows 10
  EXPECT_EQ(f.level_row, 3);   // level 0 selects "4"
  for (int id : kTracerControls) EXPECT_FALSE(settings_control_enabled(f, id)) << id;
  EXPECT_TRUE(settings_control_enabled(f, kSettingsError));
  EXPECT_TRUE(settings_control_enabled(f, kSettingsPassword));
  f.tracer = true;
  for (int id : kTracerControls) EXPECT_TRUE(settings_control_enabled(f, id)) << id;

  struct Level {
    int level;
    int row;
  } levels[] = {{1, 0}, {2, 1}, {4, 3}, {7, 3}};
  for (Level l : levels) {
    s.trace_level = l.level;
    EXPECT_EQ(settings_form(s).level_row, l.row) << l.level;
  }
  s.max_trace_depth = 25;
  s.tavi_traced = true;
  s.break_armed = true;
  f = settings_form(s);
  EXPECT_EQ(f.depth, "25");
  EXPECT_TRUE(f.tracer);
  EXPECT_TRUE(f.break_on);
  EXPECT_EQ(settings_trace_query(),
            (WindowRequest{144, 5, "TAVI", "gettrace:", std::nullopt, std::nullopt}));
}

TEST(SettingsForm, OkSendsTheErrorAndTracerSwitchesAndSetsTheBreakState) {
  const WindowRequest error_on{60, 4, "TAVI", "error_on:", std::nullopt, std::nullopt};
  const WindowRequest error_off{60, 3, "TAVI", "error_off:", std::nullopt, std::nullopt};
  const WindowRequest trace_off{60, 1, "TAVI", "trace_off:", std::nullopt, std::nullopt};
  auto trace_on = [](const char* depth, const char* level) {
    return WindowRequest{59, 2, "TAVI", "trace_on:", depth, level};
  };
  struct Case {
    bool error, tracer, break_on;
    const char* depth;
    int level_row;
    std::vector<WindowRequest> requests;
    bool armed, cleared;
  } cases[] = {
      {true, false, true, "10", 3, {error_on, trace_off}, false, false},
      {false, true, true, "12", 1, {error_off, trace_on("12", "2")}, true, false},
      {true, true, false, "1234", 0, {error_on, trace_on("123", "1")}, false, true},
      {true, true, false, "x9", 2, {error_on, trace_on("0", "3")}, false, true},
  };
  for (const Case& c : cases) {
    SettingsForm f;
    f.world_prefix = true;
    f.hold_pattern = c.tracer;
    f.error = c.error;
    f.tracer = c.tracer;
    f.break_on = c.break_on;
    f.depth = c.depth;
    f.level_row = c.level_row;
    SettingsApplied a = apply_settings(f);
    EXPECT_TRUE(a.world_prefix);
    EXPECT_EQ(a.hold_pattern, c.tracer);
    EXPECT_EQ(a.requests, c.requests) << c.depth;
    EXPECT_EQ(a.break_armed, c.armed) << c.depth;
    EXPECT_EQ(a.clear_break_points, c.cleared) << c.depth;
  }
}

}  // namespace
}  // namespace quarn
