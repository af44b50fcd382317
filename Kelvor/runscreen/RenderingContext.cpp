/*
 * Builds the off-screen surfaces, gathers the areas a renderer copied into one rectangle, and
 * publishes contexts on the message bus. Surface and context are tied by shared ownership, so the
 * bitmap goes when its last holder does.
 */
#include "Kelvor/runscreen/RenderingContext.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "SharedLib/bus/Message.h"
#include "host/gdi/Gdi.h"

CRenderingSurface::CRenderingSurface(CDC* compatible, int width, int height)
    : m_nWidth(std::max(width, 0)), m_nHeight(std::max(height, 0)) {
  HDC screen = compatible != nullptr ? compatible->GetSafeHdc() : nullptr;
  m_dc.Attach(CreateCompatibleDC(screen));
  // Made from the screen DC, not from m_dc: a new memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would be monochrome too. A zero size still gets one pixel, while
  // GetWidth and GetHeight report 0.
  m_bitmap.Attach(CreateCompatibleBitmap(screen, std::max(m_nWidth, 1), std::max(m_nHeight, 1)));
  m_hPrevious = SelectObject(m_dc.GetSafeHdc(), m_bitmap.GetSafeHandle());
  RECT all{0, 0, m_nWidth, m_nHeight};
  FillRect(m_dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

CRenderingSurface::~CRenderingSurface() {
  // GDI does not delete a bitmap that is selected into a DC, so the previous one goes back first.
  SelectObject(m_dc.GetSafeHdc(), m_hPrevious);
  m_bitmap.DeleteObject();
  DeleteDC(m_dc.Detach());
}

CRenderingContext::CRenderingContext(int32_t jobIdentifier)
    : m_nWidth(0),
      m_nHeight(0),
      m_nJobIdentifier(jobIdentifier),
      m_dCentreEasting(0),
      m_dCentreNorthing(0),
      m_bCentreValid(false) {}

CRenderingContext::CRenderingContext(int32_t jobIdentifier, std::shared_ptr<CRenderingSurface> target, uint32_t width,
                                     uint32_t height, const CIntegerSpace& space, const CViewportTransform& viewport,
                                     bool centreValid, double centreEasting, double centreNorthing)
    : m_pTarget(std::move(target)),
      m_nWidth(width),
      m_nHeight(height),
      m_space(space),
      m_viewport(viewport),
      m_nJobIdentifier(jobIdentifier),
      m_dCentreEasting(centreEasting),
      m_dCentreNorthing(centreNorthing),
      m_bCentreValid(centreValid) {}

CRenderingContext::~CRenderingContext() = default;

void CRenderingContext::AddDirtyRect(const RECT& rect) const {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  // An empty record means nothing was collected yet. Merging with its zeros would stretch the
  // result to the origin.
  if (m_rcDirty.left >= m_rcDirty.right || m_rcDirty.top >= m_rcDirty.bottom) {
    m_rcDirty = rect;
    return;
  }
  // The result is a bounding box: (10, 10, 20, 20) and (5, 15, 12, 30) give (5, 10, 20, 30), which
  // also covers pixels in neither.
  m_rcDirty = RECT{std::min(m_rcDirty.left, rect.left), std::min(m_rcDirty.top, rect.top),
                   std::max(m_rcDirty.right, rect.right), std::max(m_rcDirty.bottom, rect.bottom)};
}

RECT CRenderingContext::TakeDirtyRect() const {
  const RECT taken = m_rcDirty;
  m_rcDirty = RECT{0, 0, 0, 0};
  return taken;
}

void PublishRenderingContext(std::shared_ptr<const CRenderingContext> context) {
  CMessage<CRenderingContext>* message = nullptr;
  try {
    message = new CMessage<CRenderingContext>(std::move(context));
  } catch (const std::bad_alloc&) {
    return;  // the pool gave no block: the publication is dropped
  }
  message->Publish();
}
