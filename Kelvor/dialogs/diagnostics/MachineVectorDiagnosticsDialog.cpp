/*
 * Shows the vectors of an excavator's stored measure-up, one at a time, chosen by softkey.
 * SMeasureupVectors::Read takes the settings once when the dialog opens, and later key presses
 * work on that copy. Show asks ComputeMachineVector for the vector and writes its title, wording,
 * components and length. A value missing from the settings is carried through the arithmetic as
 * kNoValue and ends as an empty field.
 */
#include "Kelvor/dialogs/diagnostics/MachineVectorDiagnosticsDialog.h"

#include <cmath>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/ExcavatorDimensions.h"

namespace diagnostics {
namespace {

constexpr int kRightReceiverOnly = 2;
constexpr int kUnits[] = {242, 244, 245, 246};
// Indexed by key, as are the titles and explanations below, so all three tables must keep the
// order of EMachineVector.
constexpr UINT kKeyTexts[] = {2327, 2328, 2329, 2330};
constexpr UINT kTitles[] = {2332, 2331, 2333, 2334};
// Per vector: two receivers, receiver system, target.
constexpr UINT kExplanations[][3] = {{2350, 2335, 95}, {2346, 2336, 96}, {2337, 4345, 97}, {2338, 2338, 2338}};

// Component by component, a component either side lacks is missing in the difference too.
C3DCoord Difference(const C3DCoord& to, const C3DCoord& from) {
  // Plain subtraction would lose the marker: two missing values would give 0, which looks
  // measured, and 5 minus 1e308 would give -1e308, which no longer equals kNoValue.
  const auto minus = [](double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a - b; };
  return {minus(to.x, from.x), minus(to.y, from.y), minus(to.z, from.z)};
}

}  // namespace

SMeasureupVectors SMeasureupVectors::Read() {
  using namespace regid::Dimensions;
  SMeasureupVectors m;
  const bool right = GetCurrentMastMountingLocation() == kRightReceiverOnly;
  const auto coord = [](const CRegEntryID& id) { return ReadCoord(ESection::eDimensions, id); };
  m.m_mast = coord(right ? RightMeasureupMast : LeftMeasureupMast);
  m.m_centreOfRotation = coord(right ? RightMeasureupCentreOfRotation : LeftMeasureupCentreOfRotation);
  m.m_bucketCentre = coord(right ? RightMeasureupBucketTipCentre : LeftMeasureupBucketTipCentre);
  m.m_boomPin = coord(right ? RightMeasureupBoomPivotRHS : LeftMeasureupBoomPivotRHS);
  m.m_bTwoReceivers = IsDualGNSS();
  // The second receiver is read from the Right mast key; with one receiver the vector ends at the
  // centre of rotation instead.
  m.m_second = m.m_bTwoReceivers ? coord(RightMeasureupMast) : m.m_centreOfRotation;
  const double roll = ReadDouble(ESection::eDimensions, LeftMeasureupRoll);
  // A roll that was not stored counts as level, so the reverse vector can still be computed.
  m.m_dRoll = roll == kNoValue ? 0.0 : roll;
  m.m_bReceiverSystem = IsGNSSSystem();
  // With one receiver (or target) the second point is the centre of rotation, whose turned
  // vector says nothing more.
  m.m_bCentreOfRotationMeasure = !m.m_bTwoReceivers;
  return m;
}

// Turns the horizontal part round by negating it, sets the new rise from the elevation less twice
// the roll, then restores the length. For {3, 4, 1} and a roll of 0.05, h is 5 and the slope
// 0.1974 - 0.1 = 0.0974, so z becomes 0.4885. Scaling from length 5.024 to 5.099 gives about
// {-3.045, -4.060, 0.496}.
C3DCoord ReverseVector(const C3DCoord& q, double roll) {
  if (IsCoordInvalid(q)) return GetInvalidCoord();
  C3DCoord r = q * -1.0;
  const double slope = C3DCoord::ElevationAngle(q) - 2 * roll;
  const double h = std::sqrt(r.x * r.x + r.y * r.y);
  // Without a horizontal part there is no direction to tilt in, and the scale could be zero in the
  // division.
  if (h > 1e-9) {
    r.z = std::tan(slope) * h;
    const double scale = std::sqrt(r.z * r.z + h * h);
    r = r * (1.0 / scale);
  } else {
    r.z = 0;
  }
  return r * Length(q);
}

C3DCoord ComputeMachineVector(const SMeasureupVectors& m, EMachineVector vector) {
  switch (vector) {
    case eBucketCentreVector: return Difference(m.m_bucketCentre, m.m_mast);
    case eBoomPinVector: return Difference(m.m_boomPin, m.m_mast);
    case eNormalVector: return Difference(m.m_bCentreOfRotationMeasure ? m.m_centreOfRotation : m.m_second, m.m_mast);
    case eReverseVector: return ReverseVector(Difference(m.m_second, m.m_mast), m.m_dRoll);
  }
  return GetInvalidCoord();
}

CMachineVectorDiagnosticsDialog::CMachineVectorDiagnosticsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter(kDialogId, parent) {}

void CMachineVectorDiagnosticsDialog::OnAfterInit() {
  // The base class goes first; the measure-up and the formatter must both be ready before Show at
  // the end uses them.
  CWindowsMessageHandlerAdapter::OnAfterInit();
  m_measureup = SMeasureupVectors::Read();
  m_formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  for (int unit : kUnits) ::SetDlgItemText(m_hWnd, unit, distance.m_strLabel.c_str());
  const int keys = m_measureup.m_bCentreOfRotationMeasure ? 3 : 4;
  for (int key = 0; key < keys; ++key) design::SetDesignSoftkey(*this, key, LoadResourceString(kKeyTexts[key]));
  Show(eBucketCentreVector);
}

void CMachineVectorDiagnosticsDialog::SoftkeyReleased(int index) {
  if (index < 0 || index > eReverseVector) return;
  // This key has no caption with one receiver or target, so pressing it must do nothing.
  if (index == eReverseVector && m_measureup.m_bCentreOfRotationMeasure) return;
  Show(static_cast<EMachineVector>(index));
}

void CMachineVectorDiagnosticsDialog::ShowValue(int control, double metres) {
  // A missing scale leaves the value in metres. A missing value skips the multiplication, which
  // would turn the marker into some other number.
  const double scale = m_formatter.m_dScale == kNoValue ? 1.0 : m_formatter.m_dScale;
  // The formatter leaves a missing value empty.
  ::SetDlgItemText(m_hWnd, control, m_formatter.Format(metres == kNoValue ? kNoValue : metres * scale).c_str());
}

void CMachineVectorDiagnosticsDialog::Show(EMachineVector vector) {
  ::SetDlgItemText(m_hWnd, kGroup, LoadResourceString(kTitles[vector]).c_str());
  // Column of kExplanations: two receivers first, then one receiver, then a target.
  const int wording = m_measureup.m_bTwoReceivers ? 0 : m_measureup.m_bReceiverSystem ? 1 : 2;
  ::SetDlgItemText(m_hWnd, kExplanation, LoadResourceString(kExplanations[vector][wording]).c_str());
  const C3DCoord v = ComputeMachineVector(m_measureup, vector);
  ShowValue(eX, v.x);
  ShowValue(eY, v.y);
  ShowValue(eZ, v.z);
  // The length is left empty for an invalid vector, as Length would make a number out of the
  // markers.
  ShowValue(eDistance, IsCoordInvalid(v) ? kNoValue : Length(v));
}

void RunMachineVectorDiagnostics(CWnd* parent) {
  CMachineVectorDiagnosticsDialog dialog(parent);
  dialog.DoModal();
}

}  // namespace diagnostics
