#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/SoftkeyAvailability.h"

#include <gtest/gtest.h>

namespace {

using S = ESoftkeySlot;
constexpr int kNone = -1;
constexpr int K(S slot) { return static_cast<int>(slot); }

SSoftkeyFacts Base(int machineType) {
  SSoftkeyFacts f;
  f.m_options.set();
  f.m_nMachineType = machineType;
  return f;
}

std::array<int, 6> Panel(const SSoftkeyFacts& facts, const SSoftkeyState& state = {}) {
  return ApplySoftkeyRules(EvaluateSoftkeyRules(facts, state), {kNone, kNone, kNone, kNone, kNone, kNone});
}

TEST(SoftkeyRulesWordsCheck, PositioningCaptionFollowsTheMastSensorInPrecedence) {
  struct Case {
    const char* name;
    int mast;
    int qyj;
    bool electric;
    int rightSource;
    unsigned int caption;
    int option;
  };
  const Case cases[] = {
      {"mast 3 beats an electric mast", 3, 1, true, 1, 20101, 119},
      {"mast 2 beats an electric mast", 2, 0, true, 1, 2829, 139},
      {"electric mast, laser right", 0, 0, true, 3, 0, -1},
      {"nothing", 0, 0, false, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SSoftkeyFacts f = Base(23);
    f.m_nMastSensorType = c.mast;
    f.m_nQYJType = c.qyj;
    f.m_bElectricMastFitted = c.electric;
    f.m_bLeftElectricMast = c.electric;
    f.m_nRightSource = c.rightSource;
    int option = -1;
    EXPECT_EQ(GetPositioningCaptionId(f, &option), c.caption);
    if (c.caption != 0) {
      EXPECT_EQ(option, c.option);
    }
  }
}

TEST(SoftkeyRulesWordsCheck, PositionFourAndFiveKeysByRecordingModeSystemTypeAndMethod) {
  // A 3D dozer with a laser-augmented system type and a model: the laser key at 4.
  SSoftkeyFacts f = Base(23);
  f.m_bIs3DSystemType = true;
  f.m_nSystemType = 27;
  f.m_nModel = 1;
  f.m_nMethod = 6;
  f.m_bQJ655MastConfigured = true;
  EXPECT_EQ(Panel(f)[4], K(S::eLaser));
  f.m_nSystemType = 31;
  EXPECT_EQ(Panel(f)[4], K(S::eLaser));
  f.m_nSystemType = 32;
  EXPECT_NE(Panel(f)[4], K(S::eLaser));
  f.m_nSystemType = 27;
  f.m_nMethod = 7;  // not a 3D method
  EXPECT_NE(Panel(f)[4], K(S::eLaser));
  f.m_nMethod = 0;
  // Recording: log data takes position 4 and the laser key stays off.
  f.m_nTerrainRecordingMode = 1;
  EXPECT_EQ(Panel(f)[4], K(S::eLogData));
  f.m_nTerrainRecordingMode = 8;
  EXPECT_EQ(Panel(f)[4], K(S::eRecordPoint));
  f.m_nTerrainRecordingMode = 6;  // mapping; log data no longer applies, so the laser key comes back
  EXPECT_EQ(Panel(f)[4], K(S::eLaser));
  f.m_options.reset(174);
  EXPECT_EQ(Panel(f)[4], K(S::eMapping));

  // A compactor with GNSS and option 139: no positioning key at 5 (nor anything else).
  SSoftkeyFacts c = Base(32);
  c.m_nMastSensorType = 1;
  SSoftkeyState st;
  st.m_bPositioningKeyExists = true;
  EXPECT_EQ(Panel(c, st)[5], kNone);
  // ...but an electric mast shows it whatever the options.
  c.m_bElectricMastFitted = true;
  c.m_options.reset(139);
  EXPECT_EQ(Panel(c, st)[5], K(S::ePositioning));
  // Mast sensor type 4 with option 140 shows it too.
  SSoftkeyFacts d = Base(23);
  d.m_nMastSensorType = 4;
  d.m_options.reset();
  d.m_options.set(140);
  EXPECT_EQ(Panel(d, st)[5], K(S::ePositioning));
}

TEST(SoftkeyRulesWordsCheck, CompactorRecordingKeysAndOffsets) {
  SSoftkeyFacts c = Base(39);
  c.m_nModel = 1;
  c.m_nTerrainRecordingMode = 6;
  c.m_nMastSensorType = 2;
  c.m_bIs3DSystemType = true;
  // Proofing (rule 5) comes after the horizontal offset (rule 2) at position 2; reset map at 3.
  auto p = Panel(c);
  EXPECT_EQ(p[2], K(S::eProofing));
  EXPECT_EQ(p[3], K(S::eResetMap));
  c.m_options.reset(129);
  EXPECT_NE(Panel(c)[3], K(S::eResetMap));
  c.m_options.set(129);
  c.m_nTerrainRecordingMode = 1;
  p = Panel(c);
  EXPECT_EQ(p[3], K(S::eResetMap));
  EXPECT_EQ(p[2], K(S::eHorizontalOffset));
  c.m_nTerrainRecordingMode = 2;
  EXPECT_NE(Panel(c)[3], K(S::eResetMap));
}

TEST(SoftkeyRulesWordsCheck, VerticalOffsetNeedsMoreThanOneLoneCrossSlopeSide) {
  struct Case {
    int left, right;
    bool shown;
  };
  const Case cases[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}, {1, 3, true}, {3, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
    SSoftkeyFacts f = Base(23);
    f.m_bIs3DSystemType = true;
    f.m_nMethod = 0;
    f.m_nModel = 1;
    f.m_bOffsetAllowed = true;
    f.m_nLeftSource = c.left;
    f.m_nRightSource = c.right;
    EXPECT_EQ(Panel(f)[3], c.shown ? K(S::eVerticalOffset) : kNone);
  }
  // On a 3D system type the vertical offset key, and only with a model for a 3D method.
  SSoftkeyFacts g = Base(23);
  g.m_bIs3DSystemType = true;
  g.m_nMethod = 0;
  g.m_bOffsetAllowed = true;
  g.m_nLeftSource = g.m_nRightSource = 2;
  EXPECT_EQ(Panel(g)[3], kNone);
  g.m_nModel = 1;
  EXPECT_EQ(Panel(g)[3], K(S::eVerticalOffset));
  // Method 9 puts the elevation offset key at 3 even where rule 1 takes it off.
  SSoftkeyFacts h = Base(24);
  h.m_bIs2DSystemType = true;
  h.m_nMethod = 9;
  h.m_bOffsetAllowed = false;
  EXPECT_EQ(Panel(h)[3], K(S::eElevationOffset));
}

TEST(SoftkeyRulesWordsCheck, PositionOneKeys) {
  // Direction: 3D, not mast sensor type 1, flag set, option 93.
  SSoftkeyFacts f = Base(23);
  f.m_bIs3DSystemType = true;
  f.m_nMastSensorType = 2;
  SSoftkeyState st;
  st.m_bDirectionKeyShown = true;
  EXPECT_EQ(Panel(f, st)[1], K(S::eDirection));
  f.m_nMastSensorType = 1;
  EXPECT_EQ(Panel(f, st)[1], kNone);
  f.m_nMastSensorType = 2;
  // Sideshift autos (bit 2 of selector 0, the value 4) replaces the direction key.
  f.m_bSideshiftValveCapability = true;
  f.m_anAutoControls[0] = 2;
  EXPECT_EQ(Panel(f, st)[1], K(S::eDirection));
  f.m_anAutoControls[0] = 4;
  EXPECT_EQ(Panel(f, st)[1], K(S::eSideshiftAutos));
  // Toggle: a cross-slope side with auto-reverse off.
  SSoftkeyFacts g = Base(24);
  g.m_bIs2DSystemType = true;
  g.m_nLeftSource = 3;
  g.m_nRightSource = 1;
  g.m_bAutoReverseCrossSlopeOff = true;
  EXPECT_EQ(Panel(g)[1], K(S::eToggle));
  g.m_bAutoReverseCrossSlopeOff = false;
  EXPECT_EQ(Panel(g)[1], kNone);
  // Lift elevation offset: method 10 unless one side is a cross slope with auto-reverse off.
  g.m_nMethod = 10;
  g.m_nLeftSource = g.m_nRightSource = 3;
  g.m_bAutoReverseCrossSlopeOff = true;
  EXPECT_EQ(Panel(g)[1], K(S::eLiftElevationOffset));
  g.m_nRightSource = 1;
  EXPECT_EQ(Panel(g)[1], K(S::eToggle));
  // Touch point: bench mode 1 to 3 only.
  SSoftkeyFacts x = Base(25);
  x.m_bHas2DExcavatorRunScreen = true;
  x.m_nMethod = 14;
  SSoftkeyState good;
  good.m_bPositionStatusGood = true;
  x.m_n2DBenchMode = 3;
  EXPECT_EQ(Panel(x, good)[1], K(S::eTouchPoint));
  x.m_n2DBenchMode = 4;
  EXPECT_EQ(Panel(x, good)[1], kNone);
}

TEST(SoftkeyRulesWordsCheck, SensorsKeyOnDozersAndGradersWithoutPositioningMast) {
  for (int type : {23, 24, 29, 38}) {
    for (int mast : {0, 1, 2, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " mast " << mast);
      SSoftkeyFacts f = Base(type);
      f.m_nMastSensorType = mast;
      const bool sensors = mast == 0 || mast == 4 || mast == 5;
      const int p0 = Panel(f)[0];
      if (sensors) {
        EXPECT_EQ(p0, K(S::eSensors));
      } else {
        EXPECT_NE(p0, K(S::eSensors));
      }
    }
  }
  SSoftkeyFacts e = Base(36);
  EXPECT_NE(Panel(e)[0], K(S::eSensors));
}

TEST(SoftkeyRulesWordsCheck, SensorIconCells) {
  struct Case {
    int source;
    double angle;
    bool invert;
    int cell;
  };
  const Case cases[] = {
      {1, 0.1, false, 2}, {1, 0.1, true, 0},   {1, -0.1, false, 0},  {1, -0.1, true, 2},
      {1, 0.0, false, 1}, {1, 1e-7, false, 1}, {1, -1e-7, true, 1},  {2, 0.1, false, 3},
      {3, 0.1, false, 5}, {4, 0.1, false, 6},  {0, 0.1, false, 255}, {7, 0.1, false, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.angle << " " << c.invert);
    EXPECT_EQ(GetSensorIconIndex(c.source, c.angle, c.invert, 0), c.cell);
  }
}

TEST(SoftkeyRulesWordsCheck, BladeAndDirectionKeysAndWhoHasNone) {
  struct Case {
    const char* name;
    int type, mast, mounting, method;
    bool compactorIC;
    int key0, key1;
  };
  const Case cases[] = {
      {"3D dozer on GNSS", 23, 2, 0, 0, false, K(S::eBlade), K(S::eDirection)},
      {"mast at mounting location 4", 23, 2, 4, 0, false, kNone, K(S::eDirection)},
      {"type 38 without a mast sensor", 38, 0, 0, 0, false, K(S::eSensors), K(S::eDirection)},
      {"excavator: no direction", 25, 2, 0, 0, false, K(S::eBlade), kNone},
      {"backhoe loader: no direction", 37, 2, 0, 0, false, K(S::eBlade), kNone},
      {"compactor with intelligent compaction", 32, 2, 0, 0, true, K(S::eBlade), kNone},
      {"mast sensor 1: no direction", 24, 1, 0, 0, false, K(S::eBlade), kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SSoftkeyFacts f = Base(c.type);
    f.m_bIs3DSystemType = true;
    f.m_nMastSensorType = c.mast;
    f.m_nMastMountingLocation = c.mounting;
    f.m_nMethod = c.method;
    f.m_bCompactorWithIntelligentCompaction = c.compactorIC;
    SSoftkeyState st;
    st.m_bDirectionKeyShown = true;
    const auto p = Panel(f, st);
    EXPECT_EQ(p[0], c.key0);
    EXPECT_EQ(p[1], c.key1);
  }
  // Type 38 shows the blade key whatever its mast: the sensors key covers it at 0 above, so take
  // that away by giving it a positioning mast at mounting location 4.
  SSoftkeyFacts t = Base(38);
  t.m_nMastSensorType = 3;
  t.m_nMastMountingLocation = 4;
  EXPECT_EQ(Panel(t)[0], K(S::eBlade));
  // A compactor with intelligent compaction has no horizontal offset key.
  SSoftkeyFacts ic = Base(39);
  ic.m_nModel = 1;
  ic.m_nMastSensorType = 2;
  EXPECT_EQ(Panel(ic)[2], K(S::eHorizontalOffset));
  ic.m_bCompactorWithIntelligentCompaction = true;
  EXPECT_EQ(Panel(ic)[2], kNone);
}

}  // namespace
