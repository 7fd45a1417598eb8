/*
 * Checks that ToString gives a cube value its name and any other number its decimal digits.
 */
#include "board/types.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Common {
namespace {

TEST(CubeTypeName, NamesTheValueOrGivesItsNumber) {
  struct Case {
    int32_t raw;
    const char* text;
  };
  // 8 and -1 sit just outside the named values.
  const Case cases[] = {{0, "ZERO"},  {1, "ONE"}, {3, "THREE"}, {6, "SIX"},
                        {7, "SEVEN"}, {8, "8"},   {-1, "-1"},   {1000, "1000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(ToString(static_cast<CUBE_TYPE>(c.raw)), c.text);
  }
}

}  // namespace
}  // namespace Common
