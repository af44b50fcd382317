#pragma once
// Test support: runs a modal call under a script of steps and checks that every step ran.
// Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "SharedLib/ui/testing/ModalScript.h"

namespace guidance::testing {

inline INT_PTR RunScripted(const std::function<INT_PTR()>& run, std::vector<ui::testing::CScriptStep> steps) {
  ui::testing::CModalScript script(std::move(steps));
  const INT_PTR result = run();
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(script.IsDone());
  return result;
}

}  // namespace guidance::testing
