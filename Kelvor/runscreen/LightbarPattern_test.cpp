/*
 * Runs ComputeLedPattern over a table of values and compares both the mask and the flash flag, for
 * a default unit, an external one with fixed beyond patterns and an inverted one.
 */
#include "Kelvor/runscreen/LightbarPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(LightbarPatternTest, BandsOfTheScaleLightTowardTheSideOfTheError) {
  CLightbarUnit dozer;  // scale 0.01 m, flashing beyond range
  CLightbarUnit excavator;
  excavator.m_bExternal = true;
  // With flashing off, the two masks below replace the band pattern from 8 scales on.
  excavator.m_bFlashBeyondRange = false;
  excavator.m_dwBeyondHigh = 0xFFF800;
  excavator.m_dwBeyondLow = 0x1FFF;
  CLightbarUnit inverted;
  inverted.m_bInverted = true;
  struct Case {
    const char* what;
    const CLightbarUnit* unit;
    double value;
    DWORD mask;
    bool flash;
  };
  // Most values sit exactly on a band edge, which pins the comparison as "at least". For +0.02 at
  // scale 0.01 the factors 0, 0.5, 1, 1.5 and 2 all match: 0x1800, 0x6000, 0x8000, 0x38000 and
  // 0x1C0000 combine to 0x1FF800.
  const Case cases[] = {
      {"+0.004: the centre pair", &dozer, 0.004, 0x1800, false},
      {"+0.005: bits 11-14", &dozer, 0.005, 0x7800, false},
      {"+0.01: and bit 15", &dozer, 0.01, 0xF800, false},
      {"+0.02: bits 11-20", &dozer, 0.02, 0x1FF800, false},
      {"+0.04: bits 11-23", &dozer, 0.04, 0xFFF800, false},
      {"+0.08 on a dozer flashes", &dozer, 0.08, 0xFFF800, true},
      {"+0.08 on an excavator shows its pattern", &excavator, 0.08, 0xFFF800, false},
      {"-0.04: bits 0-12", &dozer, -0.04, 0x1FFF, false},
      {"+0.015: bits 11-17", &dozer, 0.015, 0x3F800, false},
      {"-0.005: bits 9-12", &dozer, -0.005, 0x1E00, false},
      {"-0.015: bits 6-12", &dozer, -0.015, 0x1FC0, false},
      {"-0.08 on an excavator shows its low pattern", &excavator, -0.08, 0x1FFF, false},
      {"inverted swaps the sides", &inverted, 0.04, 0x1FFF, false},
      {"no value, built-in", &dozer, 1e308, 0xFC003F, true},
      {"no value, external", &excavator, 1e308, 0xE00007, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool flash = false;
    EXPECT_EQ(ComputeLedPattern(c.value, *c.unit, &flash), c.mask);
    EXPECT_EQ(flash, c.flash);
  }
}

}  // namespace
