/*
 * Connects the paver control to two families of leveling controllers, one over raw CAN frames and
 * one over J1939. In both, Output2DValues corrects the elevation through VecElevation and
 * SendToSide passes the values to a device handler, while status callbacks report through
 * SetVecRunning whether the selected side is in automatic. The raw CAN class also keeps an error
 * and a warning code, set by bus messages, which decide whether deviations or a status go out. The
 * J1939 class instead shifts roles between a single box and two side boxes as they connect or drop
 * out. Offsets entered at a controller come back through SetSideOffset.
 */
#include "Kavren/paver/LevelingInterfaces.h"

#include <algorithm>

#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/TamsoInfo.h"

namespace kavren {

namespace {

// The device code of the 2D systems' records.
constexpr BYTE kDLSIIDeviceCode = 202;
constexpr BYTE kOstremDeviceCode = 244;

// The expectation passed here is the starting role of a device; the J1939 class changes it later
// through SetRole.
CDeviceHandlerConnectionInfo MakeInfo(int32_t kind, BYTE code, const std::string& name, int32_t expectation) {
  return CDeviceHandlerConnectionInfo(kind, CSoftwareVersionPair::UnknownTwoPart(), code, name, expectation, false, 0);
}

// An exact comparison with the marker, so an absent value must be passed on untouched: arithmetic
// on it could make it look present.
bool Present(double v) { return v != kNoValue; }

}  // namespace

// ---- LedraMatic ----

CLedraMaticControlSystemInterface::CLedraMaticControlSystemInterface(
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<CCANFrameRouter> rawRouter,
    std::shared_ptr<C3DPositioningEngine> engine)
    : CPaverControlSystemInterface(std::move(stack), std::move(engine), 2) {
  // Mast 1 gives the left handler expectation 2 and the right one 1, mast 2 the reverse, and
  // another value gives both 0. The setting is read here once, at construction.
  const int mast = GetPavingKeys().PaverMastSelected.GetValue();
  if (rawRouter) {
    // The callbacks hold a bare this, so they may run only while this object lives. Without a
    // router no handlers are made, and the Send methods below then do nothing.
    auto frames = [this](const CCANFrame& frame) { OnControllerFrame(frame); };
    auto status = [this](const CDLSIIControlStatusData& s) { OnControlStatus(s); };
    m_pLeft = std::make_shared<CDLSIIDeviceHandler>(
        rawRouter, MakeInfo(68, kDLSIIDeviceCode, "DLSII Left", mast == 1 ? 2 : (mast == 2 ? 1 : 0)), frames, false,
        CDLSIIDeviceHandler::kLeftStatusId, status, false);
    m_pRight = std::make_shared<CDLSIIDeviceHandler>(
        rawRouter, MakeInfo(69, kDLSIIDeviceCode, "DLSII Right", mast == 2 ? 2 : (mast == 1 ? 1 : 0)), frames, false,
        48, status, false);
    AddDeviceHandler(m_pLeft);
    AddDeviceHandler(m_pRight);
  }
  SubscribeToMessage<CTamsoInfo>(this);
  SubscribeToMessage<CNavigationParameters>(this);
}

// Unsubscribing belongs in this destructor, not the base's: the message methods write members of
// this class, which are gone by the time the base destructor runs.
CLedraMaticControlSystemInterface::~CLedraMaticControlSystemInterface() {
  UnsubscribeFromMessage<CNavigationParameters>(this);
  UnsubscribeFromMessage<CTamsoInfo>(this);
  LeaveProxyThread();
}

// Side 0 is left and 1 is right; another side, or a handler that was not created, gives null,
// which the callers below take as nothing to send.
CDLSIIDeviceHandler* CLedraMaticControlSystemInterface::HandlerFor(int side) const {
  return side == 0 ? m_pLeft.get() : (side == 1 ? m_pRight.get() : nullptr);
}

void CLedraMaticControlSystemInterface::SendDeviation(int side, const CPaverOutputValues& values) {
  if (CDLSIIDeviceHandler* handler = HandlerFor(side))
    handler->SendDeviation(values.elevation, values.slope, values.third);
}
void CLedraMaticControlSystemInterface::SendStatus(int side, uint8_t code, uint16_t value) {
  if (CDLSIIDeviceHandler* handler = HandlerFor(side)) handler->SendStatus(code, value);
}
void CLedraMaticControlSystemInterface::SendSetup(int side, uint16_t value) {
  if (CDLSIIDeviceHandler* handler = HandlerFor(side)) handler->SendSetupValue(value);
}
void CLedraMaticControlSystemInterface::ForwardCode(int side, uint8_t code, uint8_t extra) {
  if (CDLSIIDeviceHandler* handler = HandlerFor(side)) handler->ForwardCode(code, extra);
}

void CLedraMaticControlSystemInterface::Output2DValues(const C3DSolution& solution) {
  const CPaverOutputValues values = VecElevation(solution);
  SendToSide(SelectedSide(), values, false);
  if (GetPavingKeys().PaverOutputDebugPositions.GetValue() != 0) SendDebugPositions(solution, values.elevation);
}

// Sends one cycle's output to a side. A pending setup comes before everything else, then the
// deviation, then a status in its place. A test skips the error and warning codes but still needs
// a present elevation or slope; the third value does not count.
void CLedraMaticControlSystemInterface::SendToSide(int side, const CPaverOutputValues& values, bool test) {
  // With no mast selected there is no controller to address: nothing is sent.
  if (side != 0 && side != 1) return;
  if (m_bSetupPending) {
    // Once kSetupCycles sends are counted the setup ends, but this call still returns without
    // output; deviations resume with the next one.
    if (m_wSetupCount >= kSetupCycles) {
      m_bSetupPending = false;
      m_wSetupCount = 0;
    } else {
      SendSetup(SelectedSide(), m_wSetupValue);
      ++m_wSetupCount;
    }
    return;
  }
  const bool present = Present(values.elevation) || Present(values.slope);
  const bool send = test ? present : (present && m_bErrorCode == 0 && m_bWarningCode == 0);
  if (send) {
    SendDeviation(side, values);
    return;
  }
  // An error outranks a warning. With neither code set the values themselves are absent, and
  // status 5 with value 4 goes out.
  if (m_bErrorCode != 0)
    SendStatus(side, 5, m_bErrorCode);
  else if (m_bWarningCode != 0)
    SendStatus(side, 6, m_bWarningCode);
  else
    SendStatus(side, 5, 4);
}

// The frames are built by hand rather than through the handlers, so they are available even when
// no handler was created. There is one for each unit's command identifier.
std::vector<CCANFrame> CLedraMaticControlSystemInterface::GetSafeStateFrames() const {
  std::vector<CCANFrame> frames;
  for (uint32_t id : {CDLSIIDeviceHandler::kUnit0CommandId, CDLSIIDeviceHandler::kUnit1CommandId}) {
    CCANFrame frame;
    frame.id = id;
    frame.extended = 0;
    frame.channel = 1;
    frame.length = 3;
    frame.data[0] = 5;
    frame.data[1] = 0;
    frame.data[2] = 4;
    frames.push_back(frame);
  }
  return frames;
}

// Handles a frame from a controller; those of another format, identifier, length or marker are
// dropped. Codes 5, 7, 8 and 30 are also forwarded to the selected side at the end, except a code
// 5 frame too short for its offset, which returns early.
void CLedraMaticControlSystemInterface::OnControllerFrame(const CCANFrame& frame) {
  if (frame.extended || frame.id != kFrameId || frame.length < 4 || frame.data[1] != kFrameMarker) return;
  const uint8_t sideCode = frame.data[2];
  const uint8_t code = frame.data[3];
  const int selected = SelectedSide();
  switch (code) {
    case 5: {
      if (frame.length < 6) return;
      // A signed 16-bit number, high byte first, in steps of 0.0001: bytes 0x00 0xFA give 250 and
      // 0.025, bytes 0xFF 0x9C give -100 and -0.01. A side code other than 0 or 1 is passed on as
      // side 2.
      const int16_t raw = static_cast<int16_t>((frame.data[4] << 8) | frame.data[5]);
      SetSideOffset(raw * 0.0001, sideCode == 0 ? 0 : (sideCode == 1 ? 1 : 2));
      break;
    }
    case 30:
      if (frame.length >= 5) m_bCode30 = frame.data[4];
      break;
    case 255: {
      const uint8_t selectedCode = selected == 0 ? 0 : (selected == 1 ? 1 : 255);
      if (sideCode == selectedCode) {
        // The first setup value goes out at once and is counted; SendToSide repeats it in the
        // following cycles in place of deviations.
        m_wSetupValue = 0;
        m_bSetupPending = true;
        SendSetup(selected, 0);
        ++m_wSetupCount;
      }
      break;
    }
    default: break;
  }
  if (code == 5 || code == 7 || code == 8 || code == 30)
    ForwardCode(selected, code, m_bErrorCode != 0 ? m_bErrorCode : m_bWarningCode);
}

void CLedraMaticControlSystemInterface::OnControlStatus(const CDLSIIControlStatusData& status) {
  const int side = SelectedSide();
  // With no side selected, or a status from the other side, the running state stays as it was.
  if (side == 2 || status.m_bLeft != (side == 0)) return;
  SetVecRunning(status.m_nMode == 3);
}

// Maps the reported state to the codes SendToSide checks. States 7 and 8 set the warning and leave
// an earlier error standing; 10 to 13 clear both; a state outside 0 to 13 changes nothing.
void CLedraMaticControlSystemInterface::ProcessMessage(std::shared_ptr<const CTamsoInfo> payload) {
  const int32_t state = payload->m_nIdentifier;
  switch (state) {
    case 0:
    case 2: m_bErrorCode = 2; break;
    case 5:
    case 6: m_bErrorCode = 8; break;
    case 7: m_bWarningCode = 2; break;
    case 8: m_bWarningCode = 1; break;
    case 1:
    case 3:
    case 4:
    case 9: m_bErrorCode = 1; break;
    default:
      if (state >= 10 && state <= 13) m_bErrorCode = m_bWarningCode = 0;
      break;
  }
}

void CLedraMaticControlSystemInterface::ProcessMessage(std::shared_ptr<const CNavigationParameters> payload) {
  // Fills in an error only where none is set, so a more specific code survives. A later valid
  // message does not remove it; states 10 to 13 above do.
  if (m_bErrorCode == 0 && !payload->m_bValid) m_bErrorCode = kNoGuidanceError;
}

// ---- Ostrem ----

COstremControlSystemInterface::COstremControlSystemInterface(int controlType,
                                                             std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                             std::shared_ptr<C3DPositioningEngine> engine)
    : CPaverControlSystemInterface(stack, std::move(engine), 4) {
  // The stack is still needed here, which is why it was copied to the base class and not moved.
  if (stack) {
    const std::string family = controlType == 1 ? "PY18x" : "PX775";
    auto status = [this](const COstremControlStatusData& s) { OnControlStatus(s); };
    auto box = [&](int32_t kind, const std::string& name, int32_t role, unsigned instance) {
      return std::make_shared<COstremDeviceHandler>(*stack, MakeInfo(kind, kOstremDeviceCode, name, role), status,
                                                    false, 0, 1u << instance);
    };
    // The single box starts with role 2 and the side boxes with 1; connection messages shift this
    // later. Each instance number becomes one bit of a mask, so instance 2 would give 4.
    m_pSingle = box(kSingleBox, family, 2, kSingleBoxInstance);
    m_pLeft = box(kLeftBox, family + " Left", 1, kLeftBoxInstance);
    m_pRight = box(kRightBox, family + " Right", 1, kRightBoxInstance);
    AddDeviceHandler(m_pSingle);
    AddDeviceHandler(m_pLeft);
    AddDeviceHandler(m_pRight);
    for (COstremDeviceHandler* box : {m_pSingle.get(), m_pLeft.get(), m_pRight.get()}) {
      auto server = std::make_unique<ParameterEditing::CHandler>(*stack, box, nullptr, nullptr, nullptr, nullptr, 1);
      for (uint16_t id : kOffsetParameters)
        server->AddParameter(new ParameterEditing::CParameterValue(kOffsetParameterType, id));
      // Each box has its own server with the same parameters, so an offset written at one of them
      // reaches the same side offset. The hook answers 0 when the write is accepted.
      server->SetValueSetHook([this](ParameterEditing::CParameterValue& parameter) -> uint8_t {
        return OnOffsetParameterWritten(parameter.GetId(), parameter.GetValue()) ? 0 : kOffsetRefused;
      });
      m_vecOffsetServers.push_back(std::move(server));
    }
  }
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
}

COstremControlSystemInterface::~COstremControlSystemInterface() {
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  LeaveProxyThread();
  // The servers hold bare pointers to the boxes and hooks into this object, so they are destroyed
  // first, whatever the order of the members.
  m_vecOffsetServers.clear();
}

COstremDeviceHandler* COstremControlSystemInterface::HandlerOf(int32_t box) const {
  switch (box) {
    case kSingleBox: return m_pSingle.get();
    case kLeftBox: return m_pLeft.get();
    case kRightBox: return m_pRight.get();
    default: return nullptr;
  }
}

void COstremControlSystemInterface::SetRole(COstremDeviceHandler* handler, int32_t role) {
  // Sets the role only when it differs, so repeated connection messages do not set it again.
  if (handler && handler->GetConnectionInfo().m_nExpectation != role) handler->SetExpectation(role);
}

// Parameters 0 and 1 belong to the left side, 2 and 3 to the right. The low 16 bits count steps of
// 0.0001 from 32000: 32250 gives 0.025 and 31900 gives -0.01.
bool COstremControlSystemInterface::OnOffsetParameterWritten(uint16_t parameter, uint32_t rawValue) {
  if (parameter > 3) return false;
  const int side = parameter <= 1 ? 0 : 1;
  SetSideOffset((static_cast<double>(rawValue & 0xFFFF) - 32000.0) * 0.0001, side);
  return true;
}

std::vector<CCANFrame> COstremControlSystemInterface::GetSafeStateFrames() const {
  std::vector<CCANFrame> frames;
  for (bool left : {true, false}) {
    CCANFrame frame;
    frame.id = J1939::MakeIdentifier(6, ostrem::kPgn, 255, kDisplayAddress);
    frame.extended = 1;
    frame.channel = 0;
    frame.length = 8;
    // The top bit of the second byte tells right from left. The three values after it all say "no
    // value", low byte first.
    const uint8_t bytes[8] = {0x00,
                              static_cast<uint8_t>(left ? 0x00 : 0x80),
                              ostrem::kNoValue & 0xFF,
                              ostrem::kNoValue >> 8,
                              ostrem::kNoValue & 0xFF,
                              ostrem::kNoValue >> 8,
                              ostrem::kNoValue & 0xFF,
                              ostrem::kNoValue >> 8};
    std::copy_n(bytes, 8, frame.data);
    frames.push_back(frame);
  }
  return frames;
}

bool COstremControlSystemInterface::IsBoxConnected(int32_t box) const {
  const COstremDeviceHandler* handler = HandlerOf(box);
  return handler && handler->GetConnectionInfo().m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
}

// Picks by connection, not by side: the single box, then left, then right. With none connected the
// right box is still named, so the caller always has a box to address.
int32_t COstremControlSystemInterface::ChooseBox() const {
  for (int32_t box : {kSingleBox, kLeftBox, kRightBox})
    if (IsBoxConnected(box)) return box;
  return kRightBox;
}

void COstremControlSystemInterface::SendDeviation(int32_t box, bool left, const CPaverOutputValues& values) {
  COstremDeviceHandler* handler = HandlerOf(box);
  if (handler) handler->SendDeviation(left, values.elevation, values.slope, values.third);
}

void COstremControlSystemInterface::Output2DValues(const C3DSolution& solution) {
  const CPaverOutputValues values = VecElevation(solution);
  SendToSide(SelectedSide(), values, false);
  if (GetPavingKeys().PaverOutputDebugPositions.GetValue() != 0) SendDebugPositions(solution, values.elevation);
}

void COstremControlSystemInterface::SendToSide(int side, const CPaverOutputValues& values, bool test) {
  // A test makes no difference here: there are no error or warning codes to bypass, and absent
  // values are handed to the box handler as they are.
  static_cast<void>(test);
  SendDeviation(ChooseBox(), side == 0, values);
}

void COstremControlSystemInterface::OnControlStatus(const COstremControlStatusData& status) {
  const int side = SelectedSide();
  if (side == 2 || status.m_bLeft != (side == 0)) return;
  // Both automatic flags must be set; one alone counts as not running.
  SetVecRunning(status.m_bFirstAutomatic && status.m_bSecondAutomatic);
}

void COstremControlSystemInterface::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  const int32_t state = payload->m_nConnectionState;
  const int32_t kind = payload->m_nSystemDevice;
  const bool sideBox = kind == kLeftBox || kind == kRightBox;
  if (state == CDeviceHandlerConnectionInfo::eConnected) {
    if (!sideBox) return;
    // A connected side box takes role 2 and moves the single box to 1. Messages about other
    // devices leave the roles alone.
    SetRole(m_pSingle.get(), 1);
    SetRole(HandlerOf(kind), 2);
    return;
  }
  if (state == CDeviceHandlerConnectionInfo::eNotFound) {
    if (!sideBox) return;
    // The single box gets role 2 back only when the other side box is gone too: if left drops out
    // while right is connected, the single box keeps role 1.
    if (!IsBoxConnected(kind == kLeftBox ? kRightBox : kLeftBox)) SetRole(m_pSingle.get(), 2);
    SetRole(HandlerOf(kind), 1);
    return;
  }
  // Any other state change only republishes the offsets.
  ApplySensorSwap();
}

}  // namespace kavren
