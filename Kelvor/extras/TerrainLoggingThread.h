#pragma once
// CTerrainLoggingThread ("LoggingThread"): runs the terrain log recorder. It takes the machine
// positions while logging (its subscription exists only then), follows the design, the terrain
// logging settings and the vertical-guidance point mapping through configuration changes 6, 18,
// 22 and 23, and stops logging when the storage card goes (the last block written first). Every
// failure writes TerrainRecordingOnStatus false and announces it as configuration change 22.
//
// The data folder is the storage card's; the card counts as present while it exists.

#include <functional>
#include <memory>
#include <string>

#include "Kelvor/extras/TerrainLogRecorder.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/threads/ThreadedModule.h"

class CMachinePosition;
class CRemovableStorageDeviceEvent;

namespace extras {

// The text of a failure's message box; the no-card text names the recording mode.
std::string TerrainMessageText(ETerrainMessage message, int mode);

// The two logged points, the GPS time and the status of one machine position.
STerrainPosition TerrainPositionOf(const CMachinePosition& position, bool betweenGuidancePoints);

class CTerrainLoggingThread : public CThreadedModule {
 public:
  static constexpr DWORD kLoggingPeriodMs = 200;
  static constexpr DWORD kIdlePeriodMs = 1000;
  static constexpr DWORD kWeekMs = 604800000;

  // showMessage: the message box of a failure (the UI's); empty shows none.
  CTerrainLoggingThread(HANDLE startEvent, std::string dataFolder,
                        std::function<void(ETerrainMessage message, int error, int mode)> showMessage = nullptr);
  ~CTerrainLoggingThread() override;

  std::string GetThreadName() const override { return "LoggingThread"; }
  DWORD GetThreadNumber() const override { return 63; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  // The run screen's recording key announces its change as device configuration change 1: the
  // terrain logging settings are read again, as on configuration change 22.
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;

  // The thread's start without its loop: the card, the settings, logging when they allow.
  void StartUp();
  // The end of the thread: logging stops, the last block written.
  void Finish();

  bool IsLogging() const { return m_pRecorder && m_pRecorder->IsLogging(); }
  bool IsSubscribedToPositions() const { return m_bPositionsSubscribed; }
  DWORD GetPeriod() const { return m_dwPeriod; }
  const CTerrainLogRecorder* GetRecorder() const { return m_pRecorder.get(); }
  // The substitute GPS clock (week, time of week) for positions without GPS time.
  void SubstituteGPSTime(uint16_t* week, uint32_t* timeOfWeekMs);

 private:
  void MakeRecorder();
  std::string DesignFile() const;
  bool ReadRecordingOn() const;
  void StartLogging();
  void StopLogging();
  void SubscribePositions(bool on);
  void SwitchOff();
  void FollowRecordingSettings();

  const std::string m_strDataFolder;
  std::function<void(ETerrainMessage, int, int)> m_showMessage;
  std::unique_ptr<CTerrainLogRecorder> m_pRecorder;
  bool m_bCardPresent = false;
  bool m_bBetweenPoints = false;
  bool m_bPositionsSubscribed = false;
  DWORD m_dwPeriod = kIdlePeriodMs;
  bool m_bClockSet = false;
  uint32_t m_dwWeek = 0;
  uint32_t m_dwTimeOfWeek = 0;
  DWORD m_dwClockTick = 0;
};

}  // namespace extras
