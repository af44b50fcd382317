/*
 * Shows and stores the vertical offsets of the active guidance method on up to three lines, one of
 * them tied to the working surface chosen for 3D methods. The settings are loaded into the lines
 * at opening; OK validates the edits, collects them in one change set and commits it. Closing may
 * then have to wait for the layered lift to reload or for the masts to answer, and message
 * handlers, timers or OnCancel end that wait. Meanwhile m_bReloadAwaited and m_pRequest record
 * what must be undone: positions resumed, the request withdrawn. The opening offsets are kept so
 * that a failed mast move can restore them.
 */
#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/guidance/WorkingSurfaceDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MachinePositionPublishing.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/handlers/LiftRequests.h"
#include "settings/AppSettings.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace guidance {

namespace {

// Marks "no value" for offsets, references and stored increments. It is a finite number, so
// std::isfinite accepts it and it has to be compared for explicitly.
constexpr double kNone = 1e308;
constexpr UINT kRangeText = 1235;
constexpr UINT kRestoredText = 21790;
constexpr int kWorkingSurfaceKey = 0;
constexpr int kNegateKey = 2;
constexpr int kPlusKey = 3;
constexpr int kMinusKey = 4;
constexpr int kSetKey = 5;
constexpr int kWorkingSurfaceOption = 97;
constexpr unsigned int kLineworkUnusable = 62;
constexpr unsigned int kDesignLoaded = 6;
constexpr unsigned int kElementChanged = 7;
constexpr int kLayeredLiftEntities = 1;

// The controls of each line: letter, label, edit, unit.
struct SLineControls {
  int letter;
  int label;
  int edit;
  int unit;
};
// Indexed by the same line numbers as m_lines, so the rows must stay in the order of the line
// constants and there must be eLineCount of them.
constexpr SLineControls kControls[] = {{835, 802, 839, 829}, {831, 798, 838, 830}, {834, 799, 836, 833}};

// Both method tests are range checks: they depend on the order of the enumerators, and a method
// inserted between the two bounds counts as a member of the group.
bool Is3DMethod(int method) { return method >= eVGM3DCentre && method <= eVGM3DCrossSlope; }
bool IsLiftMethod(int method) { return method >= eVGMLiftCrossSlope && method <= eVGMLift; }
bool HasDesignModel() { return ReadByte(ESection::eNavigation, regid::Navigation::Model) != 0; }

// Gives an empty string when the control does not exist; longer texts are cut to the 127
// characters that fit.
std::string DlgText(HWND dialog, int control) {
  char text[128] = {};
  if (HWND window = ::GetDlgItem(dialog, control)) ::GetWindowText(window, text, sizeof text);
  return text;
}

void ShowControl(HWND dialog, int control, bool shown) {
  if (HWND window = ::GetDlgItem(dialog, control)) ::ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
}

// The layered lift's own alignments: deselected when the working surface stops being a layered lift.
bool IsLayeredLiftElement(LONG id) { return id == 1000 || id == 1001 || id == 2000 || id == 2001; }

}  // namespace

CVerticalOffsetDialog::CVerticalOffsetDialog() : CSubscribingDialog(kDialogId, nullptr) {}

CVerticalOffsetDialog::~CVerticalOffsetDialog() {
  // The masts must not drive on, nor positions stay held back, once the dialog has gone.
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  // StopReload clears this flag, so a dialog that already went through OnBeforeDestroy or
  // OnShutdown does not resume the positions a second time here.
  if (m_bReloadAwaited) ResumeMachinePositionPublishing();
  if (m_bReloadAwaited) UnsubscribeFromMessage<CPlanViewDesignEntities>(this);
  m_pMessage.reset();
}

void CVerticalOffsetDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kPicture, m_picture);
}

std::string CVerticalOffsetDialog::GetLetter(int line) const { return DlgText(m_hWnd, kControls[line].letter); }
std::string CVerticalOffsetDialog::GetLabel(int line) const { return DlgText(m_hWnd, kControls[line].label); }

bool CVerticalOffsetDialog::IsMessageShown() const { return m_pMessage && m_pMessage->IsShown(); }

// Empty while no message is up; otherwise the main text, with the secondary text on a second line
// if there is one.
std::string CVerticalOffsetDialog::GetMessageText() const {
  std::string text, secondary;
  if (IsMessageShown()) m_pMessage->GetTexts(&text, &secondary);
  return secondary.empty() ? text : text + "\n" + secondary;
}

void CVerticalOffsetDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  m_nDistanceUnits = GetDistanceUnits();
  m_formatter.UpdateFromDistanceUnits();
  for (int line = 0; line < eLineCount; ++line) m_lines[line].m_edit.Attach(kControls[line].edit, this, kSignedDecimal);
  // Taken before LoadLines runs, because LoadSurfaceLine overwrites the letter of the surface line
  // with one of these two.
  m_strLetterB = DlgText(m_hWnd, kControls[eLineB].letter);
  m_strLetterC = DlgText(m_hWnd, kControls[eLineSurface].letter);
  const CVerticalGuidanceSettings settings;
  m_nMethod = settings.GetVerticalGuidanceMethod();
  m_nLeft = settings.GetLeftSensorType();
  m_nRight = settings.GetRightSensorType();
  m_b3D = Is3DMethod(m_nMethod);
  // m_nKind follows the operator's choice in the working surface dialog, while m_nKindAtOpen stays
  // fixed, so that Apply can tell whether the kind was changed since opening.
  m_nKind = m_nKindAtOpen = settings.GetVerticalOffsetAppliedTo();
  m_nReferenceSurface = static_cast<BYTE>(settings.GetReferenceSurfaceID());
  m_dLayeredLiftAtOpen = settings.GetLayeredLiftValue();
  if (GetVerticalGuidanceMachine()->Is3DSystem()) {
    const std::string caption = LoadResourceString(281);
    ::SetWindowText(m_hWnd, caption.c_str());
    GetDialogSheet().SetWindowText(caption.c_str());
  }
  // A 3D method has nothing to refer to without a design model, so the whole sheet ends here,
  // before any line is loaded.
  if (m_b3D && !HasDesignModel()) {
    GetDialogSheet().EndDialog(IDCANCEL);
    return;
  }
  SetSoftkeys();
  LoadLines();
  for (int line = 0; line < eLineCount; ++line) {
    // The setter is kept with the value because the surface line can change its kind, and so its
    // setter, before RestoreOpeningOffsets needs to write the old value back.
    m_adOpening[line] = m_lines[line].m_dValue;
    m_aOpeningSetters[line] = m_lines[line].m_setter;
  }
}

void CVerticalOffsetDialog::OnBeforeDestroy() {
  // Withdraws a request that is still running. FinishMastRequest clears m_pRequest before it
  // closes the dialog, so a finished request is not withdrawn here.
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_pRequestTimer.reset();
  StopReload();
  CSubscribingDialog::OnBeforeDestroy();
}

void CVerticalOffsetDialog::OnShutdown() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  StopReload();
  CSubscribingDialog::OnShutdown();
}

void CVerticalOffsetDialog::SetSoftkeys() {
  const bool surfaceKey = m_b3D && design::IsDesignOptionEnabled(kWorkingSurfaceOption);
  // An empty caption marks the key as unavailable: SoftkeyReleased opens the working surface
  // dialog only when the caption has text.
  design::SetDesignSoftkey(*this, kWorkingSurfaceKey, surfaceKey ? LoadResourceString(2595) : std::string(),
                           design::GetDesignOptionColour(kWorkingSurfaceOption));
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> negate = keys->GetButton(kNegateKey)) {
      negate->DeleteBitmaps();
      negate->SetBitmapId(kNegateBitmap);
      negate->SetCaption(std::string(), 0);
    }
  std::string set;
  // The caption follows the same test as the key's action in SoftkeyReleased: lift methods go back
  // to the reference offset, the others to zero. The two tests must be kept in step.
  if (IsLiftMethod(m_nMethod)) {
    set = LoadResourceString(3431);
  } else {
    set = LoadResourceString(20285);
    const size_t at = set.find("%1");
    // Puts a zero with the unit's number of decimals into the caption, for example "0.000" for
    // distance unit 1 and "0.00" for the others.
    if (at != std::string::npos) set.replace(at, 2, m_nDistanceUnits == 1 ? "0.000" : "0.00");
  }
  design::SetDesignSoftkey(*this, kSetKey, set);
}

void CVerticalOffsetDialog::ShowLine(int line, bool shown) {
  // m_bShown means more than visibility: validation, storing and focus handling skip a line while
  // it is false.
  m_lines[line].m_bShown = shown;
  const SLineControls& c = kControls[line];
  for (int control : {c.letter, c.label, c.edit, c.unit}) ShowControl(m_hWnd, control, shown);
  if (line == eLineSurface) {
    ShowControl(m_hWnd, kSurfaceGroup, shown);
    // The static text is hidden whichever way the line is switched; LoadSurfaceLine shows it again
    // afterwards for a reference surface, so that call has to come after this one.
    ShowControl(m_hWnd, kSurfaceStatic, false);
  }
}

// Fills a line and makes it editable. The setter later writes the line's value on OK; reference is
// what the set key offers for lift methods, or kNone when there is none.
void CVerticalOffsetDialog::SetLine(int line, UINT label, VerticalApply setter, double value, double reference) {
  SLine& l = m_lines[line];
  l.m_setter = setter;
  l.m_dValue = l.m_dInitial = value;
  l.m_dReference = reference;
  ShowLine(line, true);
  ::SetDlgItemText(m_hWnd, kControls[line].label, LoadResourceString(label).c_str());
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(m_nDistanceUnits, false, &units);
  ::SetDlgItemText(m_hWnd, kControls[line].unit, units.m_strLabel.c_str());
  ShowValue(l.m_edit, value);
  // Read back from the edit, so that Validate compares against exactly what the control displays
  // after rounding.
  l.m_strShown = WindowText(l.m_edit);
  l.m_edit.SetModify(FALSE);
}

void CVerticalOffsetDialog::LoadLines() {
  const CVerticalGuidanceSettings settings;
  // Clears all lines first, so nothing from an earlier load survives on a line that the current
  // method does not use.
  for (int line = 0; line < eLineCount; ++line) {
    m_lines[line].Reset();
    ShowLine(line, false);
  }
  const bool leftSonic = m_nLeft == eGuidanceSourceSonic;
  const bool rightSonic = m_nRight == eGuidanceSourceSonic;
  const bool leftLaser = m_nLeft == eGuidanceSourceLaser;
  const bool rightLaser = m_nRight == eGuidanceSourceLaser;
  switch (m_nMethod) {
    case eVGM3DLift: {
      SetLine(eLineA, 2951, &Apply3DVerticalOffset, settings.Get3DVerticalOffset(), kNone);
      // With the design on the left side the lift sensor is on the right, and the other way round.
      // For example, 3D on the left and sonic on the right puts the right sonic lift offset on
      // line B.
      const bool right = m_nLeft == eGuidanceSource3D;
      if (leftSonic || rightSonic)
        SetLine(eLineB, 3052, right ? &ApplyRightSonicLiftOffset : &ApplyLeftSonicLiftOffset,
                right ? settings.GetRightSonicLiftVerticalOffset() : settings.GetLeftSonicLiftVerticalOffset(), kNone);
      else
        SetLine(eLineB, 3053, right ? &ApplyRightLaserLiftOffset : &ApplyLeftLaserLiftOffset,
                right ? settings.GetRightLaserLiftVerticalOffset() : settings.GetLeftLaserLiftVerticalOffset(), kNone);
      break;
    }
    case eVGMLiftCrossSlope:
    case eVGMLift:
      // The first match wins: sonic before laser, and left before right within each. With no match
      // line A stays hidden and only the trace tells why.
      if (leftSonic)
        SetLine(eLineA, 3052, &ApplyLeftSonicLiftOffset, settings.GetLeftSonicLiftVerticalOffset(),
                settings.GetLeftSonicReferenceOffset());
      else if (rightSonic)
        SetLine(eLineA, 3052, &ApplyRightSonicLiftOffset, settings.GetRightSonicLiftVerticalOffset(),
                settings.GetRightSonicReferenceOffset());
      else if (leftLaser)
        SetLine(eLineA, 3053, &ApplyLeftLaserLiftOffset, settings.GetLeftLaserLiftVerticalOffset(),
                settings.GetLeftLaserReferenceOffset());
      else if (rightLaser)
        SetLine(eLineA, 3053, &ApplyRightLaserLiftOffset, settings.GetRightLaserLiftVerticalOffset(),
                settings.GetRightLaserReferenceOffset());
      else
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "%s",
                           "Unexpected sensors for vertical guidance method");
      break;
    case eVGMLiftLiftIndependent:
      if (leftSonic)
        SetLine(eLineA, 2822, &ApplyLeftSonicLiftOffset, settings.GetLeftSonicLiftVerticalOffset(),
                settings.GetLeftSonicReferenceOffset());
      else
        SetLine(eLineA, 2823, &ApplyLeftLaserLiftOffset, settings.GetLeftLaserLiftVerticalOffset(),
                settings.GetLeftLaserReferenceOffset());
      if (rightSonic)
        SetLine(eLineB, 2824, &ApplyRightSonicLiftOffset, settings.GetRightSonicLiftVerticalOffset(),
                settings.GetRightSonicReferenceOffset());
      else
        SetLine(eLineB, 2825, &ApplyRightLaserLiftOffset, settings.GetRightLaserLiftVerticalOffset(),
                settings.GetRightLaserReferenceOffset());
      break;
    case eVGMLiftLiftLinked:
      SetLine(eLineA, 3053, &ApplyLeftLaserLiftOffset, settings.GetLeftLaserLiftVerticalOffset(),
              settings.GetLeftLaserReferenceOffset());
      break;
    default:
      // The remaining 3D methods have just the one design offset; a method that is not 3D leaves
      // both guidance lines hidden.
      if (m_b3D) SetLine(eLineA, 2951, &Apply3DVerticalOffset, settings.Get3DVerticalOffset(), kNone);
      break;
  }
  // Has to follow the switch, since the letter of the surface line depends on whether line B is
  // shown.
  LoadSurfaceLine();
  LoadPicture();
  SLine& target = m_lines[eLineSurface].m_bShown ? m_lines[eLineSurface] : m_lines[eLineA];
  if (target.m_edit.m_hWnd && (m_lines[eLineSurface].m_bShown || m_lines[eLineA].m_bShown)) {
    // Both positions lie past the end of the text, which puts the caret behind the last character
    // without selecting anything.
    target.m_edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
    target.m_edit.SetFocus();
  }
  // Called directly as well, so that the increment and the plus and minus captions are set even
  // when no edit received the focus.
  OnFocusChanged();
}

// Rebuilds only the surface line, so it can also run after the working surface was changed,
// without touching what was typed on the other two lines.
void CVerticalOffsetDialog::LoadSurfaceLine() {
  m_lines[eLineSurface].Reset();
  ShowLine(eLineSurface, false);
  // Working surfaces apply to 3D methods only; for the others the line stays hidden.
  if (!m_b3D) return;
  const CVerticalGuidanceSettings settings;
  switch (m_nKind) {
    case eSurfaceReference: {
      // Shows the letter, label and group through ShowLine, then takes the edit and unit away
      // again and puts the static text with the surface's name and offset in their place.
      ShowLine(eLineSurface, true);
      m_lines[eLineSurface].m_bShown = false;  // nothing to edit: the value stays "no value"
      ShowControl(m_hWnd, kControls[eLineSurface].edit, false);
      ShowControl(m_hWnd, kControls[eLineSurface].unit, false);
      ShowControl(m_hWnd, kSurfaceStatic, true);
      ::SetDlgItemText(m_hWnd, kControls[eLineSurface].label, LoadResourceString(2582).c_str());
      std::string text = " ";
      // Until a surface list has been received the text stays a single blank.
      if (const auto list = KeepLatestMessage::GetLatest<CReferenceSurfaceList>(0).Get()) {
        const CReferenceSurfaceEntry& entry = list->GetEntry(m_nReferenceSurface);
        text += entry.m_strName + " " + FormatDistanceText(entry.m_dOffset, true);
      }
      ::SetDlgItemText(m_hWnd, kSurfaceStatic, text.c_str());
      break;
    }
    case eSurfaceLayeredLift:
      SetLine(eLineSurface, 2581, &ApplyLayeredLift, settings.GetLayeredLiftValue(), kNone);
      break;
    case eSurfacePerpendicularOffset:
      SetLine(eLineSurface, 2603, &ApplyPerpendicularLift, settings.GetPerpendicularLift(), kNone);
      break;
    case eSurfaceVerticalOffset:
      SetLine(eLineSurface, 2607, &ApplyVerticalLift, settings.GetVerticalLift(), kNone);
      break;
    // The design itself as working surface has no offset of its own, so the line stays hidden.
    default: break;
  }
  ::SetDlgItemText(m_hWnd, kControls[eLineSurface].letter,
                   (m_lines[eLineB].m_bShown ? m_strLetterC : m_strLetterB).c_str());
}

// Chooses the picture from the method, the side that follows the design, the working surface and
// the sign of the target cross slope.
void CVerticalOffsetDialog::LoadPicture() {
  const bool design = m_nKind == eSurfaceDesign;
  const bool left3D = m_nLeft == eGuidanceSource3D;
  // The target cross slope as negative (0), level (1) or positive (2) at the shown precision.
  const double percent = 100.0 * std::tan(CVerticalGuidanceSettings().GetEffectiveTargetCrossSlope());
  // 0.005 is half of the second decimal, so a slope that would read 0.00 counts as level: 0.004
  // percent gives 1, 2 percent gives 2 and -2 percent gives 0. A value that is not finite also
  // counts as level.
  const int slope = !std::isfinite(percent) || std::fabs(percent) < 0.005 ? 1 : percent < 0 ? 0 : 2;
  // Positive, negative, level.
  const auto bySlope = [slope](UINT positive, UINT negative, UINT level) {
    return slope == 2 ? positive : slope == 0 ? negative : level;
  };
  UINT id = 0;
  if (m_nMethod >= eVGM3DCentre && m_nMethod <= eVGM3DCustomTwo)
    id = design ? 442 : 443;
  else if (m_nMethod == eVGM3DLift)
    id = design ? (left3D ? 458 : 459) : (left3D ? 460 : 461);
  else if (m_nMethod == eVGM3DCrossSlope)
    id = design ? (left3D ? bySlope(446, 447, 448) : bySlope(452, 453, 454))
                : (left3D ? bySlope(449, 450, 451) : bySlope(455, 456, 457));
  else if (m_nMethod == eVGMLiftCrossSlope)
    id = m_nLeft == eGuidanceSourceCrossSlope ? bySlope(465, 466, 467) : bySlope(462, 463, 464);
  else if (m_nMethod == eVGMLiftLiftIndependent)
    id = 444;
  else if (m_nMethod == eVGMLiftLiftLinked)
    id = 445;
  else if (m_nMethod == eVGMLift)
    id = GetVerticalGuidanceMachine()->GetMastSensorType() == eSingle2D ? 445
         : m_nLeft != eGuidanceSourceNone                               ? 464
                                                                        : 467;
  // An id of 0 means that no picture fits the method; the control is then hidden and its last
  // bitmap left alone.
  m_nPicture = id;
  if (id) m_picture.SetBitmap(id);
  ShowControl(m_hWnd, kPicture, id != 0);
}

// Compares window objects, not handles. Gives -1 when the focus is elsewhere or on a line that is
// not editable, such as a reference surface.
int CVerticalOffsetDialog::FocusedLine() {
  const CWnd* focus = GetFocus();
  for (int line = 0; line < eLineCount; ++line)
    if (m_lines[line].m_bShown && focus == &m_lines[line].m_edit) return line;
  return -1;
}

void CVerticalOffsetDialog::OnFocusChanged() {
  const int line = FocusedLine();
  const double scale = GetDisplayScale();
  if (line == eLineSurface) {
    // Already in display units, so no scale is applied, unlike the stored increment below.
    m_dIncrement = m_nDistanceUnits == 1 ? 0.01 : 0.05;
  } else {
    const double stored = GetVerticalGuidanceKeys().VerticalOffsetAdjustmentEntry.GetValue();
    if (stored == kNone || !std::isfinite(stored)) {
      m_dIncrement = m_nDistanceUnits == 1 ? 0.01 : 0.05;
    } else {
      const int decimals = m_formatter.m_nMaxDecimals >= 0 ? m_formatter.m_nMaxDecimals : 3;
      const double factor = std::pow(10.0, decimals);
      // Converts the stored increment to display units and rounds it to the decimals the edit can
      // show, so a step never adds hidden digits. For example, 0.0127 at scale 1 and three
      // decimals becomes round(12.7) / 1000 = 0.013.
      m_dIncrement = std::round(stored * scale * factor) / factor;
    }
  }
  char plus[32] = {};
  snprintf(plus, sizeof plus, m_nDistanceUnits == 1 ? "+%#.3f" : "+%#.2f", m_dIncrement);
  design::SetDesignSoftkey(*this, kPlusKey, plus);
  // Skips the leading plus sign, so both captions show the same digits: "+0.05" gives "-0.05".
  design::SetDesignSoftkey(*this, kMinusKey, "-" + std::string(plus + 1));
}

BOOL CVerticalOffsetDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The increment depends on which line has the focus, so it is worked out again each time one of
  // the three edits receives it.
  if (HIWORD(wParam) == EN_SETFOCUS) {
    for (const SLineControls& c : kControls)
      if (LOWORD(wParam) == c.edit) {
        OnFocusChanged();
        return TRUE;
      }
  }
  return CSubscribingDialog::OnCommand(wParam, lParam);
}

void CVerticalOffsetDialog::SoftkeyReleased(int index) {
  // Keys are ignored while the dialog is busy, so the values cannot be altered under a running
  // request.
  if (IsBusy()) return;
  if (index == kWorkingSurfaceKey) {
    CSoftkeyButtonArray* keys = GetSoftkeyButtons();
    std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
    if (button && !button->GetCaption().empty()) RunWorkingSurfaceDialog();
    return;
  }
  const int line = FocusedLine();
  if (line < 0) return;
  CQM_Edit& edit = m_lines[line].m_edit;
  // One settings key supplies the range for the softkeys on all lines, whichever sensor the line
  // belongs to.
  const store::CKeyID<double>& range = GetVerticalGuidanceKeys().LeftLaserReferenceOffset;
  switch (index) {
    case kNegateKey: {
      char text[64] = {};
      ::GetWindowText(edit.m_hWnd, text, sizeof text);
      // Text that is not a number yields kNone, and the key then leaves it as it is.
      if (StringToDouble(text, kNone) != kNone) ShowIfValid(edit, -GetEditValue(edit), range);
      break;
    }
    case kPlusKey: IncrementKey(edit, m_dIncrement, range); break;
    case kMinusKey: IncrementKey(edit, -m_dIncrement, range); break;
    case kSetKey: {
      const double reference = m_lines[line].m_dReference;
      if (IsLiftMethod(m_nMethod)) {
        // A lift line returns to its sensor's reference offset; without a reference the text is
        // left as it is.
        if (reference != kNone) ShowIfValid(edit, reference, range);
      } else {
        ShowIfValid(edit, 0.0, range);
      }
      break;
    }
    default: break;
  }
  edit.SetModify(TRUE);
}

// Checks the shown lines and moves their edits into m_dValue. In silent mode a bad entry is passed
// over; otherwise the first one stops the check and keeps the dialog open.
bool CVerticalOffsetDialog::Validate(bool silent) {
  const double low = -kLimit;
  const double high = kLimit;
  const double decimals = kNone;
  for (int line = 0; line < eLineCount; ++line) {
    SLine& l = m_lines[line];
    if (!l.m_bShown) continue;
    // The text comparison that follows protects the full precision: a loaded 0.12345 shown as
    // 0.123 remains 0.12345. Typing the same digits again has the same effect, since only the text
    // is compared.
    if (!ValidateEditAgainstLimits(&l.m_edit, kRangeText, &low, &high, &low, &high, m_formatter, false, silent)) {
      if (silent) continue;  // keeps its loaded value
      return false;
    }
    // An edit that still shows its loaded value keeps that value in full: it is shown rounded to
    // the distance unit's decimals.
    if (l.m_dInitial != kNone && WindowText(l.m_edit) == l.m_strShown)
      l.m_dValue = l.m_dInitial;
    else
      l.m_dValue = GetDoubleFromWindow(&l.m_edit, &m_formatter.m_dScale, &decimals);
  }
  return true;
}

void CVerticalOffsetDialog::OnOK() {
  if (IsBusy()) return;
  if (!Validate(false)) return;
  {
    // All lines go into one change set, so their values are committed together by Apply.
    store::CChangeSet changes;
    const CVerticalGuidanceSettings settings;
    for (const SLine& line : m_lines)
      if (line.m_bShown && line.m_dValue != kNone && line.m_setter) line.m_setter(settings, line.m_dValue, &changes);
    Apply(changes);
  }
  // Closes at once only if Apply left nothing to wait for. Otherwise the handler of the awaited
  // answer closes the dialog later, through the base class, so that validation and Apply do not
  // run twice.
  if (!IsMessageShown() && !m_pRequest) CSubscribingDialog::OnOK();
}

void CVerticalOffsetDialog::Apply(store::CChangeSet& changes) {
  const bool kindChanged = m_nKind != m_nKindAtOpen;
  // If the layered lift is not being edited this equals the opening value, so the comparison below
  // finds no change.
  const double layered = m_nKind == eSurfaceLayeredLift && m_lines[eLineSurface].m_bShown
                             ? m_lines[eLineSurface].m_dValue
                             : m_dLayeredLiftAtOpen;
  // A reload is awaited when the layered lift was newly chosen or its value moved, for example
  // from 0.200 to 0.250. Any other change needs no answer from the design.
  if (m_nKind == eSurfaceLayeredLift && (kindChanged || std::fabs(layered - m_dLayeredLiftAtOpen) >= 1e-9)) {
    // Read-only rather than disabled: the focus, and with it Esc, stays in the dialog.
    for (SLine& line : m_lines)
      if (line.m_edit.m_hWnd) ::SendMessage(line.m_edit.m_hWnd, EM_SETREADONLY, TRUE, 0);
    ShowMessage(2144, 0);
    // Must be paired with one resume, which StopReload performs as long as m_bReloadAwaited is
    // set.
    SuspendMachinePositionPublishing();
    if (m_bReloadAwaited) UnsubscribeFromMessage<CPlanViewDesignEntities>(this);
    SubscribeToMessage<CPlanViewDesignEntities>(this);
    m_bReloadAwaited = true;
    // Positions are never held back for good: without the design's answer the dialog gives up.
    m_pReloadTimer = StartWindowTimer(m_hWnd, kReloadTimeoutMs, false);
  }
  // Comes after the subscription, so that an answer prompted by the new value cannot arrive before
  // the dialog is listening.
  changes.Commit();
  // Once the layered lift is left, its own alignments must not remain selected. The selection is
  // cleared and the change announced to the rest of the program.
  if (m_nKindAtOpen == eSurfaceLayeredLift && kindChanged) {
    int kind = 0;
    const LONG id = GetSelectedElementID(&kind);
    if (kind == 0 && IsLayeredLiftElement(id)) {
      SetSelectedElementID(0x7FFFFFFF, 3);
      PublishConfigurationChange(kElementChanged, 0);
    }
  }
  // Read after the commit, so that the requests below carry the new offsets.
  const CVerticalGuidanceSettings settings;
  const bool leftMast = m_nLeft == eGuidanceSourceLaser && GetVerticalGuidanceMachine()->IsLeftMastUW755();
  const bool rightMast = m_nRight == eGuidanceSourceLaser && GetVerticalGuidanceMachine()->IsRightMastUW755();
  if (leftMast || rightMast) {
    // While the reload message is up no mast request is started, as its message would replace the
    // one shown.
    if (IsMessageShown()) return;
    // Two answers are expected if both sides have such a mast, otherwise one. With other laser
    // receivers the request is sent without waiting, as m_pRequest stays empty and OnOK closes the
    // dialog.
    StartMastRequest(settings.GetLeftLaserLiftVerticalOffset(), settings.GetRightLaserLiftVerticalOffset(),
                     leftMast && rightMast ? 2 : 1);
  } else if (m_nLeft == eGuidanceSourceLaser || m_nRight == eGuidanceSourceLaser) {
    PublishRequest(new CVerticalOffsetRequest(LiftRequest::kReceiverVerticalOffset,
                                              settings.GetLeftLaserLiftVerticalOffset(),
                                              settings.GetRightLaserLiftVerticalOffset(), kRequestTimeoutMs));
  }
}

void CVerticalOffsetDialog::StartMastRequest(double leftOffset, double rightOffset, int expected) {
  // Saved before the message window appears, so that FinishMastRequest can return the focus to the
  // same edit.
  m_hFocusAtRequest = ::GetFocus();
  ShowMessage(1650, 20086);
  m_nExpected = expected;
  m_bFailed = false;
  m_lFailure = 0;
  m_bCancelling = false;
  m_pRequest = std::make_shared<const CVerticalOffsetRequest>(LiftRequest::kVerticalOffset, leftOffset, rightOffset,
                                                              kRequestTimeoutMs);
  // A mast that took the request and then fell silent must not leave the dialog waiting for
  // good: at the request's time-out it counts as failed.
  m_pRequestTimer = StartWindowTimer(m_hWnd, kRequestTimeoutMs, false);
  // Published last: an answer is matched against m_pRequest and counted in m_nExpected, so both
  // must be in place first.
  PublishSharedRequest(m_pRequest);
}

void CVerticalOffsetDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Answers to other requests, and late ones to a request already finished, are dropped here.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  if (m_nExpected > 0) --m_nExpected;
  if (response->m_lStatus != eResponseDone) {
    // Only a full success keeps the new offsets.
    if (!m_bFailed || response->m_lStatus == eLiftOutOfMastRange) m_lFailure = response->m_lStatus;
    m_bFailed = true;
  }
  // A failure does not end the wait early; the other mast's answer is still awaited, or the
  // time-out.
  if (m_nExpected == 0) FinishMastRequest();
}

void CVerticalOffsetDialog::FinishMastRequest() {
  m_pRequestTimer.reset();
  HideMessage();
  // Cleared before the dialog closes, or OnBeforeDestroy would withdraw a request that is already
  // finished.
  m_pRequest.reset();
  if (m_hFocusAtRequest && ::IsWindow(m_hFocusAtRequest)) ::SetFocus(m_hFocusAtRequest);
  // After a cancel the opening offsets return even if the masts reported success, and the dialog
  // closes as cancelled.
  if (m_bCancelling) {
    RestoreOpeningOffsets();
    CSubscribingDialog::OnCancel();
    return;
  }
  if (!m_bFailed) {
    CSubscribingDialog::OnOK();
    return;
  }
  // Only the settings are put back. The edits keep what was typed and the dialog stays open, so
  // the operator can correct the value and press OK again.
  RestoreOpeningOffsets();
  const std::string text = m_lFailure == eLiftOutOfMastRange
                               ? LoadResourceString(3430)
                               : std::string("Please check that the electric mast is operating properly.");
  ShowMessageBoxStrings(LoadResourceString(1502), text, LoadResourceString(kRestoredText) + LoadResourceString(20509));
}

void CVerticalOffsetDialog::RestoreOpeningOffsets() {
  store::CChangeSet changes;
  const CVerticalGuidanceSettings settings;
  // Lines that had no setter or no value at opening are skipped. If the surface was changed from
  // perpendicular to vertical offset, the old value still goes to the perpendicular one.
  for (int line = 0; line < eLineCount; ++line)
    if (m_aOpeningSetters[line] && m_adOpening[line] != kNone)
      m_aOpeningSetters[line](settings, m_adOpening[line], &changes);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s",
                     "Vertical offset not reached by the masts: the offsets at opening are restored");
}

void CVerticalOffsetDialog::StopReload() {
  m_pReloadTimer.reset();
  // Makes repeated calls harmless: closing, shutdown and the answer may each get here, but
  // positions resume once.
  if (!m_bReloadAwaited) return;
  m_bReloadAwaited = false;
  UnsubscribeFromMessage<CPlanViewDesignEntities>(this);
  ResumeMachinePositionPublishing();
}

void CVerticalOffsetDialog::ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> entities) {
  // Design entities of other kinds are ignored, since they do not show that the layered lift has
  // been reloaded.
  if (!entities || !m_bReloadAwaited || entities->GetKind() != kLayeredLiftEntities) return;
  StopReload();
  HideMessage();
  CSubscribingDialog::OnOK();
}

void CVerticalOffsetDialog::ShowMessage(UINT text, UINT secondary) {
  if (!m_pMessage) return;
  // A secondary text of 0 means none. OnCancel relies on this: a message without secondary text
  // cannot be cancelled.
  m_pMessage->Show(LoadResourceString(text), secondary ? LoadResourceString(secondary) : std::string());
}

void CVerticalOffsetDialog::HideMessage() {
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
}

// Depends on what is running: a reload is given up and the dialog closes, a mast request is
// withdrawn but its end awaited, and otherwise the operator is asked about unsaved edits.
void CVerticalOffsetDialog::OnCancel() {
  if (m_bReloadAwaited) {
    // The design's answer is not awaited for good: positions come back and the dialog closes.
    StopReload();
    HideMessage();
    CSubscribingDialog::OnCancel();
    return;
  }
  if (IsMessageShown() || m_pRequest) {
    std::string text, secondary;
    if (m_pMessage) m_pMessage->GetTexts(&text, &secondary);
    // The secondary text marks a message that may be cancelled. The replacement message has none,
    // and m_bCancelling is set, so a second Esc does nothing. The request timer keeps running,
    // which bounds the wait for the masts.
    if (m_pRequest && !m_bCancelling && !secondary.empty()) {
      PublishRequestUpdate(0, m_pRequest);
      m_bCancelling = true;
      HideMessage();
      ShowMessage(20084, 0);
    }
    return;
  }
  // Silent, so an invalid entry raises no message; it keeps its earlier value and does not count
  // as a change by itself.
  Validate(true);
  bool changed = false;
  for (const SLine& line : m_lines)
    changed = changed || (line.m_bShown && std::fabs(line.m_dValue - line.m_dInitial) >= 1e-9);
  // Any answer but OK keeps the dialog open with the edits as they are.
  if (changed && ShowMessageBox(20102, 20103, 20104) != IDOK) return;
  CSubscribingDialog::OnCancel();
}

LRESULT CVerticalOffsetDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && m_pRequestTimer && MatchesWindowTimer(m_pRequestTimer, wParam)) {
    m_pRequestTimer.reset();
    if (m_pRequest) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Vertical offset request %lu not answered in time",
                         static_cast<unsigned long>(m_pRequest->GetId()));
      // Must precede FinishMastRequest, which drops m_pRequest. If a cancel was under way, the
      // time-out completes it and the dialog closes.
      PublishRequestUpdate(0, m_pRequest);
      m_nExpected = 0;
      m_bFailed = true;
      m_lFailure = eResponseNoAnswerInTime;
      FinishMastRequest();
    }
    return 0;
  }
  if (message == kWindowTimerMessage && m_pReloadTimer && MatchesWindowTimer(m_pReloadTimer, wParam)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s",
                       "The layered lift reload did not answer in time: positions resume");
    // The values committed by Apply stay stored; only the wait ends, and the base class closes the
    // dialog without asking about changes.
    StopReload();
    HideMessage();
    CSubscribingDialog::OnCancel();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

void CVerticalOffsetDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  if (event && event->GetEvent() == static_cast<ESimpleUIEvent>(kLineworkUnusable)) {
    // Positions must resume before the dialog goes. The base class is called directly, so the
    // operator is not asked about unsaved edits.
    StopReload();
    CSubscribingDialog::OnCancel();
  }
}

void CVerticalOffsetDialog::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) {
  // Reacts only if no design model is left after the load; a new design in place of the old one
  // leaves the dialog open.
  if (change && change->GetEvent() == static_cast<EConfigurationChange>(kDesignLoaded) && !HasDesignModel()) {
    StopReload();
    CSubscribingDialog::OnCancel();
  }
}

void CVerticalOffsetDialog::RunWorkingSurfaceDialog() {
  // The dialog works on these copies, so cancelling it leaves the members unchanged. Confirming
  // the same choice also ends here, without reloading the line.
  int kind = m_nKind;
  BYTE surface = m_nReferenceSurface;
  CVerticalOffsetFromDialog dialog(this, kind, surface);
  if (dialog.DoModal() != IDOK || (kind == m_nKind && surface == m_nReferenceSurface)) return;
  {
    store::CChangeSet changes;
    const CVerticalGuidanceSettings settings;
    settings.SetVerticalOffsetAppliedTo(kind, &changes);
    settings.SetReferenceSurfaceID(surface, &changes);
  }
  // m_nKindAtOpen is deliberately left alone, as Apply compares against it on OK.
  m_nKind = kind;
  m_nReferenceSurface = surface;
  // The lines the operator typed in stay; the working surface line follows the new kind.
  LoadSurfaceLine();
  LoadPicture();
  // Same order of preference as in LoadLines: the surface line if it can be edited, otherwise line
  // A.
  SLine& target = m_lines[eLineSurface].m_bShown ? m_lines[eLineSurface] : m_lines[eLineA];
  if (target.m_bShown) target.m_edit.SetFocus();
  OnFocusChanged();
}

}  // namespace guidance
