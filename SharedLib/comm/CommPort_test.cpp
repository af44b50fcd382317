#include "SharedLib/comm/CommPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SharedLib/comm/LightbarInterface.h"
#include "SharedLib/testing/PtyPair.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string text;
  char part[4];
  for (BYTE b : bytes) {
    std::snprintf(part, sizeof part, "%02X ", b);
    text += part;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace

TEST(CommPort, OpensByNumberOrNameOnceAndAClosedPortRefusesEverything) {
  CPtyPair pty3(3), pty12(12);
  ASSERT_TRUE(pty3.Ok() && pty12.Ok());
  CQM_CommPort port;
  DCB dcb{};
  COMMTIMEOUTS timeouts{};
  char byte = 0;
  DWORD count = 0;
  EXPECT_EQ(port.Write("x", 1, &count), CQM_CommPort::kError);
  EXPECT_EQ(port.Read(&byte, 1, &count, true), CQM_CommPort::kError);
  EXPECT_FALSE(port.GetState(&dcb));
  EXPECT_FALSE(port.SetTimeouts(timeouts));
  EXPECT_FALSE(port.Purge(PURGE_RXCLEAR));
  EXPECT_FALSE(port.CheckErrors(nullptr, nullptr, true));
  EXPECT_FALSE(port.Close());

  ASSERT_TRUE(port.Open(3u, 0));
  EXPECT_EQ(port.GetPortNumber(), 3u);
  EXPECT_FALSE(port.Open(12u, 0));
  EXPECT_TRUE(port.GetState(&dcb));
  EXPECT_TRUE(port.Close());
  EXPECT_EQ(port.GetPortNumber(), 0u);
  ASSERT_TRUE(port.Open(std::string("\\\\.\\COM12"), 0));
  EXPECT_EQ(port.GetPortNumber(), 12u);
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Open(40u, 0));  // no such device

  struct Case {
    const char* name;
    unsigned number;
  } cases[] = {{"COM3:", 3}, {"COM12:", 12}, {"com105", 105}, {"\\\\.\\COM7", 7}, {"COM:", 0}, {"LPT1", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseCommPortNumber(c.name), c.number) << c.name;
}

TEST(CommPort, AReadThatChecksErrorsTracesTheLineErrorsAndStillReads) {
  CPtyPair pty(3);
  CQM_CommPort port;
  ASSERT_TRUE(port.Open(3u, 0));
  COMMTIMEOUTS timeouts{0, 0, 2000, 0, 0};
  ASSERT_TRUE(port.SetTimeouts(timeouts));
  CTraceCapture trace;
  ASSERT_TRUE(host::InjectSerialLineErrors(port.GetHandle(), CE_FRAME | CE_OVERRUN));
  pty.Send("ok");
  char buffer[2] = {};
  DWORD read = 0;
  EXPECT_EQ(port.Read(buffer, 2, &read, true), CQM_CommPort::kDone);
  EXPECT_EQ(std::string(buffer, read), "ok");
  EXPECT_TRUE(trace.Contains("COM3: Error(s) on read: CE_OVERRUN CE_FRAME \r\n") ||
              trace.Contains("COM3: Error(s) on read: CE_OVERRUN CE_FRAME "));
  // Cleared by the read: the next one traces nothing.
  EXPECT_TRUE(host::InjectSerialLineErrors(port.GetHandle(), 0));
  DWORD errors = 1;
  EXPECT_TRUE(port.CheckErrors(&errors, nullptr, true));
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(trace.Matching("Error(s) on read").size(), 1u);
}

TEST(CommPort, EveryLineErrorIsNamedInTheTraceInItsFixedOrder) {
  CPtyPair pty(4);
  CQM_CommPort port;
  ASSERT_TRUE(port.Open(4u, 0));
  CTraceCapture trace;
  ASSERT_TRUE(host::InjectSerialLineErrors(
      port.GetHandle(), CE_RXOVER | CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK | CE_TXFULL | CE_IOE | CE_MODE));
  DWORD errors = 0;
  EXPECT_TRUE(port.CheckErrors(&errors, nullptr, true));
  EXPECT_EQ(errors, 0x851Fu);
  EXPECT_EQ(trace.Count("COM4: Error(s) on read: CE_RXOVER CE_OVERRUN CE_RXPARITY CE_FRAME CE_BREAK CE_TXFULL "
                        "CE_MODE CE_IOE "),
            1u);
  // Without trace the flags are still cleared and answered, and nothing is written.
  ASSERT_TRUE(host::InjectSerialLineErrors(port.GetHandle(), CE_BREAK));
  EXPECT_TRUE(port.CheckErrors(&errors, nullptr, false));
  EXPECT_EQ(errors, static_cast<DWORD>(CE_BREAK));
  EXPECT_EQ(trace.Matching("Error(s) on read").size(), 1u);
}

TEST(CommPort, AWriteThatCannotAllGoOutAnswersShort) {
  CPtyPair pty(3);
  CQM_CommPort port;
  ASSERT_TRUE(port.Open(3u, 0));
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 50};
  ASSERT_TRUE(port.SetTimeouts(timeouts));
  const std::vector<char> flood(1 << 20, 'z');  // more than the terminal holds; nobody reads
  DWORD written = 0;
  EXPECT_EQ(port.Write(flood.data(), static_cast<DWORD>(flood.size()), &written), CQM_CommPort::kShortWrite);
  EXPECT_LT(written, flood.size());
}

TEST(Lightbar, FramesAreByteExactWithTheirCrc) {
  using namespace lightbar;
  const BYTE check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc16(check, sizeof check), 0x29B1);  // the CRC-16/CCITT-FALSE check value
  EXPECT_EQ(Hex(BuildFrame(kUnit1, 1, kCommandLeds, BuildLedPayload(10, kSegment1))),
            "6B D6 21 01 06 00 03 08 28 01 28 02 28 03 63 5C");
  EXPECT_EQ(Hex(BuildFrame(kAllUnits, 1, kCommandLeds, {})), "6B D6 FE 01 00 00 03 08 E5 77");
  EXPECT_EQ(BuildFrame(kAllUnits, 1, kCommandLeds, BuildLedPayload(10, 0)),
            BuildFrame(kAllUnits, 1, kCommandLeds, {}));
  // Brightness is value x 4, held at full rather than wrapping round to dark.
  struct Case {
    BYTE value;
    BYTE brightness;
  } cases[] = {{0, 0}, {15, 60}, {63, 252}, {64, 255}, {200, 255}};
  for (const Case& c : cases) EXPECT_EQ(BuildLedPayload(c.value, 0x1)[0], c.brightness) << int(c.value);
  const auto centre = BuildLedPayload(1, kCentre);
  ASSERT_EQ(centre.size(), 12u);
  EXPECT_EQ(centre[1], 10);
  EXPECT_EQ(centre[11], 15);
  EXPECT_EQ(BuildLedPayload(1, kAllLeds).size(), 48u);
}

TEST(Lightbar, TheExternalInterfaceOpensSwitchesOffAndSendsItsFramesOnThePort) {
  CPtyPair pty(3);
  CTraceCapture trace;
  CQM_ExternalLightbarInterface disabled(0);
  EXPECT_FALSE(disabled.Open());
  EXPECT_TRUE(trace.Contains("Lightbar disabled"));
  EXPECT_FALSE(disabled.SetLeds(0x21, 10, 7));
  EXPECT_FALSE(disabled.SendUnitAddress(0x21));

  // A port that is not on the machine is a missing lightbar, said once in the run however often
  // the lightbar is made again; a port that is there but refuses is an error every time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    CQM_ExternalLightbarInterface missing(41);
    EXPECT_FALSE(missing.Open());
  }
  EXPECT_EQ(trace.Count("Lightbar CommPort COM41: is not on this machine - no external lightbar"), 1u);
  EXPECT_FALSE(trace.Contains("FAILED"));
  {
    CQM_CommPort holder;
    ASSERT_TRUE(holder.Open(3, 0));
    CQM_ExternalLightbarInterface refused(3);
    EXPECT_FALSE(refused.Open());
    EXPECT_TRUE(trace.Contains("ERROR - Lightbar CommPort FAILED to open successfully on COM3:"));
  }

  CQM_ExternalLightbarInterface bar(3);
  ASSERT_TRUE(bar.Open());
  EXPECT_TRUE(trace.Contains("Lightbar CommPort opened on COM3:"));
  EXPECT_TRUE(trace.Contains("Lightbar CommPort opened successfully"));
  EXPECT_EQ(Hex(pty.Receive(10)), "6B D6 FE 01 00 00 03 08 E5 77");
  EXPECT_TRUE(bar.SetLeds(0x21, 10, 7));
  EXPECT_EQ(Hex(pty.Receive(16)), "6B D6 21 01 06 00 03 08 28 01 28 02 28 03 63 5C");
  EXPECT_TRUE(bar.SendUnitAddress(0x22));
  const auto address = pty.Receive(11);
  ASSERT_EQ(address.size(), 11u);
  EXPECT_EQ(Hex(std::vector<BYTE>(address.begin(), address.begin() + 9)), "6B D6 FE 01 01 00 80 08 22");

  CQM_BuiltInLightbarInterface builtIn;
  EXPECT_TRUE(builtIn.Open());
  EXPECT_TRUE(builtIn.SetLeds(0x21, 1, 1));
}

TEST(Lightbar, TheStartUpSweepRunsEachUnitFromItsOwnEnd) {
  struct CRecordingLightbar : CQM_BuiltInLightbarInterface {
    void AllOff(BYTE address, BYTE) override { calls.push_back("off " + std::to_string(address)); }
    bool SetLeds(BYTE address, BYTE value, DWORD mask) override {
      char text[48];
      std::snprintf(text, sizeof text, "%d %d %06X", address, value, static_cast<unsigned>(mask));
      calls.push_back(text);
      return true;
    }
    std::vector<std::string> calls;
  } bar;
  const CLightbarSweepUnit units[] = {{0x21, 10, false}, {0x22, 12, true}};
  RunLightbarSweepStep(bar, 0, false, units, 2);
  RunLightbarSweepStep(bar, 3, false, units, 2);
  RunLightbarSweepStep(bar, 6, true, units, 2);
  RunLightbarSweepStep(bar, 7, true, units, 2);
  RunLightbarSweepStep(bar, 10, true, units, 2);
  RunLightbarSweepStep(bar, 11, true, units, 2);
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"off 254", "33 10 000007", "34 12 E00000",  //
                                                 "off 254", "33 10 007E00", "34 12 007E00",  //
                                                 "off 254", "33 10 000007", "34 12 E00000",  //
                                                 "254 15 FFFFFF", "off 254"}));
}
