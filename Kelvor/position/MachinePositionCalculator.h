#pragma once
// CMachinePositionCalculator: the base of every machine position calculator. It owns the
// calculation cycle and what does not depend on the machine kind: when a cycle runs, the order of
// its steps, the status record of the cycle, the rate-limited publication of positions, vertical
// guidance and design planes, the status publication and its beeps, the controls mode and the
// guidance configuration frames. The subclasses compute the position record and the design plane.
//
// Everything here runs on the I/O manager thread: it is a proxied subscriber whose queue the I/O
// manager serves, so its message handlers and the device handlers that hand it sensor records
// never run at the same time and take no locks. Whatever can drive the valves
// (OnControlsAccuracyLost) runs on every cycle that ends valid vertical guidance while the
// controls are in automatic.

#include <functional>
#include <memory>
#include <vector>

#include "Kelvor/position/GNSSReceiverData.h"
#include "Kelvor/position/PositionBenchServices.h"
#include "SharedLib/position/NaNThrottle.h"
#include "SharedLib/stats/MovingWindowAverage.h"
#include "devices/framework/RateLimiter.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"
#include "devices/sensors/QYJSensorData.h"

class CDesignPlaneParameters;
class CLaserAugmentationCalculator;
class CRequest;
class CRequestUpdate;
class CCANSensorDiagnostics;
class CGPSDiagnosticInfo;
class CGPSInfo;
class CMachinePosition;
class CMachinePositionStatus;
class CNavigationCalculator;
class CPositionStatusReceiver;
class CSensorData;
class CVerticalGuidanceParameters;
class CVerticalGuidanceSettings;

class CMachinePositionCalculator : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;

  // Controls modes from the UI events.
  enum EControlsMode : int { eNormal = 0, eSetup = 1, eValveCalibration = 3, eBenchAutos = 4, eBenchNoAutos = 5 };

  struct CCollaborators {
    CNavigationCalculator* pNavigation = nullptr;  // null: no vertical guidance is computed
    // The calculator's own navigation calculator, when it has one (pNavigation points to it).
    std::shared_ptr<CNavigationCalculator> pOwnNavigation;
    CPositionStatusReceiver* pControls = nullptr;  // null: no controls state manager
    // The current settings view and the one handed to the navigation calculator.
    std::shared_ptr<CVerticalGuidanceSettings> pSettings;
    std::shared_ptr<CVerticalGuidanceSettings> pNavigationSettings;
    std::function<void(int pattern)> beep;  // the program beeper
    CGNSSSettings gnss;
    unsigned nBladeRollFilterLength = 3;  // Application DisplayItemFilterLength
    // What benching reads and writes of the settings; without them a bench has no height.
    using CBenchServices = CPositionBenchServices;
    CBenchServices bench;
  };

  // A laser-height cluster of a laser bench: its mean height and whether its spread is within the
  // strike limit.
  struct CBenchCluster {
    double dHeight;
    bool bTight;
  };

  static constexpr DWORD kHeartbeatCycleMs = 500;
  static constexpr DWORD kDesignPlaneMaxAgeMs = 1000;
  static constexpr DWORD kGuidanceConfigurationFrameId = 0x18FFFF1A;
  static constexpr int kLaserAugmentationComponent = 48;

  // Subscribes to its eleven message types, the heartbeat first.
  explicit CMachinePositionCalculator(CCollaborators collaborators);
  // Unsubscribes them, purging its queue.
  ~CMachinePositionCalculator() override;
  CMachinePositionCalculator(const CMachinePositionCalculator&) = delete;
  CMachinePositionCalculator& operator=(const CMachinePositionCalculator&) = delete;

  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override;

  // What the message handlers do.
  void OnHeartbeat(DWORD now) { DoPeriodicProcessing(now); }
  // The subclasses add their own handling after the base's.
  virtual void OnConfigurationChange(unsigned code, unsigned parameter = 0);
  virtual void OnSimpleUIEvent(unsigned code, unsigned parameter);
  void OnDesignPlane(std::shared_ptr<const CDesignPlaneParameters> plane) { m_pDesignPlane = std::move(plane); }
  // Bench requests: kinds '0' to '2' start a bench of the request's argument in seconds, '3' to
  // '5' complete it for the left tip, the right tip or the centre (CBenchCompleteRequest may carry
  // the chosen laser height). An update of kind 0 for the pending bench cancels it.
  virtual void OnRequest(const std::shared_ptr<const CRequest>& request);
  virtual void OnRequestUpdate(const CRequestUpdate& update);
  // The bench result code (0 done, 47 in progress, others Part of the status codes); every end
  // stores its code, and a bench that has ended answers with it again without computing.
  int CompleteBench(int mode, std::vector<CBenchCluster>* clusters, double* laserHeight);
  int GetBenchResult() const { return m_nBenchResult; }
  bool IsBenchPending() const { return m_pBenchRequest != nullptr; }
  bool HasBenchSubRequest() const { return m_pBenchSubRequest != nullptr; }
  bool IsLaserBenchRequest() const;
  virtual void OnDeviceConnection(int deviceId, int connectionState);

  // Whether a record that just arrived runs the cycle (the caller then runs it with the record's
  // time stamp as now).
  bool IsCycleTrigger(const CSensorData& record) const;
  void CalculateAndPublish(DWORD now);

  // Stores a receiver position record (CGNSSReceiverData).
  virtual void OnGPSPositionData(const CGPSPositionData& record) { m_gnss.OnGPSPositionData(record); }
  virtual void OnGPSDiagnostics(const CGPSPositionDiagnosticsData& record) { m_gnss.OnGPSDiagnostics(record); }
  virtual void OnGPSDataLinkDiagnostics(const CGPSDataLinkDiagnosticsData& record) {
    m_gnss.OnGPSDataLinkDiagnostics(record);
  }
  // Keeps the total station's latest reading and, while the measure-up and diagnostics dialogs
  // listen, publishes a pooled copy of it.
  void OnTotalStationRecord(const CQYJSensorData& record);
  const CQYJSensorData& GetTotalStationRecord() const { return m_totalStation; }
  // Set by the I/O manager right after it creates the calculator.
  void SetEpochToleranceFlag(bool set) { m_gnss.SetEpochToleranceFlag(set); }
  void SetBladeFocus(int focus) { m_nBladeFocus = focus; }

  int GetControlsMode() const { return m_nControlsMode; }
  unsigned GetBenchParameter() const { return m_uBenchParameter; }
  bool IsVerticalGuidanceValid() const { return m_bVerticalGuidanceValid; }
  const std::shared_ptr<const CDesignPlaneParameters>& GetDesignPlane() const { return m_pDesignPlane; }
  const std::shared_ptr<const CMachinePositionStatus>& GetPreviousStatus() const { return m_pPreviousStatus; }
  const CGNSSReceiverData& GetGNSS() const { return m_gnss; }

 protected:
  // A laser augmentation calculator reading this calculator's settings, accuracy limit and
  // antenna positions; oneReceiver: the laser receiver rides on the only antenna.
  std::unique_ptr<CLaserAugmentationCalculator> MakeLaserAugmentation(bool oneReceiver);
  virtual void OnConfigurationChanged() {}
  virtual void LoadMachineDimensions() = 0;
  virtual void DoPeriodicProcessing(DWORD now);
  virtual void OnGuidanceSourceChanged() {}
  // The subclass fills the sensor codes of the status and returns the record, or nothing.
  virtual std::shared_ptr<CMachinePosition> CalculatePosition(DWORD now, CMachinePositionStatus& status,
                                                              bool benchFlag) = 0;
  virtual void AfterCalculation(const std::shared_ptr<const CVerticalGuidanceParameters>& parameters,
                                const CMachinePositionStatus& status, DWORD now);
  virtual void PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                                      const CMachinePositionStatus& status);
  virtual void PublishVerticalGuidance(const std::shared_ptr<const CVerticalGuidanceParameters>& parameters);
  virtual bool IsDesignPlaneStale(DWORD now) const;
  virtual bool UsesNavigationCalculator() const { return true; }
  // Stops the valves. Called once for each loss of valid vertical guidance under automatic control.
  virtual void OnControlsAccuracyLost() {}
  virtual void PublishMachinePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status,
                                            const CMachinePosition* position, DWORD now);
  virtual std::shared_ptr<CDesignPlaneParameters> CalculateDesignPlane(const CMachinePosition& position) = 0;
  // The 2D design plane's source code; a subclass also places the plane at its reference point.
  virtual int GetDesignPlaneSource(const CMachinePosition&, CDesignPlaneParameters&) const { return 2; }
  // The GNSS figures for the diagnostics screens (GPSInfo.h); null for none.
  virtual std::shared_ptr<CGPSInfo> GetGPSInfo();
  // Both receivers' diagnostics bundle; none until the GNSS diagnostics are built.
  virtual std::shared_ptr<CGPSDiagnosticInfo> GetGPSDiagnosticInfo() { return m_gnss.BuildGPSDiagnosticInfo(); }
  // The CAN sensor diagnostics of the subclass's sensors; none in the base.
  virtual std::shared_ptr<CCANSensorDiagnostics> GetCANSensorDiagnostics() { return nullptr; }
  // Pushes the cycle's blade roll into the display filter; its mean, absent while an absent roll
  // is held.
  double FilterBladeRoll(double bladeRoll);
  // The controls run the valves automatically now (category 3 of the controls state).
  virtual bool AreControlsInAutomatic() const;

  // Benching: the subclass's averaging and the offset it applies.
  virtual int StartBench(const CRequest& request);
  virtual bool IsBenchReady() { return true; }
  virtual int CalculateBench(int minimumCount, int minimumPositions, std::vector<CBenchCluster>* clusters);
  virtual void ApplyBenchOffset(double) {}
  virtual void CheckBenchTimeout(DWORD now);
  virtual CLaserAugmentationCalculator* GetLaserAugmentationCalculator() const { return nullptr; }
  virtual bool HasLaserAugmentation() const;
  void DropBenchSubRequest(bool cancel);
  // The pending bench request (null without one), and its end once a subclass has answered it.
  const std::shared_ptr<const CRequest>& GetBenchRequest() const { return m_pBenchRequest; }
  void EndBenchRequest() {
    DropBenchSubRequest(false);
    m_pBenchRequest.reset();
  }

  void PublishGuidanceConfigurationFrames();
  // The design planes of the 2D methods (DesignPlanes.h). The two-point plane takes the target
  // cross slope of the settings, 0 in the valve speed test modes (benching); it returns 0 when a
  // tip has no height, else GetDesignPlaneSource.
  int BuildTwoPointPlane(const CMachinePosition& position, CDesignPlaneParameters& plane) const;
  void SetDesignSlopes(DWORD now, CMachinePosition& position) const;

  CCollaborators m_collaborators;
  int m_nBladeFocus;
  int m_nControlsMode = eNormal;
  unsigned m_uBenchParameter = 0;
  CGNSSReceiverData m_gnss;
  CQYJSensorData m_totalStation;
  int m_nBenchResult = 47;
  double m_dChosenLaserHeight = kNoValue;
  double m_dBenchHeight = kNoValue;

 private:
  void RunStatusChangeBeeps(const CMachinePositionStatus& previous, const CMachinePositionStatus& current);
  void EndVerticalGuidance(const CMachinePositionStatus& status);

  std::shared_ptr<const CDesignPlaneParameters> m_pDesignPlane;
  std::shared_ptr<const CMachinePositionStatus> m_pPreviousStatus;
  std::shared_ptr<const CMachinePosition> m_pPreviousPosition;
  DWORD m_dwLastCycle;
  bool m_bVerticalGuidanceValid = false;
  CRateLimiter m_positionLimiter;
  CRateLimiter m_guidanceLimiter;
  CRateLimiter m_designPlaneLimiter;
  CRateLimiter m_gpsInfoLimiter;
  CRateLimiter m_gpsDiagnosticLimiter;
  CRateLimiter m_sensorDiagnosticsLimiter;
  CMovingWindowAverage m_bladeRollFilter;
  std::shared_ptr<const CRequest> m_pBenchRequest;
  std::shared_ptr<const CRequest> m_pBenchSubRequest;
  DWORD m_dwBenchSeconds = 0;
  DWORD m_dwBenchProgress = 0;
  bool m_bBenchTimedOut = false;
  CRateLimiter m_benchTimer{0, 0, 0};
  CNaNThrottleMap m_nanThrottle;
};
