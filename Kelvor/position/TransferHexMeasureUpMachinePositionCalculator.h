#pragma once
// CTransferHexMeasureUpMachinePositionCalculator: the calculator that stands in for an
// excavator's own while its body measure-up is taken over from a robotic total station. It
// computes and publishes no position; it brings up a total-station set of its own (machine
// target, total station, its radio and the instrument agent) from the temporary settings below
// "Temp.ZWJ.", so that the instrument's scratchpad can be read whatever the machine's own
// positioning. A bench started meanwhile is never ready and answers 47 (in progress).
//
// The handlers belong to the I/O manager's list and go with it at the next rebuild. I/O manager
// thread only.

#include <memory>

#include "Kelvor/position/MachinePositionCalculator.h"
#include "Kelvor/position/StandardDeviceSet.h"

class CTransferHexMeasureUpMachinePositionCalculator : public CMachinePositionCalculator {
 public:
  static constexpr const char* kKeyPrefix = "Temp.ZWJ.";

  // Without a list and a stack no handlers are made.
  CTransferHexMeasureUpMachinePositionCalculator(CCollaborators collaborators, CDeviceHandlerList* list,
                                                 std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                 const CStandardDeviceSetConfig& config);

  const CTotalStationLinks& GetLinks() const { return m_links; }

 protected:
  void LoadMachineDimensions() override {}
  std::shared_ptr<CMachinePosition> CalculatePosition(DWORD, CMachinePositionStatus&, bool) override { return nullptr; }
  std::shared_ptr<CDesignPlaneParameters> CalculateDesignPlane(const CMachinePosition&) override { return nullptr; }
  bool IsBenchReady() override { return false; }
  int CalculateBench(int, int, std::vector<CBenchCluster>*) override { return 47; }

 private:
  CTotalStationLinks m_links;
};

// The configuration of the temporary set: the machine's, with the total-station radio's channel
// and network number of the temporary settings where they are set, and every device required.
CStandardDeviceSetConfig ReadTransferDeviceSetConfig();
