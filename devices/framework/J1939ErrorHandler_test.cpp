// The parts that J1939 device handlers embed: the fault-code handler and the heading averager.
#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/framework/HeadingAverager.h"
#include "devices/framework/J1939ErrorHandler.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::MakeFrame;

CJ1939Message Message(uint32_t id, std::initializer_list<uint8_t> bytes, DWORD time = 0) {
  CJ1939Message message = CJ1939Message::FromFrame(MakeFrame(id, bytes));
  message.m_dwTime = time;
  return message;
}

// Raises the level of code 5, as the device-specific handlers do for the codes that matter.
class CRaisingErrorHandler : public CJ1939ErrorHandler {
 public:
  using CJ1939ErrorHandler::CJ1939ErrorHandler;
  CDeviceError DescribeFault(const CJ1939Message& message) override {
    CDeviceError error = CJ1939ErrorHandler::DescribeFault(message);
    if (error.m_bFaultCode == 5) error.m_lLevel = eTraceError;
    return error;
  }
};

TEST(J1939ErrorHandlerTest, OnlyTheDevicesThreeByteReportsAreFaults) {
  CDeviceTexts texts;
  CTraceCapture trace;
  CPublishedMessages<CDeviceError> published;
  CJ1939ErrorHandler handler("Pitch", CJ1939ErrorHandler::kErrorDetectedText, 0x80);
  struct Case {
    const char* what;
    CJ1939Message message;
    bool fault;
  };
  const Case cases[] = {
      // priority 6, PGN 0xFFCD from 0x80; bytes: fault code (bit 7 not part of it), kind, device id
      {"kind 0x80", Message(0x18FFCD80, {0x85, 0x80, 0x80}), true},
      {"kind 0x40", Message(0x18FFCD80, {0x03, 0x40, 0x80}), true},
      {"kind 0x20", Message(0x18FFCD80, {0x85, 0x20, 0x80}), false},
      {"another device id", Message(0x18FFCD80, {0x85, 0x80, 0x81}), false},
      {"four bytes", Message(0x18FFCD80, {0x85, 0x80, 0x80, 0x00}), false},
      {"two bytes", Message(0x18FFCD80, {0x85, 0x80}), false},
      {"PGN 0xFFCE", Message(0x18FFCE80, {0x85, 0x80, 0x80}), false},
      {"data page 1", Message(0x19FFCD80, {0x85, 0x80, 0x80}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(handler.ProcessMessage(c.message), c.fault);
  }
  const CDeviceError error = handler.DescribeFault(cases[0].message);
  EXPECT_EQ(error.m_strText, "Pitch error detected");
  EXPECT_EQ(error.m_bFaultCode, 5);
  EXPECT_EQ(error.m_lLevel, eTraceInfo);
  EXPECT_EQ(error.m_dwIdentity, 0x80u);
  EXPECT_TRUE(trace.Contains("- Pitch: reported fault code: 5; Pitch error detected"));
  EXPECT_EQ(published.Count(), 0u);  // level 1 is only logged

  CRaisingErrorHandler raising("Roll", CJ1939ErrorHandler::kErrorDetectedText, 0x81);
  raising.SetIdentity(0x82, "Mainfall");
  EXPECT_TRUE(raising.ProcessMessage(Message(0x18FFCD82, {0x05, 0x80, 0x82})));
  EXPECT_FALSE(raising.ProcessMessage(Message(0x18FFCD82, {0x05, 0x80, 0x81})));
  ASSERT_EQ(published.Count(), 1u);
  EXPECT_EQ(published.Messages()[0].m_strText, "Mainfall error detected");
  EXPECT_TRUE(trace.Contains("ERROR - Mainfall: reported fault code: 5; Mainfall error detected"));
}

TEST(J1939ErrorHandlerTest, TheTemplateTakesTheCodesInHexadecimal) {
  host::SetCurrentResourceModule(ui::testing::MakeStringModule({{30001, "%1: code %2 kind %3"}}));
  CJ1939ErrorHandler handler("Pitch", 30001, 0x80);
  const std::string full = handler.DescribeFault(Message(0x18FFCD80, {0x85, 0x40, 0x80})).m_strText;
  const std::string shortOne = handler.DescribeFault(Message(0x18FFCD80, {0x8A})).m_strText;
  host::SetCurrentResourceModule(nullptr);
  EXPECT_EQ(full, "Pitch: code 0x05 kind 0x40");
  EXPECT_EQ(shortOne, "Pitch: code 0x0A kind 0x00");  // byte 1 missing: 0
}

TEST(HeadingAveragerTest, RawHeadingsAreReportedAndOnlyValidOnesAveraged) {
  CTraceCapture trace;
  std::vector<CTypicalSensorData> readings;
  CHeadingAverager averager(
      [&](const CSensorData& r) { readings.push_back(static_cast<const CTypicalSensorData&>(r)); }, false, 60);
  struct Case {
    const char* what;
    std::initializer_list<uint8_t> bytes;  // byte 1-2 raw heading (0.0001 rad), byte 7 bits 0-1 status
    bool reported;
    double value;
    bool valid;
  };
  const Case cases[] = {
      {"62831 is the largest valid", {0x00, 0x6F, 0xF5, 0, 0, 0, 0, 0x00}, true, 6.2831, true},
      {"62832 is invalid", {0x00, 0x70, 0xF5, 0, 0, 0, 0, 0x00}, true, 6.2832, false},
      {"0xFFFF is invalid", {0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0x01}, true, 6.5535, false},
      {"status 1 is a reading", {0x00, 0x10, 0x27, 0, 0, 0, 0, 0x01}, true, 1.0, true},
      {"status 2: nothing", {0x00, 0x10, 0x27, 0, 0, 0, 0, 0x02}, false, 0, false},
      {"status 3: no value", {0x00, 0x10, 0x27, 0, 0, 0, 0, 0xFF}, true, CTypicalSensorData::kNoValue, false},
      {"short message: status 0", {0x00, 0x20, 0x4E}, true, 2.0, true},
  };
  averager.StartAveraging(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    readings.clear();
    // priority 3, PGN 0xFF00 from 0x80 at 100 ms
    averager.ProcessHeading(Message(0x0CFF0080, c.bytes, 100));
    ASSERT_EQ(readings.size(), c.reported ? 1u : 0u);
    if (!c.reported) continue;
    EXPECT_EQ(readings[0].GetKind(), 60);
    EXPECT_EQ(readings[0].GetTimeStamp(), 100u);
    EXPECT_DOUBLE_EQ(readings[0].m_dValue, c.value);
    EXPECT_EQ(readings[0].m_bValid, c.valid);
  }
  EXPECT_TRUE(trace.Contains("Invalid heading from sensor: f570"));
  EXPECT_TRUE(trace.Contains("Invalid heading from sensor: ffff"));

  readings.clear();
  EXPECT_FALSE(averager.CheckAveraging(4999));
  EXPECT_TRUE(averager.CheckAveraging(5000));
  EXPECT_FALSE(averager.CheckAveraging(6000));  // stopped
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0].GetStatus(), eSensorDataAveraged);
  EXPECT_EQ(readings[0].GetTimeStamp(), 5000u);
  EXPECT_EQ(readings[0].m_average.m_dwCount, 3u);  // 6.2831, 1.0 and 2.0; the invalid ones are left out
  EXPECT_DOUBLE_EQ(readings[0].m_average.GetMean(), (6.2831 + 1.0 + 2.0) / 3);
  EXPECT_TRUE(trace.Contains("NMEA Compass heading average,3,"));
}

}  // namespace
