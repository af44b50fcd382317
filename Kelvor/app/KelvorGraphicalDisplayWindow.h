#pragma once
// What the grade program adds to its threaded graphical display windows (plan view, level view,
// cross-section and profile views): the panned state of a view, which ends by itself once the
// machine has moved more than 1 m from where it was when the pan was first checked, and the four
// section-view variants with their thread names, CPU-usage numbers, display kinds and the
// registry values where they keep their world.

#include "host/win/WinTypes.h"

class CKelvorRegKey;
struct CRegEntryID;
struct CYawExtent;

// The newest machine position kept for the user interface, as the pan check reads it.
struct CPanCheckPosition {
  bool m_bHighAccuracy = false;
  bool m_bLowAccuracyOrBetter = false;
  double m_dFocusX = 0;  // metres
  double m_dFocusY = 0;
};

// Used only on the view's own thread.
class CKelvorViewPanState {
 public:
  // followsMachine: what the follow query answers while the view is not panned;
  // lowAccuracyCounts: positions of low accuracy may end a pan too.
  CKelvorViewPanState(bool followsMachine, bool lowAccuracyCounts)
      : m_bFollowsMachine(followsMachine), m_bLowAccuracyCounts(lowAccuracyCounts) {}

  bool FollowsMachine() const { return m_bFollowsMachine && !m_bPanned; }
  // The operator moved the view away from the machine.
  void SetPanned() { m_bPanned = true; }
  bool IsPanned() const { return m_bPanned; }

  // Once per pass of the view's loop, with the newest position at most 1000 ms old (null when
  // there is none). The first usable position after a pan is remembered; a later one more than
  // 1 m from it ends the pan.
  void CheckPanReset(const CPanCheckPosition* position);

 private:
  static constexpr double kNoPosition = 1e308;

  const bool m_bFollowsMachine;
  const bool m_bLowAccuracyCounts;
  bool m_bPanned = false;
  double m_panX = kNoPosition;
  double m_panY = kNoPosition;
};

enum ESectionViewVariant {
  eStandaloneProfileView,
  eSplitProfileView,
  eStandaloneCrossSectionView,
  eSplitCrossSectionView,
};

struct CSectionViewVariant {
  const char* m_pszClassName;
  const char* m_pszThreadName;
  DWORD m_dwCpuUsageNumber;    // the thread's number in the system monitor's reports
  int m_nDisplayKind;          // 4 profile views, 5 cross-section views
  CRegEntryID* m_pWorldValue;  // in Common\LastDesign
};

const CSectionViewVariant& GetSectionViewVariant(ESectionViewVariant variant);

// The vertical scale bound of every variant: the scale provider's value times 0.0001.
double GetSectionViewVerticalScaleBound(double scaleProviderValue);

// Stores the view's world unless the navigation model is 10; false when nothing was stored.
bool SaveSectionViewWorld(const CSectionViewVariant& variant, const CKelvorRegKey& lastDesign, int navigationModel,
                          const CYawExtent& world);
// For configuration change 1 with parameter 1 and for change 6: reads the stored world into
// *world and returns true; false (world untouched) for every other change.
bool RestoreSectionViewWorld(const CSectionViewVariant& variant, const CKelvorRegKey& lastDesign, int change,
                             unsigned int parameter, CYawExtent* world);
