#include "Kelvor/machine/MachineHandlerServices.h"

#include "Kelvor/machine/MachineQueries.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "settings/schema/ProgramFacts.h"

namespace {

class CMachineHandlerServices : public CDeviceHandlerServices {
 public:
  explicit CMachineHandlerServices(int runMode) : m_nRunMode(runMode) {}
  int GetFeatureState(int featureId) override { return GetMachineFeatureState(featureId); }
  int GetMachineType() override { return ReadMachineType(); }
  bool IsTindrellEnabled() override { return ::IsTindrellEnabled(); }
  int GetRunMode() override { return m_nRunMode; }
  int GetSystemTypeFlag() override { return ::GetSystemTypeFlag() ? 1 : 0; }
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) override {
    return ::FindDeviceHandlerInfo(systemDevice);
  }
  double GetVerticalOnGradeDeadband() override {
    return GetVerticalOnGradeThreshold() * (IsGradeToleranceMachine() ? 500.0 : 1000.0);
  }

 private:
  const int m_nRunMode;
};

}  // namespace

void RegisterMachineHandlerServices(int runMode) {
  SetDeviceHandlerServices(std::make_shared<CMachineHandlerServices>(runMode));
}

void UnregisterMachineHandlerServices() { SetDeviceHandlerServices(nullptr); }
