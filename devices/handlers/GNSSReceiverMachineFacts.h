#pragma once
// What the GNSS receiver code reads of the machine and the application, which live above
// devices/: whether the machine carries two GNSS receivers, the automatic controls' state word,
// the application's alternative flag, the machine's alternative receiver set-up, where the
// master receiver is mounted, the machine's feature state (expectation) of each receiver,
// whether the application starts with its devices assumed present and the developer's
// tilt-output switch. The program registers a provider at start-up; until then every fact is 0
// or false (one receiver, controls off, flags clear, mount unknown, not expected, no tilt output).

#include <cstdint>
#include <functional>

#include "devices/handlers/GPSReceiverStatus.h"

struct CGNSSReceiverMachineFacts {
  bool m_bTwoGNSSReceivers = false;
  uint32_t m_dwAutoControlsState = 0;  // GetAutoControlsState(0)
  // The application-wide alternative flag: the tracking record's constellation bytes.
  bool m_bAlternativeFlag = false;
  // The machine's alternative receiver set-up: receiver versions, the centre suffix and the
  // slave's status warnings.
  bool m_bAlternativeReceiverSetup = false;
  int32_t m_nMasterReceiverMount = 0;  // 1 left, 2 right, 3 centre, 4 cab, 0 unknown
  int32_t m_nMasterExpectation = 0;
  int32_t m_nSlaveExpectation = 0;
  bool m_bAssumedPresent = false;  // the application's start mode is 1
  bool m_bMastSensorType2Or3 = false;
  // The receivers send the mast tilt after each epoch's diagnostics (configuration change 74
  // announces a toggle).
  bool m_bTiltOutput = false;
};

// Null withdraws the provider.
void SetGNSSReceiverMachineFacts(std::function<CGNSSReceiverMachineFacts()> facts);
CGNSSReceiverMachineFacts GetGNSSReceiverMachineFacts();

// The machine's dimension store takes each receiver's antenna phase-centre offset (unit 1 master,
// 2 slave; metres) and recalculates the machine dimensions when it changed. Null withdraws it;
// without one an offset is logged as not stored.
using GNSSAntennaOffsetStore = std::function<void(int unit, double x, double y, double z)>;
void SetGNSSAntennaOffsetStore(GNSSAntennaOffsetStore store);
void StoreGNSSAntennaOffset(int unit, double x, double y, double z);

// Interprets one receiver status report (the four values of its two status messages) for the
// operator under the receiver's name ("Master" or "Slave"), and answers the status flags the
// receiver is to clear (0: none). Null withdraws it; without one the receiver status decoder
// (ReceiverStatusDecoder.h) interprets the report. For tests: the program sets none and keeps the
// decoder.
using GNSSReceiverStatusInterpreter =
    std::function<uint16_t(const CGPSReceiverStatus& status, const char* receiver, bool suppressBaseWarning)>;
void SetGNSSReceiverStatusInterpreter(GNSSReceiverStatusInterpreter interpreter);
uint16_t InterpretGNSSReceiverStatus(const CGPSReceiverStatus& status, const char* receiver, bool suppressBaseWarning);
