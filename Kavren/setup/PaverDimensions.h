#pragma once
// The paver's "Machine Dimensions": an index page that leads to the mast measurements wizard
// (two welcome pages, the scrolling list of measurements per mast, and a warning or a finished
// page) or to the machine body dialog (tow-arm width and trailing edge to tow point). Whenever
// either ends with OK the screed width is worked out again from the stored dimensions and
// configuration change 1 is announced. Nothing is written while the pages are open. UI thread
// only.

#include <string>
#include <vector>

#include "settings/KeyID.h"

class CWnd;

namespace kavren::setup {

// One row of the mast measurement list: a heading, or an item bound to a mast key.
struct CMastMeasurementItem {
  enum EKind { eHeading = 0, eSignedDistance = 2, eUnsignedDistance = 4, eAngle = 5, eInvertedAngle = 6 };
  UINT m_nLabel = 0;
  EKind m_eKind = eHeading;
  store::CKeyID<double> m_key;
  UINT m_nRangeMessage = 0;
  double m_dValue = 1e308;    // metres or radians; 1e308 for none
  double m_dInitial = 1e308;  // as the page was built
};

// The list for a mast position (1 left, 2 right, 3 both, left first); values read from the keys.
std::vector<CMastMeasurementItem> BuildMastMeasurementItems(int mastPosition);

// The value in display form without unit (distances with the display unit's decimals, angles in
// degrees with one decimal, the inverted lean-in negated); empty without a value.
std::string FormatMeasurement(const CMastMeasurementItem& item);
// Reads the typed text back into the item's unit. False, with the range message shown, when the
// value is outside the key's range or the edit is empty on an item whose key has a default.
bool ReadMeasurement(const CMastMeasurementItem& item, const std::string& text, double* value);

// The configuration menu's "Machine Dimensions" on a paver.
void RunPaverDimensions(CWnd* parent = nullptr);

}  // namespace kavren::setup
