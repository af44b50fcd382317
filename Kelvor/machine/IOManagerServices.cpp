#include "Kelvor/machine/IOManagerServices.h"

#include "SharedLib/trace/Trace.h"

namespace {

// Runs the question on the current inner manager, under the inner-manager lock.
template <class F>
void WithInnerManager(F&& question) {
  CIOManager* manager = CIOManager::GetInstance();
  if (!manager) return;
  CIOManagerBase* inner = manager->GetIOManagerBase();
  if (inner) question(*inner);
  manager->ReleaseIOManagerBase();
}

void LogControlsNotBuilt(const char* what) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "%s: the controls state manager is not built yet - nothing done", what);
}

}  // namespace

int CMachineIOManagerServices::ReadMachineType() { return ::ReadMachineType(); }

bool CMachineIOManagerServices::IsTindrellEnabled() { return ::IsTindrellEnabled(); }

std::shared_ptr<const CDeviceHandlerConnectionInfo> CIOManagerDeviceServices::FindConnectionRecord(int systemDevice) {
  std::shared_ptr<const CDeviceHandlerConnectionInfo> record;
  WithInnerManager([&](CIOManagerBase& inner) {
    if (const CDeviceHandlerConnectionInfo* info = inner.GetDeviceInfo(systemDevice))
      record = std::make_shared<const CDeviceHandlerConnectionInfo>(*info);
  });
  return record;
}

void CIOManagerDeviceServices::CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) {
  records->clear();
  WithInnerManager([&](CIOManagerBase& inner) { inner.GetAllDeviceInfo(records); });
}

unsigned int CIOManagerDeviceServices::GetControlsState(int) { return 0; }

bool CIOManagerDeviceServices::IsControlsEngaged() { return false; }

void CIOManagerDeviceServices::SetControlsInhibitFlags(unsigned int, bool, int) {}

void CIOManagerDeviceServices::ReportDeviceStatusToControls(int) {}

void CIOManagerDeviceServices::SelectControlMode(int, unsigned int, const std::vector<BYTE>&) {
  LogControlsNotBuilt("SelectControlMode");
}

void CIOManagerDeviceServices::ResumeNormalControl() { LogControlsNotBuilt("ResumeNormalControl"); }
