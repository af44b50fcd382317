/*
 * Publishes the current CMachine and keeps the module-wide state that its message handlers feed. A
 * new object reads its settings, computes its flags, subscribes and resets part of that state, all
 * before Swap makes it visible to GetMachine. Handlers then write GNSS records and feature flags
 * into globals, not into the object, so the free functions at the end answer without needing a
 * machine. Two locks divide the work: g_machineLock guards the published pointer, g_stateLock the
 * records and phase centres; single flags are atomics.
 */
#include "Kelvor/machine/Machine.h"

#include <atomic>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

// The published object. A reader copies the pointer under the lock and then reads without it;
// the lock is held only for the copy or the swap.
std::mutex g_machineLock;
std::shared_ptr<CMachine> g_machine;

// Hands back the previous object through the parameter, so its last reference is never dropped
// under g_machineLock. That matters because the destructor unsubscribes, which can wait for a
// running handler.
std::shared_ptr<CMachine> Swap(std::shared_ptr<CMachine> machine) {
  std::lock_guard<std::mutex> lock(g_machineLock);
  g_machine.swap(machine);
  return machine;
}

// Module-wide state. The records and offsets are small values written by one producer; a lock
// keeps each copy whole.
std::mutex g_stateLock;
// Slot 0 belongs to receiver 1 (master) and slot 1 to receiver 2 (slave), here and in
// g_phaseCentres.
CDeviceHandlerConnectionInfo g_gnssRecords[2];
C3DCoord g_phaseCentres[2] = {{0, 0, 0}, {0, 0, 0}};
std::atomic<bool> g_bRemoteAccessConnected{false};
std::atomic<bool> g_abKWOBLFeatures[3] = {false, false, false};
std::atomic<BYTE> g_bCachedControlsMode{0};
std::atomic<bool> g_bIOManagerBuilt{false};
std::atomic<bool> g_bTransferMeasureUp{false};

using ConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using RASEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
}  // namespace

CMachine::CMachine() {
  m_nMachineType = ReadStoredMachineType();
  m_nMastMountingLocation = ReadByte(ESection::eDimensions, Dimensions::MastMountingLocation);
  m_nCurrentMastMountingLocation = ReadByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation);
  m_nQYJType = ReadByte(ESection::eQYJ, QYJ::QYJType);
  m_strMachineName = ReadString(ESection::eMachineApplication, MachineApplication::MachineName);
  m_nLightbar = ReadByte(ESection::eMachineApplication, MachineApplication::Lightbar);

  // The device list and the flags that follow from the configuration (MachineFlags.cpp).
  ComputeFlags();

  // Subscribing comes after ComputeFlags because a delivery can arrive as soon as a subscription
  // stands, and a handler may recompute answers that depend on the codes and the device list.
  SubscribeToMessage<ConfigurationChange>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<RASEvent>(this);
  SubscribeToMessage<CKWOBLFeatureStatus>(this);

  // Each construction resets the transfer mode, feature flags, phase centres and GNSS records. The
  // remote-access flag, the cached controls mode and the I/O manager build mark carry over from
  // one machine object to the next.
  g_bTransferMeasureUp = false;
  for (auto& flag : g_abKWOBLFeatures) flag = false;
  std::lock_guard<std::mutex> lock(g_stateLock);
  g_phaseCentres[0] = g_phaseCentres[1] = C3DCoord{0, 0, 0};
  g_gnssRecords[0] = g_gnssRecords[1] = CDeviceHandlerConnectionInfo();
}

// For an object that was already replaced or deleted this is a second round, so Unsubscribe has to
// bear being called twice.
CMachine::~CMachine() { Unsubscribe(); }

// Do not call this with g_stateLock held: a handler in progress may be waiting for that lock while
// this waits for the handler.
void CMachine::Unsubscribe() {
  // Each unsubscription waits for a delivery of its type in progress.
  UnsubscribeFromMessage<ConfigurationChange>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<RASEvent>(this);
  UnsubscribeFromMessage<CKWOBLFeatureStatus>(this);
}

void CMachine::ProcessMessage(std::shared_ptr<const RASEvent> payload) {
  const int event = static_cast<int>(payload->m_Event);
  // Events other than 2 and 3 leave the flag as it was.
  if (event == 2) g_bRemoteAccessConnected = true;
  if (event == 3) g_bRemoteAccessConnected = false;
}

void CMachine::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  const int kind = payload->m_nSystemDevice;
  if (kind != 1 && kind != 2) return;
  std::lock_guard<std::mutex> lock(g_stateLock);
  g_gnssRecords[kind - 1] = *payload;
}

void CMachine::ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) {
  // Each message rewrites all three flags, so at most one is on afterwards. Feature 2 in state 3
  // gives off, on, off; feature 2 in any other state turns all three off, including one that an
  // earlier message for feature 1 had set.
  for (int feature = 1; feature <= 3; ++feature)
    g_abKWOBLFeatures[feature - 1] = payload->m_nFeature == feature && payload->m_nState == 3;
}

void CMachine::ProcessMessage(std::shared_ptr<const ConfigurationChange> payload) {
  if (static_cast<int>(payload->m_Event) == 33) RecomputeOnChange33();
}

std::shared_ptr<const CMachine> GetMachine() {
  std::lock_guard<std::mutex> lock(g_machineLock);
  return g_machine;
}

void RecreateMachine() {
  // The new object is complete before it is published; the old one lives on in its readers
  // and unsubscribes when the last of them lets go.
  std::shared_ptr<CMachine> old = Swap(std::make_shared<CMachine>());
  // Handling stops here and not in the destructor, which may run much later if a reader still
  // holds the object. Until then both objects would write the same globals.
  if (old) old->Unsubscribe();
}

void DeleteMachine() {
  std::shared_ptr<CMachine> old = Swap(nullptr);
  if (old) old->Unsubscribe();
}

C3DCoord GetAntennaPhaseCentreOffset(int which) {
  if (which != 1 && which != 2) return GetInvalidCoord();
  std::lock_guard<std::mutex> lock(g_stateLock);
  return g_phaseCentres[which - 1];
}

void SetAntennaPhaseCentreOffset(int which, double x, double y, double z) {
  if (which != 1 && which != 2) return;
  double master = 0, slave = 0;
  {
    std::lock_guard<std::mutex> lock(g_stateLock);
    C3DCoord& stored = g_phaseCentres[which - 1];
    // An unchanged offset returns before the publish at the end, so a receiver that repeats its
    // offset does not set off a recalculation each time.
    if (stored.x == x && stored.y == y && stored.z == z) return;
    stored = C3DCoord{x, y, z};
    // Both heights are copied out so that the trace and the publish run without the lock. A
    // subscriber that reacts by calling GetAntennaPhaseCentreOffset takes the same non-recursive
    // mutex.
    master = g_phaseCentres[0].z;
    slave = g_phaseCentres[1].z;
  }
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "APCs have changed (trigger from %d) (Master = %fm, Slave = %fm): triggering recalc of machine dimensions",
                      which, master, slave);
  PublishConfigurationChange(1, 1);
}

CDeviceHandlerConnectionInfo GetGNSSConnectionRecord(int which) {
  if (which != 1 && which != 2) return CDeviceHandlerConnectionInfo();
  std::lock_guard<std::mutex> lock(g_stateLock);
  return g_gnssRecords[which - 1];
}

bool IsRemoteAccessConnected() { return g_bRemoteAccessConnected; }
bool IsKWOBLFeature1Active() { return g_abKWOBLFeatures[0]; }
bool IsAnyKWOBLFeatureActive() { return g_abKWOBLFeatures[0] || g_abKWOBLFeatures[1] || g_abKWOBLFeatures[2]; }
BYTE GetCachedControlsMode() { return g_bCachedControlsMode; }
void SetCachedControlsMode(BYTE mode) { g_bCachedControlsMode = mode; }
// Nothing here clears the mark again, so the answer is true until the first MarkIOManagerBuilt and
// false for the rest of the process.
bool IsFirstIOManagerBuild() { return !g_bIOManagerBuilt; }
void MarkIOManagerBuilt() { g_bIOManagerBuilt = true; }
bool IsTransferMeasureUpMode() { return g_bTransferMeasureUp; }
void SetTransferMeasureUpMode(bool on) { g_bTransferMeasureUp = on; }
