#pragma once
// CCoverageArtist: the plan view's link to the coverage renderer, which draws one coverage layer
// (the job identifier: 0, 1 or 2) on its own thread. The artist hands the renderer a rendering
// context for its canvas: an off-screen surface of the canvas's size that the renderer copies
// its picture into under the context's lock, reporting the area in the context's dirty
// rectangle. When the window paints, the artist asks for a copy (blit requested), takes the lock
// (waiting while the renderer copies), copies what changed onto its layer and reports that area
// as its own; it lets go of the lock after the frame. A new context (and surface) goes out on the
// first draw, when the canvas's target or size changes and when the view changes; destroying the
// artist ends its renderer job with a context of size zero.
//
// Every call comes from the plan view's display thread; the renderer meets the artist only
// through the context (RenderingContext.h).

#include <cstdint>
#include <memory>

#include "ShellLib/runscreen/NonThreadedArtist.h"

class CRenderingContext;
class CRenderingSurface;

class CCoverageArtist : public CBackMostArtist {
 public:
  // The renderer's priority level while the view paints (Windows priority 0, normal).
  static constexpr LONG kRendererPriorityLevel = 251;

  CCoverageArtist(CCanvasUnion* canvas, TraceCategory* trace, int32_t jobIdentifier);
  ~CCoverageArtist() override;

  void SetVisible(bool visible) override;
  void OnViewChanged() override;
  // The open coverage grid's extent; the integer form is empty unless the space holds all of it.
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  CWorldRect GetWorldBounds() override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  void AfterFrame() override;
  // The renderer is asked for its whole picture again.
  void ResetCanvas() override;

  // The machine position new contexts carry, world metres.
  void UpdateCentre(double easting, double northing);
  void ClearCentre();

  int32_t GetJobIdentifier() const { return m_nJobIdentifier; }
  const std::shared_ptr<const CRenderingContext>& GetContext() const { return m_pContext; }

 private:
  void BuildContext(HDC target);
  void Publish() const;
  bool CanvasMatchesContext() const;

  std::shared_ptr<const CRenderingContext> m_pContext;
  HDC m_hTarget = nullptr;  // the layer the current context was made for
  // The context whose lock the artist holds from Draw to AfterFrame.
  std::shared_ptr<const CRenderingContext> m_pLocked;
  const int32_t m_nJobIdentifier;
  bool m_bRebuildContext = true;
  double m_dCentreEasting = 0;
  double m_dCentreNorthing = 0;
  bool m_bCentreValid = false;
};
