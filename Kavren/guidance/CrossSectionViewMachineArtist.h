#pragma once
// The asphalt paver seen across the road in the cross-section view: a symbol one screed width
// wide standing on the selected mast's point, tilted by the machine's apparent roll (the roll as
// the view's vertical exaggeration shows it), extending to the right for the left mast and
// mirrored for the right one. The view's coordinates are metres across the section (0 at the
// mast) and elevation times the vertical scale.
//
// All calls come from the cross-section view's display thread.

#include <memory>
#include <vector>

#include "Kavren/guidance/GenericSymbol.h"

class C3DSolution;

namespace kavren {

// Thirteen filled figures in units of 5000 across the screed, from the mast's point, y up.
class CAsphaltPaverCrossSection : public CGenericSymbol {
 public:
  int GetFigureCount() const override;
  int GetPointCount(int figure) const override;
  const int* GetPoints(int figure) const override;
  bool GetColours(int figure, int& pen, int& fill) const override;
  int GetSize() const override { return 5000; }
  int GetReferenceLength() const override { return 5000; }
  std::string GetFigureName(int figure) const override;
};

class CCrossSectionViewMachineArtist : public CGenericSymbolArtist {
 public:
  // The symbol is never drawn narrower than this many pixels.
  static constexpr double kMinimumScreedPixels = 10;
  static constexpr int kScreedLineColour = 7;

  using CGenericSymbolArtist::CGenericSymbolArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;

  void SetSolution(std::shared_ptr<const C3DSolution> solution) { m_pSolution = std::move(solution); }
  // The mast's point in view metres: (0, vertical scale x its elevation); (0, 0) without one.
  void GetReferencePoint(double& x, double& y) const;
  bool HasInvalidScreedWidth() const { return m_bInvalidWidth; }
  // The screed line of the last drawing (view integer units); empty when none was drawn.
  const std::vector<CIntegerPoint>& GetScreedLine() const { return m_vecScreedLine; }

 private:
  // The short green line across the screed at the design-plane split point (solution point 11),
  // drawn only with the plane approximations and only while the paver itself is drawn.
  bool BuildScreedLine(double rx, double ry, double scale);
  void DrawScreedLine(CDC& dc, double rx, double ry, double scale);

  std::shared_ptr<const C3DSolution> m_pSolution;
  CAsphaltPaverCrossSection m_symbol;
  bool m_bInvalidWidth = false;
  std::vector<CIntegerPoint> m_vecScreedLine;
};

}  // namespace kavren
