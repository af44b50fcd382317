#include "Kavren/simulation/SimulatedPaverSettings.h"

#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/trace/Trace.h"

namespace kavren::simulation {
namespace {

template <typename Key>
bool FillAbsent(Key& key, double value, store::CChangeSet& changes) {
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
  if (k.PaverScreedWidth.GetValue() >= 1e307) {
    k.PaverScreedWidth.SetValue(GetScreedWidthFromTowArms(), nullptr);
    filled = true;
  }
  if (filled)
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Simulated paver: the paver's missing dimensions take the simulated paver's");
  return filled;
}

}  // namespace kavren::simulation
