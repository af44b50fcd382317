#pragma once
// The two heading compasses a kerb-and-gutter machine can steer its yaw estimate with, and the
// decoder they share:
//  - CBelvonDeviceHandler reads "$GPHDT" sentences from a serial compass, without blocking, on
//    every I/O manager heartbeat: it frames the sentences, checks their checksums and decodes
//    the heading of each good one;
//  - CNMEA2000CompassDeviceHandler decodes the Vessel Heading message (PGN 127250) of a compass
//    on the J1939 bus.
// Both deliver the heading in radians through the owner's callback, once per decoded sentence or
// message; a reading without a usable heading is delivered as the no-value record (status 4).
//
// Both run on the I/O manager thread.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/comm/CommPort.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/PolledTimer.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/sensors/TypicalSensorData.h"

class CHeadingDecoder {
 public:
  using Sink = std::function<void(const CTypicalSensorData&)>;
  static constexpr uint32_t kVesselHeadingPgn = 127250;

  CHeadingDecoder(Sink sink, bool flag, int kind) : m_sink(std::move(sink)), m_bFlag(flag), m_nKind(kind) {}

  // The heading field of a whole sentence ("$GPHDT,123.4,T*31\r\n"), in degrees.
  void DecodeHdtSentence(const std::string& sentence) const;
  // Reference 0 (true) and 1 (magnetic) deliver the heading, 3 (not available) the no-value
  // record, 2 (error) nothing; a heading of 0xFFFF is not available either.
  void DecodeVesselHeading(const CJ1939Message& message) const;

  CTypicalSensorData NoValueRecord() const;
  bool GetFlag() const { return m_bFlag; }

 private:
  // A decoder without a callback delivers nothing.
  void Deliver(const CTypicalSensorData& record) const {
    if (m_sink) m_sink(record);
  }

  Sink m_sink;
  bool m_bFlag;
  int m_nKind;
};

class CBelvonDeviceHandler : public CDeviceHandlerBase {
 public:
  static constexpr DWORD kNoDataMs = 5000;
  static constexpr size_t kMaxText = 1000;
  static constexpr DWORD kReadChunk = 255;

  // Opens the port at once; a port that does not open stays closed for the rest of the run.
  CBelvonDeviceHandler(CHeadingDecoder::Sink sink, bool flag, const CDeviceHandlerConnectionInfo& info,
                       std::string portName);
  ~CBelvonDeviceHandler() override;

  void OpenPort();
  void DoPeriodicProcessing(DWORD tick) override;
  void ParseText(const std::string& text);
  // The sentence between the current "$" and carriage return.
  bool IsChecksumValid() const;
  void ProcessSentence();

  bool IsPortOpen() const { return m_pPort && m_pPort->IsOpen(); }

 private:
  void SetState(int32_t state);

  std::shared_ptr<CQM_CommPort> m_pPort;
  std::string m_strPortName;
  CHeadingDecoder m_decoder;
  std::string m_strText;
  ptrdiff_t m_nDollar = -1;
  ptrdiff_t m_nReturn = -1;
  CPolledTimer m_noData;
  DWORD m_dwNoDataMs = kNoDataMs;
};

namespace compass {

// The 64-bit J1939 NAME of those fields (identity number and ECU and vehicle-system instances 0),
// each masked to its width.
J1939_NAME MakeJ1939Name(unsigned industryGroup, unsigned function, unsigned manufacturerCode, unsigned vehicleSystem,
                         bool arbitraryAddressCapable, unsigned functionInstance);

}  // namespace compass

class CNMEA2000CompassDeviceHandler : public CJ1939DeviceHandler {
 public:
  static constexpr DWORD kTimeoutMs = 2000;

  CNMEA2000CompassDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox, const J1939_NAME& name,
                                CHeadingDecoder::Sink sink, bool flag, const CDeviceHandlerConnectionInfo& info);

  void OnDeviceEvent(int event) override;
  const CHeadingDecoder& GetDecoder() const { return m_decoder; }

 private:
  CHeadingDecoder m_decoder;
};

class CNMEA2000CompassConfiguredState : public CConfiguredState {
 public:
  explicit CNMEA2000CompassConfiguredState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;

 private:
  CNMEA2000CompassDeviceHandler& m_compass;
};
