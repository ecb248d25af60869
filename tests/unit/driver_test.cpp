// One-shot mode of the read-eval loop: the way the input box and the Browser evaluate a text.
#include "core/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "core/interp.h"
#include "core/prims.h"
#include "core/reader.h"
#include "core/varnames.h"

namespace quarn {
namespace {

class OneShotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }
};

TEST_F(OneShotTest, EvaluatesOneTextAndReturnsToTheFileSource) {
  testing::internal::CaptureStdout();
  int rc = eval_one_shot("(1 +: 2 3) `x");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("6 x"), std::string::npos) << out;
  EXPECT_FALSE(g.one_shot);
  EXPECT_EQ(g.quit_request, 0);
  EXPECT_EQ(current_source(), Source::File);
}

TEST_F(OneShotTest, ASyntaxErrorEndsThePassWithoutQuitting) {
  testing::internal::CaptureStdout();
  int rc = eval_one_shot(")");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(g.quit_request, 0);
  testing::internal::CaptureStdout();
  eval_one_shot("(2 *: 21)");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("42"), std::string::npos);
}

// What a window learns of the pass it ran, and that no one-shot text ends the program: the end
// of the text is not the end of the program's input.
TEST_F(OneShotTest, NotesTheOutcomeOfThePassAndNeverQuits) {
  struct Case {
    const char* text;
    PassResult result;
    const char* echo;
    bool nil;
  } cases[] = {
      {"(1 +: 2 3) `x", PassResult::kEvaluated, "6 x", false},
      {"`b `()", PassResult::kEvaluated, "b NIL", false},
      {"`()", PassResult::kEvaluated, "NIL", true},
      {")", PassResult::kSyntaxError, "", false},
      {"\"abc", PassResult::kSyntaxError, "", false},
      {"(1 +: \"abc", PassResult::kSyntaxError, "", false},
      {"(1 +: (2", PassResult::kSyntaxError, "", false},
      {"", PassResult::kNothing, "", false},
      {"   \n  ", PassResult::kNothing, "", false},
  };
  for (const Case& c : cases) {
    g.quit_request = 0;
    testing::internal::CaptureStdout();
    eval_one_shot(c.text);
    testing::internal::GetCapturedStdout();
    const PassOutcome& o = last_pass_outcome();
    EXPECT_EQ(o.result, c.result) << c.text;
    EXPECT_EQ(o.echo, c.echo) << c.text;
    EXPECT_EQ(o.nil, c.nil) << c.text;
    EXPECT_EQ(g.quit_request, 0) << c.text;
  }
}

}  // namespace
}  // namespace quarn
