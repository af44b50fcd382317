/*
 * Turns settings into lists of colour bands and looks up the shaded colour of a value in them.
 * Each Reload fills m_vecBands with the highest band first, the order ColourOfValue relies on when
 * it takes the next entry's threshold as a band's lower limit. Until the first Reload the list is
 * empty and lookups give white.
 */
#include "Kelvor/views/CoverageColourScales.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/drawing/Palette.h"
#include "SharedLib/platform/Layout.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

COLORREF Palette(int index) { return CPaletteColour::FromPaletteIndex(index).ToColorRef(); }

// The four lower bands, highest first: green, cyan, red, yellow.
const int kLowerBandPalette[4] = {7, 6, 9, 10};
constexpr int kGreyPalette = 4;
constexpr int kMagentaPalette = 8;
constexpr COLORREF kGrey128 = 0x808080;

}  // namespace

// Halfway through a band the colour loses a quarter: value 50 between 0 and 100 gives d = 25, and
// a channel of 255 becomes 192. Equal limits return the colour unchanged, which avoids a division
// by zero.
COLORREF ShadeColour(int32_t value, int32_t low, int32_t high, COLORREF colour) {
  if (high == low) return colour;
  const int64_t d = (int64_t{value} - low) * 50 / (int64_t{high} - low);
  auto channel = [d](int c) { return static_cast<COLORREF>(c - d * c / 100); };
  return channel(colour & 0xFF) | channel((colour >> 8) & 0xFF) << 8 | channel((colour >> 16) & 0xFF) << 16;
}

COLORREF CLegendColourScale::GetColour(int index) const {
  const int count = GetEntryCount();
  if (count <= 0) return ColourOfValue(0);
  return ColourOfValue(std::clamp(index, 0, count - 1));
}

COLORREF CLegendColourScale::ColourOfValue(int32_t value) const {
  if (m_vecBands.empty()) return 0xFFFFFF;
  // Searches from the lowest band up, so the first band whose threshold lies above the value wins.
  for (size_t i = m_vecBands.size(); i-- > 0;) {
    const int32_t low = i + 1 < m_vecBands.size() ? m_vecBands[i + 1].m_nThreshold : 0;
    // An empty band (equal thresholds) is passed over.
    if (value < m_vecBands[i].m_nThreshold && low < m_vecBands[i].m_nThreshold)
      return ShadeColour(value, low, m_vecBands[i].m_nThreshold, m_vecBands[i].m_colour);
  }
  // The value is at or above every usable threshold: d comes out as 50, so the top band's colour
  // is shown at half brightness.
  return ShadeColour(1, 0, 1, m_vecBands[0].m_colour);
}

void CCoverageColorScale::Reload() {
  CKelvorRegKey* key = GetCoverageRegKey();
  const int p = key != nullptr ? key->GetByte(regid::Coverage::CoverageRequiredPasses) : 8;
  // At least one pass, so that the band list below gets at least one entry.
  m_nRequiredPasses = std::max(p, 1);
  const int P = m_nRequiredPasses;
  int n = 2 * P - 1;
  if (n - 1 > 0) n = n - 1;
  m_vecBands.assign(static_cast<size_t>(std::min(n, 4)), CBand{0, 0});
  for (size_t i = 0; i < m_vecBands.size(); ++i) m_vecBands[i].m_colour = Palette(kLowerBandPalette[i]);
  m_vecBands[0].m_nThreshold = P + 1;
  if (m_vecBands.size() >= 2) {
    double m = P - 1;
    // Spreads the thresholds below green evenly from P down. For P = 5 the step is 4/3 and the
    // thresholds are green 6, cyan 5, red 3 and yellow 2; magenta 8 and grey 9 are then put in
    // front.
    const double step = m / static_cast<double>(m_vecBands.size() - 1);
    for (size_t i = 1; i < m_vecBands.size(); ++i) {
      m_vecBands[i].m_nThreshold = static_cast<int32_t>(std::trunc(m)) + 1;
      m -= step;
    }
  }
  if (n < 2) {
    // With one required pass no count lies below the only threshold, so all counts show half
    // green.
    m_vecBands[0].m_nThreshold = 0;
  } else {
    m_vecBands.insert(m_vecBands.begin(),
                      CBand{1 - static_cast<int32_t>(std::trunc(-1.5 * P)), Palette(kMagentaPalette)});
  }
  if (n < 4) {
    // Two required passes: magenta gets green's threshold and is empty, but as the top band it
    // still colours counts from 3 up.
    if (m_vecBands.size() >= 2) m_vecBands[0].m_nThreshold = m_vecBands[1].m_nThreshold;
  } else {
    m_vecBands.insert(m_vecBands.begin(), CBand{2 * P - 1, kGrey128});
  }
}

void CCompactionLegendColourScale::Reload() {
  // The step is fixed until the next Reload, even if the screen scaling changes in between.
  m_nStep = ScaleToScreenY(8);
  const int32_t h = m_nStep;
  m_vecBands = {{5 * h, Palette(kGreyPalette)},
                {4 * h, Palette(kLowerBandPalette[0])},
                {3 * h, Palette(kLowerBandPalette[1])},
                {2 * h, Palette(kLowerBandPalette[2])},
                {h, Palette(kLowerBandPalette[3])}};
}

void CKZQColorScale::Reload() {
  CKelvorRegKey* key = GetCoverageRegKey();
  namespace C = regid::Coverage;
  // Without the coverage settings the schema's defaults.
  auto read = [key](const CRegEntryID& id, int32_t fallback) {
    return key != nullptr ? static_cast<int32_t>(key->GetUShort(id)) : fallback;
  };
  const int32_t target = read(C::CoverageTargetKZQ, 500);
  const CRegEntryID* scales[4] = {&C::KZQScale1, &C::KZQScale2, &C::KZQScale3, &C::KZQScale4};
  const int32_t defaults[4] = {130, 80, 60, 20};
  m_vecBands.assign(5, CBand{0, 0});
  for (int k = 1; k <= 4; ++k) {
    const int32_t percent = read(*scales[k - 1], defaults[k - 1]);
    // Integer division drops the fraction: 20 percent of a target of 512 gives 102.
    m_vecBands[static_cast<size_t>(k)] = {percent * target / 100, Palette(kLowerBandPalette[k - 1])};
  }
  // Makes the grey band as wide as the green one: with 650 and 400 the top threshold is 900.
  m_vecBands[0] = {2 * m_vecBands[1].m_nThreshold - m_vecBands[2].m_nThreshold, Palette(kGreyPalette)};
}
