/*
 * Runs the dialog page that picks a working-surface kind and, for the reference kind, one surface
 * out of a list. The constructor copies the caller's kind and reads the model, the surface list
 * and the lift style once; OnAfterInit turns these and the design options into softkey captions
 * and list rows. After that SoftkeyReleased passes each accepted key to SelectKind, which redraws
 * the page and keeps the choice in m_nKind. The caller's variables stay untouched until OnOK.
 */
#include "Kelvor/dialogs/guidance/WorkingSurfaceDialog.h"

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance {

namespace {

using CLiftStyleFromRoad = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;

// Ties a softkey position to its label text, the design option that enables it and the kind it
// selects. OnAfterInit and SoftkeyReleased both walk the table, so a key's caption and its action
// cannot drift apart.
struct SSurfaceKey {
  int index;
  UINT label;
  int option;
  int kind;
};
constexpr SSurfaceKey kSurfaceKeys[] = {
    {0, 2580, 98, eSurfaceDesign},          {1, 2584, 99, eSurfaceReference},
    {2, 2583, 100, eSurfaceLayeredLift},    {3, 2598, 101, eSurfacePerpendicularOffset},
    {4, 2604, 102, eSurfaceVerticalOffset},
};

// Gives the string that follows text 2585 in the caption. These ids differ from the key labels
// above, whose text may hold a line break. The design surface and unknown kinds share the default.
UINT KindName(int kind) {
  switch (kind) {
    case eSurfaceReference: return 2586;
    case eSurfaceLayeredLift: return 2588;
    case eSurfacePerpendicularOffset: return 2596;
    case eSurfaceVerticalOffset: return 2606;
    default: return 2587;
  }
}

void Show(HWND dialog, int control, bool shown) {
  if (HWND window = ::GetDlgItem(dialog, control)) ::ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// A character before the point counts as two spaces, a minus as one. "1.250 m" has its point at 1
// and gets 2 * (4 - 1) = 6 spaces; "-12.500 m" has it at 3 and gets 2 + 1 = 3.
std::string AlignDecimalPoint(const std::string& text) {
  const size_t point = text.find('.');
  const int position = point == std::string::npos ? -1 : static_cast<int>(point);
  int spaces = 2 * (4 - position);
  if (!text.empty() && text[0] == '-') ++spaces;
  return spaces > 0 ? std::string(static_cast<size_t>(spaces), ' ') + text : text;
}

// Both references are kept for OnOK, so the caller's variables must outlive the dialog.
CVerticalOffsetFromDialog::CVerticalOffsetFromDialog(CWnd* parent, int& kind, BYTE& referenceSurface)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_rKind(kind),
      m_rReferenceSurface(referenceSurface),
      m_nKind(kind) {
  m_bLayeredLiftAllowed = ReadByte(ESection::eNavigation, regid::Navigation::Model) == 1;
  // Holding this pointer keeps one list for the dialog's lifetime, so the indexes in m_listed stay
  // valid even if a newer list is published meanwhile.
  m_pSurfaces = KeepLatestMessage::GetLatest<CReferenceSurfaceList>(0).Get();
  if (m_pSurfaces)
    for (int index = 0; index < m_pSurfaces->GetEntryCount(); ++index)
      if (m_pSurfaces->GetEntry(index).m_nType == eOffsetReferenceSurface) m_listed.push_back(index);
  m_bReferenceSurfaces = !m_listed.empty();
  // Without a kept message the style stays 0.
  if (const auto style = KeepLatestMessage::GetLatest<CLiftStyleFromRoad>(0).Get())
    m_nLiftStyle = static_cast<unsigned int>(style->GetEvent());
}

CVerticalOffsetFromDialog::~CVerticalOffsetFromDialog() { m_pSurfaces.reset(); }

void CVerticalOffsetFromDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
  DDX_Control(exchange, kPicture, m_picture);
}

void CVerticalOffsetFromDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_list.SetColumnSplit(0.56, 10);
  bool anyKey = false;
  for (const SSurfaceKey& key : kSurfaceKeys) {
    // Only two kinds depend on the machine's data; the other three need just their design option.
    const bool available = (key.kind != eSurfaceReference || m_bReferenceSurfaces) &&
                           (key.kind != eSurfaceLayeredLift || m_bLayeredLiftAllowed);
    const bool offered = available && design::IsDesignOptionEnabled(key.option);
    anyKey = anyKey || offered;
    design::SetDesignSoftkey(*this, key.index, offered ? LoadResourceString(key.label) : std::string(),
                             design::GetDesignOptionColour(key.option));
  }
  Show(m_hWnd, kHint, anyKey);
  // Rows are filled under the same two conditions that offer the reference key.
  if (m_bReferenceSurfaces && design::IsDesignOptionEnabled(99)) {
    int selected = 0;
    for (size_t row = 0; row < m_listed.size(); ++row) {
      const CReferenceSurfaceEntry& entry = m_pSurfaces->GetEntry(m_listed[row]);
      m_list.AddItem(entry.m_strName, AlignDecimalPoint(FormatDistanceText(entry.m_dOffset, true)));
      // If the caller's index is not among the rows, the first row stays selected.
      if (m_listed[row] == m_rReferenceSurface) selected = static_cast<int>(row);
    }
    m_list.SetCurSel(selected);
  }
  // Brings the controls into line with the incoming kind, or with the design surface if that kind
  // is unavailable.
  SelectKind(m_nKind);
}

void CVerticalOffsetFromDialog::SetPicture(UINT id) {
  m_nPicture = id;
  if (id) m_picture.SetBitmap(id);
}

void CVerticalOffsetFromDialog::SelectKind(int kind) {
  // Tests the model and the surfaces but not the design options, so an incoming kind whose key is
  // not offered can still stay selected.
  if ((kind == eSurfaceLayeredLift && !m_bLayeredLiftAllowed) || (kind == eSurfaceReference && !m_bReferenceSurfaces))
    kind = eSurfaceDesign;
  m_nKind = kind;
  Show(m_hWnd, kList, kind == eSurfaceReference);
  Show(m_hWnd, kListHeading, kind == eSurfaceReference);
  Show(m_hWnd, kDescription, kind != eSurfaceReference);
  Show(m_hWnd, kPicture,
       kind == eSurfaceLayeredLift || kind == eSurfacePerpendicularOffset || kind == eSurfaceVerticalOffset);
  // The page's text too: the sheet takes its caption from the page once the page is set up.
  const std::string caption = LoadResourceString(2585) + LoadResourceString(KindName(kind));
  ::SetWindowText(m_hWnd, caption.c_str());
  GetDialogSheet().SetWindowText(caption.c_str());
  // Stays 0 for the reference kind, which clears the text hidden behind the list.
  UINT description = 0;
  switch (kind) {
    case eSurfaceReference: m_list.SetFocus(); break;
    case eSurfaceLayeredLift: {
      const CKelvorRegKey* roading = GetRoadingEngineRegKey();
      // A missing registry key counts as no side slope.
      const bool sideSlope = roading && roading->GetByte(regid::RoadingEngine::SideSlope) != 0;
      switch (m_nLiftStyle) {
        case 0:
          description = sideSlope ? 2597 : 2602;
          SetPicture(sideSlope ? 355 : 354);
          break;
        case 1:
          description = 4233;
          SetPicture(3617);
          break;
        case 2:
          description = 4232;
          SetPicture(3616);
          break;
        // An unknown style keeps the text and picture of the previous selection, which is why
        // m_nDescription is updated only after the switch.
        default: description = m_nDescription; break;
      }
      break;
    }
    case eSurfacePerpendicularOffset:
      description = 2599;
      SetPicture(352);
      break;
    case eSurfaceVerticalOffset:
      description = 2605;
      SetPicture(358);
      break;
    default: description = 2601; break;
  }
  m_nDescription = description;
  ::SetDlgItemText(m_hWnd, kDescription, description ? LoadResourceString(description).c_str() : "");
}

void CVerticalOffsetFromDialog::SoftkeyReleased(int index) {
  for (const SSurfaceKey& key : kSurfaceKeys) {
    if (key.index != index) continue;
    CSoftkeyButtonArray* keys = GetSoftkeyButtons();
    std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
    // A key without a caption is not offered.
    if (button && !button->GetCaption().empty()) SelectKind(key.kind);
    return;
  }
}

void CVerticalOffsetFromDialog::OnOK() {
  m_rKind = m_nKind;
  if (m_nKind == eSurfaceReference) {
    // The row is translated through m_listed to an index in the whole list; with no window or no
    // selection, index 0 is stored. Other kinds leave the caller's index as it was.
    const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    m_rReferenceSurface =
        row >= 0 && static_cast<size_t>(row) < m_listed.size() ? static_cast<BYTE>(m_listed[row]) : BYTE{0};
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

}  // namespace guidance
