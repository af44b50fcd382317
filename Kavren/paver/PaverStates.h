#pragma once
// The paver's positioning states: the sequence a robotic total station goes through before the
// paver sensor set may give solutions (waiting for start, starting, searching for the target,
// collecting positions for the heading, calculating positions), and CPaverStateManager, which
// runs it on the I/O manager thread and answers whether a position may be calculated now.
//
// Each state's handlers answer a transition code: 0 stays, 1 to 5 build the state of that code.
// The manager logs the change, releases the old state (which clears its flashing message) and
// only then builds the new one (which raises its own).
//
// A connected total station that reports its target lost is recognised by its connection
// record's status code (kTargetLostStatusCode in the record's first further value), not by the
// status text, which is translated: the manager then asks for a new target search (request 12).

#include <cstdint>
#include <memory>
#include <string>

#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/numeric/Coord.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CIOManagerHeartbeat;
class CQYJSensorData;

namespace kavren {

// What the states read of the paver's orientation buffer: newest minus oldest position, absent
// (1e308) while too few positions are held.
class COrientationSource {
 public:
  virtual ~COrientationSource() = default;
  virtual C3DCoord GetStateHeadingVector() const = 0;
};

enum EPaverStateCode : int {
  ePaverStay = 0,
  eWaitForStart = 1,
  eZWJStarting = 2,
  eZWJSearching = 3,
  eCalculatingOrientation = 4,
  eCalculatingPosition = 5,
};

class CPaverState {
 public:
  virtual ~CPaverState() = default;
  virtual int ProcessTamsoConnectionInfo(int32_t connectionState) = 0;
  virtual int ProcessTamsoInfo(int32_t trackingStatus) = 0;
  virtual int QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) = 0;
  virtual int ProcessHeartbeat(DWORD tick) {
    static_cast<void>(tick);
    return ePaverStay;
  }
  virtual bool CanCalculatePosition() const { return false; }
  virtual const char* GetName() const = 0;
};

// A state that shows a flashing message while it is active.
class CFlashingPaverState : public CPaverState {
 public:
  explicit CFlashingPaverState(uint32_t messageId);
  ~CFlashingPaverState() override;

 private:
  uint32_t m_nMessageId;
};

class CWaitForStartState : public CFlashingPaverState {
 public:
  static constexpr uint32_t kMessageId = 8;
  CWaitForStartState() : CFlashingPaverState(kMessageId) {}
  int ProcessTamsoConnectionInfo(int32_t connectionState) override;
  int ProcessTamsoInfo(int32_t) override { return ePaverStay; }
  int QYJDataReceived(const CQYJSensorData&, const COrientationSource&) override { return ePaverStay; }
  const char* GetName() const override { return "CWaitForStartState"; }
};

class CZWJStartingState : public CFlashingPaverState {
 public:
  static constexpr uint32_t kMessageId = 9;
  CZWJStartingState() : CFlashingPaverState(kMessageId) {}
  int ProcessTamsoConnectionInfo(int32_t connectionState) override;
  int ProcessTamsoInfo(int32_t) override { return ePaverStay; }
  int QYJDataReceived(const CQYJSensorData&, const COrientationSource&) override { return ePaverStay; }
  const char* GetName() const override { return "CZWJStartingState"; }
};

class CZWJSearchingState : public CFlashingPaverState {
 public:
  static constexpr uint32_t kMessageId = 10;
  CZWJSearchingState() : CFlashingPaverState(kMessageId) {}
  int ProcessTamsoConnectionInfo(int32_t connectionState) override;
  int ProcessTamsoInfo(int32_t) override { return ePaverStay; }
  int QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) override;
  const char* GetName() const override { return "CZWJSearchingState"; }
};

// The two positioning states share their answers to the total station's connection and
// tracking status.
class CPositioningState {
 public:
  static int OnConnection(int32_t connectionState);
  static int OnTracking(int32_t trackingStatus);
};

class CCalculatingOrientationState : public CFlashingPaverState {
 public:
  static constexpr uint32_t kMessageId = 18;
  static constexpr int kOrientationGoodEvent = 143;
  CCalculatingOrientationState() : CFlashingPaverState(kMessageId) {}
  int ProcessTamsoConnectionInfo(int32_t connectionState) override {
    return CPositioningState::OnConnection(connectionState);
  }
  int ProcessTamsoInfo(int32_t trackingStatus) override { return CPositioningState::OnTracking(trackingStatus); }
  int QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) override;
  const char* GetName() const override { return "CCalculatingOrientationState"; }

 private:
  bool m_bOrientationGood = true;
};

class CCalculatingPositionState : public CPaverState {
 public:
  int ProcessTamsoConnectionInfo(int32_t connectionState) override {
    return CPositioningState::OnConnection(connectionState);
  }
  int ProcessTamsoInfo(int32_t trackingStatus) override { return CPositioningState::OnTracking(trackingStatus); }
  int QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) override;
  bool CanCalculatePosition() const override { return m_nLastComponentStatus != kBlockingStatus; }
  const char* GetName() const override { return "CCalculatingPositionState"; }

 private:
  static constexpr int32_t kBlockingStatus = 8;
  int32_t m_nLastComponentStatus = 13;
};

class CPaverStateManager : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  static constexpr int32_t kTotalStationDevice = 8;
  // The status code of a connected total station whose target is lost; it is the number of the
  // "Target Lost" status text, so it stays the same in every language.
  static constexpr WORD kTargetLostStatusCode = 20019;
  static constexpr LONG kTargetSearchRequest = 12;

  CPaverStateManager();
  ~CPaverStateManager() override;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;

  void OnTargetData(const CQYJSensorData& data, const COrientationSource& buffer);
  bool CanCalculatePosition() const { return m_pState && m_pState->CanCalculatePosition(); }
  const CPaverState* GetState() const { return m_pState.get(); }

 private:
  void Transition(int code);

  std::unique_ptr<CPaverState> m_pState;
  CSubscribeAtRate<CIOManagerHeartbeat, 1000> m_heartbeatLimiter;
};

}  // namespace kavren
