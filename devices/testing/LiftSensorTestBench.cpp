/*
 * Installs a registry, services and machine facts in program-wide hooks for the length of a test
 * and takes them out at the end. The test changes what the handlers see through the bench's
 * setters and members. Store keys that match the reset patterns go back to their defaults at both
 * ends.
 */
#include "devices/testing/LiftSensorTestBench.h"

#include <vector>

namespace testing_can {

namespace {

// The guidance method and sensor types, which the guidance library declares in the program.
const char* const kGuidanceKeys[] = {
    "Display.VGSettings.General.InsetMethodEntry2D", "Display.VGSettings.General.InsetMethodEntry3D",
    "Display.VGSettings.General.LeftSensorType2D",   "Display.VGSettings.General.LeftSensorType3D",
    "Display.VGSettings.General.RightSensorType2D",  "Display.VGSettings.General.RightSensorType3D",
};

// Every key a lift test may write goes back to its default, so that no test sees another's.
void ResetKeys() {
  store::CAppSettings& store = store::GetAppSettings();
  for (const char* pattern :
       {"Operation.VGSettings.General.*", "Machine.VJ7x5.*", "Display.VGSettings.General.InsetMethodEntry*",
        "Display.VGSettings.General.*SensorType*"}) {
    // Only keys that match a pattern are reset; one that SetInt declares under another name is not
    // touched.
    for (const store::CKeyIDBase& key : store.FindKeys(pattern)) key.SetToDefault(nullptr);
  }
}

}  // namespace

CLiftSensorTestBench::CLiftSensorTestBench() {
  m_registry.BuildSections(24, false);
  SetApplicationRegistry(&m_registry);
  for (const char* name : kGuidanceKeys) {
    store::CKeyID<int>().Initialise(store::GetAppSettings(), name, store::MakeIntegerKeyAttributes(0, 0, 255));
  }
  // Comes after the guidance keys are declared, so that the patterns can find them too.
  ResetKeys();
  SetDeviceHandlerServices(m_pServices);
  SetFacts(CLiftSensorMachineFacts{});
}

CLiftSensorTestBench::~CLiftSensorTestBench() {
  ResetKeys();
  // The facts callback holds a pointer to this bench, so it must be removed before the bench is
  // gone.
  SetLiftSensorMachineFacts(nullptr);
  SetDeviceHandlerServices(nullptr);
  SetApplicationRegistry(nullptr);
}

void CLiftSensorTestBench::SetFacts(const CLiftSensorMachineFacts& facts) {
  m_facts = facts;
  // The callback reads m_facts at each call, so a later change to the member shows without another
  // SetFacts.
  SetLiftSensorMachineFacts([this] { return m_facts; });
}

void CLiftSensorTestBench::SetInt(const std::string& name, int value) {
  store::CKeyID<int> key;
  if (!key.Find(store::GetAppSettings(), name)) {
    key.Initialise(store::GetAppSettings(), name, store::MakeIntegerKeyAttributes(0, -1000000, 1000000));
  }
  key.SetValue(value, nullptr);
}

void CLiftSensorTestBench::SetDouble(const std::string& name, double value) {
  store::CKeyID<double> key;
  // Unlike SetInt, this declares nothing: with a name the store does not know, no value is
  // written.
  if (key.Find(store::GetAppSettings(), name)) key.SetValue(value, nullptr);
}

double CLiftSensorTestBench::GetDouble(const std::string& name) {
  store::CKeyID<double> key;
  // An unknown name gives 1e308, which fails a comparison with any ordinary expected value.
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : 1e308;
}

void CLiftSensorTestBench::AddLaserReceiver(int systemDevice, int model) {
  auto info = std::make_shared<CDeviceHandlerConnectionInfo>(systemDevice, CSoftwareVersionPair::UnknownTwoPart(),
                                                             static_cast<BYTE>(model), "LR", 2, false, 0);
  m_pServices->m_mapInfos[systemDevice] = info;
}

}  // namespace testing_can
