#pragma once
// What a view hands to a renderer on another thread (the coverage renderer) so that the renderer
// draws into the view's picture on its own: the target surface, the canvas size, copies of the
// integer space and viewport transform, a lock, a blit request and a dirty rectangle through
// which the renderer reports what it copied. It travels as CMessage<CRenderingContext>.
//
// Ownership: the context holds its target surface by shared ownership, as does the view that
// draws from it. When the view's canvas is resized or the view deleted, the view lets go of its
// surface and publishes a new context; the old surface lives on until the renderer drops the old
// context, so a renderer that is still copying never writes into freed memory. Contexts are shared
// (std::shared_ptr) by the view's artist, every message that carries one, and the renderer's job.
//
// A context is immutable after construction except for the lock, the blit flag and the dirty
// rectangle, which both sides read and write only under the lock.

#include <cstdint>
#include <memory>

#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "host/kernel/Sync.h"
#include "host/mfc/DC.h"
#include "host/mfc/GdiObject.h"

// An off-screen picture: a memory device context with a bitmap of its own, white when made.
class CRenderingSurface {
 public:
  // Compatible with `compatible` (null: a colour bitmap, as the screen's).
  CRenderingSurface(CDC* compatible, int width, int height);
  ~CRenderingSurface();
  CRenderingSurface(const CRenderingSurface&) = delete;
  CRenderingSurface& operator=(const CRenderingSurface&) = delete;

  CDC& GetDC() { return m_dc; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  HGDIOBJ m_hPrevious = nullptr;
  int m_nWidth;
  int m_nHeight;
};

class CRenderingContext {
 public:
  // Ends the renderer job of that identifier: no target, no size.
  explicit CRenderingContext(int32_t jobIdentifier);
  CRenderingContext(int32_t jobIdentifier, std::shared_ptr<CRenderingSurface> target, uint32_t width, uint32_t height,
                    const CIntegerSpace& space, const CViewportTransform& viewport, bool centreValid,
                    double centreEasting, double centreNorthing);
  virtual ~CRenderingContext();
  CRenderingContext(const CRenderingContext&) = delete;
  CRenderingContext& operator=(const CRenderingContext&) = delete;

  int32_t GetJobIdentifier() const { return m_nJobIdentifier; }
  // Width and height both 0: the job of this identifier is to end.
  bool IsEndOfJob() const { return m_nWidth == 0 && m_nHeight == 0; }
  uint32_t GetWidth() const { return m_nWidth; }
  uint32_t GetHeight() const { return m_nHeight; }
  const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  const CViewportTransform& GetViewport() const { return m_viewport; }
  bool IsCentreValid() const { return m_bCentreValid; }
  double GetCentreEasting() const { return m_dCentreEasting; }
  double GetCentreNorthing() const { return m_dCentreNorthing; }
  // The renderer's own device context, not attached to a device.
  CDC& GetWorkDC() const { return m_workDC; }

  // The lock; the three below expect it held.
  CCriticalSection& GetLock() const { return m_lock; }
  // The surface to copy into; null for a context that ends a job.
  CRenderingSurface* GetTarget() const { return m_pTarget.get(); }
  bool IsBlitRequested() const { return m_bBlitRequested; }
  void SetBlitRequested(bool requested) const { m_bBlitRequested = requested; }
  // The renderer adds what it copied; the view takes it (and the context forgets it).
  void AddDirtyRect(const RECT& rect) const;
  RECT TakeDirtyRect() const;

 private:
  mutable CDC m_workDC;
  const std::shared_ptr<CRenderingSurface> m_pTarget;
  const uint32_t m_nWidth;
  const uint32_t m_nHeight;
  const CIntegerSpace m_space;
  const CViewportTransform m_viewport;
  mutable CCriticalSection m_lock;
  mutable bool m_bBlitRequested = false;
  mutable RECT m_rcDirty{0, 0, 0, 0};
  const int32_t m_nJobIdentifier;
  const double m_dCentreEasting;
  const double m_dCentreNorthing;
  const bool m_bCentreValid;
};

// Publishes the context to every subscriber, asynchronously, in a message from the message pool;
// when the pool gives nothing, nothing is published.
void PublishRenderingContext(std::shared_ptr<const CRenderingContext> context);
