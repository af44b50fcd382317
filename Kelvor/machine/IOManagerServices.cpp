/*
 * Answers questions about the current inner I/O manager and reads design payloads, which need no
 * manager at all. Device questions run as lambdas inside WithInnerManager, so results leave
 * through captured local variables that already hold the "nothing there" answer when no manager
 * exists. Mode changes go one step further: they are posted as closures and run later on the
 * manager's thread.
 */
#include "Kelvor/machine/IOManagerServices.h"

#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/ControlsStateInterface.h"

namespace {

// Runs the question on the current inner manager, under the inner-manager lock.
template <class F>
void WithInnerManager(F&& question) {
  CIOManager* manager = CIOManager::GetInstance();
  if (!manager) return;
  CIOManagerBase* inner = manager->GetIOManagerBase();
  if (inner) question(*inner);
  // Reached with a null inner manager too, because GetIOManagerBase opened the locked span either
  // way. The question must not keep the reference it was given past this call.
  manager->ReleaseIOManagerBase();
}

// Runs the question on the inner manager's controls state, under the inner-manager lock.
template <class F>
void WithControls(F&& question) {
  WithInnerManager([&](CIOManagerBase& inner) {
    if (CControlsStateInterface* controls = inner.GetControlsStateManager()) question(*controls);
  });
}

}  // namespace

int CMachineIOManagerServices::ReadMachineType() { return ::ReadMachineType(); }

bool CMachineIOManagerServices::IsTindrellEnabled() { return ::IsTindrellEnabled(); }

bool CMachineIOManagerServices::IsDesignAnnounced(const std::shared_ptr<const CDesignFileDetails>& details) {
  // A null message counts as no design, the same answer as kind 0.
  return details && details->m_nKind != 0;
}

bool CMachineIOManagerServices::ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>& plane,
                                                     int* state, DWORD* tick) {
  // On false both outputs keep their old values, so a caller has to test the result before using
  // them.
  if (!plane) return false;
  *state = plane->m_nResult;
  *tick = plane->m_dwTimeStamp;
  return true;
}

std::shared_ptr<const CDeviceHandlerConnectionInfo> CIOManagerDeviceServices::FindConnectionRecord(int systemDevice) {
  std::shared_ptr<const CDeviceHandlerConnectionInfo> record;
  WithInnerManager([&](CIOManagerBase& inner) {
    // The copy is made while the lock is still held. The caller therefore owns its record and can
    // read it after the inner manager has been replaced; null means no manager or no such device.
    if (const CDeviceHandlerConnectionInfo* info = inner.GetDeviceInfo(systemDevice))
      record = std::make_shared<const CDeviceHandlerConnectionInfo>(*info);
  });
  return record;
}

void CIOManagerDeviceServices::CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) {
  // Emptied before the lookup, so a missing manager yields an empty list and not the caller's
  // earlier entries.
  records->clear();
  WithInnerManager([&](CIOManagerBase& inner) { inner.GetAllDeviceInfo(records); });
}

unsigned int CIOManagerDeviceServices::GetControlsState(int kind) {
  // Stays 0 when there is no controls state, which IsControlsEngaged then reports as not engaged.
  unsigned int mask = 0;
  WithControls([&](CControlsStateInterface& controls) { mask = controls.GetControlsMask(kind); });
  return mask;
}

bool CIOManagerDeviceServices::IsControlsEngaged() { return GetControlsState(3) != 0; }

void CIOManagerDeviceServices::SetControlsInhibitFlags(unsigned int, bool, int) {}

void CIOManagerDeviceServices::ReportDeviceStatusToControls(int) {}

void CIOManagerDeviceServices::SelectControlMode(int mode, unsigned int parameter, const std::vector<BYTE>&) {
  // The controls state lives on the I/O manager thread: the mode goes there with its next beat.
  WithControls([&](CControlsStateInterface& controls) {
    // Mode and parameter are captured by value because the closure can outlive this call, and it
    // works on the object it is handed, not on the outer reference. Just the low byte of the
    // parameter travels: 300 (0x12C) arrives as 44 (0x2C).
    controls.Post([mode, parameter](CControlsStateInterface& c) {
      c.SetOperatingMode(mode, static_cast<BYTE>(parameter & 0xFF), std::set<LONG>());
    });
  });
}

void CIOManagerDeviceServices::ResumeNormalControl() {
  WithControls([](CControlsStateInterface& controls) {
    controls.Post([](CControlsStateInterface& c) { c.ReturnToSetupMode(); });
  });
}
