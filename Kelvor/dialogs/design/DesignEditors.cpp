/*
 * Lets the operator create and edit plane designs: level ones with a single elevation, and sloping
 * ones given by two points or by direction and grade. A dialog gets its record before it opens,
 * new or read from a file; its edits are filled from the record, checked on OK and stored back,
 * and the record is then written. A new design goes through the name dialog first, which prepares
 * the folder and supplies the path, and it also gets a .cfg file beside the design. The values at
 * opening are kept apart, to decide whether leaving needs a question and whether the design counts
 * as changed.
 */
#include "Kelvor/dialogs/design/DesignEditors.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/design/DesignList.h"
#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/position/AppFile.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/runscreen/SlopeControls.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/StorageCardMessageBox.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace design {
namespace {

constexpr UINT kPressOK = 20509;
constexpr UINT kFileAccessError = 20060;
constexpr UINT kNotLoadable = 20457;
constexpr UINT kSaveFailedTitle = 1409;
constexpr UINT kSaveFailedText = 1351;
constexpr UINT kCheckCard = 20299;
constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr UINT kEditDesign = 1314;
constexpr UINT kHere = 1239;
constexpr UINT kTimerMessage = 0x811E;
// Two values closer than this count as equal, which absorbs the rounding of conversions to display
// units and back.
constexpr double kChange = 1e-9;
constexpr double kTwoPi = 2 * M_PI;
constexpr double kUnitScale = 1;  // degrees are shown as they are

// The format must hold one %s for the text. The text goes in as an argument, so a percent sign in
// a path is printed as it is.
void Log(LONG level, const char* format, const std::string& text) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text.c_str());
}

// Removes blanks at both ends and keeps those inside: "  North pit " becomes "North pit". Text of
// blanks alone gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void ShowSaveFailed() {
  ShowStorageCardMessageBoxStrings(LoadResourceString(kSaveFailedTitle), LoadResourceString(kSaveFailedText),
                                   LoadResourceString(kCheckCard) + LoadResourceString(kPressOK), nullptr, true);
}

// Writes the record and reports the outcome: a trace on success, a message box and a trace on
// failure. Both formats take the path as their one %s.
bool WriteDesignFile(const std::string& path, const CPlaneDesign& design, const char* saved, const char* failed) {
  bool written = false;
  {
    // The block ends this object before the failure box opens, so it does not last for as long as
    // the operator leaves the box up.
    const CDesignDialogFiles writing;
    written = CYVQFileWriter().WriteYVQDesign(&design, path);
  }
  if (written) {
    Log(eTraceInfo, saved, path);
    return true;
  }
  ShowSaveFailed();
  Log(eTraceError, failed, path);
  return false;
}

// The edit's value differs from the opening one by 1e-9 or more (in internal units).
bool EditDiffers(CWnd* edit, const CDialogDistanceValueScalerFormatter& formatter, double opening, bool needModified) {
  // An edit that is not there or has no window yet cannot have been changed.
  if (!edit || !edit->m_hWnd) return false;
  // The modify flag keeps an untouched edit out of the comparison: its text is rounded for display
  // and could differ from the full opening value.
  if (needModified && !edit->SendMessage(EM_GETMODIFY, 0, 0)) return false;
  const double decimals = static_cast<double>(formatter.m_nMaxDecimals);
  const double value = GetDoubleFromWindow(edit, &formatter.m_dScale, &decimals);
  // With a blank on either side the distance would mean nothing. Blank against blank is equal, and
  // blank against a number is a change.
  if (value == kNoValue || opening == kNoValue) return value != opening;
  return std::fabs(value - opening) >= kChange;
}

// A new design's record: version 2.0, every value none.
std::unique_ptr<CPlaneDesign> MakeNewPlane(int type) {
  auto design = std::make_unique<CPlaneDesign>(type);
  design->m_nVersionMajor = 2;
  design->m_nVersionMinor = 0;
  return design;
}

// The reader announces its own opening of the file; the dialogs add theirs.
std::unique_ptr<CPlaneDesign> ReadDesignForEditing(const std::string& path) {
  const CStorageCardActivity reading(eCardActivityDesignFiles);
  return ReadYVQDesign(path);
}

// No status received yet counts as not accurate.
bool IsHighAccuracyNow() {
  const auto status = KeepLatestMessage::GetLatest<CMachinePositionStatus>().Get();
  return status && status->IsHighAccuracy();
}

}  // namespace

// Writes the navigation settings beside the design by exchanging the last three characters of its
// path: "Pit\Pit.YVQ" becomes "Pit\Pit.cfg".
bool WriteReceiverConfiguration(const std::string& designPath) {
  // The lengths are unsigned, so subtracting 3 from a shorter one would wrap round to a huge
  // number.
  if (designPath.size() < 3) return false;
  const std::string path = designPath.substr(0, designPath.size() - 3) + "cfg";
  const CDesignDialogFiles writing;
  return CAppFileWriter(GetNavigationRegKey()).WriteAppFile(path);
}

// Success depends on the design file alone. If only the .cfg cannot be written, that is traced and
// the result is still true, whereas the dialogs below stay open in that case.
bool SaveEmptyDesign(const std::string& path, const CPlaneDesign& design) {
  bool written = false;
  {
    const CDesignDialogFiles writing;
    written = CYVQFileWriter().WriteYVQDesign(&design, path);
  }
  if (!written) {
    ShowSaveFailed();
    Log(eTraceError, "FAILED to save empty design file %s.", path);
    return false;
  }
  Log(eTraceInfo, "Empty Design file %s was successfully saved.", path);
  if (!WriteReceiverConfiguration(path)) Log(eTraceInfo, "Failed to write .cfg for design file %s.", path);
  return true;
}

// ---- Design name ----

CDesignNameDialog::CDesignNameDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

// Proposes a name and lets the operator change it. After IDOK the name, folder and file path are
// set and the folder is ready. An unknown type returns 3 without opening a window.
INT_PTR CDesignNameDialog::Run(int largestNumber, int type) {
  // A range test, so the design types have to stay numbered in one run from kLevel to kMap.
  if (type < kLevel || type > kMap) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                       "Attempted to display the DesignName dialog for an unknown design type.");
    return 3;
  }
  m_nType = type;
  const SDesignPrefixes prefixes = LoadDesignPrefixes();
  // Both kinds of slope share one prefix; only level and map designs have their own.
  const std::string& prefix = type == kLevel ? prefixes.m_strLevel
                              : type == kMap ? prefixes.m_strMap
                                             : prefixes.m_strSlope;
  m_strName = ProposeDesignName(prefix, largestNumber);
  return DoModal();
}

void CDesignNameDialog::OnAfterInit() {
  m_edit.Attach(kEdit, this, 1 | 2 | 8);
  m_edit.SetWindowText(m_strName.c_str());
  m_edit.SetFocus();
  // Both ends lie beyond the text, so nothing is selected and the caret stands after the last
  // character.
  m_edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
  if (m_nType == kMap) {
    GetDialogSheet().SetWindowText(LoadResourceString(3376).c_str());
    ::SetDlgItemText(m_hWnd, kGroup, LoadResourceString(3374).c_str());
  }
}

// Each refusal shows its message and returns without closing, so the operator can correct the
// name. The members are filled only after the folder has been prepared.
void CDesignNameDialog::OnOK() {
  const std::string name = Trim(WindowText(m_edit));
  if (name.empty()) {
    ShowMessageBox(20300, 1542, kPressOK);
    return;
  }
  const std::string root = GetRootFolder();
  // The name becomes a folder below the data root: nothing in it may lead elsewhere.
  if (!IsAcceptableDesignFolderName(root, name)) {
    ShowMessageBoxStrings(LoadResourceString(1408), LoadResourceString(1349),
                          LoadResourceString(1350) + LoadResourceString(kPressOK));
    return;
  }
  const std::string folder = root + "\\" + name;
  int prepared = 0;
  {
    const CDesignDialogFiles preparing;
    // The result tells a folder that already holds a design from one that could not be created;
    // the two need different messages.
    prepared = PrepareYVQDesignFolder(folder, true);
  }
  // Refusing the name here keeps an existing design from being overwritten by the new one.
  if (prepared == eYVQFolderHoldsDesign) {
    ShowMessageBoxStrings(LoadResourceString(1408), LoadResourceString(1349),
                          LoadResourceString(1350) + LoadResourceString(kPressOK));
    return;
  }
  if (prepared == eYVQFolderNotCreated) {
    ShowSaveFailed();
    return;
  }
  m_strName = name;
  m_strFolder = folder;
  // The folder and the file carry the same name: "Pit" gives the file Pit.YVQ in the folder Pit
  // below the data root.
  m_strFilePath = folder + "\\" + name + ".YVQ";
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

// ---- Level surface ----

CDesignLevelSurfaceDialog::CDesignLevelSurfaceDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

// Covers the ways out that pass through neither OnOK nor OnCancel.
CDesignLevelSurfaceDialog::~CDesignLevelSurfaceDialog() { StopTimer(); }

// Sets up a new record and opens the dialog. The pointer is kept while the dialog runs, so the
// string behind it must live until DoModal returns; null is allowed when the name is not wanted.
INT_PTR CDesignLevelSurfaceDialog::CreateDesign(int largestNumber, std::string* created) {
  m_pDesign = MakeNewPlane(ePlaneConstantElevation);
  m_bEditing = false;
  m_nLargest = largestNumber;
  m_pCreated = created;
  return DoModal();
}

// The file is read before the window opens. An unreadable one is reported and gives 3, so that the
// caller can tell it from OK and Cancel.
INT_PTR CDesignLevelSurfaceDialog::Edit(const std::string& path, const std::string& folderName) {
  m_pDesign = ReadDesignForEditing(path);
  if (!m_pDesign) {
    ShowMessageBox(kFileAccessError, kNotLoadable, kPressOK);
    return 3;
  }
  m_bEditing = true;
  m_strPath = path;
  m_strName = folderName;
  return DoModal();
}

void CDesignLevelSurfaceDialog::OnAfterInit() {
  // Without a record there is nothing to fill or store, so the dialog ends at once with the same 3
  // as an unreadable file.
  if (!m_pDesign) {
    GetDialogSheet().EndDialog(3);
    return;
  }
  // Must come before the elevation is filled in, because the scale and decimals of the formatter
  // follow the current distance unit.
  m_formatter.UpdateFromDistanceUnits();
  m_edit.Attach(kEdit, this, 8 | 32 | 64);
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  ::SetDlgItemText(m_hWnd, kUnit, units.m_strLabel.c_str());
  ::SetDlgItemText(m_hWnd, kGroup, LoadResourceString(GetBrandStringId(1316)).c_str());
  std::string title;
  if (m_bEditing) {
    SetDoubleToWindow(&m_edit, m_pDesign->m_dElevation, m_formatter, &m_formatter.m_dScale, true);
    title = LoadResourceString(kEditDesign) + " " + m_strName;
    m_dOpening = m_pDesign->m_dElevation;
  } else {
    m_edit.SetWindowText("");
    title = LoadResourceString(2370);
    // With no opening value, a number typed into the empty edit counts as a change.
    m_dOpening = kNoValue;
  }
  // Filling the edit is not the operator's work. The cleared flag makes sure that only later input
  // can count as a change.
  m_edit.SendMessage(EM_SETMODIFY, FALSE, 0);
  GetDialogSheet().SetWindowText(title.c_str());
  m_edit.SetFocus();
  m_edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
  m_pTimer = StartWindowTimer(m_hWnd, 1000, true);
  // The first tick is done by hand, so the softkeys are right from the start and not after the
  // first second.
  OnTimerTick();
}

void CDesignLevelSurfaceDialog::StopTimer() { m_pTimer.reset(); }

LRESULT CDesignLevelSurfaceDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the running timer's messages are taken; one left over from a stopped timer goes to the
  // base class.
  if (message == kTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    OnTimerTick();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// Takes the latest position each second, but only while accuracy is high. Otherwise the old
// position is dropped, so that "here" cannot enter an elevation that is no longer accurate.
void CDesignLevelSurfaceDialog::OnTimerTick() {
  if (IsHighAccuracyNow()) {
    m_pPosition = KeepLatestMessage::GetLatest<CMachinePosition>().Get();
    m_bFocusSelectable = m_pPosition != nullptr;
  } else {
    m_pPosition.reset();
    m_bFocusSelectable = false;
  }
  RelabelSoftkeys();
}

void CDesignLevelSurfaceDialog::RelabelSoftkeys() {
  // An empty text stands for a key that has nothing to offer. SoftkeyReleased tests the same two
  // conditions, so a press on such a key does nothing.
  SetDesignSoftkey(*this, 0, m_bFocusSelectable ? LoadResourceString(GetBladeFocusTextId()) : std::string());
  SetDesignSoftkey(*this, 1, m_pPosition ? LoadResourceString(kHere) : std::string());
}

void CDesignLevelSurfaceDialog::SoftkeyReleased(int index) {
  if (index == 0 && m_bFocusSelectable) {
    CycleBladeFocus();
    RelabelSoftkeys();
  } else if (index == 1 && m_pPosition) {
    const CKelvorRegKey* navigation = GetNavigationRegKey();
    // The height is taken at the blade's chosen focus point; without navigation settings it is
    // point 0.
    const int focus = navigation ? navigation->GetByte(regid::Navigation::BladeFocus) : 0;
    SetDoubleToWindow(&m_edit, m_pPosition->GetFocusPoint(focus).z, m_formatter, &m_formatter.m_dScale, false);
  }
}

// Needs both the modify flag and a different value, so typing the same elevation again is no
// change.
bool CDesignLevelSurfaceDialog::IsElevationChanged() { return EditDiffers(&m_edit, m_formatter, m_dOpening, true); }

void CDesignLevelSurfaceDialog::OnOK() {
  const double limit = 10000;
  const double low = -limit;
  // The limits are -10000 and 10000 in internal units, whatever unit is shown. A value outside
  // them keeps the dialog open.
  if (!ValidateEditAgainstLimits(&m_edit, 1323, &low, &limit, &low, &limit, m_formatter, false, false)) return;
  const double decimals = static_cast<double>(m_formatter.m_nMaxDecimals);
  const double value = GetDoubleFromWindow(&m_edit, &m_formatter.m_dScale, &decimals);
  // An empty edit has no elevation to save, so the dialog stays open.
  if (value == kNoValue) return;
  const bool changed = IsElevationChanged();
  m_pDesign->m_dElevation = value;
  bool written = true;
  if (m_bEditing) {
    written = WriteDesignFile(m_strPath, *m_pDesign, "Design file %s was successfully saved.",
                              "FAILED to save design file %s.");
  } else {
    CDesignNameDialog name(this);
    // Leaving the name dialog returns to this one with the elevation still in place.
    if (name.Run(m_nLargest, CDesignNameDialog::kLevel) != IDOK) return;
    m_strName = name.GetDesignName();
    if (m_pCreated) *m_pCreated = m_strName;
    m_pDesign->m_strName = m_strName;
    m_strPath = name.GetFilePath();
    const bool design = WriteDesignFile(m_strPath, *m_pDesign, "Design file %s was successfully saved.",
                                        "FAILED to save design file %s.");
    // The configuration is written even if the design failed, because both results are taken
    // before they are judged.
    const bool configuration = WriteReceiverConfiguration(m_strPath);
    if (!design || !configuration) {
      // Either failure keeps the dialog open. The next proposal then starts from a number one
      // higher, so the name just tried does not come up again.
      ++m_nLargest;
      return;
    }
  }
  StopTimer();
  // A design that could not be written did not change: the old one must not be reloaded as edited.
  m_bChanged = written && changed;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CDesignLevelSurfaceDialog::OnCancel() {
  // The question is asked only if there is something to lose, and an answer other than OK goes
  // back to the dialog.
  if (IsElevationChanged() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  StopTimer();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// ---- Sloping surface ----

namespace {

// These limits are in internal units. ReadDistance multiplies them by the display scale when it
// names them in a message.
constexpr double kMinCoordinate = -1000000;
constexpr double kMaxCoordinate = 15000000;
constexpr double kMinElevation = -10000;
constexpr double kMaxElevation = 10000;
constexpr double kSlopeLimit = 9999.99;
constexpr UINT kDesignError = 1381;
// The order is a contract: 0 to 2 are the first point, 3 to 5 the second, 6 the direction. The
// edits, the filled values and the shown texts share these indices.
constexpr int kPlainIds[7] = {CDesignSlopeDialog::kNorthing1,  CDesignSlopeDialog::kEasting1,
                              CDesignSlopeDialog::kElevation1, CDesignSlopeDialog::kNorthing2,
                              CDesignSlopeDialog::kEasting2,   CDesignSlopeDialog::kElevation2,
                              CDesignSlopeDialog::kDirection};

// Brings an angle into the range from 0 to a full turn. std::fmod keeps the sign, so -90 degrees
// stays negative and gets a turn added, giving 270; 450 degrees gives 90. "No value" passes
// unchanged, since it is a marker and not an angle.
double Normalise(double angle) {
  if (angle == kNoValue) return angle;
  angle = std::fmod(angle, kTwoPi);
  return angle < 0 ? angle + kTwoPi : angle;
}

}  // namespace

CDesignSlopeDialog::CDesignSlopeDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_pDesign(std::make_unique<CPlaneDesign>(ePlaneDualSlopeByAzimuth)),
      m_azimuthFormatter(3, 3, 1, false, true, false, 1) {
  const int grade = ReadDisplayUnitsKey("Display.Units.Grade", 1);
  const int crossfall = ReadDisplayUnitsKey("Display.Units.Crossfall", 1);
  // The grade follows its own display unit; the left and right slopes share the crossfall unit.
  m_pGrade = std::make_unique<CSlope_Edit>(grade, kGrade, kGradeUnit, false, false);
  m_pLeft = std::make_unique<CSlope_Edit>(crossfall, kLeft, kLeftUnit, false, false);
  m_pRight = std::make_unique<CSlope_Edit>(crossfall, kRight, kRightUnit, false, false);
  for (CSlope_Edit* edit : {m_pGrade.get(), m_pLeft.get(), m_pRight.get()})
    edit->SetSlopeLimits(-kSlopeLimit, kSlopeLimit);
}

// The dialog may close on a point page, where positions are still subscribed. Without this the bus
// would call a destroyed dialog.
CDesignSlopeDialog::~CDesignSlopeDialog() {
  if (m_bSubscribed) UnsubscribeFromMessage<CMachinePosition>(this);
}

INT_PTR CDesignSlopeDialog::CreateDesign(int largestNumber, std::string* created) {
  m_pDesign = MakeNewPlane(ePlaneDualSlopeByAzimuth);
  // A new design starts with two points; the last softkey changes over to direction and grade.
  m_bTwoPoints = true;
  m_bEditing = false;
  m_nLargest = largestNumber;
  m_pCreated = created;
  return DoModal();
}

INT_PTR CDesignSlopeDialog::Edit(int variant, const std::string& path, const std::string& folderName) {
  m_pDesign = ReadDesignForEditing(path);
  if (!m_pDesign) {
    ShowMessageBox(kFileAccessError, kNotLoadable, kPressOK);
    return 3;
  }
  // Any variant other than 0 opens the design with its two points.
  m_bTwoPoints = variant != 0;
  m_bEditing = true;
  m_strPath = path;
  m_strName = folderName;
  return DoModal();
}

void CDesignSlopeDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // The three slope edits are objects of their own, so each has to join the exchange to be
  // connected to its control.
  m_pGrade->DoDataExchange(exchange);
  m_pLeft->DoDataExchange(exchange);
  m_pRight->DoDataExchange(exchange);
}

// Fills the edits and remembers for each both the full value and what the edit shows for it.
// ReadDistance and ReadSlope use the pair to keep the full precision of values nobody has touched.
void CDesignSlopeDialog::OnAfterInit() {
  m_formatter.UpdateFromDistanceUnits();
  CPlaneDesign& d = *m_pDesign;
  // While edited the slopes are gradients; the file holds angles.
  d.m_dAzimuth = Normalise(d.m_dAzimuth);
  // Copied after the azimuth has been normalised. Otherwise an azimuth of -90 degrees in the file
  // would differ from the 270 shown without anyone having edited it.
  m_opening = d;
  for (int i = 0; i < 7; ++i) {
    m_plain[i].Attach(static_cast<UINT>(kPlainIds[i]), this, i == 6 ? 8 | 64 : 8 | 32 | 64);
    m_plain[i].SetWindowText("");
  }
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  for (int unit : {kUnit1, kUnit2, kUnit3}) ::SetDlgItemText(m_hWnd, unit, units.m_strLabel.c_str());
  std::string title;
  if (m_bEditing) {
    const double values[6] = {d.m_dOriginNorthing, d.m_dOriginEasting, d.m_dOriginElevation,
                              d.m_dSecondNorthing, d.m_dSecondEasting, d.m_dSecondElevation};
    // A value the design does not have leaves its edit blank, which is how it is read back as
    // well.
    for (int i = 0; i < 6; ++i)
      if (values[i] != kNoValue) SetDoubleToWindow(&m_plain[i], values[i], m_formatter, &m_formatter.m_dScale, true);
    if (d.m_dAzimuth != kNoValue)
      SetDoubleToWindow(&m_plain[6], d.m_dAzimuth * 180 / M_PI, m_azimuthFormatter, &kUnitScale, true);
    for (int i = 0; i < 7; ++i) {
      m_plainFilled[i] = i < 6 ? values[i] : d.m_dAzimuth;
      // The text is read back after formatting. An elevation of 12.3456 shown with two decimals is
      // remembered as 12.3456 and "12.35"; as long as the text stays so, 12.3456 is what gets
      // saved.
      m_plainShown[i] = m_plainFilled[i] == kNoValue ? std::string() : WindowText(m_plain[i]);
    }
    if (d.m_dMainfallGrade != kNoValue) m_pGrade->SetSlope(d.m_dMainfallGrade, true);
    // The record holds the left slope with the opposite sign to the edit: 0.02 in the record is
    // shown as -0.02. CheckPage turns it back.
    if (d.m_dLeftGrade != kNoValue) m_pLeft->SetSlope(-d.m_dLeftGrade, true);
    if (d.m_dRightGrade != kNoValue) m_pRight->SetSlope(d.m_dRightGrade, true);
    // "No value" is a marker and must not have its sign changed, or the comparisons with it would
    // fail.
    const double filled[3] = {d.m_dMainfallGrade, d.m_dLeftGrade == kNoValue ? kNoValue : -d.m_dLeftGrade,
                              d.m_dRightGrade};
    CSlope_Edit* const edits[3] = {m_pGrade.get(), m_pLeft.get(), m_pRight.get()};
    for (int i = 0; i < 3; ++i) {
      m_slopeFilled[i] = filled[i];
      m_slopeShown[i] = kNoValue;
      // Reads the slope back as the edit rounded it. If that fails, the shown value becomes "no
      // value", so ReadSlope will not replace it by the full one.
      if (filled[i] != kNoValue && edits[i]->GetSlope(&m_slopeShown[i]) != eSlopeValid) m_slopeShown[i] = kNoValue;
    }
    title = LoadResourceString(kEditDesign) + " " + m_strName;
  } else {
    title = LoadResourceString(2371);
  }
  GetDialogSheet().SetWindowText(title.c_str());
  // Comes last, because it shows the filled edits, sets the focus and subscribes to positions.
  ShowPage(0);
}

// The four pages are groups of edits in one window: first point, second point, direction with
// grade, and the two crossfalls. Changing the page only shows and hides them, so the texts of the
// other pages remain.
void CDesignSlopeDialog::ShowPage(int page) {
  m_nPage = page;
  // A 0 fills up the shorter rows and is skipped by the loop below.
  static const int kPageEdits[4][3] = {{kNorthing1, kEasting1, kElevation1},
                                       {kNorthing2, kEasting2, kElevation2},
                                       {kDirection, kGrade, 0},
                                       {kLeft, kRight, 0}};
  for (int p = 0; p < 4; ++p)
    for (int id : kPageEdits[p])
      if (id != 0)
        if (CWnd* edit = GetDlgItem(id)) edit->ShowWindow(p == page ? SW_SHOW : SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, kLabel3), page < 2 ? SW_SHOW : SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, kUnit3), page < 2 ? SW_SHOW : SW_HIDE);
  const UINT labels[4][2] = {{1385, 1386}, {1385, 1386}, {1388, 1644}, {1362, 1363}};
  ::SetDlgItemText(m_hWnd, kLabel1, LoadResourceString(labels[page][0]).c_str());
  ::SetDlgItemText(m_hWnd, kLabel2, LoadResourceString(labels[page][1]).c_str());
  ::SetDlgItemText(m_hWnd, kLabel3, LoadResourceString(1387).c_str());
  // Positions are needed only where a point can be taken from the machine. The flag keeps
  // subscribing and unsubscribing in pairs when moving between the two point pages.
  const bool positions = page < 2;
  if (positions && !m_bSubscribed) {
    SubscribeToMessage<CMachinePosition>(this);
    m_bSubscribed = true;
  } else if (!positions && m_bSubscribed) {
    UnsubscribeFromMessage<CMachinePosition>(this);
    m_bSubscribed = false;
  }
  const int focus = kPageEdits[page][0];
  if (CWnd* edit = GetDlgItem(focus)) {
    edit->SetFocus();
    edit->SendMessage(EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
  }
  RefreshLabels();
}

// Called after each change of page, mode or accuracy, since the captions depend on those three.
// Keys 3 and 4 are left empty where no machine position can be used.
void CDesignSlopeDialog::RefreshLabels() {
  const UINT groups[4] = {static_cast<UINT>(m_bTwoPoints ? 1367 : 1374), 1368, 1365, 1364};
  ::SetDlgItemText(m_hWnd, kGroup, LoadResourceString(groups[m_nPage]).c_str());
  SetDesignSoftkey(*this, 0, LoadResourceString(m_bTwoPoints ? 2054 : 1561));
  SetDesignSoftkey(*this, 1, LoadResourceString(m_bTwoPoints ? 2055 : 1562));
  SetDesignSoftkey(*this, 2, LoadResourceString(1427));
  SetDesignSoftkey(*this, 3,
                   m_bFocusSelectable && m_nPage < 2 ? LoadResourceString(GetBladeFocusTextId()) : std::string());
  SetDesignSoftkey(*this, 4, m_bHighAccuracy && m_nPage < 2 ? LoadResourceString(kHere) : std::string());
  SetDesignSoftkey(*this, 5, LoadResourceString(m_bTwoPoints ? 1247 : 1246));
}

// Compares the texts and not the numbers: as long as the text is what was filled in, the operator
// has not asked for another value. A blank edit never counts as filled.
bool CDesignSlopeDialog::ShowsFilledValue(int which) const {
  return m_plainFilled[which] != kNoValue && WindowText(m_plain[which]) == m_plainShown[which];
}

// Reads one coordinate in internal units. On failure it names the limits in display units, puts
// the focus on the edit and returns false, so the caller must not go on with the value.
bool CDesignSlopeDialog::ReadDistance(int edit, UINT field, double minimum, double maximum, bool final, double* value) {
  CWnd* window = GetDlgItem(edit);
  const int code = ReadEditValue(window, value, minimum, maximum, m_formatter, final);
  if (code == eEditValueOk) {
    // The text unchanged since opening gives back the full value instead of the rounded one;
    // otherwise opening and saving a design would shift its points a little.
    for (int i = 0; i < 6; ++i)
      if (kPlainIds[i] == edit && ShowsFilledValue(i)) *value = m_plainFilled[i];
    return true;
  }
  char low[32], high[32];
  std::snprintf(low, sizeof low, "%.*f", static_cast<int>(static_cast<double>(m_formatter.m_nMaxDecimals)),
                minimum * m_formatter.m_dScale);
  std::snprintf(high, sizeof high, "%.*f", static_cast<int>(static_cast<double>(m_formatter.m_nMaxDecimals)),
                maximum * m_formatter.m_dScale);
  ShowInvalidValueMessage(code, kDesignError, field, kPressOK, low, high);
  if (window) window->SetFocus();
  return false;
}

// Works as ReadDistance does, for a slope. A blank one is accepted as "no value" while moving
// between pages and refused in the final check.
bool CDesignSlopeDialog::ReadSlope(CSlope_Edit& edit, UINT field, bool final, double* value, int which) {
  double slope = kNoValue;
  const ESlopeStatus status = edit.GetSlope(&slope);
  // A slope equal to the one shown at opening is replaced by the full value. If the file's
  // 0.020049 is shown as 0.02, reading 0.02 returns 0.020049.
  if (status == eSlopeValid && m_slopeShown[which] != kNoValue && std::fabs(slope - m_slopeShown[which]) < kChange)
    slope = m_slopeFilled[which];
  if (status == eSlopeValid || (status == eSlopeEmpty && !final)) {
    *value = status == eSlopeValid ? slope : kNoValue;
    return true;
  }
  char low[32], high[32];
  std::snprintf(low, sizeof low, "%.2f", -kSlopeLimit);
  std::snprintf(high, sizeof high, "%.2f", kSlopeLimit);
  ShowInvalidValueMessage(status, kDesignError, field, kPressOK, low, high);
  edit.SetFocus();
  return false;
}

// Moves one page from the edits into the record. The values are read into local variables first,
// so a refused page leaves the record as it was. With final false blanks are allowed, because the
// operator may still come back.
bool CDesignSlopeDialog::CheckPage(int page, bool final) {
  CPlaneDesign& d = *m_pDesign;
  double n = kNoValue, e = kNoValue, h = kNoValue;
  switch (page) {
    case 0:
    case 1: {
      // The offset into the plain edits: the first point starts at index 0, the second at 3.
      const int base = page == 0 ? 0 : 3;
      if (!ReadDistance(kPlainIds[base], 1369, kMinCoordinate, kMaxCoordinate, final, &n) ||
          !ReadDistance(kPlainIds[base + 1], 1370, kMinCoordinate, kMaxCoordinate, final, &e) ||
          !ReadDistance(kPlainIds[base + 2], 1371, kMinElevation, kMaxElevation, final, &h))
        return false;
      // The other point comes from the record, not from its edits, so it is as it was when its
      // page was last stored.
      const double otherN = page == 0 ? d.m_dSecondNorthing : d.m_dOriginNorthing;
      const double otherE = page == 0 ? d.m_dSecondEasting : d.m_dOriginEasting;
      // Two points at the same place give no direction, whatever their heights. This matters only
      // for the final check in two-point mode; before that, one point may still be about to
      // change.
      if (final && m_bTwoPoints && n == otherN && e == otherE) {
        ShowInvalidValueMessage(eEditValueFieldMessage, kDesignError, 1395, kPressOK, "", "");
        ShowPage(page);
        return false;
      }
      (page == 0 ? d.m_dOriginNorthing : d.m_dSecondNorthing) = n;
      (page == 0 ? d.m_dOriginEasting : d.m_dSecondEasting) = e;
      (page == 0 ? d.m_dOriginElevation : d.m_dSecondElevation) = h;
      // Once the second point is stored, direction and grade follow from the two points and can be
      // shown. In the final check, OnOK does this itself.
      if (page == 1 && !final) ComputeFromPoints();
      return true;
    }
    case 2: {
      double degrees = kNoValue, grade = kNoValue;
      CWnd* direction = GetDlgItem(kDirection);
      // Degrees have no distance unit, so a formatter as constructed is used here instead of the
      // distance one.
      const int code = ReadEditValue(direction, &degrees, 0, 360, CDialogDistanceValueScalerFormatter(), final);
      if (code != eEditValueOk) {
        ShowInvalidValueMessage(code, kDesignError, 1365, kPressOK, "0.000", "360.000");
        if (direction) direction->SetFocus();
        return false;
      }
      if (!ReadSlope(*m_pGrade, 1631, final, &grade, 0)) return false;
      // An untouched direction keeps its exact radians. Otherwise the degrees are converted, 90
      // becoming half of pi, and a blank stays "no value".
      const double azimuth = ShowsFilledValue(6)   ? m_plainFilled[6]
                             : degrees == kNoValue ? kNoValue
                                                   : degrees * M_PI / 180;
      const bool directionChanged = direction && direction->SendMessage(EM_GETMODIFY, 0, 0) &&
                                    (m_opening.m_dAzimuth == kNoValue || azimuth == kNoValue ||
                                     std::fabs(azimuth - m_opening.m_dAzimuth) >= kChange);
      const bool gradeChanged =
          m_pGrade->SendMessage(EM_GETMODIFY, 0, 0) && (m_opening.m_dMainfallGrade == kNoValue || grade == kNoValue ||
                                                        std::fabs(grade - m_opening.m_dMainfallGrade) >= kChange);
      // A direction or grade entered by hand no longer agrees with the second point, so that point
      // is removed from the record and from its edits. The first point stays as the origin.
      if (directionChanged || gradeChanged) {
        d.m_dSecondNorthing = d.m_dSecondEasting = d.m_dSecondElevation = kNoValue;
        for (int i = 3; i < 6; ++i) m_plain[i].SetWindowText("");
      }
      d.m_dAzimuth = azimuth;
      d.m_dMainfallGrade = grade;
      return true;
    }
    default: {
      double left = kNoValue, right = kNoValue;
      // The right slope is read only if the left one is good, so one press brings up one message
      // at most.
      if (!ReadSlope(*m_pLeft, 1389, final, &left, 1) || !ReadSlope(*m_pRight, 1390, final, &right, 2)) return false;
      // Back to the record's sign, the reverse of what OnAfterInit shows; "no value" is again left
      // alone.
      d.m_dLeftGrade = left == kNoValue ? kNoValue : -left;
      d.m_dRightGrade = right;
      return true;
    }
  }
}

// Derives grade and azimuth from the two points. For a step of 30 north, 40 east and 1 up, the run
// is 50, the grade 0.02 and the azimuth about 53.13 degrees. With one of the six values blank,
// nothing is changed.
void CDesignSlopeDialog::ComputeFromPoints() {
  CPlaneDesign& d = *m_pDesign;
  const double values[6] = {d.m_dOriginNorthing, d.m_dOriginEasting, d.m_dOriginElevation,
                            d.m_dSecondNorthing, d.m_dSecondEasting, d.m_dSecondElevation};
  for (double v : values)
    if (v == kNoValue) return;
  const double dN = d.m_dSecondNorthing - d.m_dOriginNorthing;
  const double dE = d.m_dSecondEasting - d.m_dOriginEasting;
  const double dH = d.m_dSecondElevation - d.m_dOriginElevation;
  const double run = std::sqrt(dN * dN + dE * dE);
  // Equal heights give a grade of 0 without dividing, so the run may be 0 here.
  if (dH == 0)
    d.m_dMainfallGrade = 0;
  else if (run > 0)
    d.m_dMainfallGrade = dH / run;
  else
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Point1 and Point2 have the same Northing and Easting!");
  // East is the first argument, so the angle counts from north towards east. Due west gives -90
  // degrees, normalised to 270. Without an east part the result is set directly: south is pi,
  // otherwise 0.
  d.m_dAzimuth = dE != 0 ? Normalise(std::atan2(dE, dN)) : (dN < 0 ? M_PI : 0);
  // The edits are written only if their windows exist; the record gets the values in either case.
  if (m_plain[6].m_hWnd)
    SetDoubleToWindow(&m_plain[6], d.m_dAzimuth * 180 / M_PI, m_azimuthFormatter, &kUnitScale, true);
  if (m_pGrade->m_hWnd && d.m_dMainfallGrade != kNoValue) m_pGrade->SetSlope(d.m_dMainfallGrade, true);
}

// Keys 3 and 4 act on the edit or the position without storing the page. The other keys store the
// current page first, then change the page or the mode.
void CDesignSlopeDialog::SoftkeyReleased(int index) {
  if (index == 3) {
    // A slope edit with the focus takes the key before the blade focus does. The comparison with
    // the three edits is also what makes the cast below valid.
    if (GetFocus() == m_pGrade.get() || GetFocus() == m_pLeft.get() || GetFocus() == m_pRight.get()) {
      static_cast<CSlope_Edit*>(GetFocus())->SetLevel();
    } else if (m_bFocusSelectable) {
      CycleBladeFocus();
    }
  } else if (index == 4) {
    if (GetFocus() == m_pLeft.get() || GetFocus() == m_pRight.get()) {
      static_cast<CSlope_Edit*>(GetFocus())->ToggleSign();
    } else if (m_pPosition && m_bHighAccuracy && m_nPage < 2) {
      const CKelvorRegKey* navigation = GetNavigationRegKey();
      const C3DCoord& point =
          m_pPosition->GetFocusPoint(navigation ? navigation->GetByte(regid::Navigation::BladeFocus) : 0);
      // The point goes into the page's own three edits. A machine coordinate's y is the northing,
      // x the easting and z the elevation.
      const int base = m_nPage == 0 ? 0 : 3;
      SetDoubleToWindow(&m_plain[base], point.y, m_formatter, &m_formatter.m_dScale, false);
      SetDoubleToWindow(&m_plain[base + 1], point.x, m_formatter, &m_formatter.m_dScale, false);
      SetDoubleToWindow(&m_plain[base + 2], point.z, m_formatter, &m_formatter.m_dScale, false);
      m_plain[base].SetFocus();
    }
  } else {
    // A value that cannot be read keeps the operator on the page, so no page is left with input
    // the record does not have. Blanks are allowed here.
    if (!CheckPage(m_nPage, false)) return;
    if (index == 0) {
      ShowPage(0);
    } else if (index == 1) {
      // The same key leads to the second point or to direction and grade, whichever completes the
      // design in the current mode.
      ShowPage(m_bTwoPoints ? 1 : 2);
    } else if (index == 2) {
      ShowPage(3);
    } else if (index == 5) {
      // Pages 1 and 2 stand for each other in the two modes, so a change made on one of them moves
      // to its counterpart. Pages 0 and 3 exist in both modes and stay in front.
      m_bTwoPoints = !m_bTwoPoints;
      if (m_bTwoPoints && m_nPage == 2)
        ShowPage(1);
      else if (!m_bTwoPoints && m_nPage == 1)
        ShowPage(2);
    }
  }
  RefreshLabels();
}

// The accuracy comes from the position's own status, so the two always belong together. A null
// position or status turns both position keys off.
void CDesignSlopeDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  m_pPosition = position;
  const auto& status = position ? position->GetStatus() : nullptr;
  m_bHighAccuracy = status && status->IsHighAccuracy();
  m_bFocusSelectable = m_bHighAccuracy;
  RefreshLabels();
}

bool CDesignSlopeDialog::DiffersFromOpening() {
  const double openings[7] = {m_opening.m_dOriginNorthing,
                              m_opening.m_dOriginEasting,
                              m_opening.m_dOriginElevation,
                              m_opening.m_dSecondNorthing,
                              m_opening.m_dSecondEasting,
                              m_opening.m_dSecondElevation,
                              m_opening.m_dAzimuth == kNoValue ? kNoValue : m_opening.m_dAzimuth * 180 / M_PI};
  for (int i = 0; i < 7; ++i) {
    const CDialogDistanceValueScalerFormatter plain;
    // The modify flag is required here, so the rounding of an untouched edit is not taken for a
    // change.
    if (EditDiffers(&m_plain[i], i == 6 ? plain : m_formatter, openings[i], true)) return true;
  }
  const auto slopeDiffers = [](CSlope_Edit& edit, double opening, bool needModified) {
    if (!edit.m_hWnd || (needModified && !edit.SendMessage(EM_GETMODIFY, 0, 0))) return false;
    double slope = kNoValue;
    // A slope that cannot be read counts as blank; against an opening value that is a change.
    if (edit.GetSlope(&slope) != eSlopeValid) slope = kNoValue;
    if (slope == kNoValue || opening == kNoValue) return slope != opening;
    return std::fabs(slope - opening) >= kChange;
  };
  // Each slope edit is compared with the value it showed on opening (rounded to its decimals),
  // so that an untouched slope counts as unchanged.
  const auto shown = [this](int which, double opening) {
    return m_slopeShown[which] != kNoValue ? m_slopeShown[which] : opening;
  };
  // The grade also needs its modify flag, while the left and right slopes go by their value alone.
  // The left opening value changes its sign to match what the edit shows.
  return slopeDiffers(*m_pGrade, shown(0, m_opening.m_dMainfallGrade), true) ||
         slopeDiffers(*m_pLeft, shown(1, m_opening.m_dLeftGrade == kNoValue ? kNoValue : -m_opening.m_dLeftGrade),
                      false) ||
         slopeDiffers(*m_pRight, shown(2, m_opening.m_dRightGrade), false);
}

// Works on a copy, because the file needs angles and the dialog goes on with gradients if saving
// fails. A grade of 0.02 is stored as an angle of about 0.019997 radians.
bool CDesignSlopeDialog::WriteDesign() {
  CPlaneDesign record = *m_pDesign;
  record.m_nType = m_bTwoPoints ? ePlaneDualSlopeByPoints : ePlaneDualSlopeByAzimuth;
  // The marker for "no value" would turn into an ordinary angle here. The final checks in OnOK see
  // to it that the slopes are present.
  record.m_dMainfallAngle = std::atan(record.m_dMainfallGrade);
  record.m_dLeftAngle = std::atan(record.m_dLeftGrade);
  record.m_dRightAngle = std::atan(record.m_dRightGrade);
  return WriteDesignFile(m_strPath, record, "Slope file %s was successfully saved.", "FAILED to save slope file %s.");
}

void CDesignSlopeDialog::OnOK() {
  // With the second point in front, its edits are stored first, so the check of the first point
  // compares against the current second point and not an older one.
  if (!CheckPage(m_nPage == 1 ? 1 : 0, true) || !CheckPage(0, true)) return;
  // Then the page that completes the design in this mode, and the crossfalls. The first failing
  // page stops the rest, so the operator gets one message at a time.
  if (!CheckPage(m_bTwoPoints ? 1 : 2, true) || !CheckPage(3, true)) {
    RefreshLabels();
    return;
  }
  // Both points are final now, so grade and azimuth are derived once more before they are written.
  if (m_bTwoPoints) ComputeFromPoints();
  const bool changed = DiffersFromOpening();
  bool written = true;
  if (m_bEditing) {
    written = WriteDesign();
  } else {
    CDesignNameDialog name(this);
    // The mode decides which kind of slope the name dialog is told.
    if (name.Run(m_nLargest, m_bTwoPoints ? CDesignNameDialog::kSlopeByPoints : CDesignNameDialog::kSlopeByDirection) !=
        IDOK)
      return;
    m_strName = name.GetDesignName();
    if (m_pCreated) *m_pCreated = m_strName;
    // The name must be in the record before WriteDesign copies it.
    m_pDesign->m_strName = m_strName;
    m_strPath = name.GetFilePath();
    const bool design = WriteDesign();
    const bool configuration = WriteReceiverConfiguration(m_strPath);
    // As for a level surface, both files must be written; otherwise the dialog stays open and the
    // next proposal counts from a higher number.
    if (!design || !configuration) {
      ++m_nLargest;
      return;
    }
  }
  // A design that could not be written did not change: the old one must not be reloaded as edited.
  m_bChanged = written && changed;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CDesignSlopeDialog::OnCancel() {
  // The comparison reads the edits as they are, so input on a page that was not stored yet also
  // brings up the question.
  if (DiffersFromOpening() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace design
