#pragma once
// Table-driven machine symbols and the artist base that draws them. A symbol is a list of
// figures, each a run of integer points in symbol units with a pen and a fill colour (palette
// indices; fill 18 means an open polyline). DrawSymbol places, turns, mirrors and scales a symbol
// through one 2 x 2 transform: a symbol point (p, q) lands at
// (x + (p a - q c) / S, y + (p b - q d) / S) pixels, S = GetSize, each coordinate truncated
// toward zero.
//
// Threads: a symbol's point buffer is reused by every figure and frame of the artist that owns
// the symbol, so each artist draws its own symbol objects on its own drawing thread.

#include <string>
#include <vector>

#include "SharedLib/numeric/IntegerPoint.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGenericSymbol {
 public:
  // The fill colour of a figure drawn as an open polyline.
  static constexpr int kNoFill = 18;

  CGenericSymbol() = default;
  virtual ~CGenericSymbol() = default;
  CGenericSymbol(const CGenericSymbol&) = delete;
  CGenericSymbol& operator=(const CGenericSymbol&) = delete;

  virtual int GetFigureCount() const = 0;
  virtual int GetPointCount(int figure) const = 0;
  // Pairs of (x, y) in symbol units, GetPointCount(figure) of them.
  virtual const int* GetPoints(int figure) const = 0;
  // True when the figure is filled (its fill colour is not 18).
  virtual bool GetColours(int figure, int& pen, int& fill) const = 0;
  // Symbol units per unit of the drawing transform.
  virtual int GetSize() const = 0;
  virtual int GetReferenceLength() const = 0;
  virtual std::string GetFigureName(int figure) const = 0;

  // Sizes the point buffer to the largest figure (0 points without figures).
  void EnsurePointBuffer();
  std::vector<CIntegerPoint>& GetPointBuffer() { return m_vecPoints; }

 private:
  std::vector<CIntegerPoint> m_vecPoints;
};

// A symbol over constant tables indexed by figure: point lists, point counts, fill colours and
// names. The pen colour is 0 (black) for every figure.
class CTableSymbol : public CGenericSymbol {
 public:
  CTableSymbol(int figures, const int* const* points, const int* counts, const int* fills, const char* const* names,
               int size, int referenceLength)
      : m_nFigures(figures),
        m_ppPoints(points),
        m_pCounts(counts),
        m_pFills(fills),
        m_ppNames(names),
        m_nSize(size),
        m_nReferenceLength(referenceLength) {}

  int GetFigureCount() const override { return m_nFigures; }
  int GetPointCount(int figure) const override { return m_pCounts[figure]; }
  const int* GetPoints(int figure) const override { return m_ppPoints[figure]; }
  bool GetColours(int figure, int& pen, int& fill) const override;
  int GetSize() const override { return m_nSize; }
  int GetReferenceLength() const override { return m_nReferenceLength; }
  std::string GetFigureName(int figure) const override;

 private:
  int m_nFigures;
  const int* const* m_ppPoints;
  const int* m_pCounts;
  const int* m_pFills;
  const char* const* m_ppNames;
  int m_nSize;
  int m_nReferenceLength;
};

class CGenericSymbolArtist : public CNonThreadedForegroundArtist {
 public:
  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;

  // Whether the named figure is drawn; every figure is by default.
  virtual bool IsFigureVisible(const std::string& name);

  // Draws the symbol with its origin at pixel (x, y) through the transform (a, b, c, d).
  void DrawSymbol(CDC& dc, CGenericSymbol& symbol, int x, int y, float a, float b, float c, float d);
};
