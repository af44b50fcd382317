/*
 * Works out the straight-line distances between an excavator's arm pins and shows them as text in
 * the chosen distance units. ProcessMessage passes each position record to ComputeArmLengths, and
 * the result, in metres with 1e308 for a missing value, goes through the virtual Update to
 * ShowDistance, which does the scaling and formatting. OnAfterInit has to prepare the formatter
 * before its first Update. The variable-angle boom dialog follows the same path and adds A-B;
 * RunArmLengthsDiagnostics chooses between the two.
 */
#include "Kelvor/dialogs/diagnostics/ArmDimensionsDiagnosticsDialog.h"

#include <cmath>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/DisplayUnits.h"

namespace diagnostics {
namespace {

// The arm sensors the boom-to-bucket chain rests on, and those of the stick-to-bucket-centre one.
constexpr uint32_t kBoomToBucketErrors = 0x3f;
// Overlaps the mask above in bits 3 to 5 (0x38), so an error there voids both groups of lengths.
constexpr uint32_t kStickToCentreErrors = 0x1f8;
constexpr int kUnits[] = {242, 245, 246, 244};
constexpr int kABUnit = 247;

}  // namespace

double PinDistance(const C3DCoord& p, const C3DCoord& q) {
  if (IsCoordInvalid(p) || IsCoordInvalid(q)) return kNoValue;
  return Distance(p, q);
}

SArmLengths ComputeArmLengths(const CMachinePosition* position) {
  SArmLengths lengths;
  const auto* arm = dynamic_cast<const CExcavatorMachinePosition*>(position);
  if (!arm) return lengths;
  const uint32_t errors = arm->m_uSensorErrorMask;
  if ((errors & kBoomToBucketErrors) == 0) {
    lengths.m_dAGLength = PinDistance(arm->BoomPivotPosition, arm->BucketPivotPosition);
    // With a pin missing, height and reach keep their 1e308 and nothing is computed from the
    // marker coordinates.
    if (lengths.m_dAGLength != kNoValue) {
      const C3DCoord d = arm->BucketPivotPosition - arm->BoomPivotPosition;
      lengths.m_dAGHeight = d.z;
      lengths.m_dAGReach = std::sqrt(d.x * d.x + d.y * d.y);
    }
    // Shares the A-G mask, so any sensor error that voids A-G voids this too; a missing stick pin
    // voids it alone.
    lengths.m_dABLength = PinDistance(arm->BoomPivotPosition, arm->StickPivotPosition);
  }
  if ((errors & kStickToCentreErrors) == 0)
    lengths.m_dBJLength = PinDistance(arm->StickPivotPosition, arm->CentrePosition);
  return lengths;
}

CArmDimensionsDiagnosticsDialog::CArmDimensionsDiagnosticsDialog(CWnd* parent, UINT dialogId, UINT pictureBitmap)
    : CSubscribingDialog(dialogId), m_nPictureBitmap(pictureBitmap) {
  m_pParentWnd = parent;
}

void CArmDimensionsDiagnosticsDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  ShowUnits(distance.m_strLabel);
  // Subclassing is done once; a picture that already has its window is only given its bitmap.
  if (!m_picture.m_hWnd) m_picture.SubclassDlgItem(kPicture, this);
  m_picture.SetBitmap(m_nPictureBitmap);
  // Fills the rows with "N/A" until the first record arrives.
  Update(SArmLengths{});
}

void CArmDimensionsDiagnosticsDialog::ShowUnits(const std::string& label) {
  for (int unit : kUnits) ::SetDlgItemText(m_hWnd, unit, label.c_str());
}

void CArmDimensionsDiagnosticsDialog::ShowDistance(int control, double metres) {
  // Without a scale the figure is shown in metres. The missing marker is tested on the unscaled
  // value, as scaling would change it.
  const double scale = m_formatter.m_dScale == kNoValue ? 1.0 : m_formatter.m_dScale;
  const std::string text = metres == kNoValue ? LoadResourceString(kNotAvailable) : m_formatter.Format(metres * scale);
  ::SetDlgItemText(m_hWnd, control, text.c_str());
}

void CArmDimensionsDiagnosticsDialog::Update(const SArmLengths& lengths) {
  ShowDistance(eAGHeight, lengths.m_dAGHeight);
  ShowDistance(eAGReach, lengths.m_dAGReach);
  ShowDistance(eAGLength, lengths.m_dAGLength);
  ShowDistance(eBJLength, lengths.m_dBJLength);
}

void CArmDimensionsDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  // A record that arrives while there is no window is dropped.
  if (m_hWnd) Update(ComputeArmLengths(position.get()));
}

CVABoomArmDimensionsDiagnosticsDialog::CVABoomArmDimensionsDiagnosticsDialog(CWnd* parent)
    : CArmDimensionsDiagnosticsDialog(parent, kDialogId, kPictureBitmap) {}

void CVABoomArmDimensionsDiagnosticsDialog::ShowUnits(const std::string& label) {
  CArmDimensionsDiagnosticsDialog::ShowUnits(label);
  ::SetDlgItemText(m_hWnd, kABUnit, label.c_str());
}

void CVABoomArmDimensionsDiagnosticsDialog::Update(const SArmLengths& lengths) {
  // The base fills the rows both dialogs share.
  CArmDimensionsDiagnosticsDialog::Update(lengths);
  ShowDistance(eABLength, lengths.m_dABLength);
}

void RunArmLengthsDiagnostics(CWnd* parent) {
  if (IsExcavatorVABoom()) {
    CVABoomArmDimensionsDiagnosticsDialog dialog(parent);
    dialog.DoModal();
  } else {
    CArmDimensionsDiagnosticsDialog dialog(parent);
    dialog.DoModal();
  }
}

}  // namespace diagnostics
