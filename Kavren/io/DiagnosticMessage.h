#pragma once
// The paving program's J1939 diagnostic message: priority 6, PGN 0xFFD9 to everyone (identifier
// 0x18FFD9FE before the sending stack puts in its own address), data byte 0 the letter 'C' (67),
// byte 1 the diagnostic kind, then 32-bit floats and 16-bit words, least significant byte first. At most 1785 data
// bytes; an append that would pass that is dropped. The control box handler sends it.

#include <cstdint>

#include "devices/j1939/J1939Message.h"

class CJ1939DiagnosticMessage : public CJ1939Message {
 public:
  static constexpr uint32_t kPgn = 0xFFD9;
  static constexpr uint8_t kLeadingByte = 67;
};

namespace kavren {

enum EDiagnosticKind : uint8_t {
  eKerbAndGutterPositioningDiagnostics = 1,
  eDebugPositions = 2,
  eScreedModelData = 3,
  eCalibrationMeasurements = 4,
};

class CDiagnosticMessageBuilder {
 public:
  explicit CDiagnosticMessageBuilder(EDiagnosticKind kind);

  // Appends the value as a 32-bit float; dropped whole when it would not fit.
  CDiagnosticMessageBuilder& AddFloat(float value);
  // Appends the value as two bytes, least significant first; dropped whole when it would not fit.
  CDiagnosticMessageBuilder& AddUInt16(uint16_t value);
  const CJ1939DiagnosticMessage& GetMessage() const { return m_message; }
  // Publishes a copy synchronously for the control box handler to send.
  void Publish() const;

 private:
  CJ1939DiagnosticMessage m_message;
};

}  // namespace kavren
