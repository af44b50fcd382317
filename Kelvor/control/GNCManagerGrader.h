#pragma once
// CGNCManager_Grader: the blade control manager layer every motor grader shares, 2D and 3D. It
// owns the grader machine definition (blade width and A-frame distance) and the blade's sensor set
// with its three valve actuators: left lift cylinder, right lift cylinder and blade sideshift.
// It tells the controls state which axes have valves (controls modes 8 none, 9 no left lift, 10 no
// right lift, 11 no sideshift, 14 all), hands the valve channel lists to the device assembly and
// publishes which axes are in automatic on the actuator activation notification.
//
// An axis is never automatic while the deviation interlock is active or while it has no valve
// channels. The sideshift is steered only when it is configured for automatic control and the
// machine has 3D positioning. I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/control/GNCValveDriveOutput.h"
#include "gnc/MachineDescription.h"

namespace GNC {
class CMachineDefinitionBladeGrader;
}

class CGNCManager_Grader : public CGNCManagerBase {
 public:
  // Automatic-controls axis bits of a grader, also its valve calibration masks.
  static constexpr unsigned kLeftLiftBit = 4;
  static constexpr unsigned kRightLiftBit = 1;
  static constexpr unsigned kSideshiftBit = 2;
  // Bits of the auto side word.
  static constexpr int32_t kLeftLiftInAuto = 1;
  static constexpr int32_t kRightLiftInAuto = 2;
  static constexpr int32_t kSideshiftInAuto = 4;
  // Controls modes the valve tables give.
  static constexpr int kModeNoValves = 8;
  static constexpr int kModeNoLeftLift = 9;
  static constexpr int kModeNoRightLift = 10;
  static constexpr int kModeNoSideshift = 11;
  static constexpr int kModeAllValves = 14;

  CGNCManager_Grader(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Grader() override;

  void OnFirstManager() override;
  void SetAutoState(unsigned stateBits) override;
  void ConfigureValves() override;
  void ConfigureSensors() override;

  // Which axes have valve channels, and the choice the controls state gets from them.
  struct CAvailability {
    bool m_bLeft = false;
    bool m_bRight = false;
    bool m_bSideshift = false;
    bool m_bSideshiftWanted = false;
  };
  struct CAvailabilityResult {
    unsigned m_uBits = 0;
    int m_nCode = kModeAllValves;
  };
  // Every requested axis without channels is cleared; the code names the first of them.
  static CAvailabilityResult ChooseAvailability(const CAvailability& availability, unsigned bits);
  // Reduces the bits to the axes that have channels and, with automatics configured, gives the
  // controls state its mode.
  unsigned CheckValveAvailability(unsigned bits);
  // The sideshift is configured for automatic control and the machine has 3D positioning.
  static bool IsSideshiftWanted();

  const GNC::CImplementRecord& GetBladeSet() const { return m_bladeSet; }
  int GetLeftLiftActuatorId() const { return m_nLeftLiftId; }
  int GetRightLiftActuatorId() const { return m_nRightLiftId; }
  int GetSideshiftActuatorId() const { return m_nSideshiftId; }
  // The controls mode last given to the controls state (0 before the first).
  int GetControlsMode() const { return m_nControlsMode; }
  GNC::CMachineDefinitionBladeGrader& GetGraderDefinition() const;
  const CGNCValveDriveOutput& GetValveOutput() const { return m_valveOutput; }

 protected:
  void HandOverSensorSet(const GNC::CImplementRecord& set) const;
  void PublishAutoSides() const;
  CAvailability ReadAvailability() const;

  // Set kind 1: the blade's sensors and the three actuators.
  GNC::CImplementRecord m_bladeSet{1};
  int m_nLeftLiftId;
  int m_nRightLiftId;
  int m_nSideshiftId;
  int m_nControlsMode = 0;
  CGNCValveDriveOutput m_valveOutput;
};
