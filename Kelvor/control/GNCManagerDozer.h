#pragma once
// CGNCManager_Dozer: the blade control manager layer every dozer-type machine shares (track-type
// and rubber-tyred dozers, scrapers, the generic machine). It owns the dozer machine definition
// and the blade's sensor set with its two valve actuators, lift and tilt; turns the stored valve
// calibration tables into the actuators' calibration curves; tells the controls state which axes
// have valves (controls modes 8, 12, 13, 14); routes the valve channel list to the device assembly;
// and publishes which axes are in automatic on the actuator activation notification, which the
// engine's control errors and controllers follow. With a K7W3 machine controller in the assembly,
// each control cycle sends it the controls indication once the controller has identified itself.
//
// An axis is never automatic while the deviation interlock is active, and the lift never in
// benching with autos allowed. I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/control/GNCValveDriveOutput.h"
#include "gnc/MachineDescription.h"
#include "settings/KeyID.h"

namespace GNC {
class CMachineDefinitionBladeDozer;
}

class CGNCManager_Dozer : public CGNCManagerBase {
 public:
  static constexpr unsigned kLiftBit = 4;
  static constexpr unsigned kTiltBit = 1;
  // The valve calibration masks of the two axes.
  static constexpr int kLiftMask = 4;
  static constexpr int kTiltMask = 1;
  static constexpr int kUIEventAutotuneMode = 68;

  CGNCManager_Dozer(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Dozer() override;

  using CGNCManagerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  void OnFirstManager() override;
  void ConfigureValves() override;
  void ConfigureSensors() override;
  void SetAutoState(unsigned stateBits) override;
  // The base cycle, then the machine controller's indication.
  void RunControlCycle(DWORD now) override;
  // The new mode's rules for the automatic axes hold at once, not from the next change of the
  // controls (benching with autos allowed takes the lift out of automatic while it drives).
  void OnControlModeChanged() override { SetAutoState(GetAutoControlsState(3)); }

  // The controls mode the valve tables allow: 8 none, 12 tilt only, 13 lift only, 14 both. A
  // KWOBL TTT always gives 14; a towed scraper driving four valves gives 14 with its lift table.
  static int ChooseControlsMode(bool liftChannels, bool tiltChannels, bool kwoblTTT, bool towedScraperFourValves);

  const GNC::CImplementRecord& GetBladeSet() const { return m_bladeSet; }
  int GetLiftActuatorId() const { return m_nLiftId; }
  int GetTiltActuatorId() const { return m_nTiltId; }
  // The controls mode last given to the controls state (0 before the first).
  int GetControlsMode() const { return m_nControlsMode; }
  GNC::CMachineDefinitionBladeDozer& GetDozerDefinition() const;
  const CGNCValveDriveOutput& GetValveOutput() const { return m_valveOutput; }

 protected:
  // Hands the sets to the machine definition: the blade set replaces the definition's blade.
  void HandOverSensorSet(const GNC::CImplementRecord& set) const;
  // Publishes the automatic axes (bit 0 lift, bit 1 tilt) to the engine's components.
  void PublishAutoSides() const;
  // Sent only when the assembly has a K7W3 controller, the controller's software identification
  // is kept and a position status has been published.
  void SendMachineControllerReport();

  // Set kind 1: the blade's sensors and the lift and tilt actuators.
  GNC::CImplementRecord m_bladeSet{1};
  int m_nLiftId;
  int m_nTiltId;
  int m_nControlsMode = 0;
  // Turns the engine's commands into valve drives on the channels handed to the assembly.
  CGNCValveDriveOutput m_valveOutput;
  // Machine type 38, read once: a change of machine type rebuilds the manager.
  bool m_bKWOBLTTT;
  // Machine.GradeControlMethod, bound when the report first needs it.
  store::CKeyID<int> m_gradeControlMethodKey;
};
