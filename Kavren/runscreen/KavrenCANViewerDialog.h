#pragma once
// The paving program's CAN traffic viewer: the shared viewer whose extra soft key (F3) opens the
// program's diagnostics dialog on top of it. Alt+Enter opens it from anywhere; a second Alt+Enter
// while it is open does nothing. UI thread only.

#include <functional>

#include "devices/canviewer/CANViewerDialog.h"

namespace kavren {

class CKavrenCANViewerDialog final : public CCANViewerDialog {
 public:
  static constexpr int kDiagnosticsKey = 2;

  // Runs the diagnostics dialog modally over the viewer; the program registers it at start-up.
  using CDiagnosticsRunner = std::function<void(CWnd* parent)>;
  static void SetDiagnosticsRunner(CDiagnosticsRunner runner);
  static bool HasDiagnosticsRunner();

  CKavrenCANViewerDialog() : CCANViewerDialog(nullptr) {}

  void SoftkeyPressed(int index) override;

 protected:
  void OnAfterInit() override;
};

// Alt+Enter: the viewer, modally, unless one is open already. True when this call showed it.
bool OpenCANViewer();
bool IsCANViewerOpen();
// The viewer OpenCANViewer shows now, or null.
CKavrenCANViewerDialog* GetOpenCANViewer();

}  // namespace kavren
