#pragma once
// What the grade program adds to its threaded graphical display windows (plan view, level view,
// cross-section and profile views): the panned state of a view (CKelvorViewPanState, with the
// window layer in Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h) and the four
// section-view variants with their thread names, CPU-usage numbers, display kinds and the
// registry values where they keep their world.

#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"
#include "host/win/WinTypes.h"

class CKelvorRegKey;
struct CRegEntryID;
struct CYawExtent;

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
