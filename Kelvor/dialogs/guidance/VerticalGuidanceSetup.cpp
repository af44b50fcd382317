/*
 * Runs the vertical guidance set-up: it reads the settings into two equal records, lets the page
 * of the current method edit one of them, and writes that record back on OK. Run shows the pages
 * one after another. A page's change-method key calls ChangeMethod, which leaves the next page in
 * m_pNextPage and closes the open one, so that Run's loop goes on with it. The initial record is
 * kept only to tell whether Esc has anything to abandon. Apply makes both records equal again
 * after each write.
 */
#include "Kelvor/dialogs/guidance/VerticalGuidanceSetup.h"

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/guidance/VerticalGuidanceMethodDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "NavigationEngineLib/guidance/ActiveProfile.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/AppSettings.h"
#include "settings/schema/CommonSections.h"

namespace guidance {

namespace {

// Choosing this method clears the bench values, and Apply announces it with configuration change
// 72.
constexpr int kProfileMethod = 15;
constexpr int kTerrainRecordingToCoverage = 5;

// ChangeMethod drops the design and the active profile for these methods; 16 to 19 lie outside the
// range although their pages are plain ones too.
bool IsExcavatorMethod(int method) { return method >= 12 && method <= 15; }
bool Is2DBladeMethod(int method) { return method >= 7 && method <= 11; }

// Exact comparison is enough because an untouched edited point is a copy of the initial one.
bool SameCoord(const C3DCoord& a, const C3DCoord& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

// A new field must be added here, in Write and in Equals: left out of Write it is lost, left out
// of Equals Esc drops its edit without asking.
void CVGS_Values::Read(const CVerticalGuidanceSettings& s) {
  m_nMethod = s.GetVerticalGuidanceMethod();
  m_nLeft = s.GetLeftSensorType();
  m_nRight = s.GetRightSensorType();
  m_dFocusInset = s.GetCrossSlopeFocusInset();
  m_dNonFocusInset = s.GetCrossSlopeNonFocusInset();
  m_d3DLiftInset = s.Get3DLiftInsetDistance();
  m_d3DCrossSlopeInset = s.Get3DCrossSlopeInsetDistance();
  m_bAutoReverseCrossSlope = s.IsAutoReverseCrossSlopeEnabled();
  m_dTargetCrossSlope = s.GetTargetCrossSlope();
  m_dRightLaserLiftOffset = s.GetRightLaserLiftVerticalOffset();
  m_dLeftLaserLiftOffset = s.GetLeftLaserLiftVerticalOffset();
  m_bOverCutProtection = s.IsOverCutProtectionEnabled();
  m_benchPoint = s.Get2DBenchPoint();
  m_referencePoint = s.Get2DReferencePoint();
  m_nBenchMode = s.Get2DBenchMode();
  m_dRotationBenchOffset = s.Get2DHexRotationBenchOffset();
  m_nBladeFocus = ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus);
}

void CVGS_Values::Write(const CVerticalGuidanceSettings& s) const {
  store::CChangeSet changes;
  s.SetVerticalGuidanceMethod(m_nMethod, &changes);
  s.SetLeftSensorType(m_nLeft, &changes);
  s.SetRightSensorType(m_nRight, &changes);
  s.SetCrossSlopeFocusInset(m_dFocusInset, &changes);
  s.SetCrossSlopeNonFocusInset(m_dNonFocusInset, &changes);
  s.Set3DLiftInsetDistance(m_d3DLiftInset, &changes);
  s.Set3DCrossSlopeInsetDistance(m_d3DCrossSlopeInset, &changes);
  s.SetAutoReverseCrossSlope(m_bAutoReverseCrossSlope, &changes);
  s.SetTargetCrossSlope(m_dTargetCrossSlope, &changes);
  s.SetRightLaserLiftVerticalOffset(m_dRightLaserLiftOffset, &changes);
  s.SetLeftLaserLiftVerticalOffset(m_dLeftLaserLiftOffset, &changes);
  s.SetOverCutProtection(m_bOverCutProtection, &changes);
  s.Set2DBenchPoint(m_benchPoint, &changes);
  s.Set2DReferencePoint(m_referencePoint, &changes);
  s.Set2DBenchMode(m_nBenchMode, &changes);
  s.Set2DHexRotationBenchOffset(m_dRotationBenchOffset, &changes);
  // The focus is not one of the vertical guidance settings. It is compared with the stored byte,
  // so an unchanged focus causes neither a write nor a configuration change.
  if (ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus) != m_nBladeFocus) {
    WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, static_cast<BYTE>(m_nBladeFocus));
    PublishConfigurationChange(0, 0);
  }
}

// Doubles are compared exactly, so a page must give back the very value it was filled with when
// its entry was not touched; a value rounded through the entry's text would count as an edit.
bool CVGS_Values::Equals(const CVGS_Values& o) const {
  return m_nMethod == o.m_nMethod && m_nLeft == o.m_nLeft && m_nRight == o.m_nRight &&
         m_dFocusInset == o.m_dFocusInset && m_dNonFocusInset == o.m_dNonFocusInset &&
         m_d3DLiftInset == o.m_d3DLiftInset && m_d3DCrossSlopeInset == o.m_d3DCrossSlopeInset &&
         m_bAutoReverseCrossSlope == o.m_bAutoReverseCrossSlope && m_dTargetCrossSlope == o.m_dTargetCrossSlope &&
         m_dRightLaserLiftOffset == o.m_dRightLaserLiftOffset && m_dLeftLaserLiftOffset == o.m_dLeftLaserLiftOffset &&
         m_bOverCutProtection == o.m_bOverCutProtection && SameCoord(m_benchPoint, o.m_benchPoint) &&
         SameCoord(m_referencePoint, o.m_referencePoint) && m_nBenchMode == o.m_nBenchMode &&
         m_dRotationBenchOffset == o.m_dRotationBenchOffset && m_nBladeFocus == o.m_nBladeFocus;
}

void CVGS_Setup::Init(bool pageOption) {
  m_bPageOption = pageOption;
  m_initial.m_benchPoint = m_initial.m_referencePoint = GetInvalidCoord();
  m_edited.m_benchPoint = m_edited.m_referencePoint = GetInvalidCoord();
  m_settings = CVerticalGuidanceSettings();
  m_pOpenPage = m_pNextPage = nullptr;
}

// Both records start equal, before a page constructor can correct the edited sources. Such a
// correction therefore counts as a change when Esc is pressed.
void CVGS_Setup::ReadInitial() {
  m_initial.Read(m_settings);
  m_edited = m_initial;
}

INT_PTR CVGS_Setup::Run() {
  ReadInitial();
  m_pNextPage = CreatePage(m_edited.m_nMethod);
  if (!m_pNextPage) return 0;
  INT_PTR result = IDCANCEL;
  while (m_pNextPage) {
    // The loop takes ownership of the raw pointer from CreatePage, and the page is destroyed at
    // the end of its turn.
    std::unique_ptr<CVGS_BaseDialog> page(m_pNextPage);
    m_pOpenPage = page.get();
    // Cleared before DoModal because ChangeMethod may set it while the page runs; cleared
    // afterwards, the next page would be lost.
    m_pNextPage = nullptr;
    result = page->DoModal();
    m_pOpenPage = nullptr;
  }
  // Only the last page's result counts. After a change from method 3 to 4, Esc on the second page
  // answers IDCANCEL, yet method 4 stays stored because ChangeMethod has already applied it.
  if (result == IDOK) {
    Apply();
    if (ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode) == kTerrainRecordingToCoverage &&
        ReadBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus)) {
      WriteBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus, false);
      using Event = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
      (new CMessage<Event>(std::make_shared<const Event>(
           Event{static_cast<EDeviceConfigurationChangeEvent>(1),
                 static_cast<unsigned int>(ReadUShort(ESection::eCoverage, regid::Coverage::CoverageTargetKZQ))})))
          ->Publish();
    }
  }
  return result;
}

bool CVGS_Setup::ChangeMethod() {
  if (m_pOpenPage) {
    // Quiet, with the answer ignored: an entry that cannot be stored must not keep the operator
    // from changing the method.
    m_pOpenPage->StoreValues(true);
  } else {
    // Without an open page Run has not filled the records, so they are read afresh here.
    m_settings = CVerticalGuidanceSettings();
    ReadInitial();
  }
  CVerticalGuidanceMethodDialog dialog(m_edited.m_nMethod, m_edited.m_nLeft, m_edited.m_nRight,
                                       m_services.GetSensorCombos(), m_pOpenPage);
  dialog.SetDiagnosticsRunner([&dialog] { diagnostics::RunDiagnosticsDialog(&dialog); });
  dialog.SetMethodImageSet(m_services.GetMethodImageSet());
  if (m_onMethodDialog) m_onMethodDialog(dialog);
  if (dialog.DoModal() != IDOK) return false;
  const int method = dialog.GetSelectedMethod();
  const int left = dialog.GetSelectedLeft();
  const int right = dialog.GetSelectedRight();
  // The whole triple is compared: the same method with another source is still a change.
  if (method == m_edited.m_nMethod && left == m_edited.m_nLeft && right == m_edited.m_nRight) return false;
  if (method != m_edited.m_nMethod) {
    if (method == kProfileMethod) {
      m_edited.m_benchPoint = m_edited.m_referencePoint = GetInvalidCoord();
      m_edited.m_nBenchMode = 0;
    }
    if (IsExcavatorMethod(method)) {
      m_services.NotifySettingsChanged(1);
      m_services.DeselectDesign(1);
      PublishNoActiveProfile();
    }
  }
  if (!Is2DBladeMethod(method)) {
    m_edited.m_nMethod = method;
    m_edited.m_nLeft = left;
    m_edited.m_nRight = right;
    // Made before Apply, because the page's constructor corrects the edited sources and the
    // corrected pair is what must be written.
    if (m_pOpenPage) m_pNextPage = CreatePage(method);
    Apply();
    // The old page's entries were stored above, so it closes without StoreValues, which could
    // refuse and keep it open.
    if (m_pOpenPage) m_pOpenPage->CloseWithOk();
  } else {
    // The 2D blade methods are part of the system type: the host switches the system.
    auto message = std::make_shared<CSetSystemType>();
    // The edited record keeps the old method and sources on this path, and an open page stays
    // open.
    message->m_nMethod = method;
    message->m_nLeft = left;
    message->m_nRight = right;
    (new CMessage<CSetSystemType>(std::move(message)))->Publish();
  }
  return true;
}

void CVGS_Setup::Apply() {
  m_edited.Write(m_settings);
  // From here on Esc compares with what was just written, so only later edits raise the question.
  m_initial = m_edited;
  if (m_edited.m_nMethod == kProfileMethod) PublishConfigurationChange(72, 0);
}

CVGS_BaseDialog::CVGS_BaseDialog(UINT templateId, CVGS_Setup& setup, bool offerChangeMethod)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(templateId, nullptr),
      m_setup(setup),
      m_bOfferChangeMethod(offerChangeMethod) {}

void CVGS_BaseDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kPageControl, m_page);
}

void CVGS_BaseDialog::SetCaption(const std::string& text) {
  if (m_hWnd) ::SetWindowText(m_hWnd, text.c_str());
  if (GetDialogSheet().m_hWnd) {
    ::SetWindowText(GetDialogSheet().m_hWnd, text.c_str());
    ::InvalidateRect(GetDialogSheet().m_hWnd, nullptr, FALSE);
  }
}

void CVGS_BaseDialog::SetSoftkey(int index, const std::string& caption) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  if (!button) return;
  button->SetCaption(caption, 0);
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

void CVGS_BaseDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  // The table is rebuilt before the name and description are looked up in it.
  RebuildVerticalGuidanceMethodTable();
  const CVGS_Values& edited = m_setup.GetEdited();
  m_page.SetTexts(GetVerticalGuidanceMethodName(edited.m_nMethod),
                  GetVerticalGuidanceMethodDescription(edited.m_nMethod));
  m_page.SetImageIndex(GetMethodPictureIndex(edited.m_nMethod, edited.m_nLeft, edited.m_nRight));
  if (m_page.m_hWnd) m_page.Invalidate();
  if (m_bOfferChangeMethod) {
    SetSoftkey(kChangeMethodKey, "Change\nMethod");
    SetCaption("Guidance Method");
  } else {
    SetCaption("Target Slope");
  }
}

void CVGS_BaseDialog::SoftkeyReleased(int index) {
  if (index == kChangeMethodKey && m_bOfferChangeMethod) {
    m_setup.ChangeMethod();
    return;
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::SoftkeyReleased(index);
}

void CVGS_BaseDialog::OnOK() {
  // When StoreValues refuses, the page stays open with the entries as typed.
  if (StoreValues(false)) CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CVGS_BaseDialog::OnCancel() {
  // Entries reach the edited record only through StoreValues, so they are fetched before the
  // comparison; quiet, because leaving must not raise an entry error.
  StoreValues(true);
  if (!m_setup.GetEdited().Equals(m_setup.GetInitial()) &&
      ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                            "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace guidance

namespace guidance {

INT_PTR RunVerticalGuidanceSetup(EVerticalSetupEntry entry, CVGS_Services& services) {
  CVGS_Setup setup(services);
  setup.Init(entry != EVerticalSetupEntry::eTargetSlope);
  // This entry runs no page, so Run's IDOK handling of terrain recording does not take place.
  if (entry == EVerticalSetupEntry::eChangeMethod) return setup.ChangeMethod() ? IDOK : IDCANCEL;
  return setup.Run();
}

}  // namespace guidance
