/*
 * Fills a list with the lines that can steer horizontal guidance, lets the user take one or pick
 * on the plan view instead, and stores and announces the choice. Setup reads the design model,
 * which decides the list and static in use, the rows offered and whether the dialog goes straight
 * to the plan view. Each row carries a LONG code as item data, and selection, description and OK
 * work from that code, not from the text. OK and Esc act on whichever of the two views is showing.
 * The ways out meet in EndWith, where the first result stands.
 */
#include "Kelvor/dialogs/guidance/GuideToElementDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/design/LineDialogs.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/DynamicLiftOffsets.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "host/dialog/DialogManager.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance {

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;

constexpr double kHalfPi = 1.5707963267948966;
constexpr DWORD kDynamicLiftAgeMs = 500;
constexpr DWORD kMachineAgeMs = 1000;
constexpr unsigned int kDesignLoaded = 6;
constexpr unsigned int kLineChanged = 7;
constexpr unsigned int kLineworkUnusable = 62;

void PublishSelectionMode(unsigned int mode, unsigned int result) {
  (new CMessage<CSelectionMode>(
       std::make_shared<const CSelectionMode>(CSelectionMode{static_cast<EGraphicalSelectionMode>(mode), result})))
      ->Publish();
}

void PublishEmptyGuidableLine(int32_t kind) {
  (new CMessage<CGuidableLine>(std::make_shared<const CGuidableLine>(kind)))->Publish();
}

// Values at or beyond 1e307 in size count as missing; NaN does too, because both comparisons are
// then false.
bool Present(double value) { return value < 1e307 && value > -1e307; }

void Show(HWND dialog, int control, bool shown) {
  if (HWND window = ::GetDlgItem(dialog, control)) ::ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
}

// Index 0 is printed without a sign, the others with one: -1 gives "-1", 2 gives "+2". A name too
// long for the buffer is cut off, not overrun.
std::string ElementText(int32_t index, const std::string& name) {
  char text[300];
  std::snprintf(text, sizeof text, index == 0 ? "%d \t:\t%s" : "%+d \t:\t%s", static_cast<int>(index), name.c_str());
  return text;
}

}  // namespace

CGuideToElementDialog::CGuideToElementDialog(CWnd* parent)
    : CSubscribingDialog(kDialogId, parent), m_selection(2, 10, 15) {}

void CGuideToElementDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  // Both list boxes are attached because the model that decides between them is not read until
  // OnAfterInit.
  DDX_Control(exchange, kTallList, m_tallList);
  DDX_Control(exchange, kShortList, m_shortList);
}

std::vector<LONG> CGuideToElementDialog::GetRowCodes() const {
  std::vector<LONG> codes;
  for (int row = 0; row < m_pList->GetCount(); ++row) codes.push_back(static_cast<LONG>(m_pList->GetItemData(row)));
  return codes;
}

std::string CGuideToElementDialog::GetStaticText() const {
  char text[512] = {};
  if (HWND window = ::GetDlgItem(m_hWnd, m_nStatic)) ::GetWindowText(window, text, sizeof text);
  return text;
}

std::string CGuideToElementDialog::GetCaption() {
  char text[256] = {};
  ::GetWindowText(GetDialogSheet().m_hWnd, text, sizeof text);
  return text;
}

void CGuideToElementDialog::SetStaticText(const std::string& text) {
  ::SetDlgItemText(m_hWnd, m_nStatic, text.c_str());
}

// A negative position appends the row, otherwise it is inserted there. The code passes through
// DWORD so that a negative index is not sign-extended: -1 is kept as 0xFFFFFFFF, and readers cast
// it back to LONG to get -1 again. A failed insert returns a negative row and sets no code.
int CGuideToElementDialog::AddRow(const std::string& text, LONG code, int at) {
  const int row = at < 0 ? m_pList->AddString(text.c_str()) : m_pList->InsertString(at, text.c_str());
  if (row >= 0) m_pList->SetItemData(row, static_cast<DWORD_PTR>(static_cast<DWORD>(code)));
  return row;
}

void CGuideToElementDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_nModel = ReadByte(ESection::eNavigation, regid::Navigation::Model);
  // Model 0 means no design, so the dialog ends before any row is made.
  if (m_nModel == 0) {
    EndWith(IDCANCEL);
    return;
  }
  m_selection.SubclassDlgItem(kSelectionControl, this);
  m_selection.ShowWindow(SW_HIDE);
  m_pNames = KeepLatestMessage::GetLatest<CNamedAlignmentNameList>::Get(0);
  m_bHaveNamedAlignments = m_pNames && !m_pNames->m_vecEntries.empty();
  const bool model7 = m_nModel == 7;
  m_bDescriptions = model7;
  m_pList = model7 ? &m_shortList : &m_tallList;
  m_nStatic = model7 ? kTwoLineStatic : kOneLineStatic;
  Show(m_hWnd, model7 ? kTallList : kShortList, false);
  Show(m_hWnd, model7 ? kOneLineStatic : kTwoLineStatic, false);

  // One tab stop a sixth of the list wide, so that index, colon and name stand in columns.
  CRect client;
  ::GetClientRect(m_pList->m_hWnd, &client);
  // List box tab stops count in quarters of the horizontal base unit, hence pixels * 4 / base
  // unit. With a list 300 pixels wide and a base unit of 8, a sixth is 50 pixels and the stop is
  // 25. The lower bound of 1 keeps the divisor from being zero.
  const int baseUnit = std::max(1, static_cast<int>(LOWORD(::GetDialogBaseUnits())));
  int stop = client.Width() / 6 * 4 / baseUnit;
  m_pList->SendMessage(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));

  UINT caption = 2624;
  std::string text;
  if (m_nModel == 1) {
    text = LoadResourceString(1266);
  } else if (model7) {
    caption = 2623;
  } else if (m_nModel >= 2 && m_nModel <= 6 && m_nModel != 3 && !m_bHaveNamedAlignments) {
    // Models 2, 4, 5 and 6 have nothing to list without named alignments, so the plan view becomes
    // the whole dialog and Esc there closes it.
    m_bListAvailable = false;
  }
  GetDialogSheet().SetWindowText(LoadResourceString(caption).c_str());
  // Has to precede FillList, which puts its own note in the static; the text for model 1 stands
  // just while FillList waits.
  SetStaticText(text);

  m_pList->ResetContent();
  if (m_nModel == 1 || m_nModel == 3 || m_bHaveNamedAlignments) FillList();
  // The special rows go in at position 0 one after another, so they end up in reverse order of
  // these calls: automatic selection, 3D line, plan line, then the rows of FillList.
  AddRow(LoadResourceString(20514), kPlanLine, 0);
  if (model7) AddRow(LoadResourceString(2617), k3DLine, 0);
  if (m_bHaveNamedAlignments) {
    AddRow(LoadResourceString(2570), kAutoSelect, 0);
    m_bAutoSelectRow = true;
  }
  AddRow(LoadResourceString(20513), kNone);
  SelectCurrentRow();
  // Comes after SelectCurrentRow, which gives the list the focus; the plan view must take it last.
  if (!m_bListAvailable) StartGraphicalSelection();
}

// Blocks the UI thread until the next cross section is published or the wait runs out; on a
// timeout the section is null and AddElementRows shows a note instead of rows. The two
// dynamic-lift rows enclose the rows added in between.
void CGuideToElementDialog::FillList() {
  CWaitForMessage<CCrossSectionDesignEntities> waiter;
  const std::shared_ptr<const CCrossSectionDesignEntities> entities = waiter.Wait(kCrossSectionWaitMs);
  const std::shared_ptr<const CDynamicLiftOffsets> dynamicLift =
      KeepLatestMessage::GetLatest<CDynamicLiftOffsets>::Get(kDynamicLiftAgeMs);
  if (dynamicLift) AddRow(LoadResourceString(20), 2000);
  AddElementRows(entities.get());
  if (m_bHaveNamedAlignments) {
    AddNamedAlignmentRows();
    // Clears the note AddElementRows has just set, so it must follow that call.
    SetStaticText(std::string());
  }
  if (dynamicLift) AddRow(LoadResourceString(30), 2001);
}

// Takes the single selected point list when the section has one, otherwise the points of its
// polylines in order. Every path sets the static, either to the reason there are no rows or to the
// note on signs.
void CGuideToElementDialog::AddElementRows(const CCrossSectionDesignEntities* entities) {
  if (entities == nullptr || entities->m_bEmpty) {
    SetStaticText(LoadResourceString(1268));
    return;
  }
  const bool single = entities->m_pSelectedPoints.has_value();
  if (!single && entities->m_Polylines.empty()) {
    SetStaticText(LoadResourceString(1267));
    return;
  }
  bool signedIndex = false;
  const auto add = [&](const std::vector<CSectionPoint>& points) {
    for (const CSectionPoint& point : points) {
      // Points without an element would give rows that stand for nothing.
      if (point.m_nIdentifier == CSectionPoint::kNoElement) continue;
      AddRow(ElementText(point.m_nIdentifier, point.m_strLabel), point.m_nIdentifier);
      if (point.m_nIdentifier != 0) signedIndex = true;
    }
  };
  if (single) {
    add(*entities->m_pSelectedPoints);
  } else {
    for (const CSectionPolyline& line : entities->m_Polylines) add(line.m_vecPoints);
  }
  // The note explaining plus and minus is shown for polylines with at least one index other than
  // 0; a lone centre line needs none.
  SetStaticText(!single && signedIndex ? LoadResourceString(1353) : std::string());
}

// Lists the named alignments that cross a line laid through the guided line at right angles,
// beside the machine. Adds no rows when the stationing or position is missing or too old, the
// stationing is of another kind than 0, or a coordinate is absent. It uses m_pNames unchecked, so
// call it only with m_bHaveNamedAlignments set.
void CGuideToElementDialog::AddNamedAlignmentRows() {
  const std::shared_ptr<const CStationingAndOffset> stationing =
      KeepLatestMessage::GetLatest<CStationingAndOffset>::Get(kMachineAgeMs);
  const std::shared_ptr<const CMachinePosition> position =
      KeepLatestMessage::GetLatest<CMachinePosition>::Get(kMachineAgeMs);
  if (!stationing || !position || stationing->m_nKind != 0) return;
  const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
  if (!Present(focus.x) || !Present(focus.y) || !Present(focus.z)) return;
  if (!Present(stationing->m_dOffset) || !Present(stationing->m_dThird)) return;
  // The point abreast of the machine on the guided line, and the line across it.
  const double across = stationing->m_dThird + kHalfPi;
  // Steps back from the machine by its offset. With bearing 0, across is a quarter turn, sine 1
  // and cosine 0, so a machine at (10, 5) with offset 2 gives (8, 5).
  const double x = focus.x - stationing->m_dOffset * std::sin(across);
  const double y = focus.y - stationing->m_dOffset * std::cos(across);

  // The nearest crossing of each alignment, so that an alignment crossing twice is listed once.
  std::map<uint16_t, double> nearest;
  CNamedAlignmentCollection& collection = m_pNamedAlignments ? *m_pNamedAlignments : GetNamedAlignmentCollection();
  {
    // The lock covers the search alone; the rows are added from the copied ids and distances after
    // it is released.
    CNamedAlignmentCollectionReadLock lock(collection);
    for (const std::shared_ptr<CNamedAlignmentEntities>& set : *lock) {
      if (!set || set->IsHidden() || set->GetStore() == nullptr) continue;
      const CIntegerSpace& space = set->GetIntegerSpace();
      // Each set has its own integer space, so the point is checked against it and converted anew
      // for each.
      if (!space.ContainsWorldPoint(x, y)) continue;
      const CIntegerPoint centre = space.WorldToInteger(x, y);
      CSectionCutLine cut(centre.x, centre.y, across, kSearchHalfLength, 1);
      set->CollectSegments(cut);
      for (const CSectionCutLine::CIntersection& crossing : cut.GetIntersections()) {
        // m_dT runs from 0 to 1 along the cut with the centre at 0.5, and the cut is 200 long:
        // 0.525 gives 0.025 * 200 = 5.
        const double distance = std::fabs(crossing.m_dT - 0.5) * 2 * kSearchHalfLength;
        const auto found = nearest.find(set->GetID());
        if (found == nearest.end() || distance < found->second) nearest[set->GetID()] = distance;
      }
    }
  }
  struct SCrossing {
    double m_dDistance;
    uint16_t m_nId;
  };
  std::vector<SCrossing> crossings;
  for (const auto& [id, distance] : nearest) crossings.push_back({distance, id});
  std::sort(crossings.begin(), crossings.end(), [](const SCrossing& a, const SCrossing& b) {
    // Equal distances fall back to the id, which keeps the order the same each time the dialog
    // opens.
    return a.m_dDistance < b.m_dDistance || (a.m_dDistance == b.m_dDistance && a.m_nId < b.m_nId);
  });
  // The base keeps alignment ids apart from small offset indexes: id 2 becomes 0x8002.
  for (const SCrossing& crossing : crossings) AddRow(m_pNames->GetName(crossing.m_nId), crossing.m_nId + kNamedBase);
}

// Selects the row of the stored choice and remembers it as the one OnCancel compares with. When
// the automatic row exists and the setting is on, that row wins over any stored element; without
// the row the setting is ignored. If no row matches, -1 clears the selection.
void CGuideToElementDialog::SelectCurrentRow() {
  CKelvorRegKey* key = GetGuidanceSettingsRegKey();
  const bool autoSelect = key && key->GetBool(regid::OnlineGuidance::AutoSelectElement);
  int kind = 0;
  LONG code = GetSelectedElementID(&kind);
  // Kind 2 is a named alignment, whose id comes back without the base its row carries.
  if (kind == 2) code += kNamedBase;
  int selected = -1;
  for (int row = 0; row < m_pList->GetCount(); ++row) {
    const LONG rowCode = static_cast<LONG>(m_pList->GetItemData(row));
    if (m_bAutoSelectRow && autoSelect) {
      if (rowCode == kAutoSelect) {
        selected = row;
        break;
      }
      continue;
    }
    if (rowCode == code) selected = row;
  }
  m_pList->SetCurSel(selected);
  m_nInitialRow = selected;
  // SetCurSel sends no LBN_SELCHANGE, so the description has to be refreshed here.
  if (m_bDescriptions) UpdateDescription();
  m_pList->SetFocus();
}

// Element, alignment and automatic rows have no description, and neither has an empty selection;
// the static is cleared for them.
void CGuideToElementDialog::UpdateDescription() {
  const int row = m_pList->GetCurSel();
  const LONG code = row < 0 ? 0 : static_cast<LONG>(m_pList->GetItemData(row));
  UINT text = 0;
  if (row >= 0 && code == k3DLine)
    text = 2618;
  else if (row >= 0 && code == kPlanLine)
    text = 2619;
  else if (row >= 0 && code == kNone)
    text = 2620;
  SetStaticText(text ? LoadResourceString(text) : std::string());
}

BOOL CGuideToElementDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int control = LOWORD(wParam);
  if (HIWORD(wParam) == LBN_SELCHANGE && (control == kTallList || control == kShortList) && m_bDescriptions)
    UpdateDescription();
  return CSubscribingDialog::OnCommand(wParam, lParam);
}

BOOL CGuideToElementDialog::PreTranslateMessage(MSG* message) {
  // The plan view gets keys first; those it does not handle, go on to the dialog as usual.
  if (m_bGraphicalShown && m_selection.m_hWnd && m_selection.HandleKey(message)) return TRUE;
  return CSubscribingDialog::PreTranslateMessage(message);
}

LRESULT CGuideToElementDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && m_bGraphicalShown && m_selection.m_hWnd)
    m_selection.RequestRepaint();
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

// Swaps the list and static for the plan view without closing the dialog. EndGraphicalSelection
// undoes each step, so a change here needs its counterpart there.
void CGuideToElementDialog::StartGraphicalSelection() {
  m_bGraphicalShown = true;
  m_selection.ShowWindow(SW_SHOW);
  m_selection.AttachScreen(0, 0);
  GetDialogSheet().SetWindowText(LoadResourceString(2624).c_str());
  Show(m_hWnd, m_pList->GetDlgCtrlID(), false);
  Show(m_hWnd, m_nStatic, false);
  design::SetDesignSoftkey(*this, 0, LoadResourceString(20411));
  design::SetDesignSoftkey(*this, 1, LoadResourceString(1719));
  design::SetDesignSoftkey(*this, 2, LoadResourceString(1716));
  design::SetDesignSoftkey(*this, 3, LoadResourceString(1717));
  m_selection.SetFocus();
  PublishSelectionMode(1, 0);
}

// The result goes out with selection mode 0: 0 after OK, 1 when the selection was abandoned.
void CGuideToElementDialog::EndGraphicalSelection(unsigned int result) {
  m_bGraphicalShown = false;
  if (m_selection.m_hWnd) {
    if (m_selection.GetAttachedScreen() >= 0) m_selection.DetachScreen();
    m_selection.ShowWindow(SW_HIDE);
  }
  // Model 7 is the one whose list has another caption than the plan view.
  if (m_nModel == 7) GetDialogSheet().SetWindowText(LoadResourceString(2623).c_str());
  Show(m_hWnd, m_pList->GetDlgCtrlID(), true);
  Show(m_hWnd, m_nStatic, true);
  for (int key = 0; key < 4; ++key) design::SetDesignSoftkey(*this, key, std::string());
  PublishSelectionMode(0, result);
}

void CGuideToElementDialog::SoftkeyReleased(int index) {
  if (!m_bGraphicalShown || m_bEnded) return;
  static constexpr unsigned int kEvents[4] = {27, 28, 40, 43};
  if (index < 0 || index > 3) return;
  // The first two keys change the selection and make Esc ask; the zoom keys do not.
  if (index < 2) m_bGraphicalChanged = true;
  design::PublishDesignUIEvent(kEvents[index]);
}

// Later calls do nothing, so a bus message arriving after OK cannot replace the result.
void CGuideToElementDialog::EndWith(int result) {
  if (m_bEnded) return;
  m_bEnded = true;
  GetDialogSheet().EndDialog(result);
}

// In the plan view it turns automatic selection off, publishes event 29 and closes. In the list,
// the plan line and 3D line rows lead on to another selection, and the remaining rows are stored
// as the element.
void CGuideToElementDialog::OnOK() {
  if (m_bEnded) return;
  CKelvorRegKey* key = GetGuidanceSettingsRegKey();
  if (m_bGraphicalShown) {
    if (key) key->SetBool(regid::OnlineGuidance::AutoSelectElement, false, eLogAlways);
    design::PublishDesignUIEvent(29);
    EndGraphicalSelection(0);
    EndWith(IDOK);
    return;
  }
  const int row = m_pList->GetCurSel();
  if (row < 0) {
    // With no row selected the dialog closes with IDOK but stores and announces nothing.
    EndWith(IDOK);
    return;
  }
  LONG code = static_cast<LONG>(m_pList->GetItemData(row));
  if (code == kPlanLine) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Selecting DXF line");
    StartGraphicalSelection();
    return;
  }
  if (code == k3DLine) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Selecting 3D Line");
    design::C3DLineSelectionDialog line(false, this);
    // Any other result leaves this dialog open on its list.
    if (line.DoModal() == 1) EndWith(1);
    return;
  }
  const bool autoSelect = code == kAutoSelect;
  if (key && key->GetBool(regid::OnlineGuidance::AutoSelectElement) != autoSelect) {
    key->SetBool(regid::OnlineGuidance::AutoSelectElement, autoSelect, eLogAlways);
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Autoselect alignment mode %s",
                       autoSelect ? "ON" : "OFF");
  }
  // Automatic selection is kept in its own setting, and the element is stored as none beside it.
  if (autoSelect) code = kNone;
  PublishEmptyGuidableLine(0);
  PublishEmptyGuidableLine(3);
  // Stored before the change is announced, so that a listener reading the setting on change 7
  // finds the new element.
  if (key) key->SetLong(regid::OnlineGuidance::ElementID, code, eLogAlways);
  PublishConfigurationChange(kLineChanged, 0);
  if (code == kNone) design::PublishDesignUIEvent(50);
  EndWith(IDOK);
}

// Asks before dropping a change, and any answer but IDOK keeps the dialog as it is. From the plan
// view it returns to the list where there is one, otherwise it closes.
void CGuideToElementDialog::OnCancel() {
  if (m_bEnded) return;
  const bool unchanged =
      m_bGraphicalShown ? !m_bGraphicalChanged : (m_pList->GetCurSel() == m_nInitialRow && !m_bGraphicalChanged);
  if (!unchanged && ShowMessageBox(20102, 20103, 20104) != IDOK) return;
  if (m_bGraphicalShown) {
    EndGraphicalSelection(1);
    // Reset so that a second Esc, now in the list, does not ask about the same change again.
    m_bGraphicalChanged = false;
    if (m_bListAvailable) {
      SelectCurrentRow();
      return;
    }
  }
  EndWith(IDCANCEL);
}

// Unlike OnCancel this does not ask: the design the choice belongs to can no longer be used.
void CGuideToElementDialog::CloseForDesignChange() {
  if (m_bEnded) return;
  if (m_bGraphicalShown) EndGraphicalSelection(1);
  EndWith(IDCANCEL);
}

void CGuideToElementDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  if (event && m_hWnd && static_cast<unsigned int>(event->GetEvent()) == kLineworkUnusable) CloseForDesignChange();
}

void CGuideToElementDialog::ProcessMessage(std::shared_ptr<const CConfigurationChange> change) {
  if (!change || !m_hWnd) return;
  // The same change also announces a design being loaded, so the stored model decides whether one
  // is still there.
  if (static_cast<unsigned int>(change->GetEvent()) == kDesignLoaded &&
      ReadByte(ESection::eNavigation, regid::Navigation::Model) == 0)
    CloseForDesignChange();
}

}  // namespace guidance
