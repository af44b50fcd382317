/*
 * Turns each list of engine commands into one container of valve drives and publishes it.
 * OnCommands keeps m_uDriven in step with what it sends, and StopAll, run on a channel change and
 * on destruction, reads it to stop just the valves still driven.
 */
#include "Kelvor/control/GNCValveDriveOutput.h"

#include <cmath>
#include <new>

#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/ValveDriveContainer.h"
#include "gnc/Engine.h"
#include "gnc/ValveDriveScale.h"

CGNCValveDriveOutput::CGNCValveDriveOutput()
    : m_subscription(GNC::CEngine::kActuatorCommandKey,
                     [this](const GNC::CActuatorCommandList& commands) { OnCommands(commands); }) {}

CGNCValveDriveOutput::~CGNCValveDriveOutput() { StopAll(); }

void CGNCValveDriveOutput::SetChannels(const CChannelList& channels) {
  // An equal list returns early, so handing over the same channels again does not interrupt a
  // moving valve.
  if (channels == m_channels) return;
  // Stops go out before the new list takes over; m_uDriven holds valve numbers, not actuator ids,
  // so it does not depend on the list.
  StopAll();
  m_channels = channels;
}

void CGNCValveDriveOutput::StopAll() {
  CValveDriveContainer container;
  for (int valve = 0; valve < 32; ++valve)
    if (m_uDriven & (1u << valve)) container.Append(CValveDriveEntry{valve, kLower, 0, 0});
  m_uDriven = 0;
  Publish(container);
}

void CGNCValveDriveOutput::OnCommands(const GNC::CActuatorCommandList& commands) {
  CValveDriveContainer container;
  for (const GNC::CActuatorCommand& command : commands) {
    if (!command.m_bValid) continue;
    for (const CValveChannelEntry& channel : m_channels) {
      if (channel.m_nValveCode != command.m_nActuatorId) continue;
      const int valve = channel.m_byChannel;
      // The engine's command is in its curves' units; the valve gets the drive its table was
      // measured at. A command that is not finite drives nothing.
      const double value = std::isfinite(command.m_dCommand) ? command.m_dCommand : 0.0;
      // With 0.4 per drive step, 35.1 becomes 88, and 140 is held at 255. A command too small for
      // one step gives 0 and goes out as a stop.
      const int drive = GNC::DriveForCommand(value);
      container.Append(CValveDriveEntry{valve, drive != 0 && value > 0.0 ? kRaise : kLower, drive, 0});
      if (valve < 32) {
        if (drive != 0)
          m_uDriven |= 1u << valve;
        else
          m_uDriven &= ~(1u << valve);
      }
    }
  }
  Publish(container);
}

void CGNCValveDriveOutput::Publish(const CValveDriveContainer& container) const {
  if (container.GetCount() == 0) return;
  try {
    auto payload = MakePooled<CValveDriveContainer>(container);
    payload->m_dwDriveTimeoutMs = kDriveTimeoutMs;
    (new CMessage<CValveDriveContainer>(std::shared_ptr<const CValveDriveContainer>(std::move(payload))))
        ->PublishSynchronous();
  } catch (const std::bad_alloc&) {
    // The modules' drive time-out stops what this command would have moved or stopped.
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "Valve drive not sent: no memory for the message");
  }
}
