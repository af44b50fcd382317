/*
 * Builds the list of measuring screens that suit the machine and runs the one selected. Each row
 * carries its screen's id as item data, so OK reads the id from the row and does not depend on the
 * row's position, which shifts when the body vector is left out. The id goes to the runner, which
 * is RunMachineDimensionsScreen unless SetRunner has replaced it, and the body vector's wizard is
 * chosen there from the machine's receivers and mast sensor. The screen's result is not used by
 * the list, which takes the focus back and stays open.
 */
#include "Kelvor/dialogs/excavator/MachineDimensionsDialog.h"

#include "Kelvor/dialogs/excavator/ArmBodyDimensions.h"
#include "Kelvor/dialogs/measureup/GPSMeasureUpDialog.h"
#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"
#include "Kelvor/dialogs/measureup/TamsoHexMeasureUpDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/MachineCodes.h"

namespace excavator {

namespace {

constexpr const char* kBodyVector = "Body Vector Measurements";

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would match at every position.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::string MakeBodyVectorItemText(const std::string& description) {
  const std::string withoutMode = ReplaceAll(description, "Mode: ", "");
  if (withoutMode == description) return kBodyVector;
  // CR LF pairs become LF first, so that either kind of line end gives one " - " and no CR is left
  // in the text.
  std::string joined = ReplaceAll(ReplaceAll(withoutMode, "\r\n", "\n"), "\n", " - ");
  return joined + " - " + kBodyVector;
}

int ChooseBodyVectorMeasureUp() {
  // A single receiver is asked for before the mast's sensor and so takes precedence over a total
  // station. Machines outside the excavator family, dual receivers and other mast sensors fall
  // through to 3.
  if (IsExcavatorFamily() && !IsDualGNSS()) {
    if (IsSingleGNSS()) return 1;
    if (GetMastSensorType() == eTotalStation) return 2;
  }
  return 3;
}

CMachineDimensionsDialog::CMachineDimensionsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_runner(RunMachineDimensionsScreen) {}

void CMachineDimensionsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_list.SubclassDlgItem(kListControl, this);
  m_list.ResetContent();
  const auto add = [this](const std::string& text, UINT item) {
    const int index = m_list.AddString(text.c_str());
    // AddString returns a negative index when it fails, and there is then no row to carry the id.
    if (index >= 0) m_list.SetItemData(index, item);
  };
  // An excavator without a mast has no body vector to measure.
  if (!(IsExcavatorFamily() && GetCurrentMastMountingLocation() == 0))
    add(MakeBodyVectorItemText(GetSystemTypeModeText(GetSystemType())), eBodyVector);
  add("Arm/Body Measurements", eArmBody);
  add("Bucket Linkage Measurements", eBucketLinkage);
  m_list.SetCurSel(0);
  m_list.SetFocus();
}

void CMachineDimensionsDialog::OnOK() {
  if (m_list.GetCount() == 0) {
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
    return;
  }
  const int selected = m_list.GetCurSel();
  // GetCurSel gives a negative index when no row is selected, and a runner may have been set
  // empty.
  if (selected < 0 || !m_runner) return;
  m_runner(static_cast<UINT>(m_list.GetItemData(selected)), this);
  m_list.SetFocus();
}

INT_PTR RunMachineDimensionsScreen(UINT item, CWnd* parent) {
  // Takes eTransfer as well, although the list adds no such row. An unknown id is traced and
  // answered like a cancelled screen.
  switch (item) {
    case eBodyVector:
      switch (ChooseBodyVectorMeasureUp()) {
        case 1: {
          measureup::CSingle3DHexGPSMeasureUpDialog wizard(nullptr);
          return wizard.DoModal();
        }
        case 2: {
          measureup::CSingle3DHexQYJMeasureUpWizard wizard(nullptr);
          return wizard.DoModal();
        }
        default: {
          measureup::CDual3DHexGPSMeasureUpDialog wizard(nullptr);
          return wizard.DoModal();
        }
      }
    case eArmBody: return RunArmBodyMeasurementsSheet(parent);
    case eBucketLinkage: return RunBucketLinkageWizard(parent);
    case eTransfer: return measureup::RunTamsoHexMeasureUp(nullptr);
    default:
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Machine Dimensions: screen %u is not available",
                         item);
      return IDCANCEL;
  }
}

INT_PTR RunMachineDimensionsDialog(CWnd* parent) {
  CMachineDimensionsDialog dialog(parent);
  return dialog.DoModal();
}

}  // namespace excavator
