/*
 * Asks a controller on the bus for its software identification and publishes the answer as text. A
 * valid new address triggers a request at once, and periodic processing repeats it until a reply
 * arrives. An address change or a lost device clears both flags, so the exchange starts over.
 */
#include "devices/valves/K7W3Identification.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/valves/K7W3SoftwareID.h"

CK7W3Identification::CK7W3Identification(CJ1939_ControlBoxHandlerStack& stack, const std::string& name,
                                         uint8_t function, bool required)
    : m_strName(name),
      m_byFunction(function),
      m_pStack(std::make_unique<CJ1939_RemoteDeviceHandlerStack>(stack, *this, name, kLivenessTimeoutMs, required)) {}

CK7W3Identification::~CK7W3Identification() = default;

uint8_t CK7W3Identification::GetControllerAddress() const { return m_pStack->GetPeerAddress(); }

bool CK7W3Identification::IsOwnDevice(const J1939_NAME& name) {
  // Manufacturer and function must both match, so a controller of the same maker with another
  // function is not followed.
  const J1939::NameFields fields = J1939::SplitName(name);
  return fields.manufacturerCode == kManufacturerCode && fields.function == m_byFunction;
}

void CK7W3Identification::OnAddressChanged(bool addressValid) {
  m_bIdentified = false;
  m_bRequested = false;
  if (addressValid) RequestIdentification();
}

void CK7W3Identification::OnDeviceLost() {
  m_bIdentified = false;
  m_bRequested = false;
}

void CK7W3Identification::DoPeriodicProcessing(DWORD tick) {
  // The null address and the global one above it belong to no single controller, so nothing is
  // asked until a real address is known.
  if (m_bIdentified || GetControllerAddress() >= J1939::kNullAddress) return;
  if (!m_bRequested || tick - m_dwLastRequest >= kRequestIntervalMs) RequestIdentification();
}

bool CK7W3Identification::RequestIdentification() {
  const uint8_t address = GetControllerAddress();
  if (address >= J1939::kNullAddress) return false;
  uint8_t data[3];
  // A J1939 request carries the wanted PGN as its three data bytes.
  J1939::WritePgn(data, J1939::kPgnSoftwareIdentification);
  CJ1939Message request;
  m_pStack->InitMessageHeader(request, J1939::kPgnRequest, address);
  request.Append(data, 3);
  // A refused send is tried again at the next interval, like an unanswered one.
  m_bRequested = true;
  m_dwLastRequest = GetCurrentTickCount();
  return m_pStack->SendMessage(request);
}

void CK7W3Identification::OnMessageReceived(const CJ1939Message& message) {
  // The observer sees every message handed on, before the PGN filter.
  if (m_observer) m_observer(message);
  // The stack hands on only what the followed controller sent.
  if (message.GetPGN() != J1939::kPgnSoftwareIdentification) return;
  std::string text;
  // The first byte is the number of fields.
  if (message.GetLength() > 1)
    text.assign(reinterpret_cast<const char*>(message.GetData()) + 1, message.GetLength() - 1);
  // Any reply ends the requests, even one without text, which is published as an empty string.
  m_bIdentified = true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: Software identification: <%s>",
                      m_strName.c_str(), text.c_str());
  (new CMessage<CK7W3SoftwareID>(std::make_shared<const CK7W3SoftwareID>(std::move(text))))->Publish();
}
