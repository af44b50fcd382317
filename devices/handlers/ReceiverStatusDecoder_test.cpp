/*
 * Feeds hand-built receiver status records to DecodeReceiverStatus and checks the three things
 * that come out: the mask of handled bits, the lines in the trace and the warnings for the
 * operator. The fixture installs a registry, a small string module and a warning sink as global
 * state before each test and takes them out again after it, so tests do not see each other's
 * settings. Both decoder tests walk a table of cases. The last test stands apart and checks how a
 * diagnostic record is copied into CGPSDiagnosticInfo.
 */
#include "devices/handlers/ReceiverStatusDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/sensors/GPSDiagnosticInfo.h"
#include "host/resources/ResourceModule.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// One call of the warning sink. Title and text stay resource ids, while whatToDo arrives as
// finished text.
struct SWarning {
  UINT title;
  UINT text;
  std::string whatToDo;
};

class ReceiverStatusDecoderTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_registry.BuildSections(24, false);
    m_registry.ValidateEntries(false);
    SetApplicationRegistry(&m_registry);
    // These strings are the pieces of the whatToDo text, so the tests can compare it word for
    // word. Title and text are checked as ids and need no entry here.
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({
        {44, "Please contact your site manager.\n\n"},
        {2275, "Continued operation may give poor results. "},
        {20509, "Press OK to continue."},
    }));
    // The sink captures this, so it must not outlive the fixture; TearDown replaces it with null.
    SetReceiverStatusWarningSink([this](UINT title, UINT text, const std::string& whatToDo) {
      m_warnings.push_back({title, text, whatToDo});
    });
  }
  void TearDown() override {
    SetReceiverStatusWarningSink(nullptr);
    host::SetCurrentResourceModule(nullptr);
    SetApplicationRegistry(nullptr);
  }

  void SetRadio(bool controlBoxGGA, LONG radio) {
    CKelvorRegKey* key = GetRadioSettingsKey();
    // A missing key is a fatal failure and returns here, before the pointer is used.
    ASSERT_NE(key, nullptr);
    key->SetBool(regid::Radio::ControlBoxGGA, controlBoxGGA, eLogNever);
    key->SetByte(regid::Radio::Radio, radio, eLogNever);
  }

  // Members are built in this order and destroyed in reverse, so the temporary hive exists before
  // the registry and outlasts it.
  CTemporaryHive m_hive;
  CRegistry m_registry;
  CTraceCapture m_trace;
  std::vector<SWarning> m_warnings;
};

// The zero defaults let a case name just the fields it is about.
CGPSReceiverStatus Status(uint16_t flags, uint8_t reason = 0, uint32_t crash = 0, uint8_t other = 0) {
  CGPSReceiverStatus status;
  status.m_wStatusFlags = flags;
  status.m_bRebootReason = reason;
  status.m_dwCrashCode = crash;
  status.m_bOtherCode = other;
  return status;
}

}  // namespace

// The flags decide what is reported. With flags 0 a reboot reason and crash code log nothing, and
// reason 7 is logged with bit 0x0001 but not with 0x0040.
TEST_F(ReceiverStatusDecoderTest, EachReportLogsItsLinesAndAnswersTheHandledBits) {
  struct SCase {
    const char* name;
    CGPSReceiverStatus status;
    // Bits the decoder answers for, which may be fewer than were set: 0x8C10 goes in and 0x8C00
    // comes back, because bit 0x0010 is not handled.
    uint16_t handled;
    std::vector<std::string> lines;   // each written
    std::vector<std::string> absent;  // none written
  };
  const SCase cases[] = {
      {"empty report", Status(0, 2, 0x70000001), 0, {}, {"GPS Receiver Status"}},
      {"bit 4 alone", Status(0x0010), 0, {}, {"GPS Receiver Status"}},
      {"antenna",
       Status(0x1000),
       0x1000,
       {"GPS Receiver Status: Unrecognized antenna type in corrections (Master).",
        "GPS Receiver Status (Master): Additional bits set: 0x1000"},
       {}},
      {"crash in the radio range",
       Status(0x0001, 2, 0x7008ABCD),
       0x0001,
       {"GPS Receiver Status: Rebooted (Master).",
        "GPS Receiver Status (Master) : Rebooted due to receiver crash. (Radio Failure)"},
       {}},
      {"unknown crash code",
       Status(0x0004, 2, 0x12345678),
       0x0004,
       {"GPS Receiver Status: Hard Reset (Master).", "Rebooted due to receiver crash. (Reason unknown)"},
       {}},
      {"named crash code",
       Status(0x0100, 2, 0xE0000004),
       0x0100,
       {"GPS Receiver Status: Slave Crashed.", "Rebooted due to receiver crash. (zero divide)"},
       {}},
      {"unknown reboot reason",
       Status(0x0001, 7),
       0x0001,
       {"GPS Receiver Status (Master) : Rebooted due to unknown reason. (0x7)"},
       {}},
      {"reboot reason without a restart bit",
       Status(0x0040, 7),
       0x0040,
       {"GPS Receiver Status: Recovered from SPI Busy (Master)."},
       {"Rebooted due to"}},
      {"power failure",
       Status(0x0001, 1),
       0x0001,
       {"GPS Receiver Status (Master): Rebooted due to power failure/normal reboot."},
       {}},
      {"other code and additional bits",
       Status(0x8C00 | 0x0010, 0, 0, 0x5A),
       0x8C00,
       {"GPS Receiver Status (Master): Additional bits set: 0xc00",
        "GPS Receiver Status (Master) : Other Code set to 0x5a"},
       {}},
      {"every named line",
       Status(0x03EF),
       0x03EF,
       {"Rebooted (Slave).", "Slave Upgrade Succeeded.", "Slave Connection Failed.",
        "CAN Bus off Recovered from (Master).", "Base Position Changed (Master)."},
       {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a line logged by an earlier row could satisfy this row or break its absent
    // list.
    m_trace.Clear();
    EXPECT_EQ(DecodeReceiverStatus(c.status, "Master", true), c.handled);
    for (const std::string& line : c.lines) EXPECT_TRUE(m_trace.Contains(line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(m_trace.Contains(line)) << line;
  }
}

// Bit 0x0200 warns unless it is suppressed or the base is our own, which takes both controlBoxGGA
// and radio 1. The rows with one of the two, such as gga true with radio 0, still warn.
TEST_F(ReceiverStatusDecoderTest, TheOperatorIsWarnedOfBaseStationTroubleUnlessTheBaseIsOurs) {
  struct SCase {
    bool suppress;
    bool controlBoxGGA;
    LONG radio;
    bool warned;
  };
  const SCase cases[] = {
      {true, false, 0, false}, {false, true, 1, false}, {false, false, 0, true},
      {false, true, 0, true},  {false, false, 1, true}, {true, true, 1, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "suppress " << c.suppress << " gga " << c.controlBoxGGA << " radio " << c.radio);
    SetRadio(c.controlBoxGGA, c.radio);
    m_warnings.clear();
    // The bit counts as handled whether or not a warning is shown.
    EXPECT_EQ(DecodeReceiverStatus(Status(0x0200), "Slave", c.suppress), 0x0200);
    // Fatal on a wrong count, because the lines below index the first warning.
    ASSERT_EQ(m_warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(m_warnings[0].title, 1162u);
      EXPECT_EQ(m_warnings[0].text, 2274u);
      // String 2275 followed by string 20509. The space between the sentences belongs to the first
      // string.
      EXPECT_EQ(m_warnings[0].whatToDo, "Continued operation may give poor results. Press OK to continue.");
    }
  }
  // An unrecognised base antenna always warns, whatever the radio and the suppression say.
  SetRadio(true, 1);
  m_warnings.clear();
  DecodeReceiverStatus(Status(0x1000), "Slave", true);
  ASSERT_EQ(m_warnings.size(), 1u);
  EXPECT_EQ(m_warnings[0].title, 1162u);
  EXPECT_EQ(m_warnings[0].text, 4200u);
  EXPECT_EQ(m_warnings[0].whatToDo, "Please contact your site manager.\n\nPress OK to continue.");
}

TEST_F(ReceiverStatusDecoderTest, DiagnosticInfoCarriesNullForRecordsThatWereNotCopied) {
  CGPSPositionDiagnosticsData diagnostics(1, 0, 100);
  diagnostics.m_bSatellitesUsed = 9;
  CGPSDiagnosticInfo info;
  info.m_pFirstDiagnostics = CGPSDiagnosticInfo::CopyOf(&diagnostics);
  // The type is spelled out because nullptr gives the template nothing to deduce it from.
  info.m_pSecondDiagnostics = CGPSDiagnosticInfo::CopyOf<CGPSPositionDiagnosticsData>(nullptr);
  ASSERT_NE(info.m_pFirstDiagnostics, nullptr);
  // A different address with the same content shows that the record was copied, not referenced.
  EXPECT_NE(info.m_pFirstDiagnostics.get(), &diagnostics);
  EXPECT_EQ(info.m_pFirstDiagnostics->m_bSatellitesUsed, 9);
  EXPECT_EQ(info.m_pSecondDiagnostics, nullptr);
  // Never assigned in this test, so this checks the default value.
  EXPECT_EQ(info.m_pFirstDataLink, nullptr);
  EXPECT_EQ(info.m_nFirstPositionType, 0);
}
