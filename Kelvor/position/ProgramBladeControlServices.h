#pragma once
// The program's answers to blade control: the controls state through the machine queries, the
// valve settings in the registry, the position suspension of the message bus, the K7W3 software
// identification the latest-message store keeps. What only the application can do (pop-up
// messages, asking the operator) comes through hooks that the application registers at start-up;
// until it does, no pop-up is shown and nobody is asked (so no valve is added).

#include <functional>

#include "Kelvor/position/BladeControl.h"

class CControlsStateInterface;

struct CBladeControlHooks {
  std::function<bool()> allowsPopupMessages;
  std::function<void()> showNewValveModuleMessage;
  // Asks the operator; the answer is given later on the I/O manager thread.
  std::function<void(unsigned mask, std::function<void(bool)> answer)> askToAddControlledValve;
};
// Returns the previous hooks.
CBladeControlHooks SetBladeControlHooks(CBladeControlHooks hooks);

// The drive time-out of blade control's valve commands: the store value
// "Machine.Controls.ValveDriveTimeout" in ms (50 to 1500), 300 while it is not set.
DWORD ReadValveDriveTimeout();

class CProgramBladeControlServices : public CBladeControlServices {
 public:
  explicit CProgramBladeControlServices(CControlsStateInterface* controls) : m_pControls(controls) {}

  unsigned GetAutoControlsState(int category) override;
  int GetControlsManagerMode() override;
  int GetDesignState() override;
  void SetControlsAvailability(int code) override;
  void SetOffGrade(bool offGrade) override;
  bool AllowsPopupMessages() override;
  void ShowNewValveModuleMessage() override;
  void AskToAddControlledValve(unsigned mask, std::function<void(bool)> answer) override;
  void WriteControlledValves(unsigned mask) override;
  void WriteAuxValveModule(int module) override;
  void PublishConfigurationChange(int change) override;
  bool UsingFixedValveCalibration() override;
  std::vector<BYTE> ReadValveModuleSerial(bool aux) override;
  void WriteValveModuleSerial(bool aux, const std::vector<BYTE>& serial) override;
  void SuspendMachinePositions() override;
  void ResumeMachinePositions() override;
  bool GetK7W3SoftwareID(bool* gpUI) override;
  int GetGradeControlMethod() override;
  void ReportHorizontalGuidanceState(DWORD state) override;

 private:
  CControlsStateInterface* m_pControls;
};
