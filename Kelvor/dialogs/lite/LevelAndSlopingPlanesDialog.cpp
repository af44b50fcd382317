/*
 * Edits a list of slope memories, each holding a mainfall and a left and right cross slope as
 * angles in x, y and z. The dialog works on a copy: opening reads the stored memories, and OnOK
 * writes them back in one change set if something differs. Before the operator moves to another
 * memory, ValidateCurrentMemory takes the edits into the current one, and the move goes on only if
 * all three are valid. m_nCurrent ties the edits, the header glyphs and the selected list row
 * together, so it must stay a valid index into m_memories.
 */
#include "Kelvor/dialogs/lite/LevelAndSlopingPlanesDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Kelvor/dialogs/guidance/MemoriesDialogs.h"
#include "Kelvor/dialogs/lite/PlaneDirectionDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/vguidance/LiteMemories.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/AppSettings.h"

namespace lite {

namespace {

// Smallest difference between two angles that counts as a change by the operator.
constexpr double kSame = 1e-9;
constexpr UINT kSlopeRangeText = 84;  // "Slope must be greater than %1 and less than %2."
constexpr int kPreviousKey = 0, kNextKey = 1, kDeleteKey = 2, kSignKey = 3, kDirectionKey = 4, kLevelKey = 5;
constexpr int kPlanesChanged = 57;

// Maps 0, 1 and 2 to x, y and z, the same order as m_pEdits and the headers, so one loop index
// serves them all. Any other index gives z.
double& Component(C3DCoord& memory, int which) { return which == 0 ? memory.x : which == 1 ? memory.y : memory.z; }
double Component(const C3DCoord& memory, int which) { return which == 0 ? memory.x : which == 1 ? memory.y : memory.z; }

// Compares exactly, without a tolerance. That works because ValidateCurrentMemory leaves a stored
// value untouched unless the edit really moved it.
bool Differs(const std::vector<C3DCoord>& a, const std::vector<C3DCoord>& b) {
  if (a.size() != b.size()) return true;
  for (size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c)
      if (Component(a[i], c) != Component(b[i], c)) return true;
  return false;
}

// Returns 0 for a machine type without a picture; OnAfterInit then traces an error and sets no
// bitmap.
UINT PictureOf(int machineType) {
  switch (machineType) {
    case 25:
    case 37: return CLevelAndSlopingPlanesDialog::kExcavatorPicture;
    case 23:
    case 29:
    case 38: return CLevelAndSlopingPlanesDialog::kBladePicture;
    case 24: return CLevelAndSlopingPlanesDialog::kType24Picture;
    default: return 0;
  }
}

}  // namespace

CLevelAndSlopingPlanesDialog::CLevelAndSlopingPlanesDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_nGradeUnits(ReadDisplayUnitsKey("Display.Units.Grade", 1)),
      m_nCrossUnits(ReadDisplayUnitsKey("Display.Units.Crossfall", 1)) {
  // The mainfall edit uses the grade units and both cross slopes the crossfall units. The units
  // are read once at construction, so an open dialog keeps the ones it started with.
  m_pEdits[0] = std::make_unique<CSlope_Edit>(m_nGradeUnits, kMainfallEdit, kMainfallUnit, false, false);
  m_pEdits[1] = std::make_unique<CSlope_Edit>(m_nCrossUnits, kLeftEdit, kLeftUnit, false, false);
  m_pEdits[2] = std::make_unique<CSlope_Edit>(m_nCrossUnits, kRightEdit, kRightUnit, false, false);
}

CLevelAndSlopingPlanesDialog::~CLevelAndSlopingPlanesDialog() = default;

void CLevelAndSlopingPlanesDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
  DDX_Control(exchange, kMainfallHeader, m_headers[0]);
  DDX_Control(exchange, kLeftHeader, m_headers[1]);
  DDX_Control(exchange, kRightHeader, m_headers[2]);
  DDX_Control(exchange, kPicture, m_picture);
  for (auto& edit : m_pEdits) edit->DoDataExchange(exchange);
}

void CLevelAndSlopingPlanesDialog::SetSoftkey(int index, const std::string& caption, UINT bitmap) {
  guidance::SetMemoryDialogSoftkey(GetSoftkeyButtons(), index, caption, bitmap);
}

void CLevelAndSlopingPlanesDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  SetWindowText("Level and Sloping Planes");
  CWnd* headers[] = {GetDlgItem(kNameHeader), GetDlgItem(kMainfallHeader), GetDlgItem(kLeftHeader),
                     GetDlgItem(kRightHeader)};
  // The columns are aligned only if all four headers exist, since each one is dereferenced.
  if (headers[0] && headers[1] && headers[2] && headers[3])
    m_list.AlignColumnsToHeaders({headers[0], headers[1], headers[2], headers[3]}, 1);

  SetSoftkey(kPreviousKey, "", kUpBitmap);
  SetSoftkey(kNextKey, "", kDownBitmap);
  SetSoftkey(kDirectionKey, "Set\nDirection", 0);
  SetSoftkey(kLevelKey, "Set\nLevel", 0);
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    for (auto& edit : m_pEdits)
      edit->SetCompanionControls(keys->GetButton(kSignKey).get(), keys->GetButton(kLevelKey).get());

  ::SetDlgItemText(m_hWnd, kMainfallLabel, "Mainfall:");
  ::SetDlgItemText(m_hWnd, kLeftLabel, "XSlope Left:");
  ::SetDlgItemText(m_hWnd, kRightLabel, "XSlope Right:");
  ::SetDlgItemText(m_hWnd, kPictureMainfall, "Mainfall");

  m_memories = ReadLspMemories();
  // The copy is taken before a blank memory is added. With an empty store the two lists therefore
  // differ from the start, and OK saves the blank memory.
  m_initial = m_memories;
  if (m_memories.empty()) m_memories.push_back(C3DCoord{});
  // Limits the stored index to the last memory: index 7 with 3 memories becomes 2. A negative
  // index turns into a huge unsigned number and also ends up at the last one.
  m_nCurrent =
      std::min(static_cast<unsigned int>(GetLspMemoryIndex()), static_cast<unsigned int>(m_memories.size() - 1));

  m_nPicture = PictureOf(ReadMachineType());
  if (m_nPicture)
    m_picture.SetBitmap(m_nPicture);
  else
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Unknown machine type");

  RefillList();
  // Raises the two labels to the top of the window order, so the picture set above does not cover
  // them. The flags keep their position and size and leave the activation alone.
  for (const auto& [id, text] : {std::pair{kPictureLeft, "Left"}, std::pair{kPictureRight, "Right"}}) {
    ::SetDlgItemText(m_hWnd, id, text);
    if (HWND control = ::GetDlgItem(m_hWnd, id))
      ::SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  m_pEdits[0]->SetFocus();
}

std::vector<std::string> CLevelAndSlopingPlanesDialog::RowTexts(unsigned int index, const C3DCoord& memory) const {
  char name[32];
  // Names count from 1, so index 0 is shown as "Slope 1".
  std::snprintf(name, sizeof name, "%s %u", "Slope", index + 1);
  const std::string grade = GetSlopeUnitSymbol(m_nGradeUnits);
  const std::string cross = GetSlopeUnitSymbol(m_nCrossUnits);
  return {name, guidance::FormatSignedSlope(*m_pEdits[0], memory.x, grade),
          guidance::FormatSignedSlope(*m_pEdits[1], memory.y, cross),
          guidance::FormatSignedSlope(*m_pEdits[2], memory.z, cross)};
}

// The memory holds angles while the glyph functions are given slope ratios, hence the tangent: an
// angle of 0.1 radians becomes about 0.1003.
void CLevelAndSlopingPlanesDialog::ShowHeaders(const C3DCoord& memory) {
  m_headers[0].SetWindowText(GetGradeDirectionGlyph(std::tan(memory.x)).c_str());
  m_headers[1].SetWindowText(GetCrossDirectionGlyph(std::tan(memory.y)).c_str());
  m_headers[2].SetWindowText(GetCrossDirectionGlyph(std::tan(memory.z)).c_str());
}

// Writes the given values into the current row, which may be a preview not yet stored in
// m_memories. The row must already exist.
void CLevelAndSlopingPlanesDialog::ReplaceCurrentRow(const C3DCoord& memory) {
  const int row = m_list.AddRow(RowTexts(m_nCurrent, memory), static_cast<int>(m_nCurrent), true);
  // These are the list box codes for a general error and for lack of space.
  if (row == -1 || row == -2) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "Wrong list index: %d", static_cast<int>(m_nCurrent));
    return;
  }
  // Selects the row again, so that replacing it does not lose the selection.
  m_list.SetCurSel(static_cast<int>(m_nCurrent));
}

void CLevelAndSlopingPlanesDialog::ShowCurrentMemory() {
  const C3DCoord& memory = m_memories[m_nCurrent];
  for (int i = 0; i < 3; ++i) {
    m_pEdits[i]->SetSlopeAngle(Component(memory, i), true);
    // Cleared after the text is set, so that ValidateCurrentMemory takes the edit as untouched and
    // keeps the exact stored angle.
    m_pEdits[i]->SetModify(FALSE);
  }
  ShowHeaders(memory);
  ReplaceCurrentRow(memory);
  // Selects the whole text, so typing replaces the old value.
  if (CSlope_Edit* focused = FocusedEdit()) focused->SetSel(0, -1);
}

// Rebuilds the rows from m_memories and shows the current memory. It is needed whenever a row
// other than the current one may have changed or the number of memories did.
void CLevelAndSlopingPlanesDialog::RefillList() {
  m_list.SetRedraw(FALSE);
  // Read before ResetContent, which loses the scroll position. It is restored below only if that
  // row still exists, since a deletion may have shortened the list.
  const int top = m_list.GetTopIndex();
  m_list.ResetContent();
  for (size_t i = 0; i < m_memories.size(); ++i) {
    if (m_list.AddRow(RowTexts(static_cast<unsigned int>(i), m_memories[i])) < 0)
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "Wrong list index: %d", static_cast<int>(i));
  }
  if (top >= 0 && top < m_list.GetCount()) m_list.SetTopIndex(top);
  // Must follow the loop, because it replaces and selects a row that has to be in the list.
  ShowCurrentMemory();
  m_list.SetRedraw(TRUE);
  if (m_list.m_hWnd) ::InvalidateRect(m_list.m_hWnd, nullptr, TRUE);
  // The label is shown only with two or more memories, matching the check in SoftkeyReleased that
  // keeps the last one from being deleted.
  SetSoftkey(kDeleteKey, m_memories.size() >= 2 ? "Delete" : "", 0);
}

// Reads the edits without storing anything. An edit that holds no valid slope contributes the
// stored value instead.
C3DCoord CLevelAndSlopingPlanesDialog::EditedValues() {
  C3DCoord values = m_memories[m_nCurrent];
  for (int i = 0; i < 3; ++i) {
    double angle = 0;
    if (m_pEdits[i]->GetSlopeAngle(&angle) == eSlopeValid) Component(values, i) = angle;
  }
  return values;
}

// Previews the edits in the headers and the list row after a sign or level key. The memory itself
// is written later, by ValidateCurrentMemory.
void CLevelAndSlopingPlanesDialog::RefreshCurrentRow() {
  const C3DCoord values = EditedValues();
  ShowHeaders(values);
  ReplaceCurrentRow(values);
}

// Takes the edits into the current memory and reports per edit whether it was valid and whether it
// changed the value. Valid edits are stored even when another one is invalid, so a refused move
// can still have updated part of the memory.
CLevelAndSlopingPlanesDialog::SValidation CLevelAndSlopingPlanesDialog::ValidateCurrentMemory() {
  SValidation result;
  C3DCoord& memory = m_memories[m_nCurrent];
  TraceCategory* trace = GetDefaultTraceCategory();
  WriteCategoryTrace(trace, eTraceInfo, "Grade: %f, LXslope: %f, RXslope: %f", memory.x, memory.y, memory.z);
  for (int i = 0; i < 3; ++i) {
    CSlope_Edit& edit = *m_pEdits[i];
    // An edit the operator has not touched still shows the stored value: reading its rounded
    // text back would move the value without anyone asking.
    if (!edit.GetModify()) continue;
    double angle = 0;
    double& stored = Component(memory, i);
    if (edit.GetSlopeAngle(&angle) != eSlopeValid || !std::isfinite(angle)) {
      WriteCategoryTrace(trace, eTraceInfo, "NewValue (in-valid): %f, CurrentTargetSlope: %f", angle, stored);
      result.valid[i] = false;
      continue;
    }
    WriteCategoryTrace(trace, eTraceInfo, "NewValue (valid): %f, CurrentTargetSlope: %f", angle, stored);
    // A retyped value that gives the same angle is not stored, so it does not count as a change.
    if (std::fabs(angle - stored) >= kSame) {
      stored = angle;
      result.changed[i] = true;
    }
  }
  return result;
}

// If several edits are invalid, the last of them ends up with the focus.
void CLevelAndSlopingPlanesDialog::FocusInvalid(const SValidation& validation) {
  for (int i = 0; i < 3; ++i)
    if (!validation.valid[i]) m_pEdits[i]->SetFocus();
}

// Returns null when the focus is outside the three edits; the sign and level keys then do nothing.
CSlope_Edit* CLevelAndSlopingPlanesDialog::FocusedEdit() {
  const HWND focus = ::GetFocus();
  for (auto& edit : m_pEdits)
    if (edit->m_hWnd && edit->m_hWnd == focus) return edit.get();
  return nullptr;
}

void CLevelAndSlopingPlanesDialog::SoftkeyReleased(int index) {
  if (m_memories.empty()) return;  // not opened yet
  switch (index) {
    case kPreviousKey:
    case kNextKey: {
      // Has to run before m_nCurrent moves, as it stores the edits into the memory that index
      // points to.
      const SValidation validation = ValidateCurrentMemory();
      if (!validation.AllValid()) {
        FocusInvalid(validation);
        return;
      }
      bool appended = false;
      // Next on the last memory appends a blank one. With 3 memories and index 2, the list grows
      // to 4 and the index becomes 3.
      if (index == kNextKey && m_nCurrent + 1 >= m_memories.size()) {
        m_memories.push_back(C3DCoord{});
        appended = true;
      }
      // Previous on the first memory stays there and shows its stored values again.
      if (index == kPreviousKey && m_nCurrent > 0) --m_nCurrent;
      if (index == kNextKey) ++m_nCurrent;
      // ShowCurrentMemory rewrites only the new current row, so a changed value in the memory just
      // left needs the full refill, as does an added row.
      if (appended || validation.AnyChanged())
        RefillList();
      else
        ShowCurrentMemory();
      break;
    }
    case kDeleteKey:
      if (m_memories.size() < 2) return;  // the key has no label then
      // The edits are not validated here, because their memory is going away.
      m_memories.erase(m_memories.begin() + m_nCurrent);
      // The index now points at the memory that followed. After deleting the last of 3, it drops
      // from 2 to 1.
      m_nCurrent = std::min(m_nCurrent, static_cast<unsigned int>(m_memories.size() - 1));
      RefillList();
      break;
    case kSignKey:
      // The row and headers are redrawn only if the edit accepted the sign change.
      if (CSlope_Edit* edit = FocusedEdit(); edit && edit->ToggleSign()) RefreshCurrentRow();
      break;
    case kDirectionKey: RunSetDirectionDialog(); break;
    case kLevelKey:
      if (CSlope_Edit* edit = FocusedEdit(); edit && edit->SetLevel()) RefreshCurrentRow();
      break;
    default: break;
  }
}

BOOL CLevelAndSlopingPlanesDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // By the time this notification arrives, the list box has already moved its selection. A refused
  // move must therefore put the selection back on m_nCurrent.
  if (LOWORD(wParam) == kList && HIWORD(wParam) == LBN_SELCHANGE) {
    const int row = m_list.GetCurSel();
    const SValidation validation = ValidateCurrentMemory();
    if (!validation.AllValid() || row < 0 || static_cast<size_t>(row) >= m_memories.size()) {
      m_list.SetCurSel(static_cast<int>(m_nCurrent));
      FocusInvalid(validation);
      return TRUE;
    }
    // Set only after validation, which stored the edits into the memory being left.
    m_nCurrent = static_cast<unsigned int>(row);
    RefillList();
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

// Writes the index and the memories through one change set, so both are committed together. The
// change is published after the commit, so that listeners who read the settings again find the new
// values.
void CLevelAndSlopingPlanesDialog::SaveMemories() {
  store::CChangeSet set;
  SetLspMemoryIndex(static_cast<int>(m_nCurrent), &set);
  WriteLspMemories(m_memories, &set);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Planar slopes saved!");
  set.Commit();
  PublishConfigurationChange(kPlanesChanged, 0);
}

void CLevelAndSlopingPlanesDialog::OnOK() {
  if (m_memories.empty()) return;
  const SValidation validation = ValidateCurrentMemory();
  if (validation.AllValid()) {
    // Choosing another memory is enough to save, even with no slope changed. If nothing differs,
    // the dialog closes without a write or a notification.
    if (Differs(m_memories, m_initial) || static_cast<int>(m_nCurrent) != GetLspMemoryIndex()) SaveMemories();
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
    return;
  }
  // The mainfall first, then the right cross slope when the left one is valid, else the left.
  CSlope_Edit& edit = !validation.valid[0] ? *m_pEdits[0] : validation.valid[1] ? *m_pEdits[2] : *m_pEdits[1];
  // The limits come from the invalid edit and are formatted by it. The base OnOK is not called on
  // this path, so the dialog stays open for the correction.
  ShowMessageBox(20300, kSlopeRangeText, 20509, edit.FormatSlopeAngle(edit.GetMinSlope()).c_str(),
                 edit.FormatSlopeAngle(edit.GetMaxSlope()).c_str());
  edit.SetFocus();
  edit.SetSel(0, -1);
}

void CLevelAndSlopingPlanesDialog::OnCancel() {
  if (!m_memories.empty()) {
    // Takes in what was typed last, so that it counts as a change. Unlike in OnOK, merely having
    // selected another memory does not count and closes without a question.
    const SValidation validation = ValidateCurrentMemory();
    if ((!validation.AllValid() || Differs(m_memories, m_initial)) &&
        ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                              "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
      return;
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// Opens the editor for guidance method 16 and waits until it closes; an unknown method is only
// traced.
void OpenLiteMemoryEditor(int method) {
  switch (method) {
    case 16: CLevelAndSlopingPlanesDialog().DoModal(); break;
    case 17:
    case 18:
    case 19: break;  // no editor for these kinds
    default:
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Not a 3D-Lite guidance method: %d", method);
      break;
  }
}

}  // namespace lite
