// The normal alignment search's distances: metres to 0.1 mm units by truncation, the release
// distance 1.05 times the selection distance, and a named alignment exactly at the selection
// distance not counting as within it.
#include <gtest/gtest.h>

#include <memory>

#include "NavigationEngineLib/guidance/alignmentsearch/AlignmentBackgroundSearchThread.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/testing/NamedAlignments.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

CAlignmentSearchSettings Settings(double distance, CNamedAlignmentCollection* alignments = nullptr) {
  CAlignmentSearchSettings settings;
  settings.m_horizontalOffset = [] { return 0.0; };
  settings.m_autoSelect = [] { return true; };
  settings.m_autoSelectDistance = [distance] { return distance; };
  settings.m_setElementID = [](LONG) {};
  settings.m_publishConfigurationChange = [](int, unsigned int) {};
  settings.m_pNamedAlignments = alignments;
  return settings;
}

// A machine whose blade point stands at (10 m, 0).
CBackgroundSearchThread::PositionSource Machine() {
  auto position = std::make_shared<CMachinePosition>(0);
  position->LeftPosition = {10, 0, 0};
  return [position](DWORD) -> std::shared_ptr<const CMachinePosition> { return position; };
}

TEST(AlignmentSearchWordsCheck, DistancesAreTruncatedToTenthsOfMillimetres) {
  const struct {
    double metres;
    int32_t select, release;
  } cases[] = {
      // 0.35 / 0.0001 is 3499.9999999999995 in doubles, 0.35 * 1.05 / 0.0001 is 3674.99...
      {0.35, 3499, 3674},
      {0.7, 6999, 7349},
      {2.5, 25000, 26250},
      {12, 120000, 126000},
  };
  for (const auto& c : cases) {
    CNormalAlignmentBackgroundSearchThread search(nullptr, Machine(), Settings(c.metres));
    EXPECT_EQ(search.GetAutoSelectDistance(), c.select) << c.metres;
    EXPECT_EQ(search.GetReleaseDistance(), c.release) << c.metres;
  }
}

TEST(AlignmentSearchWordsCheck, AnAlignmentExactlyAtTheSelectionDistanceIsNotSelected) {
  CNamedAlignmentCollection alignments;
  // Both run east; the first 12 m north of the machine, the second 11.9999 m south.
  alignments.Add(MakeNamedAlignment(5, {{{0, 120000}, {200000, 120000}}}));
  CNormalAlignmentBackgroundSearchThread search(nullptr, Machine(), Settings(12, &alignments));
  uint16_t id = 0;
  EXPECT_FALSE(search.FindNearestNamedAlignment(id));
  alignments.Add(MakeNamedAlignment(6, {{{0, -119999}, {200000, -119999}}}));
  ASSERT_TRUE(search.FindNearestNamedAlignment(id));
  EXPECT_EQ(id, 6);
}

}  // namespace
