/*
 * Keeps the registered services in an atomic pointer it does not own, and answers with a static
 * default while null.
 */
#include "Kelvor/views/CoverageServices.h"

#include <atomic>

namespace {

CCoverageServices g_defaults;
std::atomic<CCoverageServices*> g_pServices{nullptr};

}  // namespace

void SetCoverageServices(CCoverageServices* services) { g_pServices = services; }

CCoverageServices& GetCoverageServices() {
  CCoverageServices* services = g_pServices.load();
  return services != nullptr ? *services : g_defaults;
}
