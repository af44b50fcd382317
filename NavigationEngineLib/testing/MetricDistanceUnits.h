#pragma once
// Test support: the display distance units set to metres for as long as the object lives, and
// put back as they were afterwards (the store outlives a test; another test may have left feet).

#include "settings/AppSettings.h"
#include "settings/KeyID.h"

class CMetricDistanceUnits {
 public:
  CMetricDistanceUnits() {
    if (m_key.Find(store::GetAppSettings(), "Display.Units.Distance")) {
      m_nSaved = m_key.GetValue();
    } else {
      m_key.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    }
    m_key.SetValue(1, nullptr);
  }
  ~CMetricDistanceUnits() {
    if (m_nSaved >= 0) m_key.SetValue(m_nSaved, nullptr);
  }
  CMetricDistanceUnits(const CMetricDistanceUnits&) = delete;
  CMetricDistanceUnits& operator=(const CMetricDistanceUnits&) = delete;

 private:
  store::CKeyID<int> m_key;
  int m_nSaved = -1;
};
