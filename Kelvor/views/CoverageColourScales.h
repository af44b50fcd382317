#pragma once
// The colour scales the coverage legend paints its bands from: pass counts (CCoverageColorScale)
// and the compaction legend bar (CCompactionLegendColourScale), each behind the small interface
// the legend needs. A scale is a list of bands from the top down, each a threshold and a colour;
// a value below a band's threshold and at or above the next one's takes that band's colour,
// darkened towards half brightness as the value nears the threshold. The legend asks for entries
// 0 up to GetEntryCount() - 1; an index past either end takes the colour of that end.

#include <cstdint>
#include <vector>

#include "host/gdi/GdiTypes.h"

// Darkens the colour (0x00BBGGRR) from full brightness at `low` towards half at `high`.
COLORREF ShadeColour(int32_t value, int32_t low, int32_t high, COLORREF colour);

class CLegendColourScale {
 public:
  virtual ~CLegendColourScale() = default;
  // Reads the settings the bands follow.
  virtual void Reload() = 0;
  // The required passes of a pass-count scale; 0 for others.
  virtual int GetRequiredPasses() const { return 0; }
  virtual int GetEntryCount() const = 0;
  // 0x00BBGGRR.
  COLORREF GetColour(int index) const;

 protected:
  struct CBand {
    int32_t m_nThreshold;
    COLORREF m_colour;
  };
  COLORREF ColourOfValue(int32_t value) const;
  std::vector<CBand> m_vecBands;
};

// Pass counts 0 to 2P - 1 for P required passes (setting CoverageRequiredPasses).
class CCoverageColorScale : public CLegendColourScale {
 public:
  void Reload() override;
  int GetRequiredPasses() const override { return m_nRequiredPasses; }
  int GetEntryCount() const override { return 2 * m_nRequiredPasses; }

 private:
  int m_nRequiredPasses = 0;
};

// The compaction legend bar: 5H one-pixel rows, H = ScaleToScreenY(8), the bands of the map in
// equal steps of H.
class CCompactionLegendColourScale : public CLegendColourScale {
 public:
  void Reload() override;
  int GetEntryCount() const override { return 5 * m_nStep; }

 private:
  int m_nStep = 0;
};

// Compaction values of the map (tenths): yellow, red, cyan and green from KZQScale4 up to
// KZQScale1 percent of CoverageTargetKZQ, grey above, half-bright grey from twice the top
// threshold less the next.
class CKZQColorScale : public CLegendColourScale {
 public:
  void Reload() override;
  int GetEntryCount() const override { return m_vecBands.empty() ? 0 : m_vecBands[0].m_nThreshold; }
  COLORREF GetColor(int32_t value) const { return ColourOfValue(value); }
};
