#pragma once
// What the GNSS receiver code reads of the machine and the application, which live above
// devices/: whether the machine carries two GNSS receivers, the automatic controls' state word,
// the application's alternative flag, where the master receiver is mounted, the machine's
// feature state (expectation) of each receiver and whether the application starts with its
// devices assumed present. The program registers a provider at start-up; until then every fact
// is 0 or false (one receiver, controls off, flag clear, mount unknown, not expected).

#include <cstdint>
#include <functional>

struct CGNSSReceiverMachineFacts {
  bool m_bTwoGNSSReceivers = false;
  uint32_t m_dwAutoControlsState = 0;  // GetAutoControlsState(0)
  bool m_bAlternativeFlag = false;
  int32_t m_nMasterReceiverMount = 0;  // 1 left, 2 right, 3 centre, 4 cab, 0 unknown
  int32_t m_nMasterExpectation = 0;
  int32_t m_nSlaveExpectation = 0;
  bool m_bAssumedPresent = false;  // the application's start mode is 1
};

// Null withdraws the provider.
void SetGNSSReceiverMachineFacts(std::function<CGNSSReceiverMachineFacts()> facts);
CGNSSReceiverMachineFacts GetGNSSReceiverMachineFacts();
