/*
 * Supplies the lift sensor handlers with machine facts and vertical guidance settings. The facts
 * come from a replaceable provider function guarded by a lock; the settings are read from the
 * store at each call, under key names built from the side and, for some, from the 2D or 3D form
 * that the facts report.
 */
#include "devices/handlers/LiftSensorServices.h"

#include <mutex>
#include <string>

#include "settings/KeyID.h"

namespace {

std::mutex g_factsLock;
// A local static exists from its first use, whatever the order in which other files initialise.
// Callers hold g_factsLock.
std::function<CLiftSensorMachineFacts()>& Facts() {
  static std::function<CLiftSensorMachineFacts()> facts;
  return facts;
}

const char* const kPrefix = "Display.VGSettings.General.";
const char* const kOperationPrefix = "Operation.VGSettings.General.";

template <class T>
T ReadKey(const std::string& name, T absent) {
  store::CKeyID<T> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : absent;
}

const char* SideName(int side) { return side == 0 ? "Left" : "Right"; }
const char* Form() { return GetLiftSensorMachineFacts().m_bIs3DSystem ? "3D" : "2D"; }

}  // namespace

int CLiftSensorMachineFacts::GetMastSideSensorKind(int side) const {
  const int m = m_nMastMountingLocation;
  if (m == 0) return 0;
  // Locations 6 and 7 centre one side only: 7 gives left 3 and right 2, 6 gives left 1 and right
  // 3, and 3 gives 3 for both.
  if (side == 0) return m == 3 || m == 7 ? 3 : 1;
  return m == 3 || m == 6 ? 3 : 2;
}

void SetLiftSensorMachineFacts(std::function<CLiftSensorMachineFacts()> facts) {
  std::lock_guard<std::mutex> guard(g_factsLock);
  Facts() = std::move(facts);
}

CLiftSensorMachineFacts GetLiftSensorMachineFacts() {
  std::function<CLiftSensorMachineFacts()> facts;
  {
    // Only the copy is made under the lock. The provider runs after its release, so it may itself
    // call the functions here without a deadlock.
    std::lock_guard<std::mutex> guard(g_factsLock);
    facts = Facts();
  }
  return facts ? facts() : CLiftSensorMachineFacts{};
}

int CLiftGuidanceView::GetVerticalGuidanceMethod() {
  // On a 3D system the key is Display.VGSettings.General.InsetMethodEntry3D.
  return ReadKey<int>(std::string(kPrefix) + "InsetMethodEntry" + Form(), 0);
}

int CLiftGuidanceView::GetSensorType(int side) {
  return ReadKey<int>(std::string(kPrefix) + SideName(side) + "SensorType" + Form(), 0);
}

double CLiftGuidanceView::GetLaserLiftVerticalOffset(int side) {
  const double offset = ReadKey<double>(std::string(kOperationPrefix) + SideName(side) + "LaserLiftVerticalOffset", 0);
  // A key that is present can still hold no value; that must not enter height sums as 1e308.
  return offset == kNoValue ? 0 : offset;
}

double CLiftGuidanceView::GetLaserReferenceOffset(int side) {
  return ReadKey<double>(std::string(kOperationPrefix) + SideName(side) + "LaserReferenceOffset", kNoValue);
}
