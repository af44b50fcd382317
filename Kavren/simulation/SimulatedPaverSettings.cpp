/*
 * Gives a simulated run usable settings where the operator has left them empty, and keeps what is
 * already chosen. The dimensions are judged one by one, the information lines all together, so a
 * single chosen line leaves every screen as it is. New values are gathered in a change set and
 * committed, except the screed width, which is derived and set after the commit.
 */
#include "Kavren/simulation/SimulatedPaverSettings.h"

#include <initializer_list>

#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/trace/Trace.h"

namespace kavren::simulation {
namespace {

template <typename Key>
bool FillAbsent(Key& key, double value, store::CChangeSet& changes) {
  // An unset dimension reads as a huge number, so 1e307 or more means empty; 0 or 2.5 counts as
  // set and is kept.
  if (key.GetValue() < 1e307) return false;
  key.SetValue(value, &changes);
  return true;
}

}  // namespace

bool ApplySimulatedPaverDimensions() {
  CPavingKeys& k = GetPavingKeys();
  bool filled = false;
  {
    store::CChangeSet changes;
    for (CPavingKeys::CMastKeys* mast : {&k.PaverLeftMast, &k.PaverRightMast}) {
      // The |= runs each call even when filled is already true; a short-circuiting || would stop
      // after the first filled dimension.
      filled |= FillAbsent(mast->MastHeightFromGroundWithZeroExtension, 1.5, changes);
      filled |= FillAbsent(mast->HeightOfStartingBlock, 0.1, changes);
      filled |= FillAbsent(mast->MastCentreInFromSidePlate, 0.3, changes);
      filled |= FillAbsent(mast->MastCentreBackToScreedTrailingEdge, 0.4, changes);
      filled |= FillAbsent(mast->MastExtension, 0.25, changes);
      filled |= FillAbsent(mast->MastCentreInToOuterEdgeOfTowArm, 0.2, changes);
    }
    filled |= FillAbsent(k.PaverDistanceBetweenOuterEdgesOfTowArms, 3.0, changes);
    filled |= FillAbsent(k.PaverDistanceFromScreedTipToTowPoint, 2.0, changes);
    changes.Commit();
  }
  // The width is worked out only now, when the dimensions filled above have been committed.
  if (k.PaverScreedWidth.GetValue() >= 1e307) {
    k.PaverScreedWidth.SetValue(GetScreedWidthFromTowArms(), nullptr);
    filled = true;
  }
  if (filled)
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Simulated paver: the paver's missing dimensions take the simulated paver's");
  return filled;
}

bool ApplySimulatedPaverInfoLines() {
  CPavingKeys& k = GetPavingKeys();
  for (const CInfoLineList& list : k.InfoLines)
    for (const auto& line : list)
      if (line.GetValue() != eEmptyInfoLine) return false;
  // Line types: 3 elevation, 4 station, 5 MA offset, 8 off line, 9 cross slope, 10 speed,
  // 13 and 14 raise/lower left and right, 15 design elevation, 16 design slope.
  const auto fill = [&k](EInfoLineScreen screen, std::initializer_list<int> types, store::CChangeSet& changes) {
    size_t line = 0;
    // Types beyond the screen's line count are dropped: a screen with two lines would take 13 and
    // 14 and leave out 8.
    for (const int type : types)
      if (line < k.InfoLines[screen].size())
        k.InfoLines[screen][line++].SetValue(static_cast<EInfoScreenDisplayLineType>(type), &changes);
  };
  {
    store::CChangeSet changes;
    fill(eInfoPlanView, {13, 14, 8}, changes);
    fill(eInfoCrossSectionView, {13, 14, 9}, changes);
    fill(eInfoTextView1, {13, 14, 8, 4, 5, 9, 16, 3, 15, 10}, changes);
    changes.Commit();
  }
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Simulated paver: no information line was chosen; the run screen shows the screed's deviations");
  return true;
}

}  // namespace kavren::simulation
