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

}  // namespace
}  // namespace quarn
