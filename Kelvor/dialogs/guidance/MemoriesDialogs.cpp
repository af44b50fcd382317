/*
 * Edits the lists of depth, slope and dual slope memories, one kind per dialog, on a working copy.
 * OnAfterInit loads the copy and keeps a second one for comparison; typed text enters the current
 * memory through ReadEdits, and Rebuild then fills the list, the edits and the Delete key from the
 * copy. Soft keys, list clicks and step events from outside all take this path, and most read the
 * edits first so that typed text is not lost. OK saves only when something differs from what was
 * loaded, and Esc asks before dropping changes. Once loaded, the copy holds at least one memory
 * and the current index stays inside it.
 */
#include "Kelvor/dialogs/guidance/MemoriesDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/guidance/MemorySteps.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/access/SettingsExport.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace guidance {

namespace {

// Marks an absent number: a scale with this value counts as 1, and a depth or increment with it as
// not readable.
constexpr double kNone = 1e308;
// Two values closer than this count as equal, so tiny conversion differences do not pass for a
// change.
constexpr double kSame = 1e-9;
constexpr UINT kDepthRangeText = 83;
constexpr UINT kSlopeRangeText = 84;
constexpr int kUpKey = 0;
constexpr int kDownKey = 1;
constexpr int kDeleteKey = 2;
constexpr int kPlusKey = 3;
constexpr int kMinusKey = 4;
constexpr int kZeroKey = 5;
constexpr int kDualSlopeChange = 55;

int GradeUnits() { return ReadDisplayUnitsKey("Display.Units.Grade", 1); }

double ReadIncrement(const CRegEntryID& entry) {
  const CKelvorRegKey* navigation = GetNavigationRegKey();
  // A missing registry key, a value that is not finite and the marker for no value all end up as
  // an increment of 0.
  const double value = navigation ? navigation->GetDouble(entry) : 0;
  return std::isfinite(value) && std::abs(value) < kNone ? value : 0;
}

std::string RowName(const char* name, unsigned int number, bool padded) {
  char text[64];
  // Padding lines up the numbers of the two-column lists: memory 7 gives "Depth   7", while the
  // dual slope list shows "D. Slope 7". Longer text is cut to fit the buffer.
  std::snprintf(text, sizeof text, padded ? "%s %3u" : "%s %u", name, number);
  return text;
}

}  // namespace

// The slope formatter shows magnitudes: a falling grade gets its sign in front.
std::string FormatSignedSlope(const CSlope_Edit& edit, double angle, const std::string& symbol) {
  const double slope = std::tan(angle);
  const std::string magnitude = edit.FormatSlope(slope);
  // The minus needs a digit other than zero in the text, so a slight fall that rounds to 0.0 is
  // not shown as -0.0, and a text without digits gets no sign.
  return (slope < 0 && magnitude.find_first_of("123456789") != std::string::npos ? "-" : "") + magnitude + symbol;
}

void SetMemoryDialogSoftkey(CSoftkeyButtonArray* keys, int index, const std::string& caption, UINT bitmap) {
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  if (!button) return;
  // The old bitmaps go first, because a key may change from a picture to plain text; a bitmap
  // number of 0 leaves the caption alone.
  button->DeleteBitmaps();
  if (bitmap) button->SetBitmapId(bitmap);
  button->SetCaption(caption, 0);
  // InvalidateRect with a null window would redraw every window on the screen, so a button without
  // a window is skipped.
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

C2DHexMemoriesDialog::C2DHexMemoriesDialog(EKind kind, UINT templateId, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(templateId, parent), m_eKind(kind), m_nGradeUnits(GradeUnits()) {
  if (kind == EKind::eSlope) {
    // The single slope uses the same value control as the depth, so only one of m_pGrade and
    // m_depth may be attached to it.
    m_pGrade = std::make_unique<CSlope_Edit>(m_nGradeUnits, kValueEdit, kValueUnit, false, false);
  } else if (kind == EKind::eDualSlope) {
    m_pGrade = std::make_unique<CSlope_Edit>(m_nGradeUnits, kGradeEdit, kGradeUnit, false, false);
    // The cross slope is shown in the grade unit as well, not in the crossfall unit.
    m_pCross = std::make_unique<CSlope_Edit>(m_nGradeUnits, kCrossEdit, kCrossUnit, false, false);
  }
  m_dIncrement = kind == EKind::eDepth ? ReadDepthMemoryIncrement()
                                       : ReadIncrement(regid::Navigation::SlopeMemoryAdjustmentIncrement);
}

C2DHexMemoriesDialog::~C2DHexMemoriesDialog() = default;

// Only the depth kind has no m_pGrade, so its absence selects the depth edit.
CQM_Edit& C2DHexMemoriesDialog::GetValueEdit() { return m_pGrade ? *m_pGrade : m_depth; }
CListBox& C2DHexMemoriesDialog::GetList() {
  if (m_eKind == EKind::eDualSlope) return m_dualList;
  return m_list;
}

void C2DHexMemoriesDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, m_eKind == EKind::eDualSlope ? kDualList : kList, GetList());
  // In the slope kind this control belongs to m_pGrade, which attaches itself in its own exchange
  // below.
  if (m_eKind == EKind::eDepth) DDX_Control(exchange, kValueEdit, m_depth);
  if (m_pGrade) m_pGrade->DoDataExchange(exchange);
  if (m_pCross) m_pCross->DoDataExchange(exchange);
  if (m_eKind == EKind::eSlope) DDX_Control(exchange, kSlopePicture, m_picture);
  if (m_eKind == EKind::eDualSlope) {
    DDX_Control(exchange, kDualPicture, m_picture);
    DDX_Control(exchange, kGradeGlyph, m_gradeGlyph);
    DDX_Control(exchange, kCrossGlyph, m_crossGlyph);
  }
}

void C2DHexMemoriesDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  // The run screen leaves the memories to this dialog while it is open.
  PublishSimpleUIEvent(m_eKind == EKind::eDepth ? kDepthDialogEvent : kSlopeDialogEvent, 0);
  // Step events can arrive from here on; ProcessMessage ignores them until the memories are
  // loaded.
  m_uiEvents.Set(this);
  const CVerticalGuidanceSettings guidance;
  m_memories.clear();
  if (m_eKind == EKind::eDualSlope) {
    guidance.GetDualSlopeMemories(&m_memories);
    m_nStoredIndex = guidance.GetCurrentDualSlopeMemoryIndex();
  } else {
    std::vector<double> values;
    if (m_eKind == EKind::eDepth) {
      guidance.GetDepthMemories(&values);
      m_nStoredIndex = guidance.GetCurrentDepthMemoryIndex();
    } else {
      guidance.GetSlopeMemories(&values);
      m_nStoredIndex = guidance.GetCurrentSlopeMemoryIndex();
    }
    // Single values take the first half of the pair, so all kinds share one container; the second
    // half stays 0 and is not saved.
    for (const double value : values) m_memories.emplace_back(value, 0.0);
  }
  // The rest of the code indexes the current memory without a check, so an empty list gets one
  // zero entry. The comparison copy is taken afterwards, so this entry alone does not count as a
  // change.
  if (m_memories.empty()) m_memories.emplace_back(0.0, 0.0);
  m_loaded = m_memories;
  // A stored index outside the list is pulled in: index 7 with 3 memories becomes 2. As
  // m_nStoredIndex keeps the 7, OK then saves the corrected index.
  m_nCurrent = static_cast<unsigned int>(std::clamp(m_nStoredIndex, 0, static_cast<int>(m_memories.size()) - 1));
  if (m_eKind == EKind::eDepth) {
    // The formatter must know the distance unit before LabelStepKeys and Rebuild format any depth
    // with it.
    m_formatter.UpdateFromDistanceUnits();
    CDistanceUnitsDescriptor units;
    MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
    ::SetDlgItemText(m_hWnd, kValueUnit, units.m_strLabel.c_str());
  }
  if (m_eKind == EKind::eDualSlope) {
    m_picture.SetBitmap(kDualBitmap);
    CWnd* headers[] = {GetDlgItem(3540), GetDlgItem(3541), GetDlgItem(3542)};
    if (headers[0] && headers[1] && headers[2])
      m_dualList.AlignColumnsToHeaders({headers[0], headers[1], headers[2]}, 1);
  } else {
    m_list.SetColumnSplit(0.7, 10);
  }
  SetSoftkey(kUpKey, "", kUpBitmap);
  SetSoftkey(kDownKey, "", kDownBitmap);
  SetSoftkey(kZeroKey, m_eKind == EKind::eDepth ? "Set\n0.00" : "Set\nLevel", 0);
  LabelStepKeys();
  Rebuild();
  GetValueEdit().SetFocus();
}

void C2DHexMemoriesDialog::OnBeforeDestroy() {
  // Subscription ends before the closing event goes out, so no step can reach a dialog that is
  // being destroyed.
  m_uiEvents.Reset();
  PublishSimpleUIEvent(m_eKind == EKind::eDepth ? kDepthDialogEvent : kSlopeDialogEvent, 1);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void C2DHexMemoriesDialog::SetSoftkey(int index, const std::string& caption, UINT bitmap) {
  SetMemoryDialogSoftkey(GetSoftkeyButtons(), index, caption, bitmap);
}

void C2DHexMemoriesDialog::LabelStepKeys() {
  std::string amount;
  if (m_eKind == EKind::eDepth) {
    const double scale = m_formatter.m_dScale == kNone ? 1.0 : m_formatter.m_dScale;
    amount = m_formatter.Format(m_dIncrement * scale);
  } else {
    // The increment is a slope and not an angle, so it is formatted without taking a tangent:
    // 0.001 is 0.1 percent.
    amount = m_pGrade->FormatSlope(m_dIncrement) + " " + GetSlopeUnitSymbol(m_nGradeUnits);
  }
  SetSoftkey(kPlusKey, "+" + amount, 0);
  SetSoftkey(kMinusKey, "-" + amount, 0);
}

void C2DHexMemoriesDialog::Rebuild() {
  CListBox& list = GetList();
  list.SetRedraw(FALSE);
  // Clearing the list also loses its scroll position, so the first visible row is noted beforehand
  // and put back once the rows exist again.
  const int top = list.GetTopIndex();
  list.ResetContent();
  const std::string symbol = m_eKind == EKind::eDepth ? std::string() : GetSlopeUnitSymbol(m_nGradeUnits);
  for (size_t i = 0; i < m_memories.size(); ++i) {
    const unsigned int number = static_cast<unsigned int>(i + 1);
    int row = LB_ERR;
    if (m_eKind == EKind::eDepth) {
      CDistanceUnitsDescriptor units;
      MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
      const double scale = m_formatter.m_dScale == kNone ? 1.0 : m_formatter.m_dScale;
      row = m_list.AddItem(RowName("Depth", number, true),
                           m_formatter.Format(m_memories[i].first * scale) + units.m_strLabel);
    } else if (m_eKind == EKind::eSlope) {
      row = m_list.AddItem(RowName("Slope", number, true), FormatSignedSlope(*m_pGrade, m_memories[i].first, symbol));
    } else {
      row = m_dualList.AddRow({RowName("D. Slope", number, false),
                               FormatSignedSlope(*m_pGrade, m_memories[i].first, symbol),
                               FormatSignedSlope(*m_pCross, m_memories[i].second, symbol)});
      if (row < 0)
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "Wrong list index: %d", static_cast<int>(i));
    }
    // The row carries its memory's index, which OnCommand reads back when the row is clicked. A
    // row that could not be added has a negative number and is skipped.
    if (row >= 0) list.SetItemData(row, static_cast<DWORD_PTR>(i));
  }
  // After a deletion the noted row may no longer exist, in which case the list keeps its own
  // position.
  if (top >= 0 && top < list.GetCount()) list.SetTopIndex(top);
  ShowCurrent();
  list.SetRedraw(TRUE);
  if (list.m_hWnd) ::InvalidateRect(list.m_hWnd, nullptr, TRUE);
  // The last remaining memory cannot be deleted, so the key is blank then.
  SetSoftkey(kDeleteKey, m_memories.size() >= 2 ? "Delete" : "", 0);
}

void C2DHexMemoriesDialog::ShowCurrent() {
  // Setting the selection from code sends no LBN_SELCHANGE, so this does not lead back into
  // OnCommand.
  GetList().SetCurSel(static_cast<int>(m_nCurrent));
  const SMemoryValue& memory = m_memories[m_nCurrent];
  if (m_eKind == EKind::eDepth) {
    SetDoubleToWindow(&m_depth, memory.first, m_formatter, &m_formatter.m_dScale, false);
  } else {
    m_pGrade->SetSlopeAngle(memory.first, true);
    if (m_pCross) m_pCross->SetSlopeAngle(memory.second, true);
  }
  if (m_eKind == EKind::eDualSlope) {
    // The direction glyphs of both slopes beside their edits.
    m_gradeGlyph.SetWindowText(GetGradeDirectionGlyph(std::tan(memory.first)).c_str());
    m_crossGlyph.SetWindowText(GetCrossDirectionGlyph(std::tan(memory.second)).c_str());
  }
  if (m_eKind == EKind::eSlope)
    m_picture.SetBitmap(memory.first > 0 ? kPositiveBitmap : memory.first < 0 ? kNegativeBitmap : kLevelBitmap);
  // The edits now show rounded text. Clearing the modify flags makes ReadEdits skip them, so a
  // memory of 1.23456 shown as 1.235 keeps its full precision unless the user types.
  if (m_eKind == EKind::eDepth) m_depth.SetModify(FALSE);
  if (m_pGrade) m_pGrade->SetModify(FALSE);
  if (m_pCross) m_pCross->SetModify(FALSE);
  CQM_Edit& edit = GetValueEdit();
  const int length = edit.GetWindowTextLength();
  // Puts the caret behind the text with nothing selected.
  edit.SetSel(length, length);
}

void C2DHexMemoriesDialog::StoreIfChanged(double* memory, double value) {
  // The old value stays when the new one is practically equal. The exact comparisons of m_memories
  // elsewhere therefore see real changes only: 0.5000000001 does not replace 0.5.
  if (std::fabs(value - *memory) < kSame) return;
  *memory = value;
}

bool C2DHexMemoriesDialog::ReadDepth(bool silent) {
  // An untouched edit is valid by definition, and its memory is left alone.
  if (!m_depth.GetModify()) return true;
  const double minimum = -kDepthLimit;
  const double maximum = kDepthLimit;
  if (!ValidateEditAgainstLimits(&m_depth, kDepthRangeText, &minimum, &maximum, &minimum, &maximum, m_formatter, false,
                                 silent))
    return false;
  const double decimals = kNone;
  const double depth = GetDoubleFromWindow(&m_depth, &m_formatter.m_dScale, &decimals);
  // Text that yields no number is refused even after the range check; the silent mode reports this
  // only through the result.
  if (depth == kNone || !std::isfinite(depth)) {
    if (!silent) m_depth.SetFocus();
    return false;
  }
  StoreIfChanged(&m_memories[m_nCurrent].first, depth);
  return true;
}

bool C2DHexMemoriesDialog::ReadSlope(CSlope_Edit& edit, double* angle, bool silent) {
  if (!edit.GetModify()) return true;
  double read = kNone;
  // The angle goes into a local variable first, so a refused text leaves the memory as it was.
  if (edit.GetSlopeAngle(&read) != eSlopeValid || !std::isfinite(read)) {
    if (!silent) {
      // The message names the lowest and highest slope in the unit of this edit.
      ShowMessageBox(20300, kSlopeRangeText, 20509, edit.FormatSlopeAngle(edit.GetMinSlope()).c_str(),
                     edit.FormatSlopeAngle(edit.GetMaxSlope()).c_str());
      edit.SetFocus();
    }
    return false;
  }
  StoreIfChanged(angle, read);
  return true;
}

bool C2DHexMemoriesDialog::ReadEdits(bool silent) {
  if (m_eKind == EKind::eDepth) return ReadDepth(silent);
  SMemoryValue& memory = m_memories[m_nCurrent];
  // The grade comes first and, if refused, ends the reading, so the user sees one message at a
  // time. A valid grade is already stored when the cross slope is refused.
  if (!ReadSlope(*m_pGrade, &memory.first, silent)) return false;
  return !m_pCross || ReadSlope(*m_pCross, &memory.second, silent);
}

CSlope_Edit* C2DHexMemoriesDialog::FocusedSlope() {
  // With a single slope edit the focus does not matter; with two, the focused one is meant, and
  // there is none while the focus is in the list or elsewhere.
  if (m_eKind == EKind::eSlope) return m_pGrade.get();
  const HWND focus = ::GetFocus();
  if (m_pGrade && focus == m_pGrade->m_hWnd) return m_pGrade.get();
  if (m_pCross && focus == m_pCross->m_hWnd) return m_pCross.get();
  return nullptr;
}

void C2DHexMemoriesDialog::Step(double increment) {
  SMemoryValue& memory = m_memories[m_nCurrent];
  if (m_eKind == EKind::eDepth) {
    double next = memory.first;
    // The stepping function may decline, in which case the memory keeps its value.
    if (StepDepthValue(memory.first, 1, increment, &next)) StoreIfChanged(&memory.first, next);
  } else if (CSlope_Edit* edit = FocusedSlope()) {
    // The edit decides which half of the pair is stepped: the grade is the first, the cross slope
    // the second.
    double* angle = edit == m_pGrade.get() ? &memory.first : &memory.second;
    double next = *angle;
    if (StepSlopeAngle(*angle, 1, increment, m_nGradeUnits, &next)) StoreIfChanged(angle, next);
  }
  ShowCurrent();
}

void C2DHexMemoriesDialog::SoftkeyReleased(int index) {
  if (m_memories.empty()) return;  // not opened yet
  switch (index) {
    case kUpKey: {
      // The copy is taken before the edits are read, so a typed value counts as a change and the
      // list row is rebuilt; a mere move of the selection needs only ShowCurrent.
      const std::vector<SMemoryValue> before = m_memories;
      if (!ReadEdits(false)) return;
      if (m_nCurrent > 0) --m_nCurrent;
      if (m_memories != before)
        Rebuild();
      else
        ShowCurrent();
      break;
    }
    case kDownKey: {
      const std::vector<SMemoryValue> before = m_memories;
      if (!ReadEdits(false)) return;
      // Moving down from the last memory appends a new zero one: with 3 memories and index 2 there
      // are then 4, and the index becomes 3. The index must not move before the entry exists.
      if (m_nCurrent + 1 >= m_memories.size()) m_memories.emplace_back(0.0, 0.0);
      ++m_nCurrent;
      if (m_memories != before)
        Rebuild();
      else
        ShowCurrent();
      break;
    }
    case kDeleteKey:
      // The current memory goes without reading its edit: an unsaved edit of it goes with it.
      if (m_memories.size() < 2) return;
      m_memories.erase(m_memories.begin() + m_nCurrent);
      // The index now points at the memory that followed the deleted one. If the last was deleted,
      // it steps back: index 2 of 3 becomes 1.
      m_nCurrent = std::min(m_nCurrent, static_cast<unsigned int>(m_memories.size() - 1));
      Rebuild();
      break;
    case kPlusKey:
    case kMinusKey:
      // Typed text is taken over first, so the step starts from what the user sees in the edit.
      if (!ReadEdits(false)) return;
      Step(index == kPlusKey ? m_dIncrement : -m_dIncrement);
      Rebuild();
      break;
    case kZeroKey:
      if (m_eKind == EKind::eDualSlope) {
        CSlope_Edit* edit = FocusedSlope();
        if (!edit) return;
        edit->SetSlope(0.0);
        // Both edits are read here, so a value typed into the other slope is kept when Rebuild
        // refills them.
        if (!ReadEdits(false)) return;
      } else {
        // The zero replaces whatever was typed, so the edit is not read and invalid text does not
        // get in the way.
        StoreIfChanged(&m_memories[m_nCurrent].first, 0.0);
      }
      Rebuild();
      break;
    default: break;
  }
}

BOOL C2DHexMemoriesDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if ((id == kList || id == kDualList) && HIWORD(wParam) == LBN_SELCHANGE) {
    const int row = GetList().GetCurSel();
    // The list has already moved its selection, but m_nCurrent still names the old memory, which
    // is where the typed text belongs. If that text is refused, the selection is put back.
    if (!ReadEdits(false) || row < 0) {
      GetList().SetCurSel(static_cast<int>(m_nCurrent));
      return TRUE;
    }
    // The index has to be fetched before Rebuild, which clears the rows and their data.
    m_nCurrent = static_cast<unsigned int>(GetList().GetItemData(row));
    Rebuild();
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

void C2DHexMemoriesDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload || m_memories.empty()) return;
  const unsigned int event = static_cast<unsigned int>(payload->GetEvent());
  // Depth memories follow one event and both slope kinds the other.
  if (event != (m_eKind == EKind::eDepth ? kDepthStepEvent : kSlopeStepEvent)) return;
  // The parameter is the signed number of steps.
  const int steps = static_cast<int>(payload->GetParam());
  if (!ReadEdits(false)) return;
  Step(steps * m_dIncrement);
  Rebuild();
}

void C2DHexMemoriesDialog::Save() {
  const CVerticalGuidanceSettings guidance;
  {
    // The index and the list go into one change set, whose scope ends before the announcement or
    // backup below.
    store::CChangeSet changes;
    const int index = static_cast<int>(m_nCurrent);
    if (m_eKind == EKind::eDualSlope) {
      guidance.SetCurrentDualSlopeMemoryIndex(index, &changes);
      guidance.SetDualSlopeMemories(m_memories, &changes);
    } else {
      std::vector<double> values;
      for (const SMemoryValue& memory : m_memories) values.push_back(memory.first);
      if (m_eKind == EKind::eDepth) {
        guidance.SetCurrentDepthMemoryIndex(index, &changes);
        guidance.SetDepthMemories(values, &changes);
      } else {
        guidance.SetCurrentSlopeMemoryIndex(index, &changes);
        guidance.SetSlopeMemories(values, &changes);
      }
    }
  }
  if (m_eKind == EKind::eDualSlope)
    PublishConfigurationChange(kDualSlopeChange, 0);
  else
    BackupKelvorRegistry();
}

void C2DHexMemoriesDialog::OnOK() {
  // Refused text keeps the dialog open with nothing saved.
  if (!ReadEdits(false)) return;
  // A different selection alone is also worth saving, since the current index is a setting of its
  // own.
  if (m_memories != m_loaded || static_cast<int>(m_nCurrent) != m_nStoredIndex) Save();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void C2DHexMemoriesDialog::OnCancel() {
  // Read silently, so that leaving brings up no range message; invalid text counts as an unsaved
  // change and leads to the question below. A moved selection alone does not.
  const bool valid = ReadEdits(true);
  if ((!valid || m_memories != m_loaded) && ShowMessageBox(20102, 20103, 20104) != IDOK) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace guidance
