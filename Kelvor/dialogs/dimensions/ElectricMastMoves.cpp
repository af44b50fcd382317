/*
 * Decides from a usable flag, a sensor state and the stored mast type whether at least one side
 * can be driven; the && order reads the stored type only after the other two tests pass.
 */
#include "Kelvor/dialogs/dimensions/ElectricMastMoves.h"

#include "Kelvor/machine/SettingsAccess.h"

namespace sensors {

namespace {

constexpr int kElectricMastType = 1;

bool SideHasElectricMast(const CRegEntryID& id) { return ReadByte(ESection::eDimensions, id) == kElectricMastType; }

}  // namespace

bool CanMoveElectricMasts(bool leftUsable, bool rightUsable, int leftState, int rightState) {
  const bool left =
      leftUsable && leftState != kMastNoSensorData && SideHasElectricMast(regid::Dimensions::LeftMastType);
  const bool right =
      rightUsable && rightState != kMastNoSensorData && SideHasElectricMast(regid::Dimensions::RightMastType);
  return left || right;
}

}  // namespace sensors
