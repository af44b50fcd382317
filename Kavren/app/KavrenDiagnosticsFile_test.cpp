/*
 * Checks the diagnostics text against one fixture of known facts. The first test compares the
 * complete output, which fixes the order of the sections, the blank lines and the line ends. The
 * second changes a single fact per case and looks only for the fragment that must appear or must
 * be gone. A change to the fixture therefore affects the expectations of both tests.
 */
#include "Kavren/app/KavrenDiagnosticsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavren {
namespace {

// Single-digit day, minute and second show the zero padding, while the hour stays unpadded:
// 9:05:03. The 90 guidance minutes come out as 1.5 hours.
CDiagnosticsFacts Fixture() {
  CDiagnosticsFacts f;
  f.m_nYear = 2026;
  f.m_nMonth = 3;
  f.m_nDay = 7;
  f.m_nHour = 9;
  f.m_nMinute = 5;
  f.m_nSecond = 3;
  f.m_strManufacturer = "Quenrix";
  f.m_strSystemInformation = "Program Version = 1.2\r\n";
  f.m_freeCardBytes = 123456;
  f.m_dGuidanceMinutes = 90;
  f.m_nMachineType = 1;
  f.m_strMachineName = "Paver 7 \xE9";  // 8-bit text, written as it is
  f.m_nLightbarType = 2;
  // The three devices cover the listing rules: required but absent is listed, optional but present
  // is listed and marked, optional and absent is skipped. The empty status and loader version of
  // the second show that empty fields leave no label behind.
  f.m_devices = {
      {"Screed Slope Sensor", true, false, "Connected", "1.02", "0.9"},
      {"Machine Radio", false, true, "", "3.4", ""},
      {"Left Mast Sensor", false, false, "Not Found", "", ""},  // optional and absent: left out
  };
  return f;
}

TEST(KavrenDiagnosticsFileTest, TheWholeFileOfAFixtureDeviceList) {
  EXPECT_EQ(BuildDiagnosticsText(Fixture()),
            "Kavren Diagnostics file Revision: 1.2\r\n"
            "Kavren Diagnostics file created on Mar 07, 2026 at 9:05:03.\r\n"
            "\r\n"
            "\r\n"
            "------------------------------------\r\n"
            "|  System Information              |\r\n"
            "------------------------------------\r\n"
            "Product Manufacturer = Quenrix\r\n"
            "Program Version = 1.2\r\n"
            "Datacard Free Space = 123456 bytes\r\n"
            "Guidance Hours: 1.5\r\n"
            "\r\n\r\n\r\n\r\n"
            "------------------------------------\r\n"
            "|  Device Firmware Information     |\r\n"
            "------------------------------------\r\n"
            "Machine Type = Asphalt Paver\r\n"
            "Machine Name = Paver 7 \xE9\r\n"
            "Lightbars = Enabled\r\n"
            "Screed Slope Sensor, Status = Connected, Application Firmware = 1.02, Loader Firmware = 0.9\r\n"
            "Machine Radio (optional), Application Firmware = 3.4\r\n");
}

TEST(KavrenDiagnosticsFileTest, EdgeCases) {
  struct CCase {
    const char* m_szName;
    void (*m_change)(CDiagnosticsFacts&);
    std::string m_strPresent;  // empty: nothing to look for
    std::string m_strAbsent;
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in CCase.
  // Some absent texts are what a broken build would print: 3000000000 squeezed into a signed
  // 32-bit count is 3000000000 - 4294967296 = -1294967296. For the long name, 64 letters directly
  // followed by ", Status" together with no run of 65 pins the cut exactly.
  const std::vector<CCase> cases = {
      {"no machine name", [](CDiagnosticsFacts& f) { f.m_strMachineName.clear(); }, "", "Machine Name"},
      {"kerb machine: no lightbars line", [](CDiagnosticsFacts& f) { f.m_nMachineType = 0; },
       "Machine Type = Curb & Gutter\r\n", "Lightbars"},
      {"lightbars off", [](CDiagnosticsFacts& f) { f.m_nLightbarType = 0; }, "Lightbars = Disabled\r\n", ""},
      {"month 13", [](CDiagnosticsFacts& f) { f.m_nMonth = 13; }, "created on XXX 07, 2026", ""},
      {"another machine type", [](CDiagnosticsFacts& f) { f.m_nMachineType = 5; }, "Machine Type = Unknown\r\n",
       "Lightbars"},
      {"no card space known", [](CDiagnosticsFacts& f) { f.m_freeCardBytes.reset(); }, "", "Datacard"},
      {"card space beyond a 32-bit count is written whole",
       [](CDiagnosticsFacts& f) { f.m_freeCardBytes = 3000000000; }, "Datacard Free Space = 3000000000 bytes\r\n",
       "-1294967296"},
      {"a device cannot add a line of its own",
       [](CDiagnosticsFacts& f) { f.m_devices[0].m_strStatus = "OK\r\nMachine Type = Forged"; },
       "Status = OK  Machine Type = Forged, Application", "\r\nMachine Type = Forged"},
      {"a long device name is cut", [](CDiagnosticsFacts& f) { f.m_devices[0].m_strName = std::string(200, 'N'); },
       std::string(64, 'N') + ", Status", std::string(65, 'N')},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    // A fresh fixture for each case, so that no change carries over into the next.
    CDiagnosticsFacts facts = Fixture();
    c.m_change(facts);
    const std::string text = BuildDiagnosticsText(facts);
    if (!c.m_strPresent.empty()) {
      EXPECT_NE(text.find(c.m_strPresent), std::string::npos) << text;
    }
    // The guard is needed: find with an empty string returns 0, not npos, so a case without an
    // absent text would fail.
    if (!c.m_strAbsent.empty()) {
      EXPECT_EQ(text.find(c.m_strAbsent), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kavren
