#pragma once
// The display's own J1939 node: claims its address with its NAME, defends it, picks another when it
// loses and may, keeps the table of which NAME holds which address, answers requests for its
// address claim, software identification and software version, refuses other requests addressed
// to it, restarts the claim after a bus-off and logs the port's error counters every five minutes.
// Its claimed address is the source of everything every J1939 stack of the program sends.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/j1939/J1939Stack.h"

struct CSoftwareVersionRecord {
  uint8_t ecuNumber = 0;
  uint8_t applicationVersion1 = 0;
  uint8_t applicationVersion2 = 0;
};

class CJ1939_ControlBoxHandlerStack : public CJ1939_Stack {
 public:
  enum EConnectionState { eConnectionStateIdle, eConnectionStateClaiming, eConnectionStateConnected, eConnectionStateFailed };
  static constexpr uint32_t kClaimSettleTime = 251;       // ms without contention before the address is ours
  static constexpr uint32_t kStatusLogInterval = 300000;  // ms

  CJ1939_ControlBoxHandlerStack(std::shared_ptr<CCANFrameRouter> router, J1939_NAME ownName, uint8_t preferredAddress,
                                const std::string& softwareIdentification, const CSoftwareVersionRecord& version);
  ~CJ1939_ControlBoxHandlerStack() override;

  // The stack the remote-device stacks and the global address requester use; null when none.
  static CJ1939_ControlBoxHandlerStack* GetInstance();

  uint8_t GetOwnAddress() const override;
  void OnFrameReceived(const CCANFrame& frame) override;
  void OnPortStatus(const CCANPortStatus& status) override;

  bool SendAddressClaim();
  bool RequestAllAddresses();
  // A request for all addresses and the own claim; false when muted or without an address.
  bool GlobalAddressRequest();
  void DoManualRestart();
  uint8_t ChooseAddress() const;

  EConnectionState GetConnectionState() const { return m_eState; }
  static const char* GetConnectionStateName(EConnectionState state);
  J1939_NAME GetOwnName() const { return m_ownName; }

  // The address table, for addresses 0..253.
  bool LookupName(uint8_t address, J1939_NAME* name) const;
  bool IsKnownDevice(uint8_t address) const;
  void StoreName(uint8_t address, J1939_NAME name);
  void ClearAddressTable();
  void ForgetDeviceName(J1939_NAME name);
  // A remote-device stack's device: its stack answers the device's requests.
  void RegisterDeviceAddress(uint8_t address, J1939_NAME name);

  const std::vector<uint8_t>& GetSoftwareIdentificationBytes() const { return m_softwareIdBytes; }

 protected:
  void OnPeriodic() override;

 private:
  struct AddressEntry {
    J1939_NAME name = J1939::kEmptyName;
    bool known = false;
  };

  void HandleAddressClaim(const CCANFrame& frame);
  void HandleRequest(const CCANFrame& frame);
  void AnswerAddressClaimRequest(uint8_t requester, uint8_t destination);
  void SendSoftwareIdentification(uint8_t requester);
  void SendSoftwareVersion(uint8_t requester);
  void RefuseRequest(const CCANFrame& frame, uint32_t pgn);
  void LogPortStatus(const CCANPortStatus& status);
  void SetState(EConnectionState state);

  J1939_NAME m_ownName;
  uint8_t m_claimedAddress = J1939::kNullAddress;
  uint8_t m_preferredAddress;
  EConnectionState m_eState = eConnectionStateIdle;
  uint32_t m_dwStateTick = 0;
  uint32_t m_dwLastStatusLogTick = 0;
  AddressEntry m_table[254];
  std::string m_strSoftwareId;
  std::vector<uint8_t> m_softwareIdBytes;
  CSoftwareVersionRecord m_version;
};

namespace J1939 {
// The display name of a device by the manufacturer and function of its NAME.
std::string GetDeviceNameFromNAME(J1939_NAME name);
// Puts the decimal digits of the serial text, read as one number, into bits 0..20 of the NAME.
void SetIdentityNumberFromSerial(J1939_NAME& name, const std::string& serial);
// The payload of the software identification: a field count, then the characters, the last one
// closing the final field with '*' (added when the text does not end with one, rather than put in
// place of its last character, which would cut the version text short).
std::vector<uint8_t> BuildSoftwareIdentification(const std::string& text);
// The first value of the C library's pseudo-random generator seeded with the given seed.
uint32_t SeededRandom(uint32_t seed);
}  // namespace J1939
