/*
 * Checks that opcode names decode only when spelt exactly; "MOV", "mo" and empty text give None,
 * though "MOV" keeps its spelling.
 */
#include <gtest/gtest.h>

#include "core/records.h"

namespace tavik {
namespace {

TEST(OpText, DecodesOnlyExactLowerCaseNames) {
  EXPECT_EQ(TOpText("mov").Opcode(), TOpcode::mov);
  EXPECT_EQ(TOpText("rnd").Opcode(), TOpcode::rnd);
  EXPECT_EQ(TOpText("MOV").Opcode(), TOpcode::None);
  EXPECT_EQ(TOpText("mo").Opcode(), TOpcode::None);
  EXPECT_EQ(TOpText("").Opcode(), TOpcode::None);
  EXPECT_EQ(TOpText("MOV").View(), "MOV");
  EXPECT_TRUE(TOpText().Empty());
}

}  // namespace
}  // namespace tavik
