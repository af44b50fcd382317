/*
 * Shows the machine symbol and a direction arrow in a small page. Initialise builds the chain of
 * window device context, canvas and symbol artist, feeds the artist a made-up position and draws
 * one frame, then reads the symbol's bounds to choose the final view. DrawContent repaints through
 * that chain and lays the arrow on top. Release takes the chain down in the opposite order and
 * runs before each rebuild, when the window is destroyed and in the destructor.
 */
#include "Kelvor/runscreen/MachineIconStatic.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/MachineSymbolArtist.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/bitmap/ReplaceColour.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/String.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

namespace {

// The first view shows the square of this half-size (integer units, 1 m) around the origin.
constexpr int32_t kFirstViewHalfSize = 10000;

std::shared_ptr<CMachinePosition> MakeIconPosition() {
  double width = GetMachineDimension(regid::Dimensions::BladeWidth);
  // Written as a negated comparison so that NaN also falls back to the default width, together
  // with zero, negative and no-value widths.
  if (!(width >= 1e-9) || width >= kNoValue) width = CMachineIconStatic::kDefaultBladeWidth;
  int focus = 0;
  if (CKelvorRegKey* navigation = GetNavigationRegKey()) focus = navigation->GetByte(regid::Navigation::BladeFocus);
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount(), focus);
  // The blade lies along x with its left end at the origin. With the default width of 3.133 the
  // right end is at 3.133 and the centre at 1.5665.
  position->LeftPosition = C3DCoord{0, 0, 0};
  position->RightPosition = C3DCoord{width, 0, 0};
  position->CentrePosition = C3DCoord{width / 2, 0, 0};
  position->m_fourthPoint = C3DCoord{0, 0, 0};
  position->m_fifthPoint = C3DCoord{0, 0, 0};
  position->TerrainPosition = C3DCoord{0, 0, 0};
  for (double* value : {&position->BladeRoll, &position->FilteredBladeRoll, &position->BladeOrientation,
                        &position->MachinePitch, &position->MachineRoll, &position->BladePitch,
                        &position->BOGSensorValue, &position->BOGDetectionValue, &position->MoldBoardRoll,
                        &position->MachOrientation, &position->VelocityAzimuth, &position->VelocityHorizontalSize,
                        &position->VelocityVerticalSize, &position->DesignCrossSlope, &position->DesignMainfall})
    *value = 0.0;
  position->SetStatus(std::make_shared<CMachinePositionStatus>());
  return position;
}

}  // namespace

CMachineIconStatic::CMachineIconStatic(bool forward) : m_bForward(forward) {}

CMachineIconStatic::~CMachineIconStatic() { Release(); }

// The order matters: the layer leaves the canvas before its artist is destroyed, and the canvas
// goes before the device context it was built on. A second call finds null members and does
// nothing more.
void CMachineIconStatic::Release() {
  if (m_pArtist && m_pCanvas) m_pCanvas->RemoveLayer(CCanvasUnion::kForeground, m_pArtist.get());
  m_pArtist.reset();
  m_pCanvas.reset();
  m_bArtistMade = false;
  // A context from GetDC has to go back through ReleaseDC, so it is detached first and the CDC
  // member no longer holds it.
  if (HDC dc = m_drawingContext.Detach()) ::ReleaseDC(m_hWnd, dc);
}

void CMachineIconStatic::OnDestroy() {
  // Comes before the base handler, because ReleaseDC still needs the window handle.
  Release();
  CFloatingPageBase::OnDestroy();
}

// Needs a created window and may be called again, since it starts by releasing the earlier set. If
// no artist can be made, the canvas and context stay held until the next Release, and DrawContent
// returns early.
bool CMachineIconStatic::Initialise() {
  if (!m_hWnd) return false;
  Release();
  const CRect area = GetPageRect();
  m_drawingContext.Attach(::GetDC(m_hWnd));
  if (!m_drawingContext.GetSafeHdc()) return false;
  m_pCanvas = std::make_unique<CCanvasUnion>(&m_drawingContext, area);
  m_pCanvas->Resize(area);
  m_pCanvas->Invalidate(true);

  m_pArtist = CreateMachineSymbolArtist(m_pCanvas.get(), nullptr);
  m_bArtistMade = m_pArtist != nullptr;
  if (!m_pArtist) return false;
  m_pArtist->SetVisible(true);
  m_pArtist->ShowWarningSign(false);
  m_pArtist->ReloadDimensions();
  m_pArtist->InvalidateSymbol();

  auto position = MakeIconPosition();
  m_pPosition = position;
  m_pCanvas->AddLayer(CCanvasUnion::kForeground, m_pArtist.get());
  const CIntegerSpace space(0, 0);
  CViewportTransform view;
  view.SetScreenRect(area);
  // A provisional view, used for the first frame only; the final one is fitted to the symbol's
  // bounds below.
  view.FitRect(CIntegerRect::FromCentre(CIntegerPoint{0, 0}, kFirstViewHalfSize));
  m_pArtist->SetIntegerSpace(space);
  m_pArtist->SetView(view);
  m_pArtist->SetPositionStatus(position->GetStatus());
  m_pArtist->OnMachinePosition(m_pPosition);
  m_pCanvas->Render();
  m_pCanvas->Present();

  // Frame the symbol with room around it, pushed toward the arrow's side.
  CIntegerRect bounds;
  m_pArtist->GetIntegerBounds(bounds);
  bounds.ScaleAboutCentre(2.0, 1.8);
  // A tenth of the scaled height: a height of 1800 shifts the frame by 180, added for forward and
  // subtracted for reverse. Top and bottom move together, so the size of the frame stays the same.
  const int32_t shift = static_cast<int32_t>(0.1 * bounds.GetHeight()) * (m_bForward ? 1 : -1);
  bounds.top += shift;
  bounds.bottom += shift;
  view.FitRect(bounds);
  // No frame is drawn with this view here; the next DrawContent renders it.
  m_pArtist->SetView(view);

  // Drops the bitmap of an earlier Initialise before a new one is loaded into the same object.
  m_arrow.DeleteObject();
  m_arrow.LoadBitmapById(m_bForward ? kForwardArrowBitmap : kReverseArrowBitmap);
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  // In a client area 200 wide and 150 high, x is 90 and y is 10 for forward. For reverse y is 118,
  // so the 22-pixel arrow ends at 140 and leaves the same margin of 10.
  m_ptArrow = CPoint(client.Width() / 2 - 10, m_bForward ? 10 : client.Height() - 32);
  return true;
}

void CMachineIconStatic::DrawContent(CDC* dc) {
  if (!m_pArtist || !m_pCanvas) return;
  CRect painted = GetPageRect();
  m_pCanvas->Render();
  // The canvas is presented before the arrow is copied, otherwise it would cover the arrow.
  m_pCanvas->Present(&painted);
  if (!m_arrow.m_hObject) return;
  // The arrow's light-grey background becomes the card's white.
  HDC target = dc->GetSafeHdc();
  HDC memory = ::CreateCompatibleDC(target);
  // Made compatible with the target, not with the memory context: a new memory context holds a
  // monochrome bitmap, and the copy would lose its colours. The recolouring works on this copy, so
  // m_arrow keeps its own background.
  HBITMAP copy = ::CreateCompatibleBitmap(target, kArrowSize, kArrowSize);
  HGDIOBJ oldCopy = ::SelectObject(memory, copy);
  HDC source = ::CreateCompatibleDC(target);
  HGDIOBJ oldSource = ::SelectObject(source, m_arrow.m_hObject);
  ::BitBlt(memory, 0, 0, kArrowSize, kArrowSize, source, 0, 0, SRCCOPY);
  ::SelectObject(source, oldSource);
  ::DeleteDC(source);
  ReplaceColour(memory, kArrowSize, kArrowSize, RGB(192, 192, 192), RGB(255, 255, 255));
  ::BitBlt(target, m_ptArrow.x, m_ptArrow.y, kArrowSize, kArrowSize, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldCopy);
  ::DeleteObject(copy);
  ::DeleteDC(memory);
}

void CMachineIconStatic::Describe(std::string* className, std::string* content) {
  *className = "CMachineIconStatic";
  CString text;
  text.Format("%d,%s", ReadMachineType(), m_bForward ? "F" : "B");
  *content = text.str();
}
