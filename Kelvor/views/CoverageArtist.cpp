/*
 * Keeps a shared rendering context that the renderer thread fills, and copies the filled part onto
 * this layer when the window paints. View and visibility changes either publish a context at once
 * or set m_bRebuildContext, which the next Draw acts on. Draw leaves the context locked in
 * m_pLocked, so AfterFrame must follow before a later Draw can copy again.
 */
#include "Kelvor/views/CoverageArtist.h"

#include "Kelvor/runscreen/RenderingContext.h"
#include "Kelvor/views/CoverageServices.h"
#include "SharedLib/platform/Process.h"
#include "host/gdi/Gdi.h"

namespace {

bool IsEmpty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

}  // namespace

CCoverageArtist::CCoverageArtist(CCanvasUnion* canvas, TraceCategory* trace, int32_t jobIdentifier)
    : CBackMostArtist(canvas, trace), m_nJobIdentifier(jobIdentifier) {}

CCoverageArtist::~CCoverageArtist() {
  // Releases a lock still held from Draw, which would otherwise keep the renderer out of that
  // context.
  AfterFrame();
  // A context of size zero ends the renderer's job of this layer.
  PublishRenderingContext(std::make_shared<const CRenderingContext>(m_nJobIdentifier));
  m_pContext.reset();
}

CWorldRect CCoverageArtist::GetWorldBounds() { return GetCoverageServices().GetOpenCoverageGridExtent(); }

CIntegerRect& CCoverageArtist::GetIntegerBounds(CIntegerRect& bounds) {
  const CWorldRect extent = GetWorldBounds();
  bounds = !extent.m_bEmpty && GetIntegerSpace().ContainsWorldRect(extent)
               ? GetIntegerSpace().WorldRectToInteger(extent)
               : CIntegerRect{};
  return bounds;
}

bool CCoverageArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);  // calls OnViewChanged
  return true;
}

// Compares sizes only: Draw itself checks for a changed target, and OnViewChanged deals with a
// changed view. False while there is no context.
bool CCoverageArtist::CanvasMatchesContext() const {
  const RECT canvas = GetCanvasRect();
  return m_pContext && !m_pContext->IsEndOfJob() &&
         m_pContext->GetWidth() == static_cast<uint32_t>(canvas.right - canvas.left) &&
         m_pContext->GetHeight() == static_cast<uint32_t>(canvas.bottom - canvas.top);
}

void CCoverageArtist::Publish() const {
  if (m_pContext) PublishRenderingContext(m_pContext);
}

void CCoverageArtist::BuildContext(HDC target) {
  const RECT canvas = GetCanvasRect();
  const int width = canvas.right - canvas.left, height = canvas.bottom - canvas.top;
  // A surface of its own for every context: a renderer still copying under an older context's
  // lock never writes into the picture the artist reads under the new one.
  auto surface = std::make_shared<CRenderingSurface>(nullptr, width, height);
  m_pContext =
      std::make_shared<const CRenderingContext>(m_nJobIdentifier, std::move(surface), width, height, GetIntegerSpace(),
                                                GetView(), m_bCentreValid, m_dCentreEasting, m_dCentreNorthing);
  m_hTarget = target;
}

void CCoverageArtist::Draw(CDC& dc) {
  if (GetWorldBounds().m_bEmpty) return;
  HDC target = dc.GetSafeHdc();
  if (m_bRebuildContext || !m_pContext || m_hTarget != target || !CanvasMatchesContext()) {
    BuildContext(target);
    // Only a target with a colour depth gets its context published. Otherwise a set flag stays set
    // and the next Draw builds again.
    if (target != nullptr && GetDeviceCaps(target, BITSPIXEL) > 0) {
      Publish();
      m_bRebuildContext = false;
    }
  }
  if (HANDLE renderer = GetCoverageServices().GetCoverageRendererThread())
    SetThreadPriorityLevel(renderer, kRendererPriorityLevel);
  if (m_pLocked) return;  // already holds a frame's lock
  // A second reference, because a view change before AfterFrame may replace m_pContext; the unlock
  // must still reach the context locked here.
  m_pLocked = m_pContext;
  {
    // The renderer sees the request the next time it takes the lock and copies at once.
    std::lock_guard<CCriticalSection> guard(m_pLocked->GetLock());
    m_pLocked->SetBlitRequested(true);
  }
  // The guard above has let go of the lock, which gives the renderer a gap to copy in. This lock
  // is held until AfterFrame.
  m_pLocked->GetLock().lock();
  const RECT dirty = m_pLocked->TakeDirtyRect();
  if (!IsEmpty(dirty) && m_pLocked->GetTarget() != nullptr) {
    BitBlt(target, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
           m_pLocked->GetTarget()->GetDC().GetSafeHdc(), dirty.left, dirty.top, SRCCOPY);
    AddDirtyRect(dirty);
  }
}

void CCoverageArtist::AfterFrame() {
  if (!m_pLocked) return;
  if (m_pLocked->IsBlitRequested()) m_pLocked->SetBlitRequested(false);
  // Unlock before the reset, since m_pLocked may hold the last reference to a context that has
  // been replaced.
  m_pLocked->GetLock().unlock();
  m_pLocked.reset();
}

void CCoverageArtist::OnViewChanged() {
  if (m_pContext && IsVisible() && CanvasMatchesContext()) {
    BuildContext(m_hTarget);
    Publish();
  } else {
    m_bRebuildContext = true;
  }
}

void CCoverageArtist::SetVisible(bool visible) {
  // Read before the base class stores the new state. A view change made while hidden has set
  // m_bRebuildContext, and publishing the old context here leaves it set, so the next Draw still
  // builds a new one.
  const bool becomesVisible = visible && !IsVisible();
  CBackMostArtist::SetVisible(visible);
  if (becomesVisible && CanvasMatchesContext())
    Publish();
  else
    m_bRebuildContext = true;
}

void CCoverageArtist::ResetCanvas() { Publish(); }

// Publishes nothing; the position goes out with the next context that BuildContext makes.
void CCoverageArtist::UpdateCentre(double easting, double northing) {
  m_dCentreEasting = easting;
  m_dCentreNorthing = northing;
  m_bCentreValid = true;
}

void CCoverageArtist::ClearCentre() { m_bCentreValid = false; }
