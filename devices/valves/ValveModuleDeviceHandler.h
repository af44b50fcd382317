#pragma once
// CValveModuleDeviceHandler: the common part of every valve module and valve-driving machine
// interface. It owns the valve numbers of its channel list and acts on the entries of each
// CValveDriveContainer that name them: the valve's drive is the entry's, and a valve whose last
// command is older than the container's drive time-out is stopped (drive 0) at the next
// heartbeat. Stop and destruction stop every valve still driven. Entries for other valves are
// left to their own module; a valve number of 16 or more is logged and ignored.
//
// The modules' own frames are not part of this build: a module keeps the drives it was given
// (GetCommands, in order) so the program and its tests can see every command the valves got.
// Its record says so: never connected, with kProtocolNotBuiltText as its status, so that the
// diagnostics' device list and the controls state show a valve output that drives nothing
// rather than one that looks present or merely unplugged. I/O manager thread only.

#include <utility>
#include <vector>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/ValveDriveContainer.h"

// One entry of the valve channel lists that the blade control managers configure: the channel
// (1 and 2 main, 3 auxiliary), the valve code, a flag byte and a word (both 0 from the managers).
struct CValveChannelEntry {
  BYTE m_byChannel = 0;
  int32_t m_nValveCode = 0;
  BYTE m_byFlag = 0;
  int32_t m_nWord = 0;
  bool operator==(const CValveChannelEntry&) const = default;
};

class CValveModuleDeviceHandler : public CDeviceHandlerBase {
 public:
  // (valve number, inverted), as BuildValveChannelList gives them.
  using CChannelList = std::vector<std::pair<int, bool>>;
  using CGearCallback = std::function<void(int gear)>;
  // Commands kept for GetCommands.
  static constexpr size_t kCommandHistory = 256;
  // The status of every module that serves a device.
  static constexpr const char* kProtocolNotBuiltText = CDeviceHandlerConnectionInfo::kProtocolNotBuiltText;

  struct CCommand {
    DWORD m_dwTick;
    int m_nValve;
    int m_nDirection;
    int m_nDrive;
    bool operator==(const CCommand&) const = default;
  };

  CValveModuleDeviceHandler(const CDeviceHandlerConnectionInfo& info, CChannelList channels);
  ~CValveModuleDeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CValveDriveContainer> container) override;
  void DoPeriodicProcessing(DWORD tick) override;
  void Stop() override;

  bool OwnsValve(int valve) const;
  const CChannelList& GetChannels() const { return m_channels; }
  // The latest drives given to the valves (at most kCommandHistory), stops included, in order.
  const std::vector<CCommand>& GetCommands() const { return m_commands; }
  // The valve's current drive (0 stopped).
  int GetDrive(int valve) const;
  // The module's serial number bytes; empty while unknown.
  const std::vector<BYTE>& GetValveModuleSerialNumber() const { return m_vecSerial; }
  void SetValveModuleSerialNumber(std::vector<BYTE> serial) { m_vecSerial = std::move(serial); }
  // An inhibited module (one the settings do not name) drives nothing; it stops what it drives.
  void SetDriveInhibited(bool inhibited);
  bool IsDriveInhibited() const { return m_bInhibited; }
  // The managers' valve channel sequence: replaced as a whole by a copy of the given list.
  void SetValveChannelSequence(std::vector<CValveChannelEntry> sequence) { m_vecSequence = std::move(sequence); }
  const std::vector<CValveChannelEntry>& GetValveChannelSequence() const { return m_vecSequence; }

 protected:
  struct CValveState {
    int m_nValve = 0;
    int m_nDrive = 0;
    DWORD m_dwCommandTick = 0;
    DWORD m_dwTimeoutMs = 0;
  };
  void Drive(CValveState& valve, int direction, int drive, DWORD tick);
  void StopAll(DWORD tick);

  CChannelList m_channels;
  std::vector<CValveState> m_valves;
  std::vector<CCommand> m_commands;
  std::vector<BYTE> m_vecSerial;
  bool m_bInhibited = false;
  std::vector<CValveChannelEntry> m_vecSequence;
};
