#pragma once
// The sky plot's two receiver data collectors. The Now collector gathers what the GNSS receiver
// reports now (its tracked satellites, PDOP and satellites used); the planning collector gathers
// the receiver's position, for the almanac's predictions. While active, each has the receiver
// handler report periodically, says when a complete set of data is there (UI event 124), and
// gives up after 10 s without one (UI event 127).
//
// The collectors take their messages at once on the publishing thread (the I/O manager's for
// receiver data, the UI or timeout thread for UI events), while the sky-plot control reads them
// on the UI thread after event 124: the values sit behind a lock and are read as copies, and a
// value is stored before the event that announces it is published.

#include <memory>
#include <mutex>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "devices/sensors/LLH.h"
#include "devices/sensors/SatelliteData.h"

enum ESatelliteDOPDataEvent : int { eSatellitePDOPTimes10 = 0, eSatellitesUsed = 1 };

namespace skyplot {

// UI events of the sky plot.
inline constexpr int kDataReadyEvent = 124;
inline constexpr int kAlmanacOldEvent = 125;
inline constexpr int kAlmanacInvalidEvent = 126;
inline constexpr int kCollectionFailedEvent = 127;
inline constexpr int kLoadingEvent = 128;
inline constexpr int kReceiverTimedOutEvent = 129;
inline constexpr int kFlashTickEvent = 130;

// Receiver handler request kinds.
inline constexpr long kStartPositionReports = 63;
inline constexpr long kStopPositionReports = 64;
inline constexpr long kStartSatelliteReports = 65;
inline constexpr long kStopSatelliteReports = 66;

inline constexpr unsigned kInitialisationTimeoutMs = 10000;

void PublishUIEvent(int event, unsigned parameter = 0);

}  // namespace skyplot

class CDataCollector : public CMessageTrigger {
 public:
  using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

  // Fires once after 10 s: the collection failed.
  class CInitialiseDataTimerMessage : public CRegisterTimeoutMessage {
   public:
    DWORD GetInterval() const override { return skyplot::kInitialisationTimeoutMs; }
    void OnTimeout() const override;
  };

  CDataCollector() = default;
  ~CDataCollector() override;
  CDataCollector(const CDataCollector&) = delete;
  CDataCollector& operator=(const CDataCollector&) = delete;

  void SetRequestInterval(unsigned seconds) { m_nRequestIntervalSeconds = seconds; }
  virtual void SetActive(bool active) = 0;
  virtual bool AreAllDataItemsInitialised() const = 0;
  bool IsActive() const;

  // The pending initialisation timer (tests fire it); null when none.
  std::shared_ptr<const CInitialiseDataTimerMessage> GetPendingTimer() const;

  using CMessageTrigger::ProcessMessage;

 protected:
  void StoreActive(bool active);
  void StartInitialisationTimer();
  void CancelInitialisationTimer();
  void OnNewData();
  void PublishReportRequest(long kind, bool withInterval) const;

  mutable std::recursive_mutex m_lock;

 private:
  bool m_bActive = false;
  unsigned m_nRequestIntervalSeconds = 0;
  std::shared_ptr<const CInitialiseDataTimerMessage> m_pTimer;
};

class CNowDataCollector : public CDataCollector {
 public:
  using CDOPMessage = CSimpleMessage<ESatelliteDOPDataEvent, unsigned int>;
  static constexpr double kNone = 1e308;

  CNowDataCollector();
  ~CNowDataCollector() override;

  void SetActive(bool active) override;
  bool AreAllDataItemsInitialised() const override;

  double GetPDOP() const;
  unsigned GetSVsUsed() const;
  // The entries of the last report (a copy); empty when none came.
  std::vector<CSatelliteData> GetSatellites() const;
  bool GetFlashState() const;

  using CDataCollector::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSatelliteDataArray> satellites) override;
  void ProcessMessage(std::shared_ptr<const CDOPMessage> dop) override;
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> event) override;

 private:
  std::shared_ptr<const CSatelliteDataArray> m_pMachineSatelliteData;
  double m_PDOP = kNone;
  unsigned m_nPDOPTenths = 0;
  unsigned m_SVsUsed = 0;
  bool m_bFlash = true;
};

class CPlanningDataCollector : public CDataCollector {
 public:
  CPlanningDataCollector(double angleThreshold, double heightThreshold);
  ~CPlanningDataCollector() override;

  void SetActive(bool active) override;
  bool AreAllDataItemsInitialised() const override;
  CLLH GetLLH() const;

  using CDataCollector::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CLLH> llh) override;
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> event) override;

 private:
  const double m_dAngleThreshold;
  const double m_dHeightThreshold;
  CLLH m_llh;
};
