/*
 * Keeps two extra soft keys in step with what they can do: a key whose action is unavailable has a
 * blank caption, and its press is passed to the base class without acting here. Pressing for the
 * large buffer sets m_bBigLogging at once, and each buffer offered later sets it anew from its
 * capacity.
 */
#include "Kelvor/dialogs/service/KelvorCANViewerDialog.h"

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace service {

namespace {

LONG LargeBufferSize() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  return key ? key->GetLong(regid::CommonApplication::CANRecordingBufferSizeLarge) : 0;
}

}  // namespace

void CKelvorCANViewerDialog::OnAfterInit() {
  CCANViewerDialog::OnAfterInit();
  RefreshKeys();
}

void CKelvorCANViewerDialog::RefreshKeys() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  if (auto button = keys->GetButton(kDiagnosticsKey))
    button->SetCaption(diagnostics::CDiagnosticsDialog::IsOpen() ? "" : "Diagnostics", 0);
  if (auto button = keys->GetButton(kBigLoggingKey)) button->SetCaption(m_bBigLogging ? "" : "Big\nLogging", 0);
}

void CKelvorCANViewerDialog::SoftkeyPressed(int index) {
  if (index == kDiagnosticsKey && !diagnostics::CDiagnosticsDialog::IsOpen()) {
    diagnostics::RunDiagnosticsDialog(this);
  } else if (index == kBigLoggingKey && !m_bBigLogging) {
    m_bBigLogging = true;
    PublishSimpleUIEvent(kRecordingBufferEvent, 1);
  }
  CCANViewerDialog::SoftkeyPressed(index);
  // The diagnostics dialog may have opened and closed during the press, so the captions are worked
  // out again last.
  RefreshKeys();
}

void CKelvorCANViewerDialog::ProcessMessage(std::shared_ptr<const CCANBufferingMessage> payload) {
  CCANViewerDialog::ProcessMessage(payload);
  if (static_cast<int>(payload->m_Param) != kBufferOffered || !payload->m_Event) return;
  const LONG large = LargeBufferSize();
  // A size of 0 means no registry, no key or no size set; then no buffer counts as large, not even
  // an empty one.
  m_bBigLogging = large > 0 && payload->m_Event->GetCapacity() == static_cast<size_t>(large);
  RefreshKeys();
}

}  // namespace service
