/*
 * Shows and edits the machine's measured dimensions in a sheet of pages over the settings store,
 * and offers the list from which that sheet or the mast wizard is opened. A page kind becomes a
 * set of rows, each tying a label, an edit and a unit to one store entry. The rows page remembers
 * the text it put in each edit, and that text later decides what is questioned, reported as
 * changed and written. OK checks the rows pages first and writes only when none has failed. The
 * cutting edge is stored as angle and depth but can also be typed as two distances.
 */
#include "Kelvor/dialogs/dimensions/BladeAndAntennaDetailsDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kelvor/dialogs/dimensions/AntennaToTrackDetailsPage.h"
#include "Kelvor/dialogs/dimensions/MastMeasurements.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/VZQDetailsPage.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/RegEntry.h"
#include "settings/RegKey.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

namespace dimensions {

namespace {

namespace d = regid::Dimensions;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kValueError = "Parameter Value Error";
constexpr int kBoltHoleEdit = 637;
constexpr const char* kPressOk = "Press OK to continue.";
constexpr const char* kAcceptOrReenter = "Press OK to accept this value or press Esc to re-enter the value.";

// The settings section and store prefix of an entry shown on these pages.
bool IsControlsEntry(const CRegEntryID* entry) {
  // Entries are told apart by address, so a caller must pass a pointer to the regid object itself;
  // a copy would be taken for a dimensions entry.
  return entry == &regid::Controls::AFrameDistance || entry == &regid::Controls::ValvePivotDistance;
}
ESection SectionOf(const CRegEntryID* entry) {
  return IsControlsEntry(entry) ? ESection::eControls : ESection::eDimensions;
}
// Gives null when the section has no key, so each caller tests the pointer before it asks for a
// limit.
CRegEntry<double>* Limits(const CRegEntryID* entry) {
  CKelvorRegKey* key = GetSectionKey(SectionOf(entry));
  return key ? key->GetDoubleEntry(*entry) : nullptr;
}

// Fills the first %1 and then the first %2, and skips one that is absent. Any %3 is left for the
// caller: "%1, %2 and %3" with 5, 1 and 4 as texts needs one more replacement.
std::string Replace2(std::string text, const std::string& a, const std::string& b) {
  for (auto [placeholder, value] : {std::pair<const char*, const std::string*>{"%1", &a}, {"%2", &b}}) {
    const size_t at = text.find(placeholder);
    // Two is the length of the placeholder, not of the value put in its place.
    if (at != std::string::npos) text.replace(at, 2, *value);
  }
  return text;
}

// Always writes the given number of decimals, so 30 with two decimals gives "30.00". Texts are
// compared to find edits, so the same value must always give the same text.
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

bool HasRipperPage(int type) { return !IsScraperCompactorOrPlanerType(type); }
bool HasCuttingEdge(int type) { return type != eExcavator && type != eBackhoeLoader && !IsCompactorFamilyType(type); }
// A scraper's bowl has a cutting edge but no blade height; a compactor's drum the other way round.
bool ShowsBladeHeight(int type) {
  return (HasCuttingEdge(type) && !IsScraperFamilyType(type)) || IsCompactorFamilyType(type);
}

// ---- the pages ----

class CAntennaDetailsPage : public CDimensionRowsPage {
 public:
  // Picks the wording by mast sensor: 1 and 2 speak of a receiver, 3 of a machine target, anything
  // else of an antenna with a ground plane. The height in edit 502 is handled by this class and is
  // no row, because its shown value differs from the stored one by an offset.
  explicit CAntennaDetailsPage(CWnd* parent) : CDimensionRowsPage(71, parent) {
    const int type = ReadMachineType();
    const int sensor = GetMastSensorType();
    m_bReceiver = sensor == 1 || sensor == 2;
    const bool target = sensor == 3;
    // The store holds the height of the mast top, while the operator measures to another point.
    // With 3.00 stored and an offset of 0.10 the page shows 3.10, and a typed 3.20 is stored as
    // 3.10.
    m_dOffset = m_bReceiver ? (type == eKWOBLTTT ? 0.0 : GetGNSSAntennaMountOffset().z) : GetMastTopToTargetOffset();
    m_nHeading = 419;
    m_strHeading = target ? "Machine Target Position" : m_bReceiver ? "Receiver Position" : "Antenna Position";
    m_nHelp = 506;
    m_strHelp = type == eForemansTruck ? "Measure while parked on level ground."
                                       : "Measure while parked on level ground with the blade horizontal.";
    const std::string height = target ? "Machine target height:"
                               : m_bReceiver
                                   ? (IsCompactorFamilyType(type) ? "Height - bottom of drum to top of mast mount:"
                                                                  : "Height - cutting edge to top of mast mount:")
                                   : "Ground plane height:";
    m_strHeightRange = target        ? "The machine target height must be between %1 and %2."
                       : m_bReceiver ? "The receiver height must be between %1 and %2."
                                     : "The ground plane height must be between %1 and %2.";
    m_rows = {
        {436, 503, 154,
         type == eForemansTruck ? "Back from front bumper:" : "Back - cutting edge bolts to center of mast mount:",
         &d::LeftAntennaBackFromCuttingEdgeBolts_n[0],
         "The back from cutting edge measurement must be between %1 and %2.", true},
        {437, 504, 155,
         type == eForemansTruck ? "In from left front bumper:" : "In - left blade tip to center of mast mount:",
         &d::LeftAntennaInFromBladeTip_n[0], "The in from blade tip measurement must be between %1 and %2.", true,
         true}};
    m_strHeightLabel = height;
    if (type == eKWOBLTTT) {
      // The KWOBL machine's own software holds these values: the page only shows them.
      m_strHeading = "GPS Antenna to Cutting Edge Bolts";
      m_strHelp = "Brackentide's Varnostic must be used to enter these dimensions.";
      m_strHeightLabel = "Height to cutting edge bolts:";
      // The indexes follow the order of the two rows set above: 0 is the distance back, 1 the
      // distance in.
      m_rows[0].m_strLabel = "Back from cutting edge bolts:";
      m_rows[1].m_strLabel = "In from left blade tip:";
      SetValuesReadOnly(true);
    }
  }

  // Checks the height, then the rows, then the distance in against the blade width, and stops at
  // the first failure so that the operator meets one message at a time.
  bool Validate() override {
    if (AreValuesReadOnly()) return true;
    const double height = ReadMetres(502);
    CRegEntry<double>* limits = Limits(&d::LeftMastTopHeightAboveBolts_n[0]);
    // A scale of 1e307 or more counts as not set, and values are then shown unconverted.
    const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
    // The limits belong to the stored height, so the offset is taken off before comparing and
    // added again for the message. With limits 0 to 5 and offset 0.1, a typed 5.05 passes as 4.95
    // and the message would name 0.1 to 5.1. A height that is no number fails here as well.
    if (limits && limits->HasLimits() &&
        (height == kNoValue || height - m_dOffset < limits->GetMin() || height - m_dOffset > limits->GetMax())) {
      ShowMessageBoxStrings(kValueError,
                            Replace2(m_strHeightRange, m_formatter.Format((limits->GetMin() + m_dOffset) * scale),
                                     m_formatter.Format((limits->GetMax() + m_dOffset) * scale)),
                            kPressOk);
      return false;
    }
    // A typed height outside the usual range is asked about once for each text, like the rows.
    const std::string text = GetText(502);
    // A height left as it was loaded is not questioned, even outside the usual range, nor is a
    // text already accepted.
    if (limits && text != m_strShownHeight && text != m_strHeightAccepted &&
        limits->IsOutsideWarningRange(height - m_dOffset)) {
      std::string question =
          Replace2("You have entered a value of %1 for this item but it usually lies between the range %2 and %3.",
                   m_formatter.Format(height * scale), m_formatter.Format((limits->GetWarnLow() + m_dOffset) * scale));
      // Replace2 fills only two placeholders, so the upper bound is put in here. The find cannot
      // miss, because %3 is part of the fixed text above.
      question.replace(question.find("%3"), 2, m_formatter.Format((limits->GetWarnHigh() + m_dOffset) * scale));
      if (ShowMessageBoxStrings("Warning", question, kAcceptOrReenter) != IDOK) {
        if (CWnd* edit = GetDlgItem(502)) edit->SetFocus();
        return false;
      }
      // The text is kept and not the number, so typing anything else brings the question back.
      m_strHeightAccepted = text;
    }
    return CDimensionRowsPage::Validate() && CheckInAgainstBladeWidth();
  }
  // Before the window exists both texts are empty, so a page that was never opened reports no
  // change.
  bool HasChanges() override { return GetText(502) != m_strShownHeight || CDimensionRowsPage::HasChanges(); }
  // The base class writes the two rows and this adds the height, but only if its text was edited:
  // a rounded display read back would otherwise shift the stored value.
  void Apply() override {
    CDimensionRowsPage::Apply();
    if (AreValuesReadOnly() || GetText(502) == m_strShownHeight) return;
    const double height = ReadMetres(502);
    if (height == kNoValue) return;
    double stored = height - m_dOffset;
    CRegEntry<double>* limits = Limits(&d::LeftMastTopHeightAboveBolts_n[0]);
    // A result below the minimum is raised to it. With minimum 0 and offset 0.1, a height of 0.05
    // is stored as 0 and not as -0.05.
    if (limits && limits->HasLimits() && stored < limits->GetMin()) stored = limits->GetMin();
    WriteDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0], stored);
  }

 protected:
  void OnAfterInit() override {
    // The base class goes first because it loads the distance units into the formatter, which the
    // height below is formatted with.
    CDimensionRowsPage::OnAfterInit();
    SetText(421, m_strHeightLabel);
    SetText(153, GetDistanceUnitText());
    // The dialog template has a fourth row that this page does not use, so its label, edit and
    // unit are hidden.
    for (UINT id : {481u, 505u, 163u})
      if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(control, SW_HIDE);
    const double stored = ReadDouble(ESection::eDimensions, d::LeftMastTopHeightAboveBolts_n[0]);
    const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
    // A missing height gives an empty edit. The same text is remembered, and the change tests
    // compare with it.
    m_strShownHeight = stored == kNoValue ? std::string() : m_formatter.Format((stored + m_dOffset) * scale);
    SetText(502, m_strShownHeight);
    if (!AreValuesReadOnly()) return;
    for (int id : {502, 503, 504, 505})
      if (HWND edit = ::GetDlgItem(m_hWnd, id)) {
        ::SendMessage(edit, EM_SETREADONLY, TRUE, 0);
        ::EnableWindow(edit, FALSE);
      }
  }

 private:
  // An antenna further in than the blade is wide is most likely a typing slip: asked once for
  // the edit (OK accepts, anything else keeps the page).
  bool CheckInAgainstBladeWidth() {
    if (m_bInWarned) return true;
    const double width = ReadDouble(ESection::eDimensions, d::BladeWidth);
    const double in = ReadMetres(504);
    // Without a width or a readable distance there is nothing to compare. The allowed span runs
    // both ways from the blade tip: a width of 4 accepts -4 to 4 and asks about 4.2.
    if (width == kNoValue || width == 0 || in == kNoValue || (in >= -width && in <= width)) return true;
    // Set before the answer is known, so after Esc the next attempt passes without a second
    // question, whatever the edit then holds.
    m_bInWarned = true;
    const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
    const std::string text =
        Replace2("The in from blade tip measurement is usually less than the blade width (between %1 and %2).",
                 m_formatter.Format(-width * scale), m_formatter.Format(width * scale));
    if (ShowMessageBoxStrings("Warning", text, kAcceptOrReenter) == IDOK) return true;
    if (CWnd* edit = GetDlgItem(504)) edit->SetFocus();
    return false;
  }

  bool m_bInWarned = false;
  std::string m_strHeightAccepted;  // the height text accepted outside the usual range
  bool m_bReceiver = false;
  // Added to the stored height for display and taken off again before every check and write.
  double m_dOffset = 0;
  std::string m_strHeightLabel;
  std::string m_strHeightRange;
  // The text last put in edit 502; a difference from it is what counts as an edit of the height.
  std::string m_strShownHeight;
};

std::unique_ptr<CDimensionRowsPage> MakeBladePage(CWnd* parent) {
  return std::make_unique<CCuttingEdgePage>(72, parent, 510, 509, 260, 258, true);
}

// `written`, when given, runs after the page wrote a changed value.
std::unique_ptr<CDimensionRowsPage> MakeRowsPage(UINT dialog, CWnd* parent, UINT heading, std::string headingText,
                                                 UINT help, std::string helpText, std::vector<DimensionRow> rows,
                                                 void (*written)() = nullptr) {
  // A local class is enough here: the factory only fills in the texts and rows of the base class
  // and adds the callback after a write.
  class CPage : public CDimensionRowsPage {
   public:
    CPage(UINT dialog, CWnd* parent, UINT heading, std::string headingText, UINT help, std::string helpText,
          std::vector<DimensionRow> rows, void (*written)())
        : CDimensionRowsPage(dialog, parent), m_written(written) {
      m_nHeading = heading;
      m_strHeading = std::move(headingText);
      m_nHelp = help;
      m_strHelp = std::move(helpText);
      m_rows = std::move(rows);
    }
    void Apply() override {
      // Whether anything was edited is settled before the write. On an untouched page the callback
      // does not run, so the further settings it would write stay as they are.
      const bool changed = HasChanges();
      CDimensionRowsPage::Apply();
      if (changed && m_written) m_written();
    }

   private:
    void (*m_written)();
  };
  return std::make_unique<CPage>(dialog, parent, heading, std::move(headingText), help, std::move(helpText),
                                 std::move(rows), written);
}

// Turns a page kind into a page for the current machine type; the caller owns the result. The
// machine body page is the default branch, so a kind not listed ends there as well.
std::unique_ptr<CDimensionRowsPage> MakePage(EDimensionPage kind, CWnd* parent) {
  const int type = ReadMachineType();
  const bool truck = type == eForemansTruck;
  switch (kind) {
    case eAntennaPage: return std::make_unique<CAntennaDetailsPage>(parent);
    case eBladePage: return MakeBladePage(parent);
    case eGraderBladePage: {
      std::vector<DimensionRow> rows = {
          {421, 502, 420, "Blade height:", &d::BladeHeight, "The blade height must be between %1 and %2."},
          {436, 503, 636, "Blade width between tips:", &d::BladeWidth,
           "The blade width between tips must be between %1 and %2."},
          {437, 504, 431, "Distance between lift rams:", &regid::Controls::ValvePivotDistance,
           "The distance between the lift rams must be between %1 and %2."}};
      // A miller planer shares the grader's page but has no A-frame row. That row and the lift ram
      // row are kept in the controls section, which SectionOf finds from the entry.
      if (type != eMillerPlaner)
        rows.push_back({481, 505, 5231, "A-frame distance:", &regid::Controls::AFrameDistance,
                        "The A-frame distance must be between %1 and %2."});
      return MakeRowsPage(1009, parent, 507, "Blade Dimensions", 3515,
                          "Measure the lift ram distance between the center of the ball joints at the bottom of the "
                          "lift ram.",
                          std::move(rows));
    }
    // The final false makes this the page with the bolt hole edit and without change messages;
    // MakeBladePage passes true for the other form.
    case eGraderCuttingEdgePage: return std::make_unique<CCuttingEdgePage>(1010, parent, 639, 510, 640, 260, false);
    case eMillerToolPage:
      return MakeRowsPage(50, parent, 0, std::string(), 279,
                          "The cutting tool length is the shortest distance from the tip of the tool to the surface of "
                          "the drum.",
                          {{302, 235, 236, "Cutting edge height:", &d::CuttingEdgeDepth,
                            "The cutting edge height must be between %1 and %2."}},
                          [] {
                            // The tool stands straight under the drum, measured at the one reference hole.
                            WriteDouble(ESection::eDimensions, d::CuttingEdgeAngle, 0.0);
                            WriteByte(ESection::eDimensions, d::ReferenceBoltHole, 1);
                          });
    case eRipperPage:
      return MakeRowsPage(
          1013, parent, 20545, "Ripper Dimensions", 701,
          truck ? "If the vehicle has rippers, enter this dimension.\nIf the vehicle does not have "
                  "rippers, leave this at zero."
                : "If the machine has rippers, enter this dimension.\nIf the machine does not have "
                  "rippers, leave this at zero.",
          {{683, 647, 648, truck ? "Ripper back from front bumper:" : "Ripper back from cutting edge:",
            &d::RipperBackFromBlade, "The distance back from cutting edge must be between %1 and %2.", true}});
    default: {
      // The first match wins in the texts below: truck, then drum, then the machines with a body
      // part ahead of the edge. A miller planer counts as a drum machine, so both of its distances
      // are measured to the drum's center.
      const bool drum = IsCompactorFamilyType(type) || type == eMillerPlaner;
      const bool forward = type == eDozer || type == eRubberTyreDozer || type == eWheelLoader ||
                           type == eWheelTractor || type == eGeneric || type == eKWOBLTTT;
      const std::string front = truck     ? "Distance from the front of the vehicle to the bumper:"
                                : drum    ? "Distance from the front of the machine to the center of the drum:"
                                : forward ? "Distance to any part of the machine forward of the cutting edge:"
                                          : "Distance from the front of the machine to the cutting edge:";
      const std::string back = truck  ? "Distance from the back of the vehicle to the bumper:"
                               : drum ? "Distance from the back of the machine to the center of the drum:"
                                      : "Distance from the back of the machine to the cutting edge:";
      return MakeRowsPage(1102, parent, 20545, "Machine Body Dimensions", 868,
                          truck ? "Enter dimensions of the vehicle to be used for avoidance zone calculations."
                                : "Enter dimensions of the machine body to be used for avoidance zone calculations.",
                          {{866, 867, 869, front, &d::MachineFrontForwardOfBlade,
                            truck ? "The distance in front of bumper must be between %1 and %2."
                                  : "The distance in front of cutting edge must be between %1 and %2."},
                           {685, 647, 648, back, &d::MachineBodyBackFromBlade,
                            truck ? "The distance back from bumper must be between %1 and %2."
                                  : "The distance back from cutting edge must be between %1 and %2."}});
    }
  }
}

}  // namespace

// Turns the two distances into polar form, with the angle measured from vertical: 3 horizontal and
// 4 vertical give a height of 5 and an angle of about 36.87 degrees. Two zeros give angle 0. If
// either input is missing the outputs are left as they were.
bool CutEdgeFromHorizontalVertical(double horizontal, double vertical, double* angleDegrees, double* height) {
  if (horizontal == kNoValue || vertical == kNoValue) return false;
  *angleDegrees = horizontal == 0 && vertical == 0 ? 0.0 : std::atan2(horizontal, vertical) * 180.0 / kPi;
  *height = std::sqrt(horizontal * horizontal + vertical * vertical);
  return true;
}

bool CutEdgeToHorizontalVertical(double angleDegrees, double height, double* horizontal, double* vertical) {
  if (angleDegrees == kNoValue || height == kNoValue) return false;
  const double angle = angleDegrees * kPi / 180.0;
  *horizontal = height * std::sin(angle);
  *vertical = height * std::cos(angle);
  return true;
}

// The order of this list is the order of the sheet's pages and of their softkeys. No branch gives
// more than four pages, which leaves key 6 free for the cutting edge form.
std::vector<DimensionPageChoice> GetDimensionPages(int machineType, int mountingLocation, int mastSensorType) {
  std::vector<DimensionPageChoice> pages;
  // The mounting location is tested before the machine type, so a grader with location 4 gets the
  // antenna and the plain blade page and not its own two pages.
  if (mountingLocation == 4) {
    pages.push_back({eAntennaPage, mastSensorType == eTotalStation        ? "Machine\nTarget"
                                   : IsGNSSMastSensorType(mastSensorType) ? "Receiver"
                                                                          : "Antenna"});
    pages.push_back({eBladePage, machineType == eForemansTruck ? "Vehicle" : "Blade"});
  } else if (machineType == eGrader) {
    pages.push_back({eGraderBladePage, "Blade"});
    pages.push_back({eGraderCuttingEdgePage, "Cutting\nEdge"});
  } else if (machineType == eMillerPlaner) {
    pages.push_back({eGraderBladePage, "Blade"});
    pages.push_back({eMillerToolPage, "Cutting Tool\nLength"});
  } else {
    pages.push_back({eBladePage, "Blade"});
  }
  if (HasRipperPage(machineType)) pages.push_back({eRipperPage, "Ripper"});
  pages.push_back({eMachineBodyPage, "Machine\nBody"});
  return pages;
}

// ---- rows pages ----

std::string CDimensionRowsPage::GetText(UINT id) const {
  // The buffer keeps at most 127 characters. Without a window the result is an empty text, which
  // the comparisons with a page not yet filled rely on.
  char text[128] = {};
  if (m_hWnd) ::GetDlgItemText(m_hWnd, static_cast<int>(id), text, sizeof text);
  return text;
}

void CDimensionRowsPage::SetText(UINT id, const std::string& text) {
  if (m_hWnd) ::SetDlgItemText(m_hWnd, static_cast<int>(id), text.c_str());
}

void CDimensionRowsPage::OnAfterInit() {
  CBladeAndAntennaPropertyPage::OnAfterInit();
  // The formatter must know the current distance unit before the first value is formatted or the
  // scale is read.
  m_formatter.UpdateFromDistanceUnits();
  if (m_nHeading) SetText(m_nHeading, m_strHeading);
  if (m_nHelp) SetText(m_nHelp, m_strHelp);
  const std::string unit = GetDistanceUnitText();
  // Zero also counts as no scale, so that values are not all shown as 0.
  const double scale = m_formatter.m_dScale >= 1e307 || m_formatter.m_dScale == 0 ? 1.0 : m_formatter.m_dScale;
  // m_shown runs parallel to m_rows by index and is rebuilt each time the page gets a window;
  // left-over entries would pair rows with the wrong texts.
  m_shown.clear();
  for (const DimensionRow& row : m_rows) {
    SetText(row.m_nLabel, row.m_strLabel);
    SetText(row.m_nUnit, unit);
    const double value = ReadDouble(SectionOf(row.m_pEntry), *row.m_pEntry);
    m_shown.push_back(value == kNoValue ? std::string() : m_formatter.Format(value * scale));
    SetText(row.m_nEdit, m_shown.back());
  }
  m_bFilled = true;
}

// The whole text has to be one finite number: "3.5 m", an empty edit and "inf" all give kNoValue.
// The number is divided by the display scale, so with a scale of 3.28084 a typed 10 becomes 3.048.
double CDimensionRowsPage::ReadMetres(UINT edit) const {
  const std::string text = GetText(edit);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || !end || *end != '\0' || !std::isfinite(value)) return kNoValue;
  // The zero test here also keeps the division below from running with 0.
  const double scale = m_formatter.m_dScale >= 1e307 || m_formatter.m_dScale == 0 ? 1.0 : m_formatter.m_dScale;
  return value / scale;
}

// Applies the hard limits first, which cannot be overruled, and only then the usual range, which
// the operator may accept. Without limits any readable number passes.
bool CDimensionRowsPage::CheckRow(const DimensionRow& row) {
  CRegEntry<double>* limits = Limits(row.m_pEntry);
  const double value = ReadMetres(row.m_nEdit);
  // An entry that may hold no value takes an empty edit.
  const bool inRange = (value != kNoValue && (!limits || !limits->HasLimits() || limits->IsInRange(value))) ||
                       (value == kNoValue && GetText(row.m_nEdit).empty() && limits && limits->IsInRange(value));
  const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
  if (inRange) return CheckUsualRange(row, value, scale);
  // With no entry the bounds stay empty. That is reached only for a text that is no number, since
  // any number passes when there are no limits.
  const std::string low = limits ? m_formatter.Format(limits->GetMin() * scale) : "";
  const std::string high = limits ? m_formatter.Format(limits->GetMax() * scale) : "";
  ShowMessageBoxStrings(kValueError, Replace2(row.m_strRange, low, high), kPressOk);
  if (CWnd* edit = GetDlgItem(static_cast<int>(row.m_nEdit))) edit->SetFocus();
  return false;
}

// Returns true when the value may stand, either because nothing has to be asked or because the
// operator pressed OK.
bool CDimensionRowsPage::CheckUsualRange(const DimensionRow& row, double value, double scale) {
  // Asked of a value the operator typed, once for each text accepted.
  const size_t index = static_cast<size_t>(&row - m_rows.data());
  const std::string text = GetText(row.m_nEdit);
  if (row.m_bHardLimitsOnly || index >= m_shown.size() || text == m_shown[index]) return true;
  // m_accepted stays empty until the first acceptance, hence the size test before it is indexed.
  if (index < m_accepted.size() && m_accepted[index] == text) return true;
  CRegEntry<double>* limits = Limits(row.m_pEntry);
  if (!limits || value == kNoValue || !limits->IsOutsideWarningRange(value)) return true;
  // A bound missing from the usual range is replaced by the hard limit on that side, so the
  // question always names two numbers.
  const double low = limits->GetWarnLow() == kNoValue ? limits->GetMin() : limits->GetWarnLow();
  const double high = limits->GetWarnHigh() == kNoValue ? limits->GetMax() : limits->GetWarnHigh();
  std::string question =
      "You have entered a value of %1 for this item but it usually lies between the range %2 and %3.";
  for (auto [placeholder, shown] : {std::pair<const char*, double>{"%1", value}, {"%2", low}, {"%3", high}}) {
    const size_t at = question.find(placeholder);
    if (at != std::string::npos) question.replace(at, 2, m_formatter.Format(shown * scale));
  }
  if (ShowMessageBoxStrings("Warning", question, kAcceptOrReenter) == IDOK) {
    // Sized for all rows at once; the rows not yet accepted hold empty texts.
    m_accepted.resize(m_rows.size());
    m_accepted[index] = text;
    return true;
  }
  // Declining puts the operator back in the edit and fails the check, which keeps the page open.
  if (CWnd* edit = GetDlgItem(static_cast<int>(row.m_nEdit))) edit->SetFocus();
  return false;
}

// Stops at the first row that fails, so only one message appears and the focus stays in that row's
// edit.
bool CDimensionRowsPage::Validate() {
  if (AreValuesReadOnly()) return true;
  for (const DimensionRow& row : m_rows)
    if (!CheckRow(row)) return false;
  return true;
}

// Compares texts and not numbers, so retyping 3.50 as 3.5 counts as a change while a rounded
// display left alone does not.
bool CDimensionRowsPage::HasChanges() {
  if (AreValuesReadOnly() || !m_hWnd) return false;
  for (size_t index = 0; index < m_rows.size() && index < m_shown.size(); ++index)
    if (GetText(m_rows[index].m_nEdit) != m_shown[index]) return true;
  return false;
}

// SaveChanges runs even for a read-only page; only the row values are held back there.
void CDimensionRowsPage::Apply() {
  SaveChanges();
  if (AreValuesReadOnly() || !m_hWnd) return;
  // Only a value whose text changed is written: one shown rounded in feet keeps its precision.
  for (size_t index = 0; index < m_rows.size() && index < m_shown.size(); ++index) {
    const DimensionRow& row = m_rows[index];
    if (GetText(row.m_nEdit) == m_shown[index]) continue;
    const double value = ReadMetres(row.m_nEdit);
    if (value != kNoValue) WriteDouble(SectionOf(row.m_pEntry), *row.m_pEntry, value);
  }
}

// One entry for the sheet's three questions: 0 asks whether the values are valid, 1 whether
// nothing has changed, and any other mode writes. OnOK uses 0 and then 2, OnCancel uses 1.
bool CDimensionRowsPage::PageCheck(int mode) {
  if (!m_hWnd) return true;  // a page never shown takes no part
  switch (mode) {
    case 0: return Validate();
    case 1: return !HasChanges();
    default: Apply(); return true;
  }
}

// ---- the cutting edge ----

CCuttingEdgePage::CCuttingEdgePage(UINT dialogId, CWnd* parent, UINT hEdit, UINT vEdit, UINT heightEdit, UINT angleEdit,
                                   bool publish)
    : CDimensionRowsPage(dialogId, parent),
      m_nH(hEdit),
      m_nV(vEdit),
      m_nHeight(heightEdit),
      m_nAngle(angleEdit),
      m_bPublish(publish) {
  const int type = ReadMachineType();
  // The flag tells apart two pages that share the edge code: the blade page with its width row,
  // and the grader's edge page, which has a bolt hole edit and no rows.
  if (publish) {
    m_nHeading = 507;
    m_strHeading = type == eForemansTruck ? "Vehicle Dimensions" : "Blade Dimensions";
    m_nHelp = 508;
    m_bBladeHeight = ShowsBladeHeight(type);
    if (m_bBladeHeight)
      m_rows.push_back(
          {421, 502, 153, "Blade height:", &d::BladeHeight, "The blade height must be between %1 and %2."});
    m_rows.push_back({436, 503, 154, type == eForemansTruck ? "Vehicle width:" : "Blade width between tips:",
                      &d::BladeWidth, "The blade width between tips must be between %1 and %2."});
    // A zero m_nH marks a page without a cutting edge. The methods below test it before they touch
    // the edge edits.
    if (!HasCuttingEdge(type)) m_nH = m_nV = m_nHeight = m_nAngle = 0;
  } else {
    m_nHeading = 103;
    m_strHeading = "Cutting Edge Dimensions";
    m_nHelp = 638;
  }
}

void CCuttingEdgePage::OnAfterInit() {
  CDimensionRowsPage::OnAfterInit();
  if (!m_bPublish) {
    // The edit is attached once; a second attach to a control that already has a window must not
    // happen.
    if (!m_boltHole.m_hWnd) m_boltHole.SubclassDlgItem(kBoltHoleEdit, this);
    const int hole = ReadByte(ESection::eDimensions, d::ReferenceBoltHole);
    // A stored hole outside 1 to 7 is shown as 1, so 0 and 9 both appear as 1. The shown number is
    // also the one later compared, so the stored one is replaced only if the operator picks
    // another hole.
    m_nShownBoltHole = hole >= 1 && hole <= 7 ? hole : 1;
    m_boltHole.SetValue(m_nShownBoltHole);
    m_boltHole.ShowValue();
  }
  if (!m_bBladeHeight) MoveRowsUp();
  // Without an edge the rest of the set-up is skipped and its controls are hidden.
  if (!m_nH) {
    SetText(m_nHelp, " ");
    for (UINT id : {437u, 481u, 510u, 509u, 260u, 258u, 155u, 163u})
      if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(control, SW_HIDE);
    return;
  }
  const double height = ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth);
  const double angle = ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle);
  // The unrounded store values are kept beside the texts. ReadEdge returns them while nothing has
  // been typed, so display rounding cannot reach the store.
  m_dHeight = height;
  m_dAngle = angle;
  const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
  double h = kNoValue, v = kNoValue;
  // If either stored value is missing, h and v stay kNoValue and both distance edits are blank.
  CutEdgeToHorizontalVertical(angle, height, &h, &v);
  m_strShownH = h == kNoValue ? "" : m_formatter.Format(h * scale);
  m_strShownV = v == kNoValue ? "" : m_formatter.Format(v * scale);
  m_strShownHeight = height == kNoValue ? "" : m_formatter.Format(height * scale);
  // Angles are shown in degrees with two decimals and take no distance scale.
  m_strShownAngle = angle == kNoValue ? "" : Fixed(angle, 2);
  SetText(m_nH, m_strShownH);
  SetText(m_nV, m_strShownV);
  SetText(m_nHeight, m_strShownHeight);
  SetText(m_nAngle, m_strShownAngle);
  ShowForm();
}

// Both pairs of edits are filled at all times and only their visibility changes. The two labels
// and units are shared by the forms, so they are set again on each switch.
void CCuttingEdgePage::ShowForm() {
  const bool hv = m_bHorizontalForm;
  for (UINT id : {m_nH, m_nV}) ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), hv ? SW_SHOW : SW_HIDE);
  for (UINT id : {m_nHeight, m_nAngle})
    ::ShowWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), hv ? SW_HIDE : SW_SHOW);
  SetText(437, hv ? "Cutting edge horizontal distance:" : "Cutting edge height:");
  SetText(481, hv ? "Cutting edge vertical distance:" : "Cutting edge angle:");
  SetText(155, GetDistanceUnitText());
  SetText(163, hv ? GetDistanceUnitText() : "° (dec)");
  const bool grader = !m_bPublish;
  SetText(m_nHelp,
          grader ? (hv ? "Enter the cutting edge dimensions at any one bolt hole position. Measure from the center of "
                         "the cutting edge mounting bolts forward and down to the cutting edge itself."
                       : "Enter the cutting edge dimensions at any one bolt hole position. Measure the height from the "
                         "center of the cutting edge mounting bolts to the cutting edge itself. Measure the angle back "
                         "from vertical. ")
                 : (hv ? "The cutting edge distances are measured from the center of the cutting edge mounting bolts "
                         "forward and down to the cutting edge itself."
                       : "The cutting edge height is the distance from the center of the cutting edge mounting bolts "
                         "to the cutting edge itself. The cutting edge angle is its angle back from vertical."));
}

void CCuttingEdgePage::MoveRowsUp() {
  // Each row below the blade height moves up by one row pitch, once for each window the page is
  // given.
  if (!m_hWnd || m_hMovedRows == m_hWnd) return;
  // Noted before anything is measured, so a second call for the same window does nothing. Moving
  // twice would shift the rows by two pitches.
  m_hMovedRows = m_hWnd;
  for (UINT id : {421u, 502u, 153u})
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(control, SW_HIDE);
  // GetWindowRect gives screen coordinates, but MoveWindow on a child needs those of the parent's
  // client area, so each rectangle is converted first.
  const auto clientRect = [this](UINT id, RECT* rect) {
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!control || !::GetWindowRect(control, rect)) return false;
    POINT corner{rect->left, rect->top};
    ::ScreenToClient(m_hWnd, &corner);
    // Right and bottom are worked out while left and top still hold screen values. A control from
    // 300 to 380 whose corner converts to 100 ends at 180.
    rect->right = corner.x + (rect->right - rect->left);
    rect->bottom = corner.y + (rect->bottom - rect->top);
    rect->left = corner.x;
    rect->top = corner.y;
    return true;
  };
  RECT first{}, second{};
  if (!clientRect(502, &first) || !clientRect(503, &second)) return;
  // The pitch is measured from the first two edits before any row is moved: tops at 40 and 70 give
  // 30, and a control at 100 then goes to 70.
  const int pitch = second.top - first.top;
  for (UINT id : {436u, 503u, 154u, 437u, 510u, 260u, 155u, 481u, 509u, 258u, 163u}) {
    RECT place{};
    // A control the dialog does not have is passed over, so the others still move.
    if (!clientRect(id, &place)) continue;
    ::MoveWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), place.left, place.top - pitch, place.right - place.left,
                 place.bottom - place.top, TRUE);
  }
}

// Names the form that is showing. The empty text for a page without an edge leaves the softkey
// blank.
std::string CCuttingEdgePage::GetFormCaption() const {
  if (!m_nH) return std::string();
  return m_bHorizontalForm ? "Edge:\nH. / V." : "Edge:\nAngle";
}

// Only the visible pair is compared, because the hidden one cannot have been typed into since the
// last switch.
bool CCuttingEdgePage::IsShownFormModified() {
  return m_bHorizontalForm ? GetText(m_nH) != m_strShownH || GetText(m_nV) != m_strShownV
                           : GetText(m_nHeight) != m_strShownHeight || GetText(m_nAngle) != m_strShownAngle;
}

// Reads the visible form and gives angle and height whichever way they were typed. On false one of
// the two outputs may already be set, so a caller must not use either.
bool CCuttingEdgePage::ReadEdgeFromEdits(double* angle, double* height) {
  if (m_bHorizontalForm) return CutEdgeFromHorizontalVertical(ReadMetres(m_nH), ReadMetres(m_nV), angle, height);
  *height = ReadMetres(m_nHeight);
  const std::string text = GetText(m_nAngle);
  char* end = nullptr;
  *angle = std::strtod(text.c_str(), &end);
  // The angle is parsed here and not by ReadMetres, which would divide it by the distance scale.
  if (text.empty() || *end != '\0') *angle = kNoValue;
  return *height != kNoValue && *angle != kNoValue;
}

// Falls back on the values the page holds unless the operator has typed something, so an untouched
// edge comes back at full precision.
bool CCuttingEdgePage::ReadEdge(double* angle, double* height) {
  if (IsShownFormModified()) return ReadEdgeFromEdits(angle, height);
  *angle = m_dAngle;
  *height = m_dHeight;
  return m_dAngle != kNoValue && m_dHeight != kNoValue;
}

// Changes between the two distances and the height with angle, carrying typed values over. Returns
// false where there is no edge or no window.
bool CCuttingEdgePage::SwitchForm() {
  if (!m_nH || !m_hWnd) return false;
  // Only values the operator typed are converted; the others keep what the page holds.
  double angle = kNoValue, height = kNoValue;
  const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
  // Typed and readable values replace the held ones and fill the other form: 3 and 4 give a height
  // of 5 and an angle of 36.87. The held angle keeps its full precision, and only the text is
  // rounded to two decimals.
  if (IsShownFormModified() && ReadEdgeFromEdits(&angle, &height)) {
    m_dAngle = angle;
    m_dHeight = height;
    if (m_bHorizontalForm) {
      m_strShownHeight = m_formatter.Format(height * scale);
      m_strShownAngle = Fixed(angle, 2);
      SetText(m_nHeight, m_strShownHeight);
      SetText(m_nAngle, m_strShownAngle);
    } else {
      double h = 0, v = 0;
      CutEdgeToHorizontalVertical(angle, height, &h, &v);
      m_strShownH = m_formatter.Format(h * scale);
      m_strShownV = m_formatter.Format(v * scale);
      SetText(m_nH, m_strShownH);
      SetText(m_nV, m_strShownV);
    }
  }
  // The edits switched from count as unmodified from here on.
  if (m_bHorizontalForm) {
    m_strShownH = GetText(m_nH);
    m_strShownV = GetText(m_nV);
  } else {
    m_strShownHeight = GetText(m_nHeight);
    m_strShownAngle = GetText(m_nAngle);
  }
  m_bHorizontalForm = !m_bHorizontalForm;
  // The remembered texts now match the edits again, so this flag is what still tells IsEdgeChanged
  // about a value typed before the switch. A switch with nothing typed sets it too, but Apply then
  // finds no difference from the store and writes nothing.
  m_bConverted = true;
  ShowForm();
  return true;
}

// The rows are checked first, then the edge. Both edge limits apply to angle and height, so
// distances are converted before they are compared.
bool CCuttingEdgePage::Validate() {
  if (!CDimensionRowsPage::Validate()) return false;
  if (!m_nH) return true;
  double angle = kNoValue, height = kNoValue;
  CRegEntry<double>* depth = Limits(&d::CuttingEdgeDepth);
  CRegEntry<double>* angleLimits = Limits(&d::CuttingEdgeAngle);
  const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
  const bool read = ReadEdge(&angle, &height);
  // In the distance form this tests the combined height: 0.3 and 0.4 are judged as 0.5. The
  // message gives the limits for that height, not for either distance.
  if (!read || (depth && depth->HasLimits() && (height < depth->GetMin() || height > depth->GetMax()))) {
    ShowMessageBoxStrings(kValueError,
                          Replace2("The cutting edge height must be between %1 and %2.",
                                   depth ? m_formatter.Format(depth->GetMin() * scale) : "",
                                   depth ? m_formatter.Format(depth->GetMax() * scale) : ""),
                          kPressOk);
    return false;
  }
  if (angleLimits && angleLimits->HasLimits() && (angle < angleLimits->GetMin() || angle > angleLimits->GetMax())) {
    ShowMessageBoxStrings(kValueError,
                          Replace2("The cutting edge angle must be between %1 and %2.", Fixed(angleLimits->GetMin(), 2),
                                   Fixed(angleLimits->GetMax(), 2)),
                          kPressOk);
    // The message speaks of an angle, so the page turns to the form in which the operator can see
    // and correct it.
    if (m_bHorizontalForm) SwitchForm();
    return false;
  }
  return true;
}

// Looks at both pairs of edits and at the conversion flag, where IsShownFormModified covers only
// the visible pair.
bool CCuttingEdgePage::IsEdgeChanged() {
  if (!m_nH || !m_hWnd) return false;
  return m_bConverted || GetText(m_nH) != m_strShownH || GetText(m_nV) != m_strShownV ||
         GetText(m_nHeight) != m_strShownHeight || GetText(m_nAngle) != m_strShownAngle;
}

bool CCuttingEdgePage::HasChanges() {
  if (CDimensionRowsPage::HasChanges() || IsEdgeChanged()) return true;
  // The bolt hole takes part only where the page has that edit, and against the number shown, not
  // the raw stored one.
  return GetBoltHoleEdit() && m_boltHole.GetValue() != m_nShownBoltHole;
}

// The width row is found by its entry because its index varies: 1 below a blade height row, 0
// without one.
bool CCuttingEdgePage::IsBladeWidthTyped() const {
  for (size_t index = 0; index < m_rows.size() && index < m_shown.size(); ++index)
    if (m_rows[index].m_pEntry == &d::BladeWidth) return GetText(m_rows[index].m_nEdit) != m_shown[index];
  return false;
}

void CCuttingEdgePage::Apply() {
  // Settled before the base class writes. The guidance points are looked at only when the operator
  // changed the width on this page, not on every OK.
  const bool widthTyped = m_bPublish && !AreValuesReadOnly() && IsBladeWidthTyped();
  CDimensionRowsPage::Apply();
  if (widthTyped) {
    // Guidance points set in from the blade's ends must still fit on the new blade.
    const double width = ReadDouble(ESection::eDimensions, d::BladeWidth);
    bool adjusted = false;
    {
      // The inner block ends the change set before the message box opens, so it is not held while
      // the operator reads.
      store::CChangeSet changes;
      adjusted = CVerticalGuidanceSettings().ResetMethodIfInsetsTooWide(width, &changes);
    }
    // For a truck the inset is adjusted without a message, since the text speaks of a blade.
    if (adjusted && ReadMachineType() != eForemansTruck)
      ShowMessageBoxStrings("Warning",
                            "The vertical guidance point inset value has been adjusted because it was too large for "
                            "the new blade width.",
                            kPressOk);
  }
  if (GetBoltHoleEdit() && m_boltHole.GetValue() != m_nShownBoltHole)
    WriteByte(ESection::eDimensions, d::ReferenceBoltHole, static_cast<BYTE>(m_boltHole.GetValue()));
  // The edge is written only when the operator touched it: a form read back from rounded feet
  // would otherwise move it.
  if (!IsEdgeChanged()) return;
  // Angle and depth are taken together but written one by one, each only if it differs from the
  // store by more than 1e-9. A missing value differs from nothing here, because ReadEdge has
  // already returned false for it.
  double angle = kNoValue, height = kNoValue;
  if (!ReadEdge(&angle, &height)) return;
  if (std::fabs(angle - ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle)) > 1e-9) {
    WriteDouble(ESection::eDimensions, d::CuttingEdgeAngle, angle);
    // The blade page reports a changed angle with 89 and a changed depth with 90; the grader's
    // edge page writes without either message.
    if (m_bPublish) PublishConfigurationChange(89, 0);
  }
  if (std::fabs(height - ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth)) > 1e-9) {
    WriteDouble(ESection::eDimensions, d::CuttingEdgeDepth, height);
    if (m_bPublish) PublishConfigurationChange(90, 0);
  }
}

// ---- the sheet ----

CBladeAndAntennaDetailsDialog::CBladeAndAntennaDetailsDialog()
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet>(kCaption, nullptr) {
  const int location = ReadByte(ESection::eDimensions, d::CurrentMastMountingLocation);
  // Choices and pages are added in the same pass, so index i means the same page in m_choices, in
  // m_pages and on the softkeys.
  for (const DimensionPageChoice& choice : GetDimensionPages(ReadMachineType(), location, GetMastSensorType())) {
    m_choices.push_back(choice);
    AddChoice(choice.m_ePage);
  }
}

// Builds a sheet with one page. m_bCaptions is off, so the page keys get no captions and do
// nothing, while key 6 still switches the cutting edge form. A kind outside 0 to 5 leaves the
// sheet without pages.
CBladeAndAntennaDetailsDialog::CBladeAndAntennaDetailsDialog(int pageKind)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet>(kCaption, nullptr), m_bCaptions(false) {
  switch (pageKind) {
    case 0: AddChoice(eAntennaPage); break;
    case 1: {
      // This page is no rows page, so GetRowsPage gives null for it and OnOK calls its OnApply
      // without a prior check.
      auto page = std::make_unique<kwobl::CAntennatoTrackDetailsPage>(this, IsKWOBLTTT());
      AddPage(page.get());
      m_pages.push_back(std::move(page));
      break;
    }
    case 2: AddChoice(eBladePage); break;
    case 3: {
      auto page = std::make_unique<CVZQDetailsPage>(this);
      AddPage(page.get());
      m_pages.push_back(std::move(page));
      break;
    }
    case 4: AddChoice(eMachineBodyPage); break;
    case 5: AddChoice(eRipperPage); break;
    default: break;
  }
}

CBladeAndAntennaDetailsDialog::~CBladeAndAntennaDetailsDialog() {
  // m_pages is destroyed before the base class, so the sheet has to drop its plain pointers first
  // or it would be left with pointers to deleted pages.
  for (const auto& page : m_pages) ForgetPage(page.get());
}

// The sheet is given a plain pointer and m_pages keeps the ownership, so the page lives as long as
// this dialog.
void CBladeAndAntennaDetailsDialog::AddChoice(EDimensionPage kind) {
  std::unique_ptr<CDimensionRowsPage> page = MakePage(kind, this);
  AddPage(page.get());
  m_pages.push_back(std::move(page));
}

// Gives null for an index out of range and also for a page of another kind, so callers need a
// single test.
CDimensionRowsPage* CBladeAndAntennaDetailsDialog::GetRowsPage(int index) const {
  return index >= 0 && index < static_cast<int>(m_pages.size())
             ? dynamic_cast<CDimensionRowsPage*>(m_pages[index].get())
             : nullptr;
}

void CBladeAndAntennaDetailsDialog::OnSheetInitialised() {
  // The base class goes first, before the softkeys are looked up and captioned.
  CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet>::OnSheetInitialised();
  if (m_bCaptions)
    for (size_t index = 0; index < m_choices.size() && index < 5; ++index)
      if (std::shared_ptr<CQM_SoftkeyButton> key = GetSoftkeyButtons().GetButton(static_cast<int>(index)))
        key->SetCaption(m_choices[index].m_strCaption, 0);
  UpdateFormKey();
}

// Has to run after each change of page or form, because the caption belongs to the active page. A
// page of another kind clears the key.
void CBladeAndAntennaDetailsDialog::UpdateFormKey() {
  CDimensionRowsPage* page = dynamic_cast<CDimensionRowsPage*>(GetActivePage());
  if (std::shared_ptr<CQM_SoftkeyButton> key = GetSoftkeyButtons().GetButton(5))
    key->SetCaption(page ? page->GetFormCaption() : std::string(), 0);
}

// Keys 0 to 4 choose a page and key 5 switches the edge form. The form key is refreshed in either
// case, also when the shown page refused to be left.
void CBladeAndAntennaDetailsDialog::SoftkeyReleased(int index) {
  if (index < 5 && m_bCaptions && index < GetPageCount()) {
    SetActivePage(index);  // the shown page's Validate may keep it
  } else if (index == 5) {
    if (auto* page = dynamic_cast<CDimensionRowsPage*>(GetActivePage())) page->SwitchForm();
  }
  UpdateFormKey();
}

// Two passes: the first only checks and returns at the first failure, the second writes. With a
// bad value on page 3, pages 1 and 2 are therefore not written either.
void CBladeAndAntennaDetailsDialog::OnOK() {
  if (!m_bApplied) {
    for (int index = 0; index < GetPageCount(); ++index) {
      auto* page = GetRowsPage(index);
      if (page && !page->PageCheck(0)) {
        // The page that failed is shown (leaving the current one checks nothing again).
        if (index != GetActiveIndex()) ShowFailedPage(index);
        return;
      }
    }
    for (int index = 0; index < GetPageCount(); ++index) {
      // Rows pages write through PageCheck, which skips a page that was never opened; the others
      // get OnApply.
      if (auto* page = GetRowsPage(index))
        page->PageCheck(2);
      else if (CQM_PropertyPage* other = GetPage(index))
        other->OnApply();
    }
    // Remembers that the values are written, so a further OK only closes the sheet.
    m_bApplied = true;
  }
  EndDialog(IDOK);
}

// Changing pages normally validates the page being left, which could refuse or ask again. Its
// checking is switched off for the one call and then restored, so that later page changes are
// checked as before.
void CBladeAndAntennaDetailsDialog::ShowFailedPage(int index) {
  auto* current = dynamic_cast<CDimensionRowsPage*>(GetActivePage());
  if (current) current->SetChecking(false);
  SetActivePage(index);
  if (current) current->SetChecking(true);
  UpdateFormKey();
}

// Asks before closing if a rows page holds an edited value. PageCheck(1) is true for an unchanged
// page, hence the negation, and the loop ends at the first change found.
void CBladeAndAntennaDetailsDialog::OnCancel() {
  bool changed = false;
  for (int index = 0; index < GetPageCount() && !changed; ++index)
    if (auto* page = GetRowsPage(index)) changed = !page->PageCheck(1);
  // Only Esc in the box keeps the sheet open, and nothing has been written by then.
  if (changed && ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                       "Press OK to close without saving changes, or press Esc to cancel.") == IDCANCEL)
    return;
  EndDialog(IDCANCEL);
}

// Reports one change for the whole sheet after it closes with OK, even if no value differed. The
// edge messages of Apply come in addition and earlier.
INT_PTR CBladeAndAntennaDetailsDialog::DoModal() {
  const INT_PTR result = CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet>::DoModal();
  if (result == IDOK) PublishConfigurationChange(1, 0);
  return result;
}

// ---- the choice ----

CDimensionsSelectionDialog::CDimensionsSelectionDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

void CDimensionsSelectionDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CDimensionsSelectionDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText("Machine Dimensions");
  m_list.ResetContent();
  // Each line carries its own choice as item data, so OnOK does not depend on the position of a
  // line in the list.
  m_list.SetItemData(m_list.AddString("Mast Measurements"), kMasts);
  m_list.SetItemData(m_list.AddString("Machine Dimensions"), kDimensions);
  m_list.SetCurSel(0);
  m_list.SetFocus();
}

// Opens the selected item on top of this list and comes back to it afterwards. An empty list is
// left to the base class, and without a selection the key does nothing.
void CDimensionsSelectionDialog::OnOK() {
  if (m_list.GetCount() == 0) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  const int selected = m_list.GetCurSel();
  if (selected < 0) return;
  INT_PTR result = IDCANCEL;
  switch (static_cast<int>(m_list.GetItemData(selected))) {
    case kMasts: {
      CMastMeasurements record;
      result = record.RunWizard(this);
      break;
    }
    case kDimensions: {
      CBladeAndAntennaDetailsDialog sheet;
      result = sheet.DoModal();
      break;
    }
    default: return;
  }
  // A result of 3 is passed on by closing this sheet with 3 as well. Any other result, OK
  // included, returns to the list with the same line selected.
  if (result == 3) return GetDialogSheet().EndDialog(3);
  m_list.SetCurSel(selected);
  m_list.SetFocus();
}

}  // namespace dimensions
