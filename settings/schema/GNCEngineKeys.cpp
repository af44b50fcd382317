#include "settings/schema/GNCEngineKeys.h"

#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

// The neutral master gain stands where a channel takes no master gain of its own; it is held to
// the master gains' limits, so no settings file turns it into a gain outside them.
struct CEngineDoubleKey {
  const char* m_pszName;
  double m_dDefault;
  double m_dMin;
  double m_dMax;
};

const CEngineDoubleKey kDoubleKeys[] = {
    {"Temp.GNC.Invalid", 1.0, kNoValue, kNoValue},
    {"Temp.GNC.One", 1.0, 0.0, 10.0},
    // Seconds of lead the 3D estimators give the blade and machine angles.
    {"Machine.GNC.KV755DerivativeGains", 0.25, kNoValue, kNoValue},
};

// Integer keys without limits.
const char* const kIntegerKeys[] = {
    "Machine.GNC.VerboseAutotuneOutput",
    "Machine.GNC.OrientationDirectionIsForwardsEntry",
    "Machine.GNC.OrientationLowAccPositionIndexEntry",
};

const char* const kTextKeys[] = {"Machine.GNC.OrientationBuffer"};

}  // namespace

void DeclareGNCEngineKeys(store::CAppSettings& keyStore) {
  for (const CEngineDoubleKey& k : kDoubleKeys) {
    store::CKeyID<double> handle;
    handle.Initialise(keyStore, k.m_pszName,
                      store::MakeKeyAttributes(k.m_dDefault, k.m_dMin, k.m_dMax, kNoValue, kNoValue));
  }
  for (const char* name : kIntegerKeys) {
    store::CKeyID<int> handle;
    handle.Initialise(keyStore, name, store::MakeKeyAttributes(0, kNoValue, kNoValue, kNoValue, kNoValue));
  }
  for (const char* name : kTextKeys) {
    store::CKeyID<std::string> handle;
    handle.Initialise(keyStore, name, store::MakeTextKeyAttributes(""));
  }
}
