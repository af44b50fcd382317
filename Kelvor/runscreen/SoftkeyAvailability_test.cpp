/*
 * Checks the soft key rules through complete panels: small builders make the facts of typical
 * machines, the cases change single fields, and the helper evaluates the rules and applies them to
 * a panel that is empty unless one is given. Comparing all six positions also catches a key that
 * wrongly displaces another on a shared position. Further tests cover the replay of removals, the
 * positioning caption with its option colours, and the focus decision.
 */
#include "Kelvor/runscreen/SoftkeyAvailability.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using S = ESoftkeySlot;
// Must equal the value that ApplySoftkeyRules writes when it empties a position.
constexpr int kNone = -1;
constexpr int K(S slot) { return static_cast<int>(slot); }

// Starts with every option enabled, so a case only has to switch off the option whose effect it
// checks.
SSoftkeyFacts AllOptions() {
  SSoftkeyFacts facts;
  facts.m_options.set();
  return facts;
}

// A 3D dozer with GNSS on the blade and a design model.
SSoftkeyFacts Dozer3D() {
  SSoftkeyFacts f = AllOptions();
  f.m_nMachineType = 23;
  f.m_nSystemType = 20;
  f.m_bIs3DSystemType = true;
  f.m_nMastSensorType = 2;
  f.m_nMethod = 0;
  // Source 2 on both sides keeps the cross-slope and laser or sonic rules out of play: no toggle
  // key and no bench sides.
  f.m_nLeftSource = f.m_nRightSource = 2;
  f.m_bOffsetAllowed = true;
  // Method 0 lies in the 3D range, where the vertical offset needs a model; the horizontal offset
  // needs one too.
  f.m_nModel = 1;
  return f;
}

// A 2D grader with a laser on the left and cross slope on the right.
SSoftkeyFacts Grader2D() {
  SSoftkeyFacts f = AllOptions();
  f.m_nMachineType = 24;
  f.m_bIs2DSystemType = true;
  // Method 8 satisfies both the target slope rule (7 or 8) and the elevation offset rule (8 to
  // 11), so positions 2 and 3 are both filled.
  f.m_nMethod = 8;
  f.m_nLeftSource = 3;
  // Together with the default m_bAutoReverseCrossSlopeOff of true, a source of 1 brings up the
  // toggle key.
  f.m_nRightSource = 1;
  f.m_bOffsetAllowed = true;
  return f;
}

// Meant for methods 12 to 15. The run screen flag makes the rules skip the blade, and bench mode 1
// lets the touch point through for methods 12 to 14 once the position status is good.
SSoftkeyFacts Excavator2D(int method) {
  SSoftkeyFacts f = AllOptions();
  f.m_nMachineType = 25;
  f.m_bIs2DSystemType = true;
  f.m_bHas2DExcavatorRunScreen = true;
  f.m_nMethod = method;
  f.m_bExcavatorRotationGuidanceFull = true;
  f.m_n2DBenchMode = 1;
  return f;
}

std::array<int, 6> Panel(const SSoftkeyFacts& facts, const SSoftkeyState& state,
                         std::array<int, 6> before = {kNone, kNone, kNone, kNone, kNone, kNone}) {
  return ApplySoftkeyRules(EvaluateSoftkeyRules(facts, state), before);
}

TEST(SoftkeyAvailabilityTest, SixKeysByMachineMethodSourcesOptionsAndStatus) {
  SSoftkeyState shown;
  shown.m_bDirectionKeyShown = true;
  shown.m_bPositionStatusGood = true;
  shown.m_bPositioningKeyExists = true;
  // Both copies are taken after the three flags are set, so they differ from each other only in
  // the loaded profile.
  SSoftkeyState noProfile = shown;
  SSoftkeyState withProfile = shown;
  withProfile.m_bProfileLoaded = true;

  struct Case {
    const char* name;
    // A factory rather than a value, so each case builds its own facts and its changes cannot
    // reach another case.
    std::function<SSoftkeyFacts()> facts;
    SSoftkeyState state;
    std::array<int, 6> expected;
  } cases[] = {
      {"3D dozer",
       Dozer3D,
       shown,
       {K(S::eBlade), K(S::eDirection), K(S::eHorizontalOffset), K(S::eVerticalOffset), K(S::eDesign),
        K(S::ePositioning)}},
      {"3D dozer, options 93 and 139 off",
       [] {
         SSoftkeyFacts f = Dozer3D();
         // Option 93 carries the direction key and 139 the positioning key for mast sensor type 2,
         // so positions 1 and 5 end up empty while the design key stays.
         f.m_options.reset(93).reset(139);
         return f;
       },
       shown,
       {K(S::eBlade), kNone, K(S::eHorizontalOffset), K(S::eVerticalOffset), K(S::eDesign), kNone}},
      {"3D dozer, direction key hidden",
       Dozer3D,
       SSoftkeyState{false, false, true, false, true},
       {K(S::eBlade), kNone, K(S::eHorizontalOffset), K(S::eVerticalOffset), K(S::eDesign), K(S::ePositioning)}},
      {"3D dozer with laser augmentation and coverage recording",
       [] {
         SSoftkeyFacts f = Dozer3D();
         // The system type alone brings the laser key in. The recording mode is still 0, so
         // neither log data nor record point holds it back, and it overwrites the design key shown
         // first on position 4.
         f.m_nSystemType = 28;
         return f;
       },
       shown,
       {K(S::eBlade), K(S::eDirection), K(S::eHorizontalOffset), K(S::eVerticalOffset), K(S::eLaser),
        K(S::ePositioning)}},
      {"2D grader, lift + cross slope",
       Grader2D,
       shown,
       {K(S::eSensors), K(S::eToggle), K(S::eTargetSlope), K(S::eElevationOffset), K(S::eBenchLeft), kNone}},
      {"2D grader, method 9 with lasers both sides: elevation offset though rule 1 removed it",
       [] {
         SSoftkeyFacts f = Grader2D();
         f.m_nMethod = 9;
         // With no side left on source 1 the toggle key goes, and the right laser fills position
         // 5.
         f.m_nRightSource = 3;
         // Makes the offset rule fail, so the elevation offset in the expected panel can only come
         // from the later rule for methods 8 to 11.
         f.m_options.reset(96);
         return f;
       },
       shown,
       {K(S::eSensors), kNone, kNone, K(S::eElevationOffset), K(S::eBenchLeft), K(S::eBenchRight)}},
      {"2D excavator, depth",
       [] { return Excavator2D(12); },
       shown,
       {kNone, K(S::eTouchPoint), K(S::eDepth), kNone, kNone, K(S::eBench)}},
      {"2D excavator, depth slope",
       [] { return Excavator2D(13); },
       shown,
       {kNone, K(S::eTouchPoint), K(S::eDepth), K(S::eSlope), K(S::eBenchRotation), K(S::eBench)}},
      {"2D excavator, profile without a profile",
       [] { return Excavator2D(15); },
       noProfile,
       {kNone, kNone, K(S::eProfile), kNone, kNone, kNone}},
      {"2D excavator, profile loaded",
       [] { return Excavator2D(15); },
       withProfile,
       {kNone, K(S::eOrigin), K(S::eProfile), K(S::eFlipProfile), K(S::eBenchRotation), K(S::eBench)}},
      {"2D excavator, depth with a bad position",
       [] { return Excavator2D(12); },
       SSoftkeyState{},
       {kNone, kNone, K(S::eDepth), kNone, kNone, kNone}},
      {"2D excavator laser mode",
       [] {
         SSoftkeyFacts f = Excavator2D(14);
         // Not enough alone: the excavator laser key also needs the laser mode, which is the
         // second flag of this case's state.
         f.m_bExcavatorLaserCatcherEnabled = true;
         return f;
       },
       SSoftkeyState{false, true, true, false, false},
       {K(S::eExcavatorLaser), K(S::eTouchPoint), K(S::eDepth), K(S::eDualSlope), K(S::eBenchRotation), K(S::eBench)}},
      {"compactor recording coverage",
       [] {
         SSoftkeyFacts f = AllOptions();
         f.m_nMachineType = 32;
         f.m_nMastSensorType = 2;
         f.m_bIs3DSystemType = true;
         f.m_bQJ655MastConfigured = true;
         f.m_nModel = 1;
         // Mode 6 shows three keys at once: proofing replaces the horizontal offset on position 2,
         // reset map takes position 3, and mapping replaces the design key on position 4.
         f.m_nTerrainRecordingMode = 6;
         return f;
       },
       shown,
       // no GNSS key on a compactor
       {K(S::eBlade), K(S::eDirection), K(S::eProofing), K(S::eResetMap), K(S::eMapping), kNone}},
  };
  for (const Case& c : cases) EXPECT_EQ(Panel(c.facts(), c.state), c.expected) << c.name;
}

TEST(SoftkeyAvailabilityTest, TheBladeKeyIsLeftAsItIsOnTheTwoDExcavatorScreen) {
  const SSoftkeyFacts facts = Excavator2D(12);
  const std::vector<SSoftkeyRuleResult> results = EvaluateSoftkeyRules(facts, SSoftkeyState{});
  // The rule has to be absent altogether; a remove entry would take a blade key off the panel.
  for (const SSoftkeyRuleResult& r : results) EXPECT_NE(r.m_slot, S::eBlade);
  const std::array<int, 6> withBlade{K(S::eBlade), kNone, kNone, kNone, kNone, kNone};
  // The other roles of position 0 do produce removals here, but these only match their own keys,
  // so the blade's survives.
  EXPECT_EQ(ApplySoftkeyRules(results, withBlade)[0], K(S::eBlade));
  SSoftkeyFacts laser = facts;
  laser.m_bExcavatorLaserCatcherEnabled = true;
  // Being left alone does not protect the blade key: a shown key of the same position still
  // overwrites it.
  EXPECT_EQ(Panel(laser, SSoftkeyState{false, true, false, false, false}, withBlade)[0], K(S::eExcavatorLaser));
}

TEST(SoftkeyAvailabilityTest, RemovingAKeyLeavesAnotherKeyOfItsPosition) {
  const std::array<int, 6> panel{kNone, kNone, kNone, K(S::eElevationOffset), kNone, kNone};
  // Both roles map to position 3, so the removal does look at the occupied place but finds a
  // different key there.
  const std::vector<SSoftkeyRuleResult> removeVerticalOffset{{S::eVerticalOffset, ESoftkeyRuleAction::eRemove}};
  EXPECT_EQ(ApplySoftkeyRules(removeVerticalOffset, panel), panel);
}

TEST(SoftkeyAvailabilityTest, PositioningKeyAndOptionColours) {
  SSoftkeyFacts f = Dozer3D();
  int option = 0;
  EXPECT_EQ(GetPositioningCaptionId(f, &option), 2829u);
  EXPECT_EQ(option, 139);
  f.m_nMastSensorType = 3;
  f.m_nQYJType = 1;
  EXPECT_EQ(GetPositioningCaptionId(f, &option), 20101u);
  f.m_nQYJType = 0;
  EXPECT_EQ(GetPositioningCaptionId(f, &option), 20068u);
  // Clears the mast sensor so that neither of the earlier branches returns and the electric mast
  // is reached.
  f.m_nMastSensorType = 0;
  f.m_bElectricMastFitted = true;
  f.m_nRightSource = 0;
  EXPECT_EQ(GetPositioningCaptionId(f, &option), 5411u);
  // A sonic source on the right blocks the electric mast branch, which leaves caption 0.
  f.m_nRightSource = 4;
  EXPECT_EQ(GetPositioningCaptionId(f, &option), 0u);

  // Option 92 is not selected at this point; the result is 0 because the restriction is still off.
  EXPECT_EQ(GetOperatorOptionSoftkeyState(f, 92), 0u);
  f.m_bOptionRestriction = true;
  EXPECT_EQ(GetOperatorOptionSoftkeyState(f, 92), 255u);
  f.m_selectedOptions.set(92);
  EXPECT_EQ(GetOperatorOptionSoftkeyState(f, 92), 0u);
}

TEST(SoftkeyAvailabilityTest, AnAutoStateChangeMovesTheFocusToTheUnguidedSideThatWentAutomatic) {
  SSoftkeyFacts f = Grader2D();
  f.m_nMethod = 7;
  f.m_nLeftSource = 0;
  // Only the right side is guided, so the left is the one whose automatic bit counts.
  f.m_nRightSource = 1;
  f.m_anAutoControls[5] = 4;
  f.m_anAutoControls[4] = 4;
  f.m_anAutoControls[3] = 4;  // both selectors on the left: 4 | 4 keeps the left bit (4 + 4 would not)
  EXPECT_TRUE(DoesAutoStateChangeMoveFocus(f, false));
  EXPECT_FALSE(DoesAutoStateChangeMoveFocus(f, true));  // a valve test is running
  f.m_nLeftSource = 3;                                  // both sides guided
  EXPECT_FALSE(DoesAutoStateChangeMoveFocus(f, false));
  f.m_nLeftSource = 0;
  // Method 7 passes without capabilities, whereas 11 needs the blade angle and the blade rotation,
  // hence false first and true once both are set.
  f.m_nMethod = 11;  // lift: only with both blade capabilities
  EXPECT_FALSE(DoesAutoStateChangeMoveFocus(f, false));
  f.m_bBladeAngleCapability = f.m_bBladeRotationCapability = true;
  EXPECT_TRUE(DoesAutoStateChangeMoveFocus(f, false));
  // Everything else still meets the conditions of the previous check, so the false result comes
  // from the machine type alone.
  f.m_nMachineType = 23;
  EXPECT_FALSE(DoesAutoStateChangeMoveFocus(f, false));
}

}  // namespace
