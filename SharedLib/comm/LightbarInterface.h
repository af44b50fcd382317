#pragma once
// The lightbar: rows of 24 LEDs (numbered 1 to 24 from the left) in the operator's line of
// sight. The external interface drives up to three units on one serial port with framed
// commands (nothing is read back); the built-in one is the control box's own lightbar.
//
// Frame: 6B D6, destination, source, payload length, 0, command (low byte first), payload,
// CRC-16/CCITT-FALSE over everything before it (high byte first).

#include <vector>

#include "SharedLib/comm/CommPort.h"
#include "host/win/WinTypes.h"

namespace lightbar {

// LED masks: bit n-1 stands for LED n.
constexpr DWORD kSegment1 = 0x7;
constexpr DWORD kSegment2 = 0x38;
constexpr DWORD kSegment3 = 0x1C0;
constexpr DWORD kCentre = 0x7E00;
constexpr DWORD kSegment5 = 0x38000;
constexpr DWORD kSegment6 = 0x1C0000;
constexpr DWORD kSegment7 = 0xE00000;
constexpr DWORD kAllLeds = 0xFFFFFF;

// Unit addresses.
constexpr BYTE kUnit1 = 0x21;
constexpr BYTE kUnit2 = 0x22;
constexpr BYTE kUnit3 = 0x23;
constexpr BYTE kAllUnits = 254;

constexpr WORD kCommandLeds = 0x0803;
constexpr WORD kCommandUnitAddress = 0x0880;

// CRC-16/CCITT-FALSE: polynomial 0x1021, most significant bit first, start 0xFFFF.
WORD Crc16(const BYTE* data, size_t size);
// A whole frame, CRC included.
std::vector<BYTE> BuildFrame(BYTE destination, BYTE source, WORD command, const std::vector<BYTE>& payload);
// The payload of an LED command: (brightness, LED number) for each LED of the mask, the
// brightness being value x 4, held at 255 when it would not fit a byte.
std::vector<BYTE> BuildLedPayload(BYTE value, DWORD mask);

}  // namespace lightbar

class CQM_LightbarInterface {
 public:
  virtual ~CQM_LightbarInterface() = default;
  virtual bool Open() = 0;
  // Every LED of the addressed unit off; the second parameter is not used.
  virtual void AllOff(BYTE address, BYTE spare = 0) = 0;
  // The LEDs of the mask lit with the value on the addressed unit, all others off.
  virtual bool SetLeds(BYTE address, BYTE value, DWORD mask) = 0;
  virtual bool SendUnitAddress(BYTE unitAddress) = 0;
};

class CQM_ExternalLightbarInterface : public CQM_LightbarInterface {
 public:
  // Port number 0 leaves the lightbar disabled. The port stays closed until Open.
  CQM_ExternalLightbarInterface(BYTE portNumber, BYTE ownIdentifier = 1);
  ~CQM_ExternalLightbarInterface() override;

  // Opens and sets up the port (38400 8N1) and switches every unit off.
  bool Open() override;
  void AllOff(BYTE address, BYTE spare = 0) override;
  // True when the whole frame was written.
  bool SetLeds(BYTE address, BYTE value, DWORD mask) override;
  bool SendUnitAddress(BYTE unitAddress) override;

 private:
  bool Send(BYTE address, WORD command, const std::vector<BYTE>& payload);
  bool Configure();

  CQM_CommPort m_port;
  BYTE m_byPortNumber;
  BYTE m_byOwnIdentifier;
};

// The control box's own lightbar: one row of LEDs, whatever the address. What it is told to light
// is kept for the presenter, which draws it beside the screen image.
class CQM_BuiltInLightbarInterface : public CQM_LightbarInterface {
 public:
  bool Open() override { return true; }
  void AllOff(BYTE address, BYTE spare = 0) override;
  bool SetLeds(BYTE address, BYTE value, DWORD mask) override;
  bool SendUnitAddress(BYTE) override { return true; }
};

// One unit of the start-up sweep: its address, the value it lights with and whether it is
// mounted the other way round.
struct CLightbarSweepUnit {
  BYTE m_byAddress;
  BYTE m_byValue;
  bool m_bInverted;
};

// One step (0 to 10) of the lightbar's start-up sweep. Steps 0 to 6 switch every unit off and
// light one segment on each unit, running from segment 1 to segment 7 on a unit whose inverted
// flag equals `direction` and the other way on the rest; steps 7 and 9 light all LEDs of every
// unit with value 15, steps 8 and 10 switch every unit off. Other steps do nothing.
void RunLightbarSweepStep(CQM_LightbarInterface& lightbar, int step, bool direction, const CLightbarSweepUnit* units,
                          size_t unitCount);
