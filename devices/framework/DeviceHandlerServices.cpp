/*
 * Answers the handlers' questions by passing them to the registered services object, or with a
 * neutral value when there is none. The lock covers only the pointer: a question copies it and
 * calls after releasing the lock. The copy keeps the object alive if it is withdrawn meanwhile,
 * and the object may ask further questions here without blocking itself.
 */
#include "devices/framework/DeviceHandlerServices.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::shared_ptr<CDeviceHandlerServices> g_pServices;

std::shared_ptr<CDeviceHandlerServices> Services() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_pServices;
}

}  // namespace

void SetDeviceHandlerServices(std::shared_ptr<CDeviceHandlerServices> services) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_pServices = std::move(services);
}

namespace devices {

int GetFeatureState(int featureId) {
  auto services = Services();
  return services ? services->GetFeatureState(featureId) : 0;
}

int GetMachineType() {
  auto services = Services();
  return services ? services->GetMachineType() : 0;
}

bool IsTindrellEnabled() {
  auto services = Services();
  return services && services->IsTindrellEnabled();
}

int GetRunMode() {
  auto services = Services();
  return services ? services->GetRunMode() : 0;
}

int GetSystemTypeFlag() {
  auto services = Services();
  return services ? services->GetSystemTypeFlag() : 0;
}

std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) {
  auto services = Services();
  return services ? services->FindDeviceHandlerInfo(systemDevice) : nullptr;
}

double GetVerticalOnGradeDeadband() {
  auto services = Services();
  return services ? services->GetVerticalOnGradeDeadband() : 0.0;
}

// Keeps one looked-up record for both tests, so it cannot disappear between them.
bool IsDeviceOk(int systemDevice) {
  auto info = FindDeviceHandlerInfo(systemDevice);
  return info && info->IsStateSet();
}

}  // namespace devices
