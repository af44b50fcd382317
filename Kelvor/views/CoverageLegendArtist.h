#pragma once
// CCoverageLegendArtist: the colour legend of the coverage display mode (setting
// "TerrainRecordingMode") in the top-left corner of the plan view: a framed bar of colour bands
// with a shadow, marker lines round the band of the required passes (or the target compaction
// value), and a caption box under it. Modes 0 and 2 show no legend. In modes 6 and 7 the shown
// coverage layer picks what the legend explains: 0 compaction values, 1 passes, 2 cut/fill.
//
// The bands' brushes come from the program's legend brush cache, which a new legend empties.
// All calls come from the plan view's display thread.

#include <cstdint>
#include <memory>

#include "Kelvor/views/CoverageColourScales.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CCoverageLegendArtist : public CNonThreadedForegroundArtist {
 public:
  // The shared UI font table's entry of the caption.
  static constexpr int kCaptionFont = 17;

  // Null scales take the program's pass-count and compaction legend scales.
  CCoverageLegendArtist(CCanvasUnion* canvas, TraceCategory* trace,
                        std::unique_ptr<CLegendColourScale> passes = nullptr,
                        std::unique_ptr<CLegendColourScale> compaction = nullptr);
  ~CCoverageLegendArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  // Both scales read their settings again; the brush cache is emptied.
  void ReloadScales();
  void SetLayer(int layer) { m_nLayer = layer; }
  // The bar's rectangle of the last draw (pixels), empty when none was drawn.
  const RECT& GetLegendRect() const { return m_rcLegend; }

 private:
  struct CBands;
  CBands BandsFor(int mode) const;
  void DrawCaption(CDC& dc, const RECT& inner, UINT caption);

  std::unique_ptr<CLegendColourScale> m_pPasses;
  std::unique_ptr<CLegendColourScale> m_pCompaction;
  int m_nMode = 0;
  RECT m_rcLegend{0, 0, 0, 0};
  int m_nLayer = 0;
};
