#pragma once
// The master GNSS receiver (system device 1), mounted where the machine configuration says. Beside
// the common handling it forwards the correction data the program receives to its receiver and
// sends the height correction; a configuration in static measure-up mode leaves it to go static.

#include <deque>
#include <memory>
#include <vector>

#include "devices/framework/RateLimiter.h"
#include "devices/handlers/DessekGPSCANSensorHandler.h"

class CMasterDessekGPSCANSensorHandler : public CDessekGPSCANSensorHandler {
 public:
  using CCorrectionMessage = CSimpleMessage<std::vector<BYTE>, unsigned int>;

  static constexpr uint32_t kCorrectionPgn = 0xEB00;  // sent to global: 0xEBFF
  static constexpr BYTE kCorrectionPart = 0x28;
  // The most correction bytes one message carries after its four header bytes (1785 in all).
  static constexpr uint32_t kMaxCorrectionBytes = 1781;
  static constexpr uint32_t kHeightCorrectionPgn = 0xFFD8;
  static constexpr int kMaxHeightCorrection = 32000;  // 0.1 mm: 3.2 m
  static constexpr DWORD kHeightRefusalLogMs = 10000;
  enum EPollRequest : LONG {
    eStartPositionPolling = 63,  // every argument seconds
    eStopPositionPolling = 64,
    eStartSatellitePolling = 65,  // every argument seconds
    eStopSatellitePolling = 66,
  };

  CMasterDessekGPSCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits,
                                   DWORD noDataTimeoutMs, DataCallback callback, bool heightOutput,
                                   bool acceptAlternativeName);

  using CDessekGPSCANSensorHandler::ProcessMessage;
  // Correction data for the receiver, in messages of at most 1781 bytes each.
  void ProcessMessage(std::shared_ptr<const CCorrectionMessage> correction) override;
  // Change 1 takes the master's mount position again.
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override;
  void CheckConnection(DWORD tick) override;
  void OnConfigurationResult(bool success) override;
  // Position and satellite polling (63 to 66), answered at once; the rest as every receiver.
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsMaster() const override { return true; }

  // Sends the height correction (metres) to the receiver. Nothing is sent, and true returned,
  // while height output is off or for no value (1e308). A correction beyond +-3.2 m is not sent:
  // the receiver could not apply it, so the answer is false (logged at most every 10 s) and the
  // caller treats the position as unusable.
  bool SendHeightCorrection(double metres);

  bool IsGoStaticPending() const { return m_bGoStaticPending; }
  // The master goes static and leads the slave there, or back to kinematic.
  void OnMeasureUpMode(const CGNSSMeasureUpRequest& request) override;
  bool SendReceiverLLHRequest();
  bool SendReceiverSatelliteDataRequest();

 private:
  void SendCorrections();
  void CheckPolling(DWORD tick);
  // Once configured with a good position, the receiver is told to go static and the slave follows.
  void CheckGoStatic();
  // A request of the receiver's output: 0x0E, what, rate, 0.
  bool SendOutputRequest(BYTE what, BYTE rate);
  bool IsFamilyB() const;

  bool m_bGoStaticPending = false;
  const bool m_bHeightOutput;
  // Correction messages waiting for the broadcast before them to end.
  std::deque<CJ1939Message> m_queCorrections;
  CRateLimiter m_heightRefusalLog;
  bool m_bHeightRefusalLogged = false;
};
