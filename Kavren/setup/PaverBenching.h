#pragma once
// "Bench" on an asphalt paver guided by the total station: the operator stands the selected
// mast's screed tip on a point of known elevation, enters that elevation and benches; the
// paver's sensor set averages the solved positions and stores the 3D bench offset of that side.
// The dialog shows the current screed-tip elevation, and clears an existing bench. UI thread only.

#include <functional>
#include <string>

#include "devices/framework/Request.h"

class CWnd;

namespace kavren::setup {

// The bench results the dialog tells apart.
constexpr LONG kBenchTooMuchMovement = 29;
constexpr LONG kBenchTooFewPositions = 30, kBenchTooFewGoodPositions = 31;

// The message a failed bench shows: its title, text and what-to-do string ids.
struct CBenchFailureText {
  UINT m_nTitle, m_nText, m_nWhatToDo;
};
CBenchFailureText BenchFailureText(LONG result);

// Where the dialog finds the status message the main window shows (empty without one); the
// program shell registers it.
void SetBenchStatusTextSource(std::function<std::string()> source);
// The text the "cannot bench" box shows: the source's, empty without one.
std::string BenchStatusText();

// The configuration menu's "Bench": the dialog, modal; its result.
int ShowPaver3DBenching(CWnd* parent = nullptr);

}  // namespace kavren::setup
