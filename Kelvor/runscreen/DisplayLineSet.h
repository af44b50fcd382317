#pragma once
// CDisplayLineSet: the one source of data of every information line. At the start of each paint
// of an information window, RefreshLatest takes a snapshot of the newest kept messages, each with
// its own maximum age, so all lines of one paint see one set of values and stale data shows as
// "N/A". Beside it a few values derived from settings and bus messages: the blade focus, the
// reference surface name, the vertical guidance settings view and the lift-style-from-road flag.
//
// Threads: the bus delivers the four subscribed types on the publishing thread (a trigger). Those
// handlers only store atomics and record that a configuration change is due; the settings view
// and the surface name are replaced by RefreshLatest on the UI thread, where every accessor runs,
// so nothing a paint reads is ever replaced under it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/CANPayloads.h"
#include "SharedLib/bus/payloads/CompactionPayloads.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/GPSPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"

class CVerticalGuidanceSettings;
class CLiftSensorData;
class CSensorData;

class CDisplayLineSet final : public CMessageTrigger {
 public:
  using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CLiftStyleFromRoad = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;
  // Makes the view on the current vertical guidance settings; null gives no view.
  using CSettingsViewFactory = std::function<std::shared_ptr<CVerticalGuidanceSettings>()>;

  static constexpr DWORD kPositionAgeMs = 2000;
  static constexpr DWORD kGPSInfoAgeMs = 3000;
  static constexpr DWORD kGuidanceAgeMs = 2000;
  static constexpr DWORD kDiagnosticsAgeMs = 1000;

  explicit CDisplayLineSet(CSettingsViewFactory settingsView = nullptr);
  ~CDisplayLineSet() override;
  CDisplayLineSet(const CDisplayLineSet&) = delete;
  CDisplayLineSet& operator=(const CDisplayLineSet&) = delete;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CLiftStyleFromRoad> payload) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics>) override {}
  void ProcessMessage(std::shared_ptr<const CGPSInfo>) override {}

  // The guidance settings or the reference surface may have changed: the next RefreshLatest
  // re-binds the view and reloads the name.
  void RequestGuidanceReload() { m_bGuidanceChangePending = true; }
  // UI thread: the snapshot, then any configuration change that arrived since the last one.
  void RefreshLatest();

  const std::shared_ptr<const CMachinePositionStatus>& GetPositionStatus() const { return m_pStatus; }
  const std::shared_ptr<const CMachinePosition>& GetLatestPosition() const { return m_pPosition; }
  const std::shared_ptr<const CGPSInfo>& GetGPSInfo() const { return m_pGPSInfo; }
  const std::shared_ptr<const CVerticalGuidanceParameters>& GetVerticalGuidance() const { return m_pVertical; }
  const std::shared_ptr<const CHorizontalGuidanceParameters>& GetHorizontalGuidance() const { return m_pHorizontal; }
  const std::shared_ptr<const CReachGuidanceParameters>& GetReachGuidance() const { return m_pReach; }
  const std::shared_ptr<const CStationingAndOffset>& GetStationingAndOffset() const { return m_pStationing; }
  const std::shared_ptr<const CNearestAvoidZoneDistance>& GetNearestAvoidZone() const { return m_pAvoidZone; }
  const std::shared_ptr<const CCANSensorDiagnostics>& GetSensorDiagnostics() const { return m_pDiagnostics; }
  const std::shared_ptr<const CCompactionData>& GetCompactionData() const { return m_pCompaction; }

  // The view may be null (no guidance settings in this build).
  const CVerticalGuidanceSettings* GetSettings() const { return m_pSettings.get(); }
  const std::string& GetReferenceSurfaceName() const { return m_strReferenceSurface; }
  int GetBladeFocus() const { return m_nBladeFocus.load(std::memory_order_relaxed); }
  bool IsLiftStyleFromRoad() const { return m_bLiftStyleFromRoad.load(std::memory_order_relaxed); }
  // The guidance settings select a 3D method.
  bool Is3DMethod() const;

  // Readers of the diagnostics snapshot: the laser receiver reading (the left receiver's, else the
  // right's; null when neither is kept) and the distance of a side's sonic tracer (the first kept
  // of the side's two tracer kinds; 1e308 when none).
  std::shared_ptr<const CLiftSensorData> GetLaserSensorData() const;
  double GetSonicDistanceLeft() const;
  double GetSonicDistanceRight() const;

 private:
  void ApplyGuidanceChange();

  CSettingsViewFactory m_settingsFactory;
  std::shared_ptr<const CMachinePositionStatus> m_pStatus;
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::shared_ptr<const CGPSInfo> m_pGPSInfo;
  std::shared_ptr<const CVerticalGuidanceParameters> m_pVertical;
  std::shared_ptr<const CHorizontalGuidanceParameters> m_pHorizontal;
  std::shared_ptr<const CReachGuidanceParameters> m_pReach;
  std::shared_ptr<const CStationingAndOffset> m_pStationing;
  std::shared_ptr<const CNearestAvoidZoneDistance> m_pAvoidZone;
  std::shared_ptr<const CCANSensorDiagnostics> m_pDiagnostics;
  std::shared_ptr<const CCompactionData> m_pCompaction;
  std::shared_ptr<CVerticalGuidanceSettings> m_pSettings;
  std::string m_strReferenceSurface;
  std::atomic<int> m_nBladeFocus{0};
  std::atomic<bool> m_bLiftStyleFromRoad{false};
  std::atomic<bool> m_bGuidanceChangePending{false};
};

// "BladeFocus" of the navigation settings.
int ReadBladeFocusSetting();
