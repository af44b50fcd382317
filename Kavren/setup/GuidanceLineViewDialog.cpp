/*
 * Runs a modal view in which the operator moves a cursor along the guidance line. Opening
 * publishes an event; the line's points come back as a message, and from them the dialog builds
 * one shared position, hands it to the soft keys and publishes it for drawing. Arrow keys take a
 * detour: they are published as UI events, and the dialog moves the position when it hears the
 * release. Leaving stops any playing and publishes a null position, once, whichever way the dialog
 * goes away.
 */
#include "Kavren/setup/GuidanceLineViewDialog.h"

#include <utility>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"

namespace UI {

void CGraphicalScreenControlEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  // An item that already has its window is not subclassed a second time.
  if (!m_control.m_hWnd) m_control.SubclassDlgItem(m_nItem, dialog);
  // Keeps this control from painting over a sibling that lies above it, as the dialog's inset
  // does.
  m_control.ModifyStyle(0, WS_CLIPSIBLINGS);
  m_control.AttachScreen(m_nScreen, 0);
}

}  // namespace UI

namespace GuidanceLineView {
namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// Numbers of the simple UI events. The dialog publishes all four and itself acts on kKeyUp alone.
constexpr unsigned kViewEntered = 118;
constexpr unsigned kViewLeft = 119;
constexpr unsigned kKeyDown = 106;
constexpr unsigned kKeyUp = 107;

// The soft keys' pictures.
constexpr UINT kPlayBackwardIcon = 5;
constexpr UINT kPlayForwardIcon = 10;
constexpr UINT kStopIcon = 40;
// Metres a second; the backward key passes it negated. Pressing the same Play key again raises the
// speed: the dialog's test sees 0.5 become 1.0.
constexpr double kPlaySpeed = 0.5;

void PublishPosition(std::shared_ptr<const CGuidanceLineViewPosition> position) {
  (new CMessage<CGuidanceLineViewPosition>(std::move(position)))->Publish();
}

bool IsPublishedKey(WPARAM key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_F7 || key == VK_F8;
}

}  // namespace

void CPlayOrStopSoftkey::Released(CWnd& /*dialog*/) {
  // An exact comparison is enough, since the Stop key is built with a literal 0. Stop needs no
  // position: it ends whichever panner is running.
  if (m_dSpeed == 0)
    Stop();
  else
    Play(m_pPosition, m_dSpeed);
}

void CMoveToMarkerSoftkey::Released(CWnd& /*dialog*/) { m_pPosition->MoveToMarker(m_nDirection); }

CGuidanceLineViewDialog::CGuidanceLineViewDialog()
    : UI::CSubscribingDialog<CGuidanceLineViewMessages, UI::CStandaloneDialog>(kDialogId) {
  auto screen = std::make_unique<UI::CGraphicalScreenControlEntry>(kView, kProfileScreen);
  // Taken before the move below gives the entry away; GetView() relies on this pointer.
  m_pScreen = screen.get();
  AddEntry(std::move(screen));
}

// Covers a dialog that goes without OnBeforeDestroy; after it, Leave() returns at once.
CGuidanceLineViewDialog::~CGuidanceLineViewDialog() { Leave(); }

void CGuidanceLineViewDialog::OnAfterInit() {
  UI::CSubscribingDialog<CGuidanceLineViewMessages, UI::CStandaloneDialog>::OnAfterInit();
  ::setup::PublishSimpleUIEvent(kViewEntered, 0);
  // The inset: a square in the lower-left corner of the view, in the view's client coordinates.
  CGraphicalScreenControl& view = GetView();
  RECT client{};
  ::GetClientRect(view.m_hWnd, &client);
  // With a client height of 200 the inset runs from y = 200 - 2 - 78 = 120 down to 198. The
  // corners are then mapped to the dialog's coordinates, because the inset is the dialog's child,
  // not the view's.
  POINT corners[2] = {{kInsetMargin, client.bottom - kInsetMargin - kInsetSize},
                      {kInsetMargin + kInsetSize, client.bottom - kInsetMargin}};
  ::MapWindowPoints(view.m_hWnd, m_hWnd, corners, 2);
  const RECT inset{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  m_inset.Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, inset, this);
  m_inset.AttachScreen(kPlanScreen, kInsetMode);
  // A null insert-after handle is HWND_TOP: the inset goes above the view, which then clips around
  // it. Size and place stay as created.
  m_inset.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ModifyStyle(0, WS_CLIPCHILDREN);
}

void CGuidanceLineViewDialog::OnBeforeDestroy() {
  Leave();
  UI::CSubscribingDialog<CGuidanceLineViewMessages, UI::CStandaloneDialog>::OnBeforeDestroy();
}

void CGuidanceLineViewDialog::Leave() {
  if (m_bLeft) return;
  m_bLeft = true;
  // A panner still playing would move a position nobody shows.
  Stop();
  ::setup::PublishSimpleUIEvent(kViewLeft, 0);
  PublishPosition(nullptr);
  // Soft keys still hold the position, so the object itself may outlive this reset.
  m_pPosition.reset();
}

void CGuidanceLineViewDialog::ProcessMessage(std::shared_ptr<const CGuidanceLineViewPoints> points) {
  if (!points || m_bLeft || !IsOpen()) return;
  // A running panner drives the earlier position, which is about to be replaced.
  Stop();
  // Read once per arrival: a later change of the setting does not reach a position already built.
  const bool reverse = kavren::GetPavingKeys().ProfileViewReverseView.GetValue() != 0;
  m_pPosition = std::make_shared<CGuidanceLineViewPosition>(
      points, KeepLatestMessage::GetLatest<CGuidableLine>(0).Get(), reverse);
  // The keys of an earlier arrival are replaced, so that every key drives the position shown.
  std::unique_ptr<UI::CSoftkeyEntry> keys[] = {
      std::make_unique<CPlayOrStopSoftkey>("Play", kPlayBackwardIcon, m_pPosition, -kPlaySpeed),
      std::make_unique<CPlayOrStopSoftkey>("Play", kPlayForwardIcon, m_pPosition, kPlaySpeed),
      std::make_unique<CPlayOrStopSoftkey>("Stop", kStopIcon, m_pPosition, 0),
      std::make_unique<CMoveToMarkerSoftkey>("Next\nMarker", 0, m_pPosition, 1),
      std::make_unique<CMoveToMarkerSoftkey>("Prev\nMarker", 0, m_pPosition, -1),
  };
  // Zero on the first arrival, so all five keys are added; later arrivals overwrite slots 0 to 4
  // in the same order.
  const size_t existing = GetSoftkeyCount();
  for (size_t i = 0; i < std::size(keys); ++i) {
    if (i < existing)
      SetSoftkey(static_cast<unsigned>(i), std::move(keys[i]));
    else
      AddSoftkey(std::move(keys[i]));
  }
  PublishPosition(m_pPosition);
}

void CGuidanceLineViewDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  // Until the points arrive there is no position, and arrow releases do nothing.
  if (!event || !m_pPosition || static_cast<unsigned>(event->GetEvent()) != kKeyUp) return;
  if (event->GetParam() == VK_LEFT) m_pPosition->Move(-kArrowStepMetres);
  // The sign is the same in the reverse view; the position turns it round, so there a right arrow
  // at 40 m leads to 39 m.
  if (event->GetParam() == VK_RIGHT) m_pPosition->Move(kArrowStepMetres);
}

BOOL CGuidanceLineViewDialog::PreTranslateMessage(MSG* message) {
  if (message && message->message == WM_KEYDOWN && message->wParam == VK_TAB) {
    // Bit 30 of lParam is set when the key was already down, so holding Tab switches the layout
    // once. The repeats are still swallowed.
    if ((message->lParam & (1 << 30)) == 0) ToggleLayout();
    return TRUE;
  }
  // The arrows and F7 / F8 reach the views as on the run screen; the dialog moves the cursor on
  // the arrows' release it hears back.
  if (message && (message->message == WM_KEYDOWN || message->message == WM_KEYUP) && IsPublishedKey(message->wParam)) {
    // A WM_KEYUP always has bit 30 set, so it is let through by its own test. An arrow held for
    // two seconds gives one press and one release, hence one metre.
    if (message->message == WM_KEYUP || (message->lParam & (1 << 30)) == 0)
      ::setup::PublishSimpleUIEvent(message->message == WM_KEYDOWN ? kKeyDown : kKeyUp,
                                    static_cast<unsigned>(message->wParam));
    return TRUE;
  }
  return UI::CSubscribingDialog<CGuidanceLineViewMessages, UI::CStandaloneDialog>::PreTranslateMessage(message);
}

void CGuidanceLineViewDialog::ToggleLayout() {
  CGraphicalScreenControl& view = GetView();
  if (!m_bPlanLayout) {
    // In both directions the plan screen is detached from one control before the other attaches
    // it, so the two never hold it together.
    m_inset.DetachScreen();
    m_inset.ShowWindow(SW_HIDE);
    view.DetachScreen();
    view.AttachScreen(kPlanScreen, kFullPlanMode);
  } else {
    view.DetachScreen();
    view.AttachScreen(kProfileScreen, 0);
    m_inset.AttachScreen(kPlanScreen, kInsetMode);
    m_inset.ShowWindow(SW_SHOW);
  }
  m_bPlanLayout = !m_bPlanLayout;
}

void ShowGuidanceLineView() {
  if (kavren::GetPavingKeys().CurrentDesign.GetValue().empty()) {
    ShowMessageBoxStrings(" ", "A design must be loaded in order to enter guidance line view.",
                          "Press OK to continue.");
    return;
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Entering guidance line view");
  {
    // The inner scope destroys the dialog, and so completes Leave(), before the closing trace is
    // written.
    CGuidanceLineViewDialog dialog;
    dialog.DoModal();
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Left guidance line view");
}

}  // namespace GuidanceLineView
