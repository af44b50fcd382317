#pragma once
// CGNCValveDriveOutput: the road from the blade control engine's actuator commands to the valve
// modules. The manager hands it the same valve channel list it gives the device assembly (channel
// 1 and 2 the main valves, 3 the auxiliary; the valve code is the engine's actuator id); every
// command list the engine publishes becomes one valve drive container for the channels it names,
// published synchronously so the modules act in the same cycle. A command is in the engine's
// curve units and goes out as the drive the valve's table was measured at (gnc/ValveDriveScale.h).
// A command of 0 stops its valve; the drive time-out makes a module stop a valve whose commands
// cease. Whatever it drove it stops when its channels change and when it goes, so a replaced
// manager leaves no valve moving.
//
// I/O manager thread only. A cycle allocates nothing: the container comes from the message pool.

#include <vector>

#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/ActuatorCommandNotification.h"

class CGNCValveDriveOutput {
 public:
  using CChannelList = std::vector<CValveChannelEntry>;
  // A module stops a valve whose last command is this old: three engine cycles.
  static constexpr DWORD kDriveTimeoutMs = 300;
  // Valve drive direction codes: a positive command (the engine's raise curve) raises, a
  // negative one lowers; a stop goes out with the lower code and drive 0, as the modules' own do.
  static constexpr int kRaise = 2;
  static constexpr int kLower = 1;

  CGNCValveDriveOutput();
  ~CGNCValveDriveOutput();
  CGNCValveDriveOutput(const CGNCValveDriveOutput&) = delete;
  CGNCValveDriveOutput& operator=(const CGNCValveDriveOutput&) = delete;

  void SetChannels(const CChannelList& channels);
  const CChannelList& GetChannels() const { return m_channels; }
  // Sends a stop for every valve this output drove.
  void StopAll();

 private:
  void OnCommands(const GNC::CActuatorCommandList& commands);
  void Publish(const CValveDriveContainer& container) const;

  CChannelList m_channels;
  // Valve numbers (bits) whose last drive was not 0.
  unsigned m_uDriven = 0;
  GNC::CActuatorCommandSubscription m_subscription;
};
