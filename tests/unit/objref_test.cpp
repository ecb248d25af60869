/*
 * Tests the table that hands out integer handles for record pointers: one handle per live record,
 * lookup in both directions, and reuse after release.
 */
#include "core/objref.h"

#include <gtest/gtest.h>

#include "core/value.h"

namespace {

TEST(ObjrefTest, HandlesStartAt5001AndFindTheirRecord) {
  int a = 0;
  int b = 0;
  int32_t ha = quarn::objref_handle(&a);
  int32_t hb = quarn::objref_handle(&b);
  EXPECT_GE(ha, quarn::T_OBJREF);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(quarn::objref_handle(&a), ha);  // one handle per record
  EXPECT_EQ(quarn::objref_record(ha), &a);
  EXPECT_EQ(quarn::objref_record(hb), &b);
  EXPECT_TRUE(quarn::is_objref_type(ha));
  EXPECT_EQ(quarn::plain_type(ha), quarn::T_NAME);

  quarn::objref_release(ha);
  EXPECT_EQ(quarn::objref_record(ha), nullptr);  // a stale handle finds nothing
  // The handle of b is still held, so c can only match ha by taking the freed one.
  int c = 0;
  EXPECT_EQ(quarn::objref_handle(&c), ha);  // and is reused
  EXPECT_EQ(quarn::objref_record(ha), &c);
  quarn::objref_release(ha);
  quarn::objref_release(hb);
}

// Covers an ordinary type, the number just below the first handle, a number far too large, and a
// null record, which gets 0.
TEST(ObjrefTest, ValuesThatAreNoHandleFindNoRecord) {
  EXPECT_EQ(quarn::objref_record(quarn::T_NAME), nullptr);
  EXPECT_EQ(quarn::objref_record(5000), nullptr);
  EXPECT_EQ(quarn::objref_record(2'000'000'000), nullptr);
  EXPECT_EQ(quarn::objref_handle(nullptr), 0);
}

}  // namespace
