/*
 * Runs the CAN viewer modally, one at a time, and routes its diagnostics key to a runner
 * registered from outside, with the viewer as parent. Other keys go to the base class.
 */
#include "Kavren/runscreen/KavrenCANViewerDialog.h"

#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"

namespace kavren {

namespace {

bool g_bCANViewerOpen = false;
// Points to a local object in OpenCANViewer, so it must not be kept beyond the modal loop.
CKavrenCANViewerDialog* g_pOpenViewer = nullptr;

// The function-local static is built on first use, so a registration cannot come before its
// construction.
CKavrenCANViewerDialog::CDiagnosticsRunner& DiagnosticsRunner() {
  static CKavrenCANViewerDialog::CDiagnosticsRunner runner;
  return runner;
}

}  // namespace

void CKavrenCANViewerDialog::SetDiagnosticsRunner(CDiagnosticsRunner runner) {
  DiagnosticsRunner() = std::move(runner);
}

bool CKavrenCANViewerDialog::HasDiagnosticsRunner() { return static_cast<bool>(DiagnosticsRunner()); }

void CKavrenCANViewerDialog::OnAfterInit() {
  CCANViewerDialog::OnAfterInit();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kDiagnosticsKey)) button->SetCaption("Diagnostics", 0);
}

void CKavrenCANViewerDialog::SoftkeyPressed(int index) {
  if (index == kDiagnosticsKey) {
    if (DiagnosticsRunner())
      DiagnosticsRunner()(this);
    else
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                          "CAN viewer: the diagnostics dialog is not available");
    return;
  }
  CCANViewerDialog::SoftkeyPressed(index);
}

bool OpenCANViewer() {
  // DoModal handles messages while it blocks, so another request can arrive before the first call
  // returns.
  if (g_bCANViewerOpen) return false;
  g_bCANViewerOpen = true;
  {
    CKavrenCANViewerDialog viewer;
    g_pOpenViewer = &viewer;
    viewer.DoModal();
    g_pOpenViewer = nullptr;
  }
  g_bCANViewerOpen = false;
  return true;
}

bool IsCANViewerOpen() { return g_bCANViewerOpen; }

CKavrenCANViewerDialog* GetOpenCANViewer() { return g_pOpenViewer; }

}  // namespace kavren
