#pragma once
// "Machine Target ID": the total station's target IDs of the machine, front and rear on a
// kerb-and-gutter machine, left and right mast on a paver (one of them on a one-mast paver).
// Two equal IDs are refused before anything is written; OK writes the changed IDs together.
// "Default" puts the focused edit's key default in the edit. UI thread only.

#include <string>

class CWnd;

namespace kavren::setup {

// The keys the target device handlers create (Machine.MachineType 0 and 1).
extern const char kFrontTargetIdKey[];
extern const char kRearTargetIdKey[];
extern const char kLeftTargetIdKey[];
extern const char kRightTargetIdKey[];

// Runs the dialog modally; IDOK when it wrote.
int ShowTargetIdDialog(CWnd* parent = nullptr);

}  // namespace kavren::setup
