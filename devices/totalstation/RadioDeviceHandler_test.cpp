/*
 * Checks the radio type for each listed model code and for three unlisted ones, including 255,
 * which must give 6.
 */
#include "devices/totalstation/RadioDeviceHandler.h"

#include <gtest/gtest.h>

namespace {

TEST(RadioDeviceHandler, RadioTypeOfModelCode) {
  const std::pair<char, int> table[] = {{'#', 2}, {'$', 2}, {'(', 2}, {'%', 1}, {'\'', 1},  {')', 1},
                                        {',', 3}, {'0', 3}, {'1', 6}, {'A', 6}, {'\xff', 6}};
  for (const auto& [code, type] : table)
    EXPECT_EQ(CRadioDeviceHandler::RadioTypeOfModel(static_cast<BYTE>(code)), type) << code;
}

}  // namespace
