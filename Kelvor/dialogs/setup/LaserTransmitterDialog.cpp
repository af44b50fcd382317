/*
 * Runs the laser transmitter wizard, which leads from a summary through position, grade, direction
 * and finish pages, with side pages for a plan view and for two measured points. The pages share
 * one working record held by the sheet: each fills its controls from it and writes checked values
 * back before asking the sheet for the next page. The sheet passes softkeys, OK, Esc, timer ticks
 * and messages to the page being shown. The registry is read when the wizard starts, is edited or
 * is cancelled, and is written just once, when the finish page completes. Lengths are kept in
 * metres, slopes as ratios and directions in radians; scaling to display units happens at the edit
 * boxes.
 */
#include "Kelvor/dialogs/setup/LaserTransmitterDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/views/SharedWorldPoint.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace setup {

namespace {

using namespace regid;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;

constexpr double kPi = 3.14159265358979323846;
constexpr UINT kCaption = 27300;
constexpr UINT kNorthing = 27301;
constexpr UINT kEasting = 27302;
constexpr UINT kGradeName = 27303;
constexpr UINT kCrossSlopeName = 27304;
constexpr UINT kDirectionName = 27305;
constexpr UINT kBlankTitle = 20102;
constexpr UINT kPressOk = 20509;
constexpr UINT kTimerMessage = 0x811E;
constexpr const char* kNotApplicable = "N/A";
constexpr int kNewLaserOption = 3;
constexpr int kEditLaserOption = 4;

void PublishSelectionMode(unsigned int mode, unsigned int parameter) {
  (new CMessage<CSelectionMode>(
       std::make_shared<const CSelectionMode>(CSelectionMode{static_cast<EGraphicalSelectionMode>(mode), parameter})))
      ->Publish();
}

// Without an operator options object there is nothing to restrict, so the option counts as
// offered.
bool IsOptionOffered(int option) {
  return GetProgramOperatorOptions() == nullptr || IsOperatorOptionEnabledInList(option);
}

CQM_DoubleFormatter DegreeFormatter() { return CQM_DoubleFormatter(3, 0, 1, false, true, false, 1); }
CQM_DoubleFormatter PercentFormatter() { return CQM_DoubleFormatter(2, 2, 1, false, true, false, 1); }
// A scale of 1e308 is the formatter's mark for "not set". It is replaced by 1.0, so values pass
// through unchanged instead of overflowing.
double Scale(const CDialogDistanceValueScalerFormatter& formatter) {
  return formatter.m_dScale == 1e308 ? 1.0 : formatter.m_dScale;
}
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kPercentPerSlope = 100.0;

// The comparison is exact: points a millimetre apart count as different and still give a
// direction.
bool SamePoint(double e1, double n1, double e2, double n2) { return e1 == e2 && n1 == n2; }

}  // namespace

// ---- The record ----

bool CLaserSetupRecord::operator==(const CLaserSetupRecord& o) const {
  // Plain comparison without tolerance. A missing value equals another missing one, because both
  // hold the same marker.
  return m_dStartE == o.m_dStartE && m_dStartN == o.m_dStartN && m_dEndE == o.m_dEndE && m_dEndN == o.m_dEndN &&
         m_dDirection == o.m_dDirection && m_dGrade == o.m_dGrade && m_dCrossSlope == o.m_dCrossSlope &&
         m_bench.x == o.m_bench.x && m_bench.y == o.m_bench.y && m_bench.z == o.m_bench.z &&
         m_dPositionE == o.m_dPositionE && m_dPositionN == o.m_dPositionN && m_dExpectedOffset == o.m_dExpectedOffset;
}

// Gives a default record when the section key is missing. Points are stored with x as easting and
// y as northing, and the height of the start, end and transmitter points is not taken over.
CLaserSetupRecord CLaserSetupRecord::Load() {
  CLaserSetupRecord record;
  const CKelvorRegKey* key = GetSectionKey(ESection::eLasers);
  if (!key) return record;
  const C3DCoord start = key->GetCoord(Lasers::StartPoint);
  const C3DCoord end = key->GetCoord(Lasers::EndPoint);
  const C3DCoord position = key->GetCoord(Lasers::LaserTransmitterPosition);
  record.m_dStartE = start.x;
  record.m_dStartN = start.y;
  record.m_dEndE = end.x;
  record.m_dEndN = end.y;
  record.m_dPositionE = position.x;
  record.m_dPositionN = position.y;
  record.m_dDirection = key->GetDouble(Lasers::Orientation);
  const double grade = key->GetDouble(Lasers::LaserGrade);
  const double cross = key->GetDouble(Lasers::CrossFall);
  // The registry holds slopes as angles, the record as ratios: a stored angle of about 0.04996 rad
  // becomes 0.05, shown as 5 %. The "no value" marker is no angle, so it is caught before tan and
  // becomes level.
  record.m_dGrade = grade == kNoLaserValue ? 0.0 : std::tan(grade);
  record.m_dCrossSlope = cross == kNoLaserValue ? 0.0 : std::tan(cross);
  record.m_bench = key->GetCoord(Lasers::BenchPoint);
  record.m_dExpectedOffset = key->GetDouble(Lasers::ExpectedOffsetFromGPS);
  return record;
}

// Writes the fields in the units Load expects, so the two must be changed together. Without a
// section key nothing is written and the caller isn't told.
void CLaserSetupRecord::Save() const {
  const CKelvorRegKey* key = GetSectionKey(ESection::eLasers);
  if (!key) return;
  // These points have no height of their own. A complete point gets height 0; if either coordinate
  // is missing, the height is marked missing as well.
  auto flat = [](double e, double n) {
    return C3DCoord{e, n, (e == kNoLaserValue || n == kNoLaserValue) ? kNoLaserValue : 0.0};
  };
  key->SetCoord(Lasers::StartPoint, flat(m_dStartE, m_dStartN), eLogAlways);
  key->SetCoord(Lasers::EndPoint, flat(m_dEndE, m_dEndN), eLogAlways);
  key->SetDouble(Lasers::Orientation, m_dDirection, eLogAlways);
  // The inverse of the tan in Load. A slope that was missing when loaded has become 0 in the
  // record and is therefore stored as 0, no longer as missing.
  key->SetDouble(Lasers::LaserGrade, std::atan(m_dGrade), eLogAlways);
  key->SetDouble(Lasers::CrossFall, std::atan(m_dCrossSlope), eLogAlways);
  key->SetCoord(Lasers::BenchPoint, m_bench, eLogAlways);
  key->SetCoord(Lasers::LaserTransmitterPosition, flat(m_dPositionE, m_dPositionN), eLogAlways);
  key->SetDouble(Lasers::ExpectedOffsetFromGPS, m_dExpectedOffset, eLogAlways);
}

// Gives the bearing from start to end in radians, clockwise from north, or kNoLaserValue if a
// coordinate is missing or not finite or the points coincide.
double ComputeTwoPointDirection(double startE, double startN, double endE, double endN) {
  for (double v : {startE, startN, endE, endN})
    if (v == kNoLaserValue || !std::isfinite(v)) return kNoLaserValue;
  if (SamePoint(startE, startN, endE, endN)) return kNoLaserValue;
  // Easting comes first in atan2 because the angle is counted from north and not from the x axis.
  // Due east gives pi/2, or 90 degrees; due west gives -pi/2, which the next step turns into 3
  // pi/2, or 270 degrees.
  double direction = std::atan2(endE - startE, endN - startN);
  if (direction < 0) direction += 2 * kPi;
  return direction;
}

// The first two arguments are the slope angles along and across the direction c, in radians; the
// ratios kept in the record must not be passed here. A missing argument gives the normal of a
// level plane.
C3DCoord ComputeLaserPlaneNormal(double a, double b, double c) {
  if (a == kNoLaserValue || b == kNoLaserValue || c == kNoLaserValue) return C3DCoord{0, 0, 1};
  // v runs along the direction and w to its right, each rising with its own slope. Their cross
  // product has a z of cos² + sin² = 1 before normalising, so the normal points upwards. With c =
  // 0, tan(a) = 0.1 and b = 0 it is (0, -0.1, 1): a plane climbing north leans its normal south.
  const C3DCoord v{std::sin(c), std::cos(c), std::tan(a)};
  const C3DCoord w{std::cos(c), -std::sin(c), std::tan(b)};
  C3DCoord normal{w.y * v.z - w.z * v.y, w.z * v.x - w.x * v.z, w.x * v.y - w.y * v.x};
  if (!normal.Normalise()) return C3DCoord{0, 0, 1};
  return normal;
}

// Both limits are accepted. The finite test rejects infinities and NaN coming from unreadable
// text.
bool IsAcceptedCoordinate(double metres) {
  return std::isfinite(metres) && metres >= kLowestCoordinate && metres <= kHighestCoordinate;
}

// ---- What every page shares ----

void CLaserTransmitterPage::SetKey(int index, const std::string& caption) {
  // A missing button is skipped, so pages can set captions without checking which keys exist.
  if (auto button = m_sheet.GetSoftkeyButtons().GetButton(index)) button->SetCaption(caption, 0);
}

// The key names the blade point in use. It is blank without a high-accuracy position and on
// excavators.
void CLaserTransmitterPage::ShowBladeKey() {
  if (m_sheet.IsHighAccuracy() && !IsExcavatorFamily())
    SetKey(0, GetBladeFocusLabel());
  else
    SetKey(0, std::string());
}

// Reads a box, divides out the display scale and checks the result against limits given in stored
// units: "5" at scale 100 reads as 0.05. On failure it shows the reason, puts the focus back on
// the box, leaves *value untouched and returns false, so callers can simply stay on the page.
bool CLaserTransmitterPage::ReadChecked(CQM_Edit& edit, double scale, const CQM_DoubleFormatter& formatter,
                                        double minimum, double maximum, UINT fieldName, double* value) {
  CString text;
  edit.GetWindowText(text);
  // A negative number of decimals means no limit in the formatter; the reading function is given
  // 1e308 for that.
  const double decimals = formatter.m_nMaxDecimals < 0 ? 1e308 : formatter.m_nMaxDecimals;
  const double read = GetDoubleFromWindow(&edit, &scale, &decimals);
  int code = eEditValueOk;
  // Blank is tested on the text before the number is looked at, so an empty box gets its own
  // message and not the one for an unreadable number.
  if (std::string(text).find_first_not_of(' ') == std::string::npos)
    code = eEditValueBlank;
  else if (read == 1e308 || !std::isfinite(read))
    code = eEditValueNotANumber;
  else if (read < minimum || read > maximum)
    code = eEditValueOutOfRange;
  if (code == eEditValueOk) {
    *value = read;
    return true;
  }
  // The limits are scaled back up so that the message speaks in the units the operator typed.
  ShowInvalidValueMessage(code, kBlankTitle, fieldName, kPressOk, formatter.Format(minimum * scale),
                          formatter.Format(maximum * scale));
  edit.SetFocus();
  return false;
}

void CLaserTransmitterPage::ShowValue(CQM_Edit& edit, double value, double scale,
                                      const CQM_DoubleFormatter& formatter) {
  // A missing value leaves the box empty instead of showing the marker as a huge number.
  edit.SetText(value == kNoLaserValue ? std::string() : formatter.Format(value * scale));
  // Filling a box from the record is not an edit. Callers that fill it on the operator's behalf,
  // such as "Here" or "Level", must therefore set the flag again afterwards.
  edit.SetModify(FALSE);
}

// The shared Esc: after the question, the working record is reloaded from the registry, which
// drops the edits of all earlier pages, and the summary shows the stored laser again. Answering no
// leaves page and record as they are.
void CLaserTransmitterPage::OnPageCancel() {
  if (m_sheet.IsChanged() && !CLaserTransmitterDialog::AskAbandon()) return;
  m_sheet.Working() = CLaserSetupRecord::Load();
  m_sheet.ShowPage(CLaserTransmitterDialog::eSummary);
}

namespace {

// Summary: the stored laser, New and Edit.
class CLaserTransmitterSummary : public CLaserTransmitterPage {
 public:
  explicit CLaserTransmitterSummary(CLaserTransmitterDialog& sheet) : CLaserTransmitterPage(1015, sheet) {}
  void Fill() override {
    const CLaserSetupRecord& r = m_sheet.Working();
    const CQM_DoubleFormatter percent = PercentFormatter();
    SetDlgItemText(533, percent.Format(r.m_dGrade * kPercentPerSlope).c_str());
    SetDlgItemText(530, percent.Format(r.m_dCrossSlope * kPercentPerSlope).c_str());
    // A level plane falls in no direction, so a stored direction is shown only if there is a
    // slope.
    char direction[64] = "N/A";
    if (r.HasSlope() && r.m_dDirection != kNoLaserValue)
      std::snprintf(direction, sizeof direction, "%.3f", r.m_dDirection * kDegreesPerRadian);
    SetDlgItemText(668, direction);
    const double scale = Scale(m_sheet.Distance());
    // The marker for a missing coordinate goes to the formatter unscaled; multiplied by a scale
    // other than 1 it would no longer equal the marker.
    SetDlgItemText(
        670,
        m_sheet.Distance().Format(r.m_dPositionN == kNoLaserValue ? r.m_dPositionN : r.m_dPositionN * scale).c_str());
    SetDlgItemText(
        676,
        m_sheet.Distance().Format(r.m_dPositionE == kNoLaserValue ? r.m_dPositionE : r.m_dPositionE * scale).c_str());
    SetDlgItemText(674, m_sheet.DistanceUnit().c_str());
    SetDlgItemText(679, m_sheet.DistanceUnit().c_str());
    // ShowPage has blanked the captions, so an option that isn't offered simply leaves its key
    // empty. SoftkeyReleased tests the option again, because an empty key can still be pressed.
    if (IsOptionOffered(kNewLaserOption)) SetKey(0, "New\nLaser");
    if (IsOptionOffered(kEditLaserOption)) SetKey(1, "Edit");
  }
  void SoftkeyReleased(int index) override {
    if (index == 0 && IsOptionOffered(kNewLaserOption)) {
      // Working and reference records start out equal, so Esc straight afterwards finds no change
      // to ask about.
      m_sheet.Working() = m_sheet.Reference() = CLaserSetupRecord();
      ::SetWindowText(m_sheet.m_hWnd, "New Laser Transmitter");
      m_sheet.ShowPage(CLaserTransmitterDialog::ePosition);
    } else if (index == 1 && IsOptionOffered(kEditLaserOption)) {
      m_sheet.Working() = m_sheet.Reference() = CLaserSetupRecord::Load();
      ::SetWindowText(m_sheet.m_hWnd, "Edit Laser Transmitter");
      m_sheet.ShowPage(CLaserTransmitterDialog::ePosition);
    }
  }
  // From the summary OK and Esc close the sheet. Nothing is saved here, since a changed record
  // reaches the registry only through the finish page.
  void OnPageOK() override { m_sheet.EndDialog(IDOK); }
  void OnPageCancel() override { m_sheet.EndDialog(IDCANCEL); }
};

// Position: typed, "Here" or the plan view.
class CLaserTransmitterPosition : public CLaserTransmitterPage {
 public:
  explicit CLaserTransmitterPosition(CLaserTransmitterDialog& sheet) : CLaserTransmitterPage(1017, sheet) {}
  void OnAfterInit() override {
    m_northing.Attach(138, this, kSignedDecimal);
    m_easting.Attach(139, this, kSignedDecimal);
  }
  void Fill() override {
    const double scale = Scale(m_sheet.Distance());
    ShowValue(m_northing, m_sheet.Working().m_dPositionN, scale, m_sheet.Distance());
    ShowValue(m_easting, m_sheet.Working().m_dPositionE, scale, m_sheet.Distance());
    SetDlgItemText(140, m_sheet.DistanceUnit().c_str());
    SetDlgItemText(141, m_sheet.DistanceUnit().c_str());
    // Draws keys 0 and 1, which depend on the position's accuracy; the sheet calls the same method
    // again when that accuracy changes while the page is open.
    OnHighAccuracyChanged();
    SetKey(2, "Plan\nView");
    SetKey(5, ">");
    m_northing.SetFocus();
  }
  void OnHighAccuracyChanged() override {
    ShowBladeKey();
    SetKey(1, m_sheet.IsHighAccuracy() ? "Here" : "");
  }
  void SoftkeyReleased(int index) override {
    if (index == 0 && m_sheet.IsHighAccuracy()) {
      CycleBladeFocus();
      ShowBladeKey();
    } else if (index == 1 && m_sheet.IsHighAccuracy()) {
      // The position is fetched afresh and can be missing although the key is shown, for instance
      // when the last message has grown too old. The boxes then keep their contents.
      const std::shared_ptr<const CMachinePosition> position = m_sheet.GetGoodPosition();
      if (!position) return;
      const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
      if (!IsAcceptedCoordinate(focus.x) || !IsAcceptedCoordinate(focus.y)) return;
      const double scale = Scale(m_sheet.Distance());
      ShowValue(m_northing, focus.y, scale, m_sheet.Distance());
      ShowValue(m_easting, focus.x, scale, m_sheet.Distance());
      // ShowValue has just cleared both flags, but these values are the operator's choice. They
      // stay in the boxes until OK or the plan view takes them into the record.
      m_northing.SetModify(TRUE);
      m_easting.SetModify(TRUE);
    } else if (index == 2) {
      // Kept unchecked for the plan view to start from; only accepted numbers are taken.
      const double scale = Scale(m_sheet.Distance());
      const double decimals = 1e308;
      const double n = GetDoubleFromWindow(&m_northing, &scale, &decimals);
      const double e = GetDoubleFromWindow(&m_easting, &scale, &decimals);
      m_sheet.Working().m_dPositionN = IsAcceptedCoordinate(n) ? n : kNoLaserValue;
      m_sheet.Working().m_dPositionE = IsAcceptedCoordinate(e) ? e : kNoLaserValue;
      m_sheet.ShowPage(CLaserTransmitterDialog::ePlanView);
    } else if (index == 5) {
      OnPageOK();
    }
  }
  // Both boxes are read before either is stored, so a bad easting doesn't leave a new northing
  // beside an old easting in the record.
  void OnPageOK() override {
    const double scale = Scale(m_sheet.Distance());
    double n = 0, e = 0;
    if (!ReadChecked(m_northing, scale, m_sheet.Distance(), kLowestCoordinate, kHighestCoordinate, kNorthing, &n))
      return;
    if (!ReadChecked(m_easting, scale, m_sheet.Distance(), kLowestCoordinate, kHighestCoordinate, kEasting, &e)) return;
    m_sheet.Working().m_dPositionN = n;
    m_sheet.Working().m_dPositionE = e;
    m_sheet.ShowPage(CLaserTransmitterDialog::eGrade);
  }
  CQM_Edit m_northing;
  CQM_Edit m_easting;
};

// Grade and cross slope, in percent.
class CLaserTransmitterGrade : public CLaserTransmitterPage {
 public:
  explicit CLaserTransmitterGrade(CLaserTransmitterDialog& sheet) : CLaserTransmitterPage(1018, sheet) {}
  void OnAfterInit() override {
    m_grade.Attach(152, this, kSignedDecimal);
    m_cross.Attach(673, this, kSignedDecimal);
  }
  void Fill() override {
    ShowValue(m_grade, m_sheet.Working().m_dGrade, kPercentPerSlope, PercentFormatter());
    ShowValue(m_cross, m_sheet.Working().m_dCrossSlope, kPercentPerSlope, PercentFormatter());
    SetDlgItemText(972, "%");
    SetDlgItemText(973, "%");
    SetKey(0, "Level");
    SetKey(1, "+/-");
    SetKey(4, "<\nBack");
    SetKey(5, ">");
    m_grade.SetFocus();
  }
  // Grade is the fallback: whenever the focus is anywhere but on the cross slope, "Level" and
  // "+/-" act on the grade box.
  CQM_Edit& Focused() { return ::GetFocus() == m_cross.m_hWnd ? m_cross : m_grade; }
  void SoftkeyReleased(int index) override {
    if (index == 0) {
      ShowValue(Focused(), 0.0, kPercentPerSlope, PercentFormatter());
      Focused().SetModify(TRUE);
    } else if (index == 1) {
      CQM_Edit& edit = Focused();
      CString text;
      edit.GetWindowText(text);
      // The sign is switched in the text and not through a number, so the digits stay exactly as
      // typed: "2.50" becomes "-2.50" and then "2.50" again. An empty box stays empty.
      std::string value(text);
      if (!value.empty() && value[0] == '-')
        value.erase(0, 1);
      else if (!value.empty())
        value.insert(0, "-");
      edit.SetText(value);
      edit.SetModify(TRUE);
    } else if (index == 4) {
      // Going back needs valid slopes as well, because the position page can't report an error in
      // boxes that are no longer shown.
      if (!Store()) return;
      m_sheet.ShowPage(CLaserTransmitterDialog::ePosition);
    } else if (index == 5) {
      OnPageOK();
    }
  }
  // Takes both slopes into the record as ratios, or neither. The limits are ratios too;
  // ReadChecked turns them into percent for its message.
  bool Store() {
    double grade = 0, cross = 0;
    const CQM_DoubleFormatter percent = PercentFormatter();
    if (!ReadChecked(m_grade, kPercentPerSlope, percent, -kSteepestSlope, kSteepestSlope, kGradeName, &grade))
      return false;
    if (!ReadChecked(m_cross, kPercentPerSlope, percent, -kSteepestSlope, kSteepestSlope, kCrossSlopeName, &cross))
      return false;
    m_sheet.Working().m_dGrade = grade;
    m_sheet.Working().m_dCrossSlope = cross;
    return true;
  }
  void OnPageOK() override {
    if (!Store()) return;
    // A level laser has no direction to ask for, so the wizard goes straight to the finish page,
    // whose Back key makes the same choice in reverse.
    m_sheet.ShowPage(m_sheet.Working().HasSlope() ? CLaserTransmitterDialog::eDirection
                                                  : CLaserTransmitterDialog::eFinish);
  }
  void OnPageCancel() override {
    // The typed slopes go into the record first so that the shared Esc can notice them as changes.
    // The result is ignored: a refused value shows its message but doesn't stop the cancel.
    Store();
    CLaserTransmitterPage::OnPageCancel();
  }
  CQM_Edit m_grade;
  CQM_Edit m_cross;
};

// Direction, typed in degrees or from two points.
class CLaserTransmitterDirection : public CLaserTransmitterPage {
 public:
  explicit CLaserTransmitterDirection(CLaserTransmitterDialog& sheet) : CLaserTransmitterPage(1016, sheet) {}
  void OnAfterInit() override { m_direction.Attach(599, this, kUnsignedDecimal); }
  void Fill() override {
    const double direction = m_sheet.Working().m_dDirection;
    ShowValue(m_direction, direction, kDegreesPerRadian, DegreeFormatter());
    SetDlgItemText(600, "\xC2\xB0 (dec)");
    SetKey(0, "2 Points");
    SetKey(4, "<\nBack");
    SetKey(5, ">");
    m_direction.SetFocus();
  }
  // A new direction no longer comes from the two points: the end point is dropped.
  bool Store(bool withMessage) {
    // With messages, a bad direction is reported and false is returned. Without them, used when
    // leaving by another key or Esc, a bad direction is dropped, the record keeps its old one and
    // the result is still true. Both 0 and 360 degrees are accepted.
    double direction = 0;
    if (withMessage) {
      if (!ReadChecked(m_direction, kDegreesPerRadian, DegreeFormatter(), 0.0, 2 * kPi, kDirectionName, &direction))
        return false;
    } else {
      const double scale = kDegreesPerRadian;
      const double decimals = 3;
      direction = GetDoubleFromWindow(&m_direction, &scale, &decimals);
      if (!std::isfinite(direction) || direction < 0 || direction > 2 * kPi) return true;
    }
    CLaserSetupRecord& r = m_sheet.Working();
    // The test for a real change matters: merely passing through this page with the direction
    // found from two points must keep the end point. The start point is kept in either case.
    if (direction != r.m_dDirection) {
      r.m_dDirection = direction;
      r.m_dEndE = r.m_dEndN = kNoLaserValue;
    }
    return true;
  }
  void SoftkeyReleased(int index) override {
    if (index == 0) {
      // Typed text is taken over before leaving, since Fill will rebuild the box from the record
      // on return.
      Store(false);
      m_sheet.ShowPage(CLaserTransmitterDialog::eTwoPoints);
    } else if (index == 4) {
      Store(false);
      m_sheet.ShowPage(CLaserTransmitterDialog::eGrade);
    } else if (index == 5) {
      OnPageOK();
    }
  }
  void OnPageOK() override {
    if (Store(true)) m_sheet.ShowPage(CLaserTransmitterDialog::eFinish);
  }
  void OnPageCancel() override {
    Store(false);
    CLaserTransmitterPage::OnPageCancel();
  }
  CQM_Edit m_direction;
};

// Two points measured with the blade tip give the direction.
class CLaserTransmitterTwoPoints : public CLaserTransmitterPage {
 public:
  static constexpr int kDirectionText = 599;
  explicit CLaserTransmitterTwoPoints(CLaserTransmitterDialog& sheet) : CLaserTransmitterPage(1020, sheet) {}
  void OnAfterInit() override {
    // The order is start northing, start easting, end northing, end easting. Fill, Read,
    // ShownDirection and OnPageOK all rely on these indexes.
    static constexpr int kIds[4] = {145, 146, 148, 149};
    for (int i = 0; i < 4; ++i) m_edits[i].Attach(kIds[i], this, kSignedDecimal);
  }
  void Fill() override {
    const CLaserSetupRecord& r = m_sheet.Working();
    const double scale = Scale(m_sheet.Distance());
    const double values[4] = {r.m_dStartN, r.m_dStartE, r.m_dEndN, r.m_dEndE};
    for (int i = 0; i < 4; ++i) ShowValue(m_edits[i], values[i], scale, m_sheet.Distance());
    OnHighAccuracyChanged();
    ShowHint();
    // Shows the direction at once instead of leaving the field until the next timer tick.
    OnTick();
    m_edits[0].SetFocus();
  }
  void ShowHint() {
    // A stored focus of 1 is the right tip; other values are described as the left one.
    const bool right = ReadByte(ESection::eNavigation, Navigation::BladeFocus) == 1;
    const std::string text = std::string(right ? "Use the right blade tip to measure points.\n\n"
                                               : "Use the left blade tip to measure points.\n\n") +
                             "Press OK to continue.";
    SetDlgItemText(194, text.c_str());
  }
  void OnHighAccuracyChanged() override {
    ShowBladeKey();
    SetKey(1, m_sheet.IsHighAccuracy() ? "Start Pt.\nHere" : "");
    SetKey(2, m_sheet.IsHighAccuracy() ? "End Pt.\nHere" : "");
  }
  // The quiet counterpart of ReadChecked, for use while the operator is still typing: an unusable
  // box counts as missing and no message appears.
  double Read(int i) {
    const double scale = Scale(m_sheet.Distance());
    const double decimals = 1e308;
    const double value = GetDoubleFromWindow(&m_edits[i], &scale, &decimals);
    return IsAcceptedCoordinate(value) ? value : kNoLaserValue;
  }
  // The direction as shown, read back from its text (three decimals of a degree).
  double ShownDirection() {
    // The function wants easting before northing, while the boxes run northing first, hence the
    // crossed indexes. Start N 100, E 200 and end N 100, E 210 give atan2(10, 0), shown as 90
    // degrees.
    const double direction = ComputeTwoPointDirection(Read(1), Read(0), Read(3), Read(2));
    if (direction == kNoLaserValue) return kNoLaserValue;
    // The rounded value is what gets stored. The direction page reads its box with the same three
    // decimals, so an unrounded value would differ there and cost the record its end point.
    return std::stod(DegreeFormatter().Format(direction * kDegreesPerRadian)) / kDegreesPerRadian;
  }
  // Runs from the sheet's timer, so the direction follows the typing without handling each edit's
  // changes.
  void OnTick() override {
    const double direction = ShownDirection();
    SetDlgItemText(kDirectionText, direction == kNoLaserValue
                                       ? kNotApplicable
                                       : DegreeFormatter().Format(direction * kDegreesPerRadian).c_str());
  }
  void SoftkeyReleased(int index) override {
    if (index == 0 && m_sheet.IsHighAccuracy()) {
      CycleBladeFocus();
      ShowBladeKey();
      ShowHint();
    } else if ((index == 1 || index == 2) && m_sheet.IsHighAccuracy()) {
      const std::shared_ptr<const CMachinePosition> position = m_sheet.GetGoodPosition();
      if (!position) return;
      const int focus = position->m_nBladeFocus;
      // Focus 2 takes the left tip directly; other focus values are looked up by GetFocusPoint.
      const C3DCoord& point = focus == 2 ? position->LeftPosition : position->GetFocusPoint(focus);
      if (!IsAcceptedCoordinate(point.x) || !IsAcceptedCoordinate(point.y)) return;
      // Key 1 fills boxes 0 and 1 (start), key 2 boxes 2 and 3 (end). Northing is the first of
      // each pair, so it gets point.y.
      const int first = index == 1 ? 0 : 2;
      const double scale = Scale(m_sheet.Distance());
      ShowValue(m_edits[first], point.y, scale, m_sheet.Distance());
      ShowValue(m_edits[first + 1], point.x, scale, m_sheet.Distance());
      m_edits[first].SetModify(TRUE);
      m_edits[first + 1].SetModify(TRUE);
      m_edits[first].SetFocus();
      OnTick();
    }
  }
  void OnPageOK() override {
    static constexpr UINT kNames[4] = {kNorthing, kEasting, kNorthing, kEasting};
    double values[4] = {};
    const double scale = Scale(m_sheet.Distance());
    for (int i = 0; i < 4; ++i)
      if (!ReadChecked(m_edits[i], scale, m_sheet.Distance(), kLowestCoordinate, kHighestCoordinate, kNames[i],
                       &values[i]))
        return;
    // Each coordinate can be valid while the pair gives no direction. This is caught before the
    // record is touched, and the operator stays on the page.
    if (SamePoint(values[1], values[0], values[3], values[2])) {
      ShowMessageBoxStrings(" ",
                            "The northings and eastings for the start and end points cannot be the same. You must "
                            "change them for the direction to be calculated.",
                            "Press OK to continue.");
      return;
    }
    CLaserSetupRecord& r = m_sheet.Working();
    r.m_dStartN = values[0];
    r.m_dStartE = values[1];
    r.m_dEndN = values[2];
    r.m_dEndE = values[3];
    // Uses the value from the screen, so the record agrees with what the operator saw.
    r.m_dDirection = ShownDirection();
    m_sheet.ShowPage(CLaserTransmitterDialog::eDirection);
  }
  // Goes back to the direction page and not to the summary, and leaves the working record alone,
  // so edits on other pages survive. Since the boxes aren't stored before OK, they are compared
  // with the record directly; an empty box matches a missing coordinate.
  void OnPageCancel() override {
    const CLaserSetupRecord& r = m_sheet.Working();
    const double stored[4] = {r.m_dStartN, r.m_dStartE, r.m_dEndN, r.m_dEndE};
    bool changed = false;
    for (int i = 0; i < 4; ++i) changed = changed || Read(i) != stored[i];
    if (changed && !CLaserTransmitterDialog::AskAbandon()) return;
    m_sheet.ShowPage(CLaserTransmitterDialog::eDirection);
  }
  CQM_Edit m_edits[4];
};

// Finish: saves and announces.
class CLaserTransmitterFinish : public CLaserTransmitterPage {
 public:
  explicit CLaserTransmitterFinish(CLaserTransmitterDialog& sheet) : CLaserTransmitterPage(1099, sheet) {}
  void Fill() override {
    SetKey(4, "<\nBack");
    SetKey(5, "Finish");
  }
  void SoftkeyReleased(int index) override {
    // Back skips the direction page for a level laser, just as the way forward did.
    if (index == 4)
      m_sheet.ShowPage(m_sheet.Working().HasSlope() ? CLaserTransmitterDialog::eDirection
                                                    : CLaserTransmitterDialog::eGrade);
    else if (index == 5)
      m_sheet.Finish();
  }
  void OnPageOK() override { m_sheet.Finish(); }
};

}  // namespace

// ---- The plan-view page ----

CLaserTransmitterGraphicalSelection::CLaserTransmitterGraphicalSelection(CLaserTransmitterDialog& sheet)
    : CLaserTransmitterPage(kDialogId, sheet), m_pPoint(std::make_shared<CSharedWorldPoint>()) {
  // The plan view finds the shared point by this token, which goes out with the selection
  // messages. The page and the view exchange coordinates through that point.
  m_nToken = ShareWorldPoint(m_pPoint);
}

CLaserTransmitterGraphicalSelection::~CLaserTransmitterGraphicalSelection() {
  // The sheet can be destroyed while the plan view is still open, so a screen that is still
  // attached is released here.
  if (m_view.m_hWnd && m_view.GetAttachedScreen() >= 0) m_view.DetachScreen();
}

void CLaserTransmitterGraphicalSelection::Fill() {
  SetKey(0, "Select");
  SetKey(1, "Deselect");
  SetKey(2, "Zoom\nTarget");
  SetKey(3, "Zoom All");
  // Fill runs on each visit, but a control can be subclassed only once.
  if (!m_view.m_hWnd) m_view.SubclassDlgItem(kViewControl, this);
  m_view.ShowWindow(SW_SHOW);
  m_view.AttachScreen(0, 0);
  m_view.SetFocus();
  // Kept so that Esc, or a selection without a usable point, can bring back the position from
  // before this visit.
  m_dKeptE = m_sheet.Working().m_dPositionE;
  m_dKeptN = m_sheet.Working().m_dPositionN;
  m_pPoint->Set(m_dKeptE, m_dKeptN);
  m_bSelected = m_bChanged = m_bWaiting = false;
  // Sent last, when the shared point already holds the starting position and the flags are reset.
  PublishSelectionMode(2, m_nToken);
}

BOOL CLaserTransmitterGraphicalSelection::PreTranslateMessage(MSG* message) {
  if (m_view.m_hWnd && m_view.HandleKey(message)) return TRUE;
  return CLaserTransmitterPage::PreTranslateMessage(message);
}

// Keys are ignored once the selection is ending, so they can't disturb the point while the view is
// finishing.
void CLaserTransmitterGraphicalSelection::SoftkeyReleased(int index) {
  if (m_bWaiting) return;
  switch (index) {
    case 0:
      PublishSimpleUIEvent(31, m_nToken);
      m_bSelected = m_bChanged = true;
      break;
    case 1: PublishSimpleUIEvent(32, m_nToken); break;
    case 2: PublishSimpleUIEvent(40, 0); break;
    case 3: PublishSimpleUIEvent(43, 0); break;
    default: break;
  }
}

// Starts leaving the page without turning it yet. The page stays up, deaf to keys, until the view
// reports the end or OnTick gives up; Back then does the actual move.
void CLaserTransmitterGraphicalSelection::EndSelection() {
  if (m_view.GetAttachedScreen() >= 0) m_view.DetachScreen();
  PublishSelectionMode(0, 0);
  m_bWaiting = true;
  m_nWaitTicks = 0;
}

void CLaserTransmitterGraphicalSelection::OnPageOK() {
  if (m_bWaiting) return;
  double e = kNoLaserValue, n = kNoLaserValue;
  m_pPoint->Get(&e, &n);
  // Only a point on the site becomes the transmitter's position.
  if (!m_bSelected || !IsAcceptedCoordinate(e) || !IsAcceptedCoordinate(n)) {
    ShowMessageBoxStrings("Warning", "Laser transmitter location has not been selected.", "Press OK to continue.");
    return;
  }
  EndSelection();
}

void CLaserTransmitterGraphicalSelection::OnPageCancel() {
  if (m_bWaiting) return;
  if (m_bChanged && !CLaserTransmitterDialog::AskAbandon()) return;
  EndSelection();
  // With the old position restored and the flag cleared, Back takes its second branch and nothing
  // selected here reaches the record.
  m_pPoint->Set(m_dKeptE, m_dKeptN);
  m_bSelected = false;
}

void CLaserTransmitterGraphicalSelection::Back() {
  // Cleared first, so that an answer arriving after the time limit finds the page no longer
  // waiting and is ignored.
  m_bWaiting = false;
  double e = kNoLaserValue, n = kNoLaserValue;
  // The point is read again and not carried over from OnPageOK, since the view may still have
  // changed it while finishing.
  m_pPoint->Get(&e, &n);
  if (m_bSelected && IsAcceptedCoordinate(e) && IsAcceptedCoordinate(n)) {
    m_sheet.Working().m_dPositionE = e;
    m_sheet.Working().m_dPositionN = n;
  } else {
    m_sheet.Working().m_dPositionE = m_dKeptE;
    m_sheet.Working().m_dPositionN = m_dKeptN;
  }
  m_sheet.ShowPage(CLaserTransmitterDialog::ePosition);
}

void CLaserTransmitterGraphicalSelection::OnUIEvent(unsigned int event, unsigned int) {
  // The event may also come when this page hasn't asked for an end, so it counts only during the
  // wait.
  if (event == kSelectionFinished && m_bWaiting) Back();
}

void CLaserTransmitterGraphicalSelection::OnTick() {
  // A plan view that never answers does not keep the operator on this page.
  if (m_bWaiting && ++m_nWaitTicks >= kGiveUpTicks) Back();
}

// ---- The sheet ----

CLaserTransmitterDialog::CLaserTransmitterDialog(CWnd* parent) : CWindowsMessageHandlerAdapter(kCaption, parent) {
  m_apPages[eSummary] = std::make_unique<CLaserTransmitterSummary>(*this);
  m_apPages[ePosition] = std::make_unique<CLaserTransmitterPosition>(*this);
  m_apPages[ePlanView] = std::make_unique<CLaserTransmitterGraphicalSelection>(*this);
  m_apPages[eGrade] = std::make_unique<CLaserTransmitterGrade>(*this);
  m_apPages[eDirection] = std::make_unique<CLaserTransmitterDirection>(*this);
  m_apPages[eTwoPoints] = std::make_unique<CLaserTransmitterTwoPoints>(*this);
  m_apPages[eFinish] = std::make_unique<CLaserTransmitterFinish>(*this);
  // Pages are added in the order of their enum values, because ShowPage uses one number both for
  // the sheet and for this array. The sheet gets plain pointers; the array keeps ownership.
  for (auto& page : m_apPages) AddPage(page.get());
  m_working = m_reference = CLaserSetupRecord::Load();
  m_distance.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  m_strDistanceUnit = units.m_strLabel;
}

CLaserTransmitterDialog::~CLaserTransmitterDialog() { Unsubscribe(); }

// Can be called repeatedly: Finish, the window's destruction and the destructor all come here. The
// timer goes before the early return, so it is stopped in each case.
void CLaserTransmitterDialog::Unsubscribe() {
  m_pTimer.reset();
  if (!m_bSubscribed) return;
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CMachinePosition>(this);
  m_bSubscribed = false;
}

void CLaserTransmitterDialog::OnSheetInitialised() {
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CMachinePosition>(this);
  m_bSubscribed = true;
  const std::shared_ptr<const CMachinePosition> position = GetGoodPosition();
  // The starting state has to be set here, as position messages are acted on only when the
  // accuracy changes. It must precede ShowPage, whose Fill may read it.
  m_bHighAccuracy = position != nullptr;
  m_pTimer = StartWindowTimer(m_hWnd, kTickMs, true);
  ShowPage(eSummary);
}

void CLaserTransmitterDialog::OnSheetDestroyed() { Unsubscribe(); }

// The order counts. Captions are blanked first because a page sets only the keys it uses, the page
// is activated before Fill touches its controls, and the page takes the focus before Fill moves it
// to an edit. A number outside the range is ignored.
void CLaserTransmitterDialog::ShowPage(int page) {
  if (page < 0 || page >= ePageCount) return;
  for (int i = 0; i < 6; ++i)
    if (auto button = GetSoftkeyButtons().GetButton(i)) button->SetCaption(std::string(), 0);
  SetActivePage(page);
  m_nCurrentPage = page;
  m_apPages[page]->SetFocus();
  m_apPages[page]->Fill();
}

// Returns null unless the latest position is within the age limit, has a status and is of high
// accuracy, so callers need just one test.
std::shared_ptr<const CMachinePosition> CLaserTransmitterDialog::GetGoodPosition() const {
  std::shared_ptr<const CMachinePosition> position =
      KeepLatestMessage::GetLatest<CMachinePosition>::Get(kPositionAgeMs);
  if (!position || !position->GetStatus() || !position->GetStatus()->IsHighAccuracy()) return nullptr;
  return position;
}

bool CLaserTransmitterDialog::AskAbandon() {
  return ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                               "Press OK to close without saving changes, or press Esc to cancel.") == IDOK;
}

void CLaserTransmitterDialog::Finish() {
  // A newly set up laser has no bench point yet, so the one belonging to the previous setup is
  // marked missing before saving.
  m_working.m_bench = C3DCoord{kNoLaserValue, kNoLaserValue, kNoLaserValue};
  m_working.Save();
  // Announced after Save, so that whoever reacts by reading the settings gets the new ones.
  PublishConfigurationChange(kConfigurationChange, 0);
  Unsubscribe();
  EndDialog(IDOK);
}

void CLaserTransmitterDialog::SoftkeyReleased(int index) { m_apPages[m_nCurrentPage]->SoftkeyReleased(index); }
void CLaserTransmitterDialog::OnOK() { m_apPages[m_nCurrentPage]->OnPageOK(); }
void CLaserTransmitterDialog::OnCancel() { m_apPages[m_nCurrentPage]->OnPageCancel(); }

BOOL CLaserTransmitterDialog::PreTranslateMessage(MSG* message) {
  // Only this sheet's own timer is taken; timer messages for other windows or timers go on to the
  // normal handling.
  if (message->message == kTimerMessage && message->hwnd == m_hWnd && MatchesWindowTimer(m_pTimer, message->wParam)) {
    m_apPages[m_nCurrentPage]->OnTick();
    return TRUE;
  }
  // The plan view's arrows and zoom keys go to its page first.
  if (m_nCurrentPage == ePlanView && m_apPages[ePlanView]->PreTranslateMessage(message)) return TRUE;
  return CWindowsMessageHandlerAdapter::PreTranslateMessage(message);
}

void CLaserTransmitterDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  m_apPages[m_nCurrentPage]->OnUIEvent(static_cast<unsigned int>(event->GetEvent()), event->GetParam());
}

void CLaserTransmitterDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  const bool high = position && position->GetStatus() && position->GetStatus()->IsHighAccuracy();
  // Positions arrive repeatedly, so the page is told only when the accuracy is gained or lost.
  // With accuracy already false, another poor or missing position changes nothing.
  if (high == m_bHighAccuracy) return;
  m_bHighAccuracy = high;
  m_apPages[m_nCurrentPage]->OnHighAccuracyChanged();
}

}  // namespace setup
