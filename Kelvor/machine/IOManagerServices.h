#pragma once
// The grade program's answers to the I/O manager and the machine queries' questions to it.
//
// CMachineIOManagerServices tells each activation of the I/O manager the machine type and
// whether the machine-control engine applies, and reads the design payloads for it: a design file
// message announces a design when its kind is not 0, and a design plane's result is its design
// state. CIOManagerDeviceServices answers the machine
// queries' device questions from the I/O manager's current inner manager, under its lock
// (GetIOManagerBase .. ReleaseIOManagerBase); without an I/O manager or an inner manager it
// answers "no device". The controls questions go to the inner manager's controls state: masks
// from its snapshot, mode changes posted to the I/O manager thread.

#include <memory>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"
#include "devices/iomanager/IOManager.h"

class CMachineIOManagerServices : public CIOManagerServices {
 public:
  int ReadMachineType() override;
  bool IsTindrellEnabled() override;
  bool IsDesignAnnounced(const std::shared_ptr<const CDesignFileDetails>& details) override;
  bool ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>& plane, int* state,
                            DWORD* tick) override;
};

class CIOManagerDeviceServices : public CMachineDeviceServices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int systemDevice) override;
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) override;
  unsigned int GetControlsState(int kind) override;
  bool IsControlsEngaged() override;
  void SetControlsInhibitFlags(unsigned int mask, bool set, int source) override;
  void ReportDeviceStatusToControls(int status) override;
  void SelectControlMode(int mode, unsigned int parameter, const std::vector<BYTE>& data) override;
  void ResumeNormalControl() override;
};
