#pragma once
// A ZB655 sonic tracer as its handler meets it on the bus: it answers the versions, serial
// number, deadband, auto-report and reporting-rate commands, measures once on the LED command,
// benches where it stands, takes a setpoint and measures on every Measure call: reading A is the
// distance to the surface less its setpoint, reading B the distance itself, both in millimetres.
// It takes a new side as detection gives one: the member-address command that carries its serial
// number selects it (another serial deselects it), and the message-identifier command then moves
// a selected sensor to the identifier given, on which it answers from then on.
// The test gives it every frame the handler sent and puts its answers on the bus. Faults are set
// by the test: commands it does not answer, a bench that finds no surface, status bits.

#include <cstdint>
#include <set>
#include <vector>

#include "devices/can/CANFrame.h"

namespace testing_zb655 {

class CEmulatedZB655 {
 public:
  // Sensor identifier 1 is the left sensor, 2 the right one, 0 a sensor on its factory identifier.
  explicit CEmulatedZB655(uint8_t sensorIdentifier) : m_uIdentifier(sensorIdentifier) {}

  // The answers to one frame sent on the sensors' command identifier.
  std::vector<CCANFrame> OnFrame(const CCANFrame& frame);
  // One measurement frame.
  std::vector<CCANFrame> Measure() const;
  // A frame from this sensor with these data bytes after its identifier byte.
  CCANFrame Frame(std::initializer_list<uint8_t> bytes) const;

  uint8_t m_uIdentifier;
  uint8_t m_uMajor = 1;
  uint8_t m_uMinor = 2;
  uint8_t m_aSerial[2] = {0x12, 0x34};
  double m_dDistance = 0.5;    // metres to the surface
  double m_dSetpoint = 0.0;    // metres; what reading A is relative to
  double m_dBenchReport = -1;  // the height a bench reports; below 0: the distance
  int m_nOffsetB = 0;          // added to reading B, millimetres
  uint8_t m_uStatusBits = 0;
  bool m_bNoReadingA = false;
  std::set<uint8_t> m_silentTo;  // commands (data byte 1) it does not answer

  // What it saw.
  bool m_bAutoReport = false;
  uint8_t m_uDeadband = 0;
  int m_nBenches = 0;
  std::vector<uint8_t> m_commands;  // data byte 1 of every command, in order
  std::vector<uint32_t> m_setpointCodes;
  bool m_bSelected = false;   // its serial came with the last member-address command
  int m_nMemberAddress = -1;  // the member address that command gave
};

}  // namespace testing_zb655
