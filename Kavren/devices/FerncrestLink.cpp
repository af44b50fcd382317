/*
 * Carries the traffic between the paving program and the radio ECU: tag records, the start
 * position and a stream of machine points, packed into J1939 messages. Events walk the handler
 * from reading the software identification, through asking for the device list, to the connected
 * state. Messages from the bus arrive in the ProcessMessage overloads, which act according to the
 * current state. Tag records and start positions go through a short waiting queue that is emptied
 * at the start of each period, while machine points are sent directly and give way to that queue.
 * Records are built from the settings current at that moment.
 */
#include "Kavren/devices/FerncrestLink.h"

#include <cstring>

#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/passfile/DataSink.h"
#include "NavigationEngineLib/passfile/PassFileWriter.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

using Info = CDeviceHandlerConnectionInfo;
using CPassFile::CTagValue;

// Marks a coordinate that has no value. It is compared exactly, so it must reach the comparison
// unchanged by arithmetic.
constexpr double kAbsent = kNoValue;
// Closes each machine record, whichever parts were asked for, so even a record without a machine
// or dimensions part holds one tag.
constexpr int kKnownRadioEcu = 44;

// The radio ECU's names of the devices it is told about, by device kind.
const char* DeviceName(int kind) {
  switch (kind) {
    case 1: return "GPSL";
    case 2: return "GPSR";
    case 4: return "LurdoL";
    case 5: return "LurdoR";
    case 8: return "Tamso";
    case 17: return "GX739-0";
    case 18: return "GX739-1";
    case 19: return "GX739-2";
    case 20: return "GX739-3";
    case 21: return "GX785";
    case 26: return "KV83";
    case 27: return "KV83B";
    case 28: return "KV835XSlope";
    case 29: return "KV835Pitch";
    case 52: return "Radio";
    case 56: return "Sculvin";
    case 57:
    case 63: return "KV795Dual";
    case 67: return "KV855";
    case 68: return "DLSII1";
    case 69: return "DLSII2";
    case 72: return "KV795Left";
    case 73: return "KV795Right";
    case 86: return "OstremL";
    case 87: return "OstremR";
    case 89: return "Compass";
    // A null name tells AddConnectedDeviceNames to leave the device out. Kinds 57 and 63 share one
    // name, so a list with both tells it twice.
    default: return nullptr;
  }
}

// The tags of the machine record, defined in a fixed order so that their numbers are stable.
struct MachineDictionary {
  // Each DefineTag call adds to the writer's dictionary, so the object must be built before
  // FinaliseDictionary. The whole set is defined for each record, even when only a few of the tags
  // are then written.
  explicit MachineDictionary(CPassFile::CWriter& w)
      : radioEcu(w.DefineTag("RADIO_ECU", 2, 0)),
        device(w.DefineTag("DEVICE", 12, 0)),
        machineType(w.DefineTag("MTYPE", 1, 1)),
        application(w.DefineTag("APPLICATION", 1, 1)),
        config(w.DefineTag("CONFIG", 14, 1)),
        killBeeper(w.DefineTag("KILL_BEEPER_FLAG", 14, 0)),
        clearData(w.DefineTag("CLEAR_DATA", 14, 0)),
        bitData(w.DefineTag("BIT_DATA", 3, 0)),
        repeat(w.DefineTag("REPEAT_FLAG", 14, 0)),
        screedWidth(w.DefineTag("SCREED_WIDTH", 11, 1)),
        up(w.DefineTag("UP", 11, 0)),
        leftIn(w.DefineTag("LEFT_MAST_TOP_IN", 11, 1)),
        leftForward(w.DefineTag("LEFT_MAST_TOP_FORWARD", 11, 1)),
        leftUp(w.DefineTag("LEFT_MAST_TOP_UP", 11, 1)),
        rightIn(w.DefineTag("RIGHT_MAST_TOP_IN", 11, 1)),
        rightForward(w.DefineTag("RIGHT_MAST_TOP_FORWARD", 11, 1)),
        rightUp(w.DefineTag("RIGHT_MAST_TOP_UP", 11, 1)) {}
  // C++ initialises members in the order declared here, not in the order of the initialiser list.
  // This line therefore decides the order of the DefineTag calls, and moving a name in it
  // renumbers the tags.
  CTagValue radioEcu, device, machineType, application, config, killBeeper, clearData, bitData, repeat, screedWidth, up,
      leftIn, leftForward, leftUp, rightIn, rightForward, rightUp;
};

// A smaller dictionary for beeper records. Its tags are numbered on their own, so a CTagValue from
// here must not be written with a writer that was given a MachineDictionary.
struct BeeperDictionary {
  explicit BeeperDictionary(CPassFile::CWriter& w)
      : killBeeper(w.DefineTag("KILL_BEEPER_FLAG", 14, 0)),
        clearData(w.DefineTag("CLEAR_DATA", 14, 0)),
        bitData(w.DefineTag("BIT_DATA", 3, 0)),
        repeat(w.DefineTag("REPEAT_FLAG", 14, 0)) {}
  CTagValue killBeeper, clearData, bitData, repeat;
};

// The tag object keeps its identity and only its value is replaced, so one tag can be written many
// times in a record, as DEVICE and BIT_DATA are.
void WriteInteger(CPassFile::CWriter& writer, CTagValue& tag, int32_t value) {
  tag.SetInteger(value);
  writer.WriteTag(tag);
}
void WriteDouble(CPassFile::CWriter& writer, CTagValue& tag, double value) {
  tag.SetDouble(value);
  writer.WriteTag(tag);
}
void WriteText(CPassFile::CWriter& writer, CTagValue& tag, const std::string& text) {
  tag.SetText(text);
  writer.WriteTag(tag);
}

}  // namespace

// Adds the eight raw bytes in memory order. The capacity is checked byte by byte, so a double
// added with fewer than eight bytes left would be cut in the middle.
void J1939MessageBuffer::AppendDouble(double value) {
  uint8_t raw[8];
  std::memcpy(raw, &value, sizeof raw);  // the platform's doubles are little-endian IEEE 754
  AppendBytes(raw, sizeof raw);
}

// --- the link ---

CFerncrestDeviceHandler::CFerncrestDeviceHandler(const Info& info, CJ1939_ControlBoxHandlerStack& controlBox,
                                                 const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                                                 CJ1939ErrorHandler* faultHandler, DWORD timeoutMs)
    : CJ1939DeviceHandler(info, controlBox, nameTemplate, functionInstanceMask, faultHandler, timeoutMs) {}

// Handles the two steps of the link itself and leaves other events to the base class. A device
// assumed present skips the identification and goes to the base class with every event.
void CFerncrestDeviceHandler::OnDeviceEvent(int event) {
  if (!m_connectionInfo.m_bAssumedPresent) {
    if (event == eDeviceConfiguringStateEvent) {
      TransitionTo<CGetSoftwareIdState>();
      return;
    }
    if (event == eDeviceSucceededEvent && GetCurrentStateAs<CGetSoftwareIdState>()) {
      TransitionTo<CFerncrestConnectedState>();
      return;
    }
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

bool CFerncrestDeviceHandler::SendRadioMessage(const J1939MessageBuffer& buffer) {
  CJ1939Message message;
  message.SetHeader(6, ferncrest::kPgn, J1939::kGlobalAddress, GetStack().GetOwnAddress());
  // Only the filled part of the array goes out, so the length on the bus follows what was
  // appended.
  message.Append(buffer.bytes.data(), static_cast<uint32_t>(buffer.length));
  message.m_dwTime = GetCurrentTickCount();
  return GetStack().SendMessage(message);
}

// Sends the waiting messages oldest first and removes one only after the stack has accepted it.
// The first refusal ends the loop, and that message stays at the front for the next period.
void CFerncrestDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  while (!m_waiting.empty() && SendRadioMessage(m_waiting.front())) m_waiting.pop_front();
  // Running the state after the queue gives waiting records the first chance at the stack, ahead
  // of the points the connected state may send.
  CJ1939DeviceHandler::DoPeriodicProcessing(tick);
}

// Sends at once only when nothing waits. Without the test for an empty queue a new message could
// overtake older ones, and a beeper stop could arrive before the pattern it follows.
void CFerncrestDeviceHandler::SendOrKeep(const J1939MessageBuffer& buffer) {
  if (m_waiting.empty() && SendRadioMessage(buffer)) return;
  // With eight messages waiting, the new one is given up and the older ones keep their places.
  if (m_waiting.size() >= kMaxWaiting) {
    WriteTraceIfEnabled(kError, "%s: radio message dropped, %u still waiting", GetName().c_str(),
                        static_cast<unsigned>(m_waiting.size()));
    return;
  }
  m_waiting.push_back(buffer);
}

// The kind byte and a full record of 1784 bytes fill the 1785-byte buffer exactly. A larger record
// capacity would lose its end in AppendByte.
void CFerncrestDeviceHandler::SendTagRecord(const uint8_t* bytes, size_t count) {
  J1939MessageBuffer buffer;
  buffer.AppendByte(ferncrest::kTagRecord);
  buffer.AppendBytes(bytes, count);
  SendOrKeep(buffer);
}

// Makes a 25-byte message: the kind and three doubles. One absent coordinate is enough to hold the
// position back, but zeros do so only when all three are zero.
void CFerncrestDeviceHandler::SendStartPosition(const C3DCoord& position) {
  if (position.x == kAbsent || position.y == kAbsent || position.z == kAbsent) return;
  if (position.x == 0.0 && position.y == 0.0 && position.z == 0.0) return;
  J1939MessageBuffer buffer;
  buffer.AppendByte(ferncrest::kStartPosition);
  buffer.AppendDouble(position.x);
  buffer.AppendDouble(position.y);
  buffer.AppendDouble(position.z);
  SendOrKeep(buffer);
}

// --- the paving machine's radio ECU handler ---

CKavrenFerncrestDeviceHandler::CKavrenFerncrestDeviceHandler(const Info& info,
                                                             CJ1939_ControlBoxHandlerStack& controlBox,
                                                             const J1939_NAME& nameTemplate,
                                                             const unsigned& functionInstanceMask,
                                                             CJ1939ErrorHandler* faultHandler,
                                                             LatestSolution latestSolution, bool threeDTraining)
    : CFerncrestDeviceHandler(info, controlBox, nameTemplate, functionInstanceMask, faultHandler),
      m_latestSolution(std::move(latestSolution)),
      m_bThreeDTraining(threeDTraining) {
  // Each subscription has its ProcessMessage overload and its counterpart in the destructor; a new
  // message type needs all three.
  SubscribeToMessage<CBeeperMessage>(this);
  SubscribeToMessage<CResponse>(this);
  SubscribeToMessage<CStartPosition>(this);
  SubscribeToMessage<CConfigurationChange>(this);
}

// The bus was given this object's address, so the subscriptions must end before the object does.
CKavrenFerncrestDeviceHandler::~CKavrenFerncrestDeviceHandler() {
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CStartPosition>(this);
  UnsubscribeFromMessage<CResponse>(this);
  UnsubscribeFromMessage<CBeeperMessage>(this);
}

// A beeper pattern that comes before the connection is dropped, not kept for later.
void CKavrenFerncrestDeviceHandler::ProcessMessage(std::shared_ptr<const CBeeperMessage> message) {
  if (message && GetCurrentStateAs<CKavrenFerncrestConnectedState>()) SendBeeperRecord(*message);
}

// The answer matters only while the device list is awaited. Once the handler has left that state,
// a late answer finds no taker here.
void CKavrenFerncrestDeviceHandler::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response) return;
  if (auto* state = GetCurrentStateAs<CKavrenFerncrestSendDeviceListState>()) state->OnDeviceInfoResponse(*response);
}

// The position is stored in any state and without a check; whether it is fit to send is decided in
// SendStartPosition.
void CKavrenFerncrestDeviceHandler::ProcessMessage(std::shared_ptr<const CStartPosition> position) {
  if (!position) return;
  m_startPosition = position->m_position;
  if (GetCurrentStateAs<CKavrenFerncrestConnectedState>()) SendStartPosition(m_startPosition);
}

void CKavrenFerncrestDeviceHandler::ProcessMessage(std::shared_ptr<const CConfigurationChange> change) {
  if (!change) return;
  if (auto* state = GetCurrentStateAs<CKavrenFerncrestConnectedState>())
    state->OnConfigurationChange(static_cast<unsigned>(change->m_Event));
}

// Puts the device list state between identification and connection. These checks must come before
// the base class call, which would answer the same success event by going straight to
// CFerncrestConnectedState.
void CKavrenFerncrestDeviceHandler::OnDeviceEvent(int event) {
  if (!m_connectionInfo.m_bAssumedPresent && event == eDeviceSucceededEvent) {
    if (GetCurrentStateAs<CGetSoftwareIdState>()) {
      TransitionTo<CKavrenFerncrestSendDeviceListState>();
      // Without this return the next check would see the state just entered and take the same
      // event as its success, connecting before the device list is answered.
      return;
    }
    if (GetCurrentStateAs<CKavrenFerncrestSendDeviceListState>()) {
      TransitionTo<CKavrenFerncrestConnectedState>();
      return;
    }
  }
  CFerncrestDeviceHandler::OnDeviceEvent(event);
}

// Keeps the list's order and does not remove duplicates. In 3D training kinds 86 and 87, the two
// Ostrem boxes, are left out even if they are in use.
void CKavrenFerncrestDeviceHandler::AddConnectedDeviceNames(const std::vector<Info>& devices,
                                                            std::vector<std::string>* names) const {
  for (const Info& device : devices) {
    if (device.m_nExpectation != 2) continue;
    const int kind = device.m_nSystemDevice;
    if (m_bThreeDTraining && (kind == 86 || kind == 87)) continue;
    if (const char* name = DeviceName(kind)) names->emplace_back(name);
  }
}

// Writes a complete stream: dictionary, machine part, dimensions part, then the closing tag. Parts
// are bits, so 3 asks for both, and the dimensions part adds nothing unless the machine is a
// paver.
size_t CKavrenFerncrestDeviceHandler::BuildMachineRecord(int parts, const std::vector<Info>& devices, uint8_t* buffer,
                                                         size_t capacity) const {
  using namespace kavren;
  const CPavingKeys& keys = GetPavingKeys();
  CPassFile::CWriter writer;
  MachineDictionary tags(writer);
  // The dictionary must be complete before the stream is opened.
  writer.FinaliseDictionary();
  CPassFile::CMemoryDataSink sink(buffer, static_cast<int>(capacity));
  // A size of 0 means that no record was made.
  if (!writer.Open(&sink, 2, 1, 0)) return 0;

  const int machineType = keys.MachineType.GetValue();
  if (parts & eMachinePart) {
    std::vector<std::string> names;
    // The names are collected here but written after the machine's own tags, so the control
    // system's device comes before those from the list.
    AddConnectedDeviceNames(devices, &names);
    if (machineType == eKerbAndGutterMachine) {
      // A model that matches none of the branches gives a record without a machine type.
      const int model = keys.KerbMachineModel.GetValue();
      if (model == eQuillonQ36) {
        WriteInteger(writer, tags.machineType, 10);
      } else if (model == eVarnetV10) {
        WriteInteger(writer, tags.machineType, 9);
      } else if (model == eBrenmarkSF5B || model == eBrenmarkSF5C) {
        WriteInteger(writer, tags.machineType, 8);
      }
    } else if (machineType == ePaver) {
      WriteInteger(writer, tags.machineType, 12);
      if (m_bThreeDTraining) {
        WriteInteger(writer, tags.application, 0);
        WriteText(writer, tags.device, "GX855");
      } else if (keys.PaverMachineControlInterface.GetValue() == eLedraMatic) {
        WriteText(writer, tags.device, "LedraMatic");
      } else {
        // Read as two bits: 1 is the left mast, 2 the right and 3 both. Other values are traced
        // and add no device, and the record goes on.
        const int mast = keys.PaverMastSelected.GetValue();
        if (mast == 1 || mast == 3) WriteText(writer, tags.device, "OstremL");
        if (mast == 2 || mast == 3) WriteText(writer, tags.device, "OstremR");
        if (mast < 1 || mast > 3)
          WriteTraceIfEnabled(kError, "Wrong value for Entries.Paver.Dimensions.MastSelected: %d", mast);
      }
    }
    for (const std::string& name : names) WriteText(writer, tags.device, name);
  }
  if ((parts & eDimensionsPart) && machineType == ePaver) {
    WriteDouble(writer, tags.screedWidth, keys.PaverScreedWidth.GetValue());
    const C3DCoord left = GetMastTopPosition(eLeftMast);
    WriteDouble(writer, tags.leftIn, left.x);
    WriteDouble(writer, tags.leftForward, left.y);
    WriteDouble(writer, tags.leftUp, left.z);
    const C3DCoord right = GetMastTopPosition(eRightMast);
    // The right mast's across value changes sign: 1.5 is written as -1.5. An absent value is
    // passed on as it is, because its negative would no longer compare equal to kAbsent.
    WriteDouble(writer, tags.rightIn, right.x == kAbsent ? kAbsent : -right.x);
    WriteDouble(writer, tags.rightForward, right.y);
    WriteDouble(writer, tags.rightUp, right.z);
  }
  WriteInteger(writer, tags.radioEcu, kKnownRadioEcu);
  writer.Close();
  // The size is read after Close, when the writer has finished with the sink.
  return static_cast<size_t>(sink.GetSize());
}

void CKavrenFerncrestDeviceHandler::SendBeeperRecord(const CBeeperMessage& message) {
  CPassFile::CWriter writer;
  BeeperDictionary tags(writer);
  writer.FinaliseDictionary();
  uint8_t buffer[ferncrest::kRecordCapacity];
  CPassFile::CMemoryDataSink sink(buffer, sizeof buffer);
  if (!writer.Open(&sink, 2, 1, 0)) return;
  if (message.m_bFlag) {
    // These flag tags are written without setting a value; their presence in the record is the
    // message.
    writer.WriteTag(tags.killBeeper);
    writer.WriteTag(tags.clearData);
  } else {
    writer.WriteTag(tags.clearData);
    // Limits the loop to eight pattern entries: a count of 3 writes three bits, a count of 12
    // writes eight. The explicit type lets a byte be compared with an int literal.
    const unsigned count = std::min<unsigned>(message.m_bCommand, 8);
    for (unsigned i = 0; i < count; ++i) WriteInteger(writer, tags.bitData, message.m_abPattern[i]);
    if (message.m_bValue) writer.WriteTag(tags.repeat);
  }
  writer.Close();
  SendTagRecord(buffer, static_cast<size_t>(sink.GetSize()));
}

// Builds a 50-byte message: the kind, six doubles and a closing byte. No fresh solution means no
// message, and an empty m_latestSolution is treated the same way instead of being called.
void CKavrenFerncrestDeviceHandler::SendMachinePoints() {
  if (HasWaitingMessages()) return;  // records first; the next period brings fresher points
  const std::shared_ptr<const C3DSolution> solution = m_latestSolution ? m_latestSolution(kSolutionMaxAgeMs) : nullptr;
  if (!solution) return;
  const auto& points = solution->m_points;
  C3DCoord a{0.0, 0.0, 0.0};
  C3DCoord b{0.0, 0.0, 0.0};
  const int machineType = kavren::GetPavingKeys().MachineType.GetValue();
  if (machineType == kavren::eKerbAndGutterMachine) {
    a = points[1];  // mould back
    b = points[0];  // mould exit
  } else if (machineType == kavren::ePaver) {
    a = points[3];  // left screed end
    b = points[5];  // right screed end
  }
  J1939MessageBuffer buffer;
  buffer.AppendByte(ferncrest::kMachinePoints);
  for (const C3DCoord* point : {&a, &b}) {
    buffer.AppendDouble(point->x);
    buffer.AppendDouble(point->y);
    buffer.AppendDouble(point->z);
  }
  buffer.AppendByte(0x00);
  // Sent directly and not through SendOrKeep: points the stack refuses are dropped, since queued
  // ones would be out of date and would take places from the records.
  SendRadioMessage(buffer);
}

// --- states ---

CKavrenFerncrestConnectedState::CKavrenFerncrestConnectedState(CJ1939DeviceHandler& handler)
    : CFerncrestConnectedState(handler),
      m_radio(static_cast<CKavrenFerncrestDeviceHandler&>(handler)),
      m_position(GetCurrentTickCount(), kPositionPeriodMs) {}

int CKavrenFerncrestConnectedState::DoPeriodicProcessing(DWORD tick) {
  if (m_position.HasExpired(tick)) {
    // The period restarts from the current tick, whether or not points go out, so a late call
    // moves the following ones and does not cause a burst to catch up.
    m_position.Start(tick, kPositionPeriodMs);
    m_radio.SendMachinePoints();
  }
  return CFerncrestConnectedState::DoPeriodicProcessing(tick);
}

void CKavrenFerncrestConnectedState::OnConfigurationChange(unsigned value) {
  // Only value 1 causes a record. It asks for the dimensions part alone, so the empty device list
  // passed below is not used.
  if (value != 1) return;
  uint8_t buffer[ferncrest::kRecordCapacity];
  const size_t size =
      m_radio.BuildMachineRecord(CKavrenFerncrestDeviceHandler::eDimensionsPart, {}, buffer, sizeof buffer);
  if (size > 0) m_radio.SendTagRecord(buffer, size);
}

CKavrenFerncrestSendDeviceListState::CKavrenFerncrestSendDeviceListState(CJ1939DeviceHandler& handler)
    : CConfiguringState(handler),
      m_radio(static_cast<CKavrenFerncrestDeviceHandler&>(handler)),
      m_answer(GetCurrentTickCount(), kAnswerTimeoutMs) {
  auto request =
      std::make_shared<const CRequest>(CKavrenFerncrestDeviceHandler::kDeviceInfoRequest, 0, kAnswerTimeoutMs);
  // The request is kept so that the answer's id can be compared with it. The copy must be made
  // before the move below, which leaves the local pointer empty.
  m_pRequest = request;
  PublishSharedRequest(std::move(request));
}

int CKavrenFerncrestSendDeviceListState::DoPeriodicProcessing(DWORD tick) {
  // Tested before the timeout, so an answer taken just before the time ran out still counts as
  // success.
  if (m_bDone) return eDeviceSucceededEvent;
  if (m_answer.HasExpired(tick)) return eDeviceFailedEvent;
  return 0;
}

// Accepts one finished answer to this state's own request and ignores everything else, leaving the
// timeout running. It only sets m_bDone; the change of state follows from the next
// DoPeriodicProcessing, so the state is not replaced while its own method runs.
void CKavrenFerncrestSendDeviceListState::OnDeviceInfoResponse(const CResponse& response) {
  if (m_bDone || !m_pRequest || response.m_dwRequestId != m_pRequest->GetId() || response.m_lStatus != eResponseDone)
    return;
  const auto* list = dynamic_cast<const CDeviceInfoResponse*>(&response);
  if (!list) return;
  const bool paver = kavren::GetPavingKeys().MachineType.GetValue() == kavren::ePaver;
  const int parts = paver ? CKavrenFerncrestDeviceHandler::eMachinePart | CKavrenFerncrestDeviceHandler::eDimensionsPart
                          : CKavrenFerncrestDeviceHandler::eMachinePart;
  uint8_t buffer[ferncrest::kRecordCapacity];
  const size_t size = m_radio.BuildMachineRecord(parts, list->m_records, buffer, sizeof buffer);
  // The record may go out now or wait in the queue; in both cases the state counts its work as
  // done.
  m_radio.SendTagRecord(buffer, size);
  m_bDone = true;
}
