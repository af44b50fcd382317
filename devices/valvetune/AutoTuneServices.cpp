#include "devices/valvetune/AutoTuneServices.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<CAutoTuneServices>& Current() {
  static std::shared_ptr<CAutoTuneServices> services = std::make_shared<CAutoTuneServices>();
  return services;
}

}  // namespace

std::shared_ptr<CAutoTuneServices> SetAutoTuneServices(std::shared_ptr<CAutoTuneServices> services) {
  if (!services) services = std::make_shared<CAutoTuneServices>();
  std::lock_guard<std::mutex> hold(Lock());
  return std::exchange(Current(), std::move(services));
}

std::shared_ptr<CAutoTuneServices> GetAutoTuneServices() {
  std::lock_guard<std::mutex> hold(Lock());
  return Current();
}
