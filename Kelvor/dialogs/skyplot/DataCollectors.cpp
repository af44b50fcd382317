/*
 * Gathers receiver reports from the message bus for the sky plot and announces when there is
 * enough to draw. Activating a collector starts a timer and requests reports; arriving messages
 * are stored under m_lock and lead to OnNewData, which publishes the ready event if the collector
 * is active and its data complete, and then stops the timer. If the timer runs out first, a
 * failure event goes out instead. One collector follows live satellite data, the other a position
 * for planning.
 */
#include "Kelvor/dialogs/skyplot/DataCollectors.h"

#include <cmath>

#include "Kelvor/dialogs/skyplot/AlmanacManager.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/Request.h"

namespace skyplot {

void PublishUIEvent(int event, unsigned parameter) {
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter})))
      ->Publish();
}

}  // namespace skyplot

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }
const char* TrueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

using namespace skyplot;

// Publishes the failure but leaves m_pTimer set, so a new timer starts only after
// CancelInitialisationTimer has cleared it.
void CDataCollector::CInitialiseDataTimerMessage::OnTimeout() const {
  WriteTraceIfEnabled(Level(eTraceError), "Skyplot data collection timed out.");
  PublishUIEvent(kCollectionFailedEvent);
}

CDataCollector::~CDataCollector() { CancelInitialisationTimer(); }

bool CDataCollector::IsActive() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_bActive;
}

std::shared_ptr<const CDataCollector::CInitialiseDataTimerMessage> CDataCollector::GetPendingTimer() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_pTimer;
}

// The mutex has to be recursive, because CNowDataCollector::SetActive already holds it when it
// calls this.
void CDataCollector::StoreActive(bool active) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_bActive = active;
}

void CDataCollector::StartInitialisationTimer() {
  std::shared_ptr<const CInitialiseDataTimerMessage> timer;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // One timer at a time: a repeated activation keeps the pending one and does not extend the
    // wait.
    if (m_pTimer) return;
    m_pTimer = timer = std::make_shared<const CInitialiseDataTimerMessage>();
  }
  // Published after the lock is released, so that this call into the bus does not run while m_lock
  // is held.
  PublishRegisterTimeout(timer);
}

void CDataCollector::CancelInitialisationTimer() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_pTimer) return;
  m_pTimer->Cancel();
  m_pTimer.reset();
}

void CDataCollector::PublishReportRequest(long kind, bool withInterval) const {
  PublishRequest(new CRequest(kind, withInterval ? static_cast<LONG>(m_nRequestIntervalSeconds) : 0, 10000));
}

void CDataCollector::OnNewData() {
  WriteTraceIfEnabled(Level(eTraceDebug), "New data received within Skyplot for publishing a new plot");
  // Both values are read once, so the traces below show the same ones the decision was based on.
  const bool active = IsActive();
  const bool complete = AreAllDataItemsInitialised();
  if (active && complete) {
    PublishUIEvent(kDataReadyEvent);
    CancelInitialisationTimer();
    return;
  }
  WriteTraceIfEnabled(Level(eTraceDebug),
                      "New data received within Skyplot, but not published: m_bDataCollectorActive=%s",
                      TrueFalse(active));
  WriteTraceIfEnabled(Level(eTraceDebug),
                      "New data received within Skyplot, but not published: AreAllDataItemsInitialised()=%s",
                      TrueFalse(complete));
}

// --- Now --------------------------------------------------------------------------------------

CNowDataCollector::CNowDataCollector() {
  SubscribeToMessage<CSatelliteDataArray>(this);
  SubscribeToMessage<CDOPMessage>(this);
  SubscribeToMessage<CUIEventMessage>(this);
}

CNowDataCollector::~CNowDataCollector() {
  UnsubscribeFromMessage<CSatelliteDataArray>(this);
  UnsubscribeFromMessage<CDOPMessage>(this);
  UnsubscribeFromMessage<CUIEventMessage>(this);
  PublishReportRequest(kStopSatelliteReports, false);
}

void CNowDataCollector::SetActive(bool active) {
  if (active) {
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      StoreActive(true);
      // Old data is dropped before the reports are requested; otherwise values from the last
      // session would count as complete, and a later reset could wipe fresh ones.
      m_pMachineSatelliteData.reset();
      // m_nPDOPTenths keeps its old value, which is why ProcessMessage tests m_PDOP for kNone
      // first: the same tenths as last time are then still taken as new.
      m_PDOP = kNone;
      m_SVsUsed = 0;
    }
    StartInitialisationTimer();
    PublishReportRequest(kStartSatelliteReports, true);
  } else {
    StoreActive(false);
    CancelInitialisationTimer();
    PublishReportRequest(kStopSatelliteReports, false);
  }
}

bool CNowDataCollector::AreAllDataItemsInitialised() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const TraceHandle debug = Level(eTraceDebug);
  // There is no early return, so the trace names each missing item and not just the first.
  bool complete = true;
  if (m_PDOP == kNone) {
    WriteTraceIfEnabled(debug, "CNowDataCollector::AreAllDataItemsInitialised()  m_PDOP is null");
    complete = false;
  }
  if (m_SVsUsed == 0) {
    WriteTraceIfEnabled(debug, "CNowDataCollector::AreAllDataItemsInitialised()  m_SVsUsed == 0");
    complete = false;
  }
  if (!m_pMachineSatelliteData) {
    WriteTraceIfEnabled(debug,
                        "CNowDataCollector::AreAllDataItemsInitialised()  m_pMachineSatelliteData is not initialised");
    complete = false;
  } else if (m_pMachineSatelliteData->m_vecSatellites.empty()) {
    WriteTraceIfEnabled(debug, "CNowDataCollector::AreAllDataItemsInitialised()  m_pMachineSatelliteData is empty");
    complete = false;
  }
  return complete;
}

double CNowDataCollector::GetPDOP() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_PDOP;
}

unsigned CNowDataCollector::GetSVsUsed() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_SVsUsed;
}

// Returns a copy made under the lock, so the caller can go on using it while the next message
// replaces the array. Before the first message it is empty.
std::vector<CSatelliteData> CNowDataCollector::GetSatellites() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_pMachineSatelliteData ? m_pMachineSatelliteData->m_vecSatellites : std::vector<CSatelliteData>{};
}

bool CNowDataCollector::GetFlashState() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_bFlash;
}

void CNowDataCollector::ProcessMessage(std::shared_ptr<const CSatelliteDataArray> satellites) {
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The array is not compared with the last one, so each message leads on to OnNewData, unlike
    // the PDOP and the satellite count below, which have to change.
    m_pMachineSatelliteData = std::move(satellites);
  }
  OnNewData();
}

void CNowDataCollector::ProcessMessage(std::shared_ptr<const CDOPMessage> dop) {
  bool changed = false;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const unsigned value = dop->GetParam();
    if (dop->GetEvent() == eSatellitePDOPTimes10) {
      // Compared in the tenths received: PDOP times 10 in floating point can fall just short.
      if (m_PDOP == kNone || value != m_nPDOPTenths) {
        m_nPDOPTenths = value;
        m_PDOP = value / 10.0;
        changed = true;
      }
    } else if (dop->GetEvent() == eSatellitesUsed && value != m_SVsUsed) {
      m_SVsUsed = value;
      changed = true;
    }
  }
  if (changed) OnNewData();
}

void CNowDataCollector::ProcessMessage(std::shared_ptr<const CUIEventMessage> event) {
  if (event->GetEvent() == kReceiverTimedOutEvent) {
    WriteTraceIfEnabled(Level(eTraceError), "A GPS Receiver response timed out.");
  } else if (event->GetEvent() == kFlashTickEvent) {
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      m_bFlash = !m_bFlash;
    }
    // A flash tick goes the same way as new data, so it publishes the ready event only while the
    // collector is active and complete.
    OnNewData();
  }
}

// --- Planning ---------------------------------------------------------------------------------

CPlanningDataCollector::CPlanningDataCollector(double angleThreshold, double heightThreshold)
    : m_dAngleThreshold(angleThreshold), m_dHeightThreshold(heightThreshold), m_llh(NoLLH()) {
  SubscribeToMessage<CLLH>(this);
  SubscribeToMessage<CUIEventMessage>(this);
}

CPlanningDataCollector::~CPlanningDataCollector() {
  UnsubscribeFromMessage<CLLH>(this);
  UnsubscribeFromMessage<CUIEventMessage>(this);
  PublishReportRequest(kStopPositionReports, false);
}

// The last position is kept, unlike the data of CNowDataCollector, so on a second activation the
// completeness check can pass before a new report arrives.
void CPlanningDataCollector::SetActive(bool active) {
  StoreActive(active);
  if (active) {
    StartInitialisationTimer();
    PublishReportRequest(kStartPositionReports, true);
  } else {
    CancelInitialisationTimer();
    PublishReportRequest(kStopPositionReports, false);
  }
}

bool CPlanningDataCollector::AreAllDataItemsInitialised() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return !IsNoLLH(m_llh);
}

CLLH CPlanningDataCollector::GetLLH() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_llh;
}

// A new position is compared with the held one, not with the last received, so slow drift adds up:
// with a height threshold of 10, steps of 4 m give 4, 8 and then 12, and the third is taken. One
// coordinate reaching its threshold is enough.
void CPlanningDataCollector::ProcessMessage(std::shared_ptr<const CLLH> llh) {
  bool moved;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The first position always passes: the held one starts at 1e308.
    moved = IsNoLLH(m_llh) || std::fabs(llh->m_dLatitude - m_llh.m_dLatitude) >= m_dAngleThreshold ||
            std::fabs(llh->m_dLongitude - m_llh.m_dLongitude) >= m_dAngleThreshold ||
            std::fabs(llh->m_dHeight - m_llh.m_dHeight) >= m_dHeightThreshold;
    if (moved) m_llh = *llh;
  }
  if (moved) {
    OnNewData();
  } else if (AreAllDataItemsInitialised()) {
    // A position too close to the held one publishes nothing, but it shows that the receiver
    // answers, so the timer must not run out. This matters after a second activation at the same
    // spot.
    CancelInitialisationTimer();
  }
}

void CPlanningDataCollector::ProcessMessage(std::shared_ptr<const CUIEventMessage> event) {
  if (event->GetEvent() == kReceiverTimedOutEvent)
    WriteTraceIfEnabled(Level(eTraceError), "A GPS Receiver response timed out.");
}
