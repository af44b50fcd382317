/*
 * Runs both report functions over tables of codes and checks the returned reaction together with
 * the trace line. The cases include codes with a row, codes without one and codes whose row has no
 * text. Each case makes its own trace capture, so that it is judged on its own output.
 */
#include "devices/handlers/QYJStatusCodes.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/testing/TraceCapture.h"

namespace {

using R = EQYJStatusReaction;

// The code's one line, or no status line at all when line is empty.
void ExpectLine(const CTraceCapture& trace, const char* line, int code) {
  if (*line) {
    // Exactly one, so a line written twice fails as well as a missing one.
    EXPECT_EQ(trace.Count(line), 1u) << code;
  } else {
    // Both tables' texts and both fallback formats contain "status", so a count of zero rules out
    // the fallback line too.
    EXPECT_EQ(trace.Count("status"), 0u) << code;
  }
}

TEST(QYJStatusCodes, InstrumentCodes) {
  struct Case {
    int code;
    bool compensatorCommand;
    R reaction;
    const char* line;  // empty: no line
  };
  // Codes 0 and 1 appear with both flag values. Code 3 has no row and takes the fallback line,
  // while 240 has a row without text and stays silent.
  const Case cases[] = {
      {0, true, R::eCompensatorOff, "VQZ status: Compensator off"},
      {0, false, R::eNone, "VQZ status: Compensator off"},
      {1, true, R::eCompensatorOn, "VQZ status: Compensator on"},
      {1, false, R::eCompensatorOutOfRange, "VQZ status: Compensator out of range"},
      {3, false, R::eNone, "VQZ status: 3"},
      {8, false, R::eBatteryLow, "VQZ status: Battery low"},
      {158, false, R::eTargetNotFound, "VQZ status: Target not found"},
      {159, false, R::eTargetLockedOn, "VQZ status: Target locked on"},
      {161, false, R::eTargetLost, "VQZ status: Target lost"},
      {233, false, R::eCompensatorOutOfRange, "VQZ status:Compensator calibration not possible"},
      {240, false, R::eNone, ""},
      {248, false, R::eNone, "VQZ status: Not locked on target"},
  };
  for (const Case& c : cases) {
    CTraceCapture trace;
    EXPECT_EQ(ReportInstrumentStatus(c.code, c.compensatorCommand), c.reaction) << c.code;
    ExpectLine(trace, c.line, c.code);
  }
  // Logging and remembering are separate: 0 is logged but not remembered, 240 is neither, and 158
  // is both.
  EXPECT_FALSE(IsRememberedInstrumentStatus(0));
  EXPECT_FALSE(IsRememberedInstrumentStatus(240));
  EXPECT_TRUE(IsRememberedInstrumentStatus(158));
}

TEST(QYJStatusCodes, RadioCodes) {
  struct Case {
    int code;
    R reaction;
    const char* line;
  };
  // For the radio, 0 is the silent code and 5 the one without a row.
  const Case cases[] = {
      {0, R::eNone, ""},
      {1, R::eNone, "Radio status: Ready"},
      {3, R::eRadioOff, "Radio status: No carrier"},
      {7, R::eRadioOff, "Radio status: Channel busy, no connection"},
      {14, R::eRadioOff, "Radio status: Invalid channel number"},
      {5, R::eNone, "Radio status: 5"},
  };
  for (const Case& c : cases) {
    CTraceCapture trace;
    EXPECT_EQ(ReportRadioStatus(c.code), c.reaction) << c.code;
    ExpectLine(trace, c.line, c.code);
  }
}

}  // namespace
