// The dial-up manager's state runs and its handling of repeated disconnect codes, driven by hand
// on the test's thread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/RASManager.h"
#include "settings/schema/MachineCodes.h"

namespace {

namespace MA = regid::MachineApplication;
using RAS::CRASManager;

class RASManagerStates : public ::testing::Test {
 protected:
  // The state texts are debug lines of the "RAS" category.
  RASManagerStates() { SetTraceThreshold(RAS::RASTraceCategory(), 0); }
  ~RASManagerStates() override { SetTraceThreshold(RAS::RASTraceCategory(), 1); }
  void SetWireless(bool enabled, int radioType) {
    m_registry.Set(ESection::eMachineApplication, MA::WirelessCommsEnabled, enabled);
    m_registry.SetByte(ESection::eMachineApplication, MA::WirelessCommsRadioType, radioType);
  }
  CMachineTestRegistry m_registry{eDozer};
};

// Each state's run: where it goes, the wait it sets and the text it logs.
TEST_F(RASManagerStates, StateRunsGoWhereTheTableSays) {
  SetWireless(true, 2);
  CRASManager manager(nullptr);
  struct Case {
    int from;
    int to;
  };
  for (const Case c : {Case{RAS::eRetry, RAS::eConnecting}, Case{RAS::eDisconnecting, RAS::eDisconnected},
                       Case{RAS::eRestart, RAS::eStartup}, Case{RAS::eDisconnected, RAS::eInactive}}) {
    manager.SetState(c.from, 0);
    manager.RunState();
    EXPECT_EQ(manager.GetState(), c.to) << c.from;
  }
  for (const int waiting : {RAS::eWaitingForThread, RAS::eWaitingForDial}) {
    manager.SetState(waiting, 0);
    manager.RunState();
    EXPECT_EQ(manager.GetState(), waiting);
    EXPECT_EQ(manager.GetWait(), 1000u);
  }
  manager.SetState(RAS::eDialling, 7);
  manager.RunState();
  EXPECT_EQ(manager.GetState(), RAS::eDialling);
  EXPECT_EQ(manager.GetWait(), 7u);
  for (const char* text : {"Retrying connection", "Disconnecting", "Disconnected", "Waiting for thread start",
                           "Waiting for dial", "Dialing"})
    EXPECT_TRUE(m_registry.Log().Contains(text)) << text;
}

// A refused dial entry is an error line, not a debug line, and leaves the manager inactive.
TEST_F(RASManagerStates, FailedDialParametersMakeTheManagerInactive) {
  SetWireless(true, 3);
  RAS::CDialUpService service;
  service.m_fnSetEntryDialParams = [](const std::string&, const std::string&, const std::string&) { return false; };
  CRASManager manager(nullptr, service);
  manager.RunState();
  EXPECT_EQ(manager.GetState(), RAS::eInactive);
  const auto lines = m_registry.Log().Matching("SetEntryDialParams failure. Status = ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERROR -"), std::string::npos) << lines[0];
}

// A connection notification forgets the last disconnect code, so the same code after it is logged again.
TEST_F(RASManagerStates, AConnectionForgetsTheLastDisconnectCode) {
  SetWireless(true, 2);
  CRASManager manager(nullptr);
  for (const unsigned state : {0x2001u, 0x2001u, 0x2000u, 0x2001u}) manager.OnDialEvent(state, 678);
  EXPECT_EQ(m_registry.Log().Count("Disconnecting message. Code=678"), 2u);
  EXPECT_EQ(manager.GetState(), RAS::eRetry);
}

}  // namespace
