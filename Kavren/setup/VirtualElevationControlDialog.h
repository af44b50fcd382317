#pragma once
// "Virtual Elevation Offset Controller": the paver's developer dialog for virtual elevation
// control. It edits the controller's thresholds and limits (in the display distance unit), shows
// the controller's live state from the newest published copy, refreshed every 500 ms, and has
// soft keys that set the offset back to zero and restart the controller's filters. A copy older
// than 1000 ms shows nothing rather than stale values. On a kerb-and-gutter machine the dialog
// opens without entries. UI thread only: the controller itself lives on the I/O manager thread.

#include <memory>
#include <string>
#include <utility>

#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/dialog/NumericEditEntries.h"

class C3DSolution;
class CVirtualElevationController;

namespace UI {

// A distance edit that shows six decimals: for variances and other small values that go
// through the display distance unit.
template <class Store, class Key>
class CVarianceEditEntry : public CDistanceEditEntry<Store, Key> {
 public:
  template <class... Args>
  explicit CVarianceEditEntry(Args&&... args) : CDistanceEditEntry<Store, Key>(std::forward<Args>(args)...) {
    this->m_formatter.m_nMaxDecimals = this->m_formatter.m_nMinDecimals = 6;
    this->m_formatter.UpdateRoundingOffset();
  }
};

}  // namespace UI

namespace setup::VirtualElevationControlDialog {

class CVirtualElevationControlDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4110;
  static constexpr DWORD kRefreshMs = 500;
  static constexpr DWORD kMaximumAgeMs = 1000;
  // The read-only fields.
  static constexpr int kFilter1 = 4113, kFilter2 = 4114, kUnderMastMean = 4115, kTrailingEdgeMean = 4116,
                       kTrailingEdgeVariance = 4117, kUnderMastVariance = 4118, kDistanceToNext = 4119, kOffset = 4120;
  // The soft keys' UI events, which the paver control-system interface acts on.
  static constexpr unsigned kResetOffsetEvent = 142, kResetFilterEvent = 143;

  CVirtualElevationControlDialog();
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // One refresh: vec null when no copy is young enough, solution null when no position is.
  void Refresh(const CVirtualElevationController* vec, const C3DSolution* solution);

 private:
  bool m_bPaver = false;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

// Runs the dialog (the configuration menu's "Virtual Elevation Control").
void ShowVirtualElevationControlDialog();

}  // namespace setup::VirtualElevationControlDialog
