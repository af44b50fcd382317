#pragma once
// The one scale between a valve's calibration table and its drive. A table entry holds the 8-bit
// drive the valve was measured at; the engine's calibration curves, and so the commands it
// computes, are in units of kCommandPerDrive drive steps (a drive of 250 is a command of 100).
// Whatever hands an engine command to a valve module turns it back into the drive it was
// measured at, so a calibrated valve moves at the speed its table gives.

#include <algorithm>
#include <cmath>

namespace GNC {

inline constexpr double kCommandPerDrive = 0.4;
inline constexpr int kLargestDrive = 255;

// The engine's curve command for a stored drive.
constexpr double CommandForDrive(double drive) { return drive * kCommandPerDrive; }

// The valve drive for a command's size, to the nearest step and at most the largest drive; 0
// for a command that is not finite.
inline int DriveForCommand(double command) {
  if (!std::isfinite(command)) return 0;
  const long drive = std::lround(std::fabs(command) / kCommandPerDrive);
  return static_cast<int>(std::min<long>(drive, kLargestDrive));
}

}  // namespace GNC
