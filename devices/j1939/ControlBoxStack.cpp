/*
 * Gives the control box its address on the J1939 bus and answers the requests that other nodes
 * send it. OnPortStatus starts a claim when the port is up, OnPeriodic turns it into a connection
 * after a quiet settle time, and OnFrameReceived passes incoming claims and requests to their
 * handlers. The connection state, the claimed address and the table of NAMEs by address are shared
 * by all of these steps. A good port status must therefore come first, and OnPeriodic must keep
 * being called for a claim to complete.
 */
#include "devices/j1939/ControlBoxStack.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/J1939StackTable.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

// Points to the stack constructed last and does not own it.
CJ1939_ControlBoxHandlerStack* g_pControlBoxStack = nullptr;

std::string Format(const char* format, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

namespace J1939 {

uint32_t SeededRandom(uint32_t seed) {
  // The C library's generator, as the other nodes on the bus expect it: a node that knows our
  // preferred address can tell the address we move to. Its state is the process's, so seeding and
  // drawing happen together.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::srand(seed);
  return static_cast<uint32_t>(std::rand());
}

std::string GetDeviceNameFromNAME(J1939_NAME name) {
  const uint32_t low = static_cast<uint32_t>(name);
  // In a J1939 NAME the low 32 bits are a 21-bit identity number below an 11-bit manufacturer
  // code, so these bounds admit codes 8 (0x01000000 >> 21) to 139 (0x117FFFFF >> 21), the lowest
  // and highest handled below.
  if (low < 0x01000000 || low > 0x117FFFFF) return "Unknown device";
  const NameFields f = SplitName(name);
  const unsigned instance = f.functionInstance;
  switch (f.manufacturerCode) {
    case 8:
      if (f.function == 3) return "STTT K7W3";
      if (f.function == 129) return "K7W3";
      break;
    case 33:
      if (f.function == 128) return "HMHCU";
      if (f.function == 140) return "HMIGC";
      break;
    case 69:
      switch (f.function) {
        case 34: return "Radio*";
        case 56: return "Radio";
        case 129: return Format("GX735_%u", instance);
        case 131: return Format("UW755_%u", instance);
        case 144: return "Ferncrest";
        default: break;
      }
      break;
    case 139:
      switch (f.function) {
        case 56: return "Radio";
        case 66: return "CAN Switches";
        // Function 129 of this manufacturer covers different devices, told apart by the industry
        // group.
        case 129:
          if (f.industryGroup == 2) return Format("GX785_%u", instance);
          if (f.industryGroup == 3) return Format("VJ7XX_%u", instance);
          return "Unknown Device";
        case 130: return "Display";
        case 136: return Format("KV755_%u", instance);
        case 142: return "WQ755";
        case 143: return Format("ZB755_%u", instance);
        case 144: return "NK255";
        case 145: return "Ferncrest Tamso";
        case 160: return Format("KJ2x5_%u", instance);
        default: break;
      }
      break;
    default:
      break;
  }
  return "Unknown device";
}

// Gathers the decimal digits of the serial, skipping other characters, and keeps the low 21 bits:
// "AB12-34" gives 1234, and 2097153 gives 1 because 2097152 is 2^21. A serial without digits gives
// 0.
void SetIdentityNumberFromSerial(J1939_NAME& name, const std::string& serial) {
  uint64_t number = 0;
  for (char c : serial) {
    // Masking at each digit keeps the number within 32 bits however long the serial is, and does
    // not disturb the low 21 bits used at the end.
    if (c >= '0' && c <= '9') number = (number * 10 + static_cast<uint64_t>(c - '0')) & 0xFFFFFFFFULL;
  }
  name = (name & ~0x1FFFFFULL) | (number & 0x1FFFFF);
}

// Produces a count byte followed by fields that each end in '*': "A*B" becomes 2, 'A', '*', 'B',
// '*'. An empty text gives the single byte 0.
std::vector<uint8_t> BuildSoftwareIdentification(const std::string& text) {
  // One byte is the field count and the closing '*' may be added, so 1783 characters fit.
  const size_t used = std::min<size_t>(text.size(), kMaxMessageLength - 2);
  // Room for the field count, which is known only after the text has been scanned.
  std::vector<uint8_t> bytes(1, 0);
  unsigned fields = 0;
  for (size_t i = 0; i < used; ++i) {
    bytes.push_back(static_cast<uint8_t>(text[i]));
    if (text[i] == '*') ++fields;
  }
  // Closes the last field, also when the length limit cut the text in the middle of one.
  if (used > 0 && text[used - 1] != '*') {
    bytes.push_back('*');
    ++fields;
  }
  bytes[0] = static_cast<uint8_t>(std::min(fields, 255u));
  return bytes;
}

}  // namespace J1939

CJ1939_ControlBoxHandlerStack* CJ1939_ControlBoxHandlerStack::GetInstance() { return g_pControlBoxStack; }

// Registers the new object as the global instance and in entry 0 of the stack table; no claim is
// sent from here.
CJ1939_ControlBoxHandlerStack::CJ1939_ControlBoxHandlerStack(std::shared_ptr<CCANFrameRouter> router, J1939_NAME ownName,
                                                             uint8_t preferredAddress, const std::string& softwareIdentification,
                                                             const CSoftwareVersionRecord& version)
    : CJ1939_Stack(std::move(router)),
      m_ownName(ownName),
      m_preferredAddress(preferredAddress),
      m_strSoftwareId(softwareIdentification),
      m_softwareIdBytes(J1939::BuildSoftwareIdentification(softwareIdentification)),
      m_version(version) {
  ClearAddressTable();
  g_pControlBoxStack = this;
  SetJ1939StackTableEntry(0, this);
}

CJ1939_ControlBoxHandlerStack::~CJ1939_ControlBoxHandlerStack() {
  // A newer stack may already have replaced this one; the comparisons keep its registrations
  // intact.
  if (g_pControlBoxStack == this) g_pControlBoxStack = nullptr;
  if (*GetJ1939StackTableEntry(0) == this) SetJ1939StackTableEntry(0, nullptr);
}

// While claiming, m_claimedAddress is just a candidate, so callers see the null address until the
// claim has settled.
uint8_t CJ1939_ControlBoxHandlerStack::GetOwnAddress() const {
  return m_eState == eConnectionStateConnected ? m_claimedAddress : J1939::kNullAddress;
}

const char* CJ1939_ControlBoxHandlerStack::GetConnectionStateName(EConnectionState state) {
  switch (state) {
    case eConnectionStateIdle: return "eConnectionStateIdle";
    case eConnectionStateClaiming: return "eConnectionStateClaiming";
    case eConnectionStateConnected: return "eConnectionStateConnected";
    default: return "eConnectionStateFailed";
  }
}

// Restarts the state timer even when the state stays the same, which gives a new candidate address
// its full settle time.
void CJ1939_ControlBoxHandlerStack::SetState(EConnectionState state) {
  m_eState = state;
  m_dwStateTick = GetCurrentTickCount();
}

bool CJ1939_ControlBoxHandlerStack::SendAddressClaim() {
  // In J1939 a claim sent from the null address means "cannot claim an address".
  const uint8_t source = m_eState == eConnectionStateFailed ? J1939::kNullAddress : m_claimedAddress;
  uint8_t data[8];
  J1939::WriteName(data, m_ownName);
  WriteTraceIfEnabled(kDebug, "J1939_CBDHStack: Sent Address Claim for 0x%02x", source);
  // The identifier carries the address-claimed PGN 0xEE00 to the global destination 0xFF, with the
  // source in its lowest byte.
  return SendFrame(0x18EEFF00u | source, data, 8);
}

bool CJ1939_ControlBoxHandlerStack::RequestAllAddresses() {
  WriteTraceIfEnabled(kDebug, "J1939::RequestAllAddresses");
  if (!CanSend()) return false;
  // The requested PGN 0x00EE00, low byte first.
  const uint8_t data[3] = {0x00, 0xEE, 0x00};
  return SendFrame(0x18EAFF00u | m_claimedAddress, data, 3);
}

// Works only when connected. True says that the attempt was made, not that both frames were sent.
bool CJ1939_ControlBoxHandlerStack::GlobalAddressRequest() {
  if (IsMuted() || GetOwnAddress() == J1939::kNullAddress) return false;
  WriteTraceIfEnabled(kDebug, "Sending a Global Address Request");
  RequestAllAddresses();
  // We do not answer our own request, even when the port loops it back, so our claim is sent along
  // with it for the other nodes.
  SendAddressClaim();
  return true;
}

// Empties the table and lets the answers to the request fill it again; state and claimed address
// are kept. When not connected the table is emptied but no request goes out.
void CJ1939_ControlBoxHandlerStack::DoManualRestart() {
  ClearAddressTable();
  WriteTraceIfEnabled(kDebug, "J1939_CBDHStack: Triggering a special GlobalAddressRequest (DoManualRestart)");
  GlobalAddressRequest();
}

// Tries the preferred address, then a seeded candidate, then the addresses above it up to 252,
// then those below it down to 0. With candidate 200 taken, the search runs 201 to 252 and then 199
// to 0. "Free" means that the table has no NAME there, so the result is as good as the claims
// heard so far.
uint8_t CJ1939_ControlBoxHandlerStack::ChooseAddress() const {
  auto isFree = [this](unsigned address) { return !LookupName(static_cast<uint8_t>(address), nullptr); };
  // The range check is needed because LookupName finds no NAME for the null and global addresses,
  // which would make them look free.
  if (m_preferredAddress < J1939::kNullAddress && isFree(m_preferredAddress)) return m_preferredAddress;
  // The remainder is 0 to 124, so the candidate lies between 128 and 252; a remainder of 72 gives
  // 200.
  const unsigned candidate = 128 + J1939::SeededRandom(m_preferredAddress) % 125;
  if (isFree(candidate)) return static_cast<uint8_t>(candidate);
  for (unsigned a = candidate + 1; a <= 252; ++a) {
    if (a != m_preferredAddress && isFree(a)) return static_cast<uint8_t>(a);
  }
  // Signed, so that the loop can end by stepping below 0.
  for (int a = static_cast<int>(candidate) - 1; a >= 0; --a) {
    if (static_cast<unsigned>(a) != m_preferredAddress && isFree(static_cast<unsigned>(a))) return static_cast<uint8_t>(a);
  }
  WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: No available addresses on the CAN bus!");
  return J1939::kNullAddress;
}

// The name pointer may be null when the caller only asks whether the address is taken.
bool CJ1939_ControlBoxHandlerStack::LookupName(uint8_t address, J1939_NAME* name) const {
  if (address >= J1939::kNullAddress || J1939::IsEmptyName(m_table[address].name)) return false;
  if (name) *name = m_table[address].name;
  return true;
}

bool CJ1939_ControlBoxHandlerStack::IsKnownDevice(uint8_t address) const {
  return address < J1939::kNullAddress && m_table[address].known;
}

// A repeated claim by the same device leaves the entry alone, so its known flag survives; a
// different device starts as unknown.
void CJ1939_ControlBoxHandlerStack::StoreName(uint8_t address, J1939_NAME name) {
  if (address >= J1939::kNullAddress) return;
  if (!J1939::SameDevice(m_table[address].name, name)) {
    m_table[address].name = name;
    m_table[address].known = false;
  }
}

void CJ1939_ControlBoxHandlerStack::ClearAddressTable() {
  for (AddressEntry& entry : m_table) entry = AddressEntry{};
}

void CJ1939_ControlBoxHandlerStack::ForgetDeviceName(J1939_NAME name) {
  if (J1939::IsEmptyName(name)) return;
  // A device that moved can still be listed at its earlier address, since StoreName does not
  // remove it there; hence the search through the whole table.
  for (AddressEntry& entry : m_table) {
    if (J1939::SameDevice(entry.name, name)) entry = AddressEntry{};
  }
}

void CJ1939_ControlBoxHandlerStack::RegisterDeviceAddress(uint8_t address, J1939_NAME name) {
  if (J1939::IsEmptyName(name) || address >= J1939::kNullAddress) return;
  // Has to come before the entry is written, or it would erase the new registration as well.
  ForgetDeviceName(name);
  m_table[address].name = name;
  m_table[address].known = true;
}

// Drives the start and the loss of the connection. Bus off drops to idle, and the next good status
// starts a fresh claim, which also gives a stack that had failed to get an address another try.
void CJ1939_ControlBoxHandlerStack::OnPortStatus(const CCANPortStatus& status) {
  if (status.busOff) {
    if (m_eState != eConnectionStateIdle) {
      WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Bus off detected in ConnectionState:%s changing to eConnectionStateIdle state",
                          GetConnectionStateName(m_eState));
      SetState(eConnectionStateIdle);
      // Nodes may come, go or move while we are off the bus, so the old entries no longer count.
      ClearAddressTable();
    }
  } else if (m_eState == eConnectionStateIdle) {
    WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Port status OK in eConnectionStateIdle state, starting address claim procedure");
    m_claimedAddress = ChooseAddress();
    // Claiming before the claim goes out, so that the claim carries the chosen address.
    SetState(m_claimedAddress < J1939::kNullAddress ? eConnectionStateClaiming : eConnectionStateFailed);
    SendAddressClaim();
  }
  const uint32_t now = GetCurrentTickCount();
  // Unsigned subtraction keeps the interval right when the 32-bit tick wraps around.
  if (now - m_dwLastStatusLogTick > kStatusLogInterval) {
    LogPortStatus(status);
    m_dwLastStatusLogTick = now;
  }
}

void CJ1939_ControlBoxHandlerStack::LogPortStatus(const CCANPortStatus& s) {
  char text[160];
  std::snprintf(text, sizeof text, "RxE:%03d TxE:%03d RxF:%03d TxF:%03d GS:%x RxO:%03d TxLd:%03d TxAck:%03d RxLst:%03d", s.rxErrors,
                s.txErrors, s.rxFrames, s.txFrames, s.globalStatus, s.rxOverruns, s.txLoad, s.txAcks, s.rxLost);
  // Only errors, overruns and lost frames raise the mark; the traffic figures and the global
  // status are just printed.
  const bool trouble = s.rxLost || s.rxOverruns || s.rxErrors || s.txErrors;
  WriteTraceIfEnabled(kInfo, "CAN status(%d): %s%s", 0, text, trouble ? " ***" : "");
}

// Completes a claim once kClaimSettleTime has passed without contention. HandleAddressClaim
// restarts the timer when we win a contention, so the time counts from the last one.
void CJ1939_ControlBoxHandlerStack::OnPeriodic() {
  if (m_eState != eConnectionStateClaiming) return;
  const uint32_t elapsed = GetCurrentTickCount() - m_dwStateTick;
  if (elapsed < kClaimSettleTime) return;
  WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Address Claim for 0x%02x successful - no contention for %lumsecs", m_claimedAddress,
                      static_cast<unsigned long>(elapsed));
  // Must come before GlobalAddressRequest, which does nothing while GetOwnAddress still returns
  // the null address.
  SetState(eConnectionStateConnected);
  // Marks the address as taken in our own table, so that LookupName reports us there.
  StoreName(m_claimedAddress, m_ownName);
  WriteTraceIfEnabled(kDebug, "J1939_CBDHStack: Triggering a special GlobalAddressRequest");
  GlobalAddressRequest();
}

void CJ1939_ControlBoxHandlerStack::OnFrameReceived(const CCANFrame& frame) {
  if (!frame.extended) return;
  const uint8_t destination = J1939::DestinationOf(frame.id);
  // Without a connection there is no address of ours to match, so only frames to the global
  // address get through.
  if (destination != J1939::kGlobalAddress && (GetOwnAddress() == J1939::kNullAddress || destination != GetOwnAddress())) return;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  // Handled before the test on our own address, because a node contending for it sends its claim
  // with that address as source.
  if (pgn == J1939::kPgnAddressClaimed) {
    HandleAddressClaim(frame);
    return;
  }
  // Nobody else sends from the address we hold (a node that claims it is met above): such a
  // request is our own, or one of our device handlers' stacks', coming back on a port that loops
  // its frames back, and is not ours to answer.
  if (GetOwnAddress() != J1939::kNullAddress && J1939::SourceOf(frame.id) == GetOwnAddress()) return;
  if (pgn == J1939::kPgnRequest) {
    HandleRequest(frame);
  } else if (pgn == J1939::kPgnProprietaryB && frame.length >= 1 && frame.data[0] == 34) {
    SendSoftwareVersion(J1939::SourceOf(frame.id));
  }
}

// Records claims for other addresses and settles contention for ours. A winner sends its claim
// again; a loser records the new holder, looks for another address if its NAME allows that, and
// announces the result.
void CJ1939_ControlBoxHandlerStack::HandleAddressClaim(const CCANFrame& frame) {
  if (frame.length < 8) return;
  const uint8_t source = J1939::SourceOf(frame.id);
  const J1939_NAME name = J1939::ReadName(frame.data);
  if (source == J1939::kGlobalAddress) {
    WriteTraceIfEnabled(kWarning, "J1939_CBDHStack: Ignoring inbound claim for global address");
    return;
  }
  if (source == J1939::kNullAddress) {
    WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: %s cannot claim address received", J1939::GetDeviceNameFromNAME(name).c_str());
    // The device has no address any more, so every entry with its NAME goes.
    ForgetDeviceName(name);
    return;
  }
  // We hold no address while idle, so there is nothing to defend.
  if (m_eState == eConnectionStateIdle) return;
  // NAMEs are unique on a bus, so a claim with our own NAME is our own claim coming back: a port
  // that loops its transmissions back (the training-mode port) delivers every one of them.
  // Fighting it would lose every address to ourselves.
  if (name == m_ownName) return;
  if (source != m_claimedAddress || m_eState == eConnectionStateFailed) {
    J1939_NAME old;
    // Affects the trace alone; the claim is stored either way, as the latest claim replaces the
    // entry.
    if (LookupName(source, &old) && !J1939::SameDevice(old, name)) {
      WriteTraceIfEnabled(kInfo,
                          "J1939_CBDHStack: Inbound address claim for address 0x%02x already claimed by %s with id %d...overwriting "
                          "current entry in favour of %s with id %d",
                          source, J1939::GetDeviceNameFromNAME(old).c_str(), J1939::IdentityNumberOf(old),
                          J1939::GetDeviceNameFromNAME(name).c_str(), J1939::IdentityNumberOf(name));
    }
    StoreName(source, name);
    return;
  }
  // Contention for our address: the lower NAME wins.
  if (m_ownName < name) {
    WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: We won address resolution battle, reclaiming address: 0x%02X. ConnectionState:%s",
                        m_claimedAddress, GetConnectionStateName(m_eState));
    SendAddressClaim();
    // The settle time starts again because the claim was just contested; a connected stack stays
    // connected.
    if (m_eState == eConnectionStateClaiming) m_dwStateTick = GetCurrentTickCount();
    return;
  }
  WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: We lost address resolution battle for address: 0x%02X. ConnectionState: %s",
                      m_claimedAddress, GetConnectionStateName(m_eState));
  // Stored before ChooseAddress runs, or the lost address would still look free and could be
  // picked again.
  StoreName(source, name);
  // Stays null for a NAME that may not change its address, which leads to the failed state below.
  m_claimedAddress = J1939::kNullAddress;
  // The top bit of a NAME is J1939's arbitrary address capable flag.
  if (m_ownName >> 63) {
    WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Control Box is self configurable...searching for a new address to claim");
    m_claimedAddress = ChooseAddress();
  }
  // Set before sending, since SendAddressClaim takes its source address from the state. Claiming
  // again also restarts the settle time for the new address.
  SetState(m_claimedAddress < J1939::kNullAddress ? eConnectionStateClaiming : eConnectionStateFailed);
  WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Sending Address Claim for 0x%02x, new ConnectionState: %s",
                      m_eState == eConnectionStateFailed ? J1939::kNullAddress : m_claimedAddress, GetConnectionStateName(m_eState));
  SendAddressClaim();
}

void CJ1939_ControlBoxHandlerStack::HandleRequest(const CCANFrame& frame) {
  // The requested PGN takes three bytes.
  if (frame.length < 3) return;
  const uint32_t requested = J1939::ReadPgn(frame.data);
  const uint8_t requester = J1939::SourceOf(frame.id);
  if (requested == J1939::kPgnAddressClaimed) {
    AnswerAddressClaimRequest(requester, J1939::DestinationOf(frame.id));
  } else if (requested == J1939::kPgnSoftwareIdentification) {
    SendSoftwareIdentification(requester);
  } else {
    RefuseRequest(frame, requested);
  }
}

// The answer is the ordinary broadcast claim, whoever asked. While claiming it carries the
// candidate address, and after a failure the null address.
void CJ1939_ControlBoxHandlerStack::AnswerAddressClaimRequest(uint8_t requester, uint8_t destination) {
  WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Request for Address Claim received from 0x%02x to 0x%02x ConnectionState:%s", requester,
                      destination, GetConnectionStateName(m_eState));
  if (m_eState == eConnectionStateIdle) return;
  WriteTraceIfEnabled(kInfo, "J1939_CBDHStack: Responding with Address Claim for 0x%02x ConnectionState:%s",
                      m_eState == eConnectionStateFailed ? J1939::kNullAddress : m_claimedAddress, GetConnectionStateName(m_eState));
  SendAddressClaim();
}

void CJ1939_ControlBoxHandlerStack::SendSoftwareIdentification(uint8_t requester) {
  CJ1939Message message;
  // Goes to all nodes although one asked; the requester appears just in the trace.
  InitMessageHeader(message, J1939::kPgnSoftwareIdentification, J1939::kGlobalAddress);
  message.Append(m_softwareIdBytes.data(), static_cast<uint32_t>(m_softwareIdBytes.size()));
  WriteTraceIfEnabled(kDebug, "J1939_CBDHStack: Request for software id from 0x%02x - Sending '%s'", requester, m_strSoftwareId.c_str());
  SendBroadcast(message);
}

void CJ1939_ControlBoxHandlerStack::SendSoftwareVersion(uint8_t requester) {
  CJ1939Message message;
  InitMessageHeader(message, J1939::kPgnProprietaryB, J1939::kGlobalAddress);
  // The first byte, 0x21 (33), differs from the 34 of a request, so a reply is not taken for
  // another request.
  const uint8_t data[4] = {0x21, m_version.ecuNumber, m_version.applicationVersion1, m_version.applicationVersion2};
  message.Append(data, 4);
  WriteTraceIfEnabled(kDebug, "J1939_CBDHStack: Request for software version from 0x%02x our ECU is %d", requester, m_version.ecuNumber);
  SendMessage(message);
}

// Sends a negative acknowledgement for a PGN we do not serve. Requests sent to everyone get none,
// nor do requesters without a usable address or devices registered through RegisterDeviceAddress.
void CJ1939_ControlBoxHandlerStack::RefuseRequest(const CCANFrame& frame, uint32_t pgn) {
  const uint8_t requester = J1939::SourceOf(frame.id);
  if (requester >= J1939::kNullAddress || IsKnownDevice(requester) || !CanSend() || J1939::IsGlobal(frame.id)) return;
  // Control byte 1 is J1939's negative acknowledgement; the last three bytes start as zero and
  // take the refused PGN, low byte first: 0x00FEDA goes out as DA FE 00.
  uint8_t data[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  J1939::WritePgn(data + 5, pgn);
  SendFrame(BuildIdentifier(J1939::kPgnAcknowledgement, requester), data, 8);
}
