#pragma once
// What the GNSS receiver code reads of the machine and the application, which live above
// devices/: whether the machine carries two GNSS receivers, the automatic controls' state word
// and the application's alternative flag. The program registers a provider at start-up; until
// then every fact is 0 or false (one receiver, controls off, flag clear).

#include <cstdint>
#include <functional>

struct CGNSSReceiverMachineFacts {
  bool m_bTwoGNSSReceivers = false;
  uint32_t m_dwAutoControlsState = 0;  // GetAutoControlsState(0)
  bool m_bAlternativeFlag = false;
};

// Null withdraws the provider.
void SetGNSSReceiverMachineFacts(std::function<CGNSSReceiverMachineFacts()> facts);
CGNSSReceiverMachineFacts GetGNSSReceiverMachineFacts();
