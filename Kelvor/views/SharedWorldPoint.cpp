/*
 * Maps number tokens to weakly held points under one lock, so a point can be passed by number
 * without being kept alive.
 */
#include "Kelvor/views/SharedWorldPoint.h"

#include <map>

namespace {

struct CRegistry {
  std::mutex m_lock;
  uint32_t m_nNext = 1;
  std::map<uint32_t, std::weak_ptr<CSharedWorldPoint>> m_points;
};

CRegistry& Registry() {
  static CRegistry registry;
  return registry;
}

}  // namespace

uint32_t ShareWorldPoint(const std::shared_ptr<CSharedWorldPoint>& point) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  // Expired entries are dropped only here, on the next share.
  std::erase_if(registry.m_points, [](const auto& entry) { return entry.second.expired(); });
  uint32_t token = registry.m_nNext++;
  // After 4294967295 the counter wraps to 0, which is skipped, so the token becomes 1.
  if (token == 0) token = registry.m_nNext++;
  registry.m_points[token] = point;
  return token;
}

std::shared_ptr<CSharedWorldPoint> FindSharedWorldPoint(uint32_t token) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  const auto found = registry.m_points.find(token);
  return found == registry.m_points.end() ? nullptr : found->second.lock();
}
