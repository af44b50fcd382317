#pragma once
// The paving run screen's warnings: any part of the program raises or clears a warning by its
// identifier (CQM_FlashingMessageData), and the manager also turns device-connection,
// total-station, dimension, design and guidance messages into warnings by itself. Of the raised
// warnings it shows one in a flashing window over the main window: a shown warning stays until it
// is cleared or one of strictly higher priority is raised; otherwise the highest priority's
// smallest identifier is shown. A change of the shown warning beeps (4 a new one, 5 none left),
// except during the first 5000 ms, in which warnings are chosen but nothing shows or sounds.
//
// The kerb-and-gutter and paver managers differ only in which device problems count. Everything
// runs on the UI thread: bus messages are queued to the manager's hidden window, except the
// navigation-parameter forwarder, which runs on the publisher's thread and passes on at most one
// message a second.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kavren/bus/PavingGuidancePayloads.h"
#include "Kavren/bus/PavingPositionPayloads.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/MessageBoxPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/TotalStationPayloads.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"

class CQM_FlashingMessageWindow;

namespace kavren {

// One warning: its priority (4 highest), the text written to the program log, its identifier,
// the string resource of the text the operator sees (the same words) and its icon (0 none).
struct CFlashingMessageRow {
  int32_t m_nPriority;
  const char* m_szText;
  int32_t m_nIdentifier;
  UINT m_nStringId;
  WORD m_wIconId;
};

// Identifiers of the warnings the manager raises itself.
enum EFlashingMessage : int32_t {
  eCheckTiltSensor = 1,
  eCheckScreedSlopeSensor = 2,
  eCheckTarget = 3,
  eCheckMachineRadio = 4,
  eCheckValveModule = 5,
  eCheckTotalStation = 6,
  eNoTotalStationData = 7,
  eLevelTotalStation = 11,
  eCheckTotalStationBattery = 12,
  eCheckMachineDimensions = 13,
  eNoDesignLoaded = 15,
  eOffDesign = 17,
  eCheckLeftScreedDisplay = 19,
  eCheckRightScreedDisplay = 20,
  eCheckScreedDisplay = 21,
  eCheckLeftMastSlopeSensor = 23,
  eCheckRightMastSlopeSensor = 24,
};

constexpr size_t kFlashingMessageCount = 23;
const std::array<CFlashingMessageRow, kFlashingMessageCount>& GetFlashingMessageTable();
// The first row with the identifier, or null.
const CFlashingMessageRow* FindFlashingMessageRow(int32_t identifier);

class CFlashingMessageManager : public CNonThreadedWindowMessageQueue {
 public:
  static constexpr DWORD kStartupHoldMs = 5000;
  static constexpr DWORD kNavigationPeriodMs = 1000;
  static constexpr DWORD kPositionMaxAgeMs = 1000;
  // Identifiers run from 1 to 25: one bit each in a mask per priority.
  static constexpr int kPriorityCount = 4;

  // Receives each beep pattern the manager plays (the application's beeper in the program).
  using BeepSink = std::function<void(int pattern)>;

  // machineType: Machine.MachineType (0 kerb and gutter, 1 paver), which decides how guidance is
  // read for "Off Design".
  CFlashingMessageManager(CWnd* parent, int32_t machineType, BeepSink beep);
  ~CFlashingMessageManager() override;

  void Raise(int32_t identifier);
  void Clear(int32_t identifier);
  void SetRaised(int32_t identifier, bool raise);
  void Update();
  // The main window's 500 ms timer.
  void Tick(DWORD elapsedMs);

  // The operator text of the shown warning; empty when none is shown.
  std::string GetShownText() const;
  // The row's log text; an identifier without a row is logged at the fatal level and the log
  // line is answered.
  static std::string FlashingStringIdToString(int32_t identifier);

  int32_t GetShownIdentifier() const { return m_nShownIdentifier; }
  int32_t GetShownPriority() const { return m_nShownPriority; }
  bool IsRaised(int32_t identifier) const;
  bool IsOutside() const { return m_bOutside; }
  bool IsStartupHoldArmed() const { return m_bStartupArmed; }
  CQM_FlashingMessageWindow& GetWindow() const { return *m_pWindow; }

  using CNonThreadedWindowMessageQueue::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CQM_FlashingMessageData> message) override;
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> message) override;
  void ProcessMessage(std::shared_ptr<const CDimensionsStatus> message) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> message) override;
  void ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> message) override;
  void ProcessMessage(std::shared_ptr<const CNavigationParameters> message) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> message) override;

 protected:
  // The machine's own reading of a device's connection.
  virtual void OnDeviceConnection(const CDeviceHandlerConnectionInfo& info) = 0;

 private:
  bool FindTop(int32_t* identifier, int32_t* priority) const;
  void Beep(int pattern) const;

  const int32_t m_nMachineType;
  BeepSink m_beep;
  CSubscribeAtRate<CNavigationParameters, kNavigationPeriodMs> m_navigationForwarder;
  std::unique_ptr<CQM_FlashingMessageWindow> m_pWindow;
  // Bit n of mask p - 1: identifier n is raised at priority p.
  std::array<uint32_t, kPriorityCount> m_anRaised{};
  int32_t m_nShownIdentifier = 0;
  int32_t m_nShownPriority = 0;
  bool m_bStartupArmed = false;
  DWORD m_dwStartupTick = 0;
  bool m_bOutside = false;
  std::optional<CIntegerSpace> m_lastIntegerSpace;  // empty until the map publishes one
  // The total station's handler reports the station connected: without it, its missing data is
  // already "Check ZWJ".
  bool m_bTotalStationConnected = false;
};

// Kerb and gutter: every listed device counts; the total station needs checking when it is not
// found, failed its configuration or waits for its start.
class CKerbAndGutterFlashingMessageManager final : public CFlashingMessageManager {
 public:
  CKerbAndGutterFlashingMessageManager(CWnd* parent, BeepSink beep);

 protected:
  void OnDeviceConnection(const CDeviceHandlerConnectionInfo& info) override;
};

// Paver: a device counts only where the machine requires it (expectation 2); the total station
// needs checking when it is not found, failed its configuration or has the wrong firmware.
class CPaverFlashingMessageManager final : public CFlashingMessageManager {
 public:
  CPaverFlashingMessageManager(CWnd* parent, BeepSink beep);

 protected:
  void OnDeviceConnection(const CDeviceHandlerConnectionInfo& info) override;
};

// The manager for Machine.MachineType: kerb and gutter for 0, paver for 1, none otherwise.
std::unique_ptr<CFlashingMessageManager> CreateFlashingMessageManager(int32_t machineType, CWnd* parent,
                                                                      CFlashingMessageManager::BeepSink beep);

}  // namespace kavren
