/*
 * Edits one stored guidance offset through a text field and softkeys. On opening, the display
 * units set the step and captions, then the guided line picks the texts, and last the offset is
 * loaded, because its side text uses ids chosen just before. The text it was loaded as is
 * remembered, and OK and Cancel compare the edit with it to tell a change from an untouched value.
 * Messages that arrive while the dialog is open reload the offset, relabel the alignment key or
 * close the dialog.
 */
#include "Kelvor/dialogs/guidance/HorizontalOffsetDialog.h"

#include <cstdio>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/design/LineDialogs.h"
#include "Kelvor/dialogs/guidance/GuideToElementDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/views/PlanViewMap.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "settings/RegEntry.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/DisplayUnits.h"

namespace guidance {

namespace {

constexpr const char* kOffsetEntry = "HOffset";
constexpr UINT kRangeText = 1234;
// These ids at the top of the LONG range stand for special lines, so LoadTexts checks them before
// it looks at the model or kind.
constexpr LONG k3DLine = 0x7FFFFFFD;
constexpr LONG kPlanLine = 0x7FFFFFFE;
constexpr LONG kNoLine = 0x7FFFFFFF;
constexpr int kNamedKind = 2;
constexpr unsigned int kOffsetChanged = 2;
constexpr unsigned int kDesignLoaded = 6;
constexpr unsigned int kLineChanged = 7;
constexpr int kAlignmentOption = 94;
constexpr unsigned int kLineworkUnusable = 62;

// A missing control gives an empty string, and text longer than 255 characters is cut to fit the
// buffer.
std::string DlgText(HWND dialog, int control) {
  char text[256] = {};
  if (HWND window = ::GetDlgItem(dialog, control)) ::GetWindowText(window, text, sizeof text);
  return text;
}

// The offset's own entry, whose range the steps keep to.
CRegEntry<double>* OffsetEntry() {
  // The result is null without a registry, without the entry, or when the entry does not hold a
  // double; SoftkeyReleased then accepts any value.
  const CRegistry* registry = GetRegistry();
  CRegEntryBase* entry = registry ? FindRegEntryInTree(registry->GetRootRegKey(), kOffsetEntry) : nullptr;
  return dynamic_cast<CRegEntry<double>*>(entry);
}

bool HasDesignModel() { return ReadByte(ESection::eNavigation, regid::Navigation::Model) != 0; }

}  // namespace

CHorizontalSetupDialog::CHorizontalSetupDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

std::string CHorizontalSetupDialog::GetSideText() const { return DlgText(m_hWnd, kSide); }
std::string CHorizontalSetupDialog::GetReferenceText() const { return DlgText(m_hWnd, kReference); }

void CHorizontalSetupDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  // A Model byte of 0 means there is nothing to guide along, so the sheet ends before any control
  // is filled.
  if (!HasDesignModel()) {
    GetDialogSheet().EndDialog(IDCANCEL);
    return;
  }
  m_formatter.UpdateFromDistanceUnits();
  m_edit.Attach(kEdit, this, kSignedDecimal);
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  ::SetDlgItemText(m_hWnd, kUnit, units.m_strLabel.c_str());
  // The step is in the displayed unit, not in metres: 0.01 for metres, 0.05 otherwise.
  const bool metres = units.m_nKind == 1;
  m_dIncrement = metres ? 0.01 : 0.05;
  char plus[32] = {};
  std::snprintf(plus, sizeof plus, metres ? "+%#.3f" : "+%#.2f", m_dIncrement);
  LabelAlignmentKey();
  design::SetDesignSoftkey(*this, 1, LoadResourceString(GetBrandStringId(2308)));
  design::SetDesignSoftkey(*this, 2, LoadResourceString(20286));
  design::SetDesignSoftkey(*this, 3, plus);
  // Skipping the plus sign reuses the formatted number, so "+0.010" becomes "-0.010".
  design::SetDesignSoftkey(*this, 4, "-" + std::string(plus + 1));
  std::string set = LoadResourceString(20285);
  const size_t at = set.find("%1");
  // The zero takes as many decimals as the step captions; a text without the placeholder is used
  // as it stands.
  if (at != std::string::npos) set.replace(at, 2, metres ? "0.000" : "0.00");
  design::SetDesignSoftkey(*this, 5, set);
  LoadTexts();
  LoadOffset();
  m_edit.SetFocus();
}

// The key goes blank under the same option check that makes SoftkeyReleased ignore it, so the two
// conditions must stay alike.
void CHorizontalSetupDialog::LabelAlignmentKey() {
  if (!design::IsDesignOptionEnabled(kAlignmentOption)) {
    design::SetDesignSoftkey(*this, 0, std::string());
    return;
  }
  design::SetDesignSoftkey(*this, 0, LoadResourceString(1186) + GetSelectedElementText(),
                           design::GetDesignOptionColour(kAlignmentOption));
}

// The order of the tests matters: special ids win over the model, and the model wins over the
// kind. Id 5 of kind 2 under model 5 falls through to the last test and gets text 1870, while kind
// 0 there leaves the reference blank.
void CHorizontalSetupDialog::LoadTexts() {
  int kind = 0;
  const LONG id = GetSelectedElementID(&kind);
  const int model = ReadByte(ESection::eNavigation, regid::Navigation::Model);
  UINT reference = 0;
  m_nRightText = 4265;
  m_nLeftText = 4264;
  if (id == k3DLine || id == kNoLine) {
    reference = 1867;
  } else if (id == kPlanLine) {
    reference = 1866;
    m_nRightText = 1291;
    m_nLeftText = 1290;
  } else if (model == 1) {
    reference = 1870;
  } else if (model == 3) {
    reference = 1871;
  } else if (kind == kNamedKind) {
    reference = 1870;
  }
  ::SetDlgItemText(m_hWnd, kReference, reference ? LoadResourceString(reference).c_str() : "");
}

void CHorizontalSetupDialog::LoadOffset() {
  design::SetRegEntryToWindow(m_edit, kOffsetEntry, m_formatter);
  // The text is read back from the edit, not formatted again, so later comparisons are with
  // exactly what the edit showed.
  m_strLoaded = WindowText(m_edit);
  m_edit.SetModify(FALSE);
  UpdateSide();
  m_edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
}

// This compares text, not numbers: "0.25" typed over a loaded "0.250" counts as changed, and a
// change undone to the same text does not.
bool CHorizontalSetupDialog::ShowsLoadedOffset() const { return WindowText(m_edit) == m_strLoaded; }

void CHorizontalSetupDialog::UpdateSide() {
  // 1e308 is the fallback for text that is not a number; half-typed input then keeps the last side
  // shown. Zero counts as right.
  const double value = StringToDouble(WindowText(m_edit).c_str(), 1e308);
  if (value == 1e308) return;
  ::SetDlgItemText(m_hWnd, kSide, LoadResourceString(value < 0 ? m_nLeftText : m_nRightText).c_str());
}

BOOL CHorizontalSetupDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == kEdit) UpdateSide();
  return CSubscribingDialog::OnCommand(wParam, lParam);
}

void CHorizontalSetupDialog::SoftkeyReleased(int index) {
  CRegEntry<double>* entry = OffsetEntry();
  // The entry's range is checked in metres, whatever unit the edit shows.
  const auto accepted = [entry](double metres) { return !entry || entry->IsInRange(metres); };
  switch (index) {
    case 0:
      // The guide dialog draws the plan view; without a machine symbol there is nothing to pick on.
      if (design::IsDesignOptionEnabled(kAlignmentOption) && HasPlanViewSymbol(ReadMachineType())) {
        CGuideToElementDialog guide(this);
        guide.DoModal();
      }
      // Returning here skips the steps below that mark the offset as edited; a newly picked line
      // comes back as configuration change 7.
      return;
    case 1: {
      const double half = GetMachineDimension(regid::Dimensions::BladeWidth) / 2;
      // Only the sign of the current value is used: a 4.2 m blade gives -2.1 from -1.0, and +2.1
      // from zero.
      ApplyThroughSetter(m_edit, GetEditValue(m_edit) < 0 ? -half : half, accepted);
      break;
    }
    case 2: {
      char text[64] = {};
      ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
      // Text that does not parse has no side to swap, so it is left alone.
      if (StringToDouble(text, 1e308) != 1e308) ApplyThroughSetter(m_edit, -GetEditValue(m_edit), accepted);
      break;
    }
    case 3: Increment(m_edit, m_dIncrement, accepted); break;
    case 4: Increment(m_edit, -m_dIncrement, accepted); break;
    case 5: ApplyThroughSetter(m_edit, 0.0, accepted); break;
    default: return;
  }
  m_edit.SetModify(TRUE);
  UpdateSide();
}

void CHorizontalSetupDialog::OnOK() {
  // A refused value leaves the dialog open with nothing stored or announced. The check comes
  // first, so it also covers an untouched offset.
  if (!ValidateEditAgainstRegEntry(&m_edit, kRangeText, GetGuidanceSettingsRegKey(), regid::OnlineGuidance::HOffset,
                                   m_formatter, false))
    return;
  // What the edit shows counts, however it got there, unless it still shows the stored offset:
  // that is shown rounded to the unit's decimals and must not be written back rounded.
  m_edit.SetModify(TRUE);
  // The order of the operands matters: the store call is not reached while the loaded text still
  // stands, and the change is published only if that call returns true.
  if (!ShowsLoadedOffset() && StoreEditToRegEntry(&m_edit, kOffsetEntry, m_formatter, true))
    PublishConfigurationChange(kOffsetChanged, 0);
  CSubscribingDialog::OnOK();
}

void CHorizontalSetupDialog::OnCancel() {
  m_edit.SetModify(TRUE);
  // With false as its last argument the call serves as a test before the question is asked, and
  // the stored offset stays as it was. Any answer but IDOK keeps the dialog open.
  if (!ShowsLoadedOffset() && StoreEditToRegEntry(&m_edit, kOffsetEntry, m_formatter, false) &&
      ShowMessageBox(20102, 20103, 20104) != IDOK)
    return;
  CSubscribingDialog::OnCancel();
}

void CHorizontalSetupDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  // Calling the base class directly closes the dialog without the question that OnCancel would
  // ask.
  if (event && event->GetEvent() == static_cast<ESimpleUIEvent>(kLineworkUnusable)) CSubscribingDialog::OnCancel();
}

void CHorizontalSetupDialog::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) {
  // The handlers below write to controls, so a message that arrives without a window is dropped.
  if (!change || !m_hWnd) return;
  const unsigned int code = static_cast<unsigned int>(change->GetEvent());
  if (code == kOffsetChanged) {
    LoadOffset();
  } else if (code == kLineChanged) {
    LabelAlignmentKey();
  } else if (code == kDesignLoaded && !HasDesignModel()) {
    CSubscribingDialog::OnCancel();
  }
}

}  // namespace guidance
