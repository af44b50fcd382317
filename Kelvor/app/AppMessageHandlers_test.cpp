#include "Kelvor/app/AppMessageHandlers.h"

#include <gtest/gtest.h>

#include "Kelvor/app/ProductIdentity.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

class CFakeHost : public CAppMessageHandlerHost {
 public:
  void UpdateInformationWindows() override { m_calls.push_back("update"); }
  void RefreshDisplayLines() override { m_calls.push_back("refresh"); }
  int GetVerticalGuidanceMethod() override { return m_nMethod; }
  void RecreateModulesForConfigurationChange() override { m_calls.push_back("recreate"); }
  void PassConfigurationChangeToDisplayLines(const std::shared_ptr<const CConfigurationChangeMessage>& message) override {
    m_calls.push_back("lines " + std::to_string(message->GetEvent()));
  }
  void PassConfigurationChangeToInformationWindow(int window, unsigned int change) override {
    m_calls.push_back("window " + std::to_string(window) + " " + std::to_string(change));
  }
  bool TakeSystemScreenSnap(std::string* picture, std::string* description) override {
    m_calls.push_back("snap");
    *picture = "\\SystemSnap\\Screen.gif";
    *description = "run screen";
    return true;
  }
  int ShowMessageBox(UINT titleId, UINT textId, UINT whatToDoId) override {
    m_calls.push_back("box " + std::to_string(titleId) + " " + std::to_string(textId) + " " + std::to_string(whatToDoId));
    return 1;
  }
  void PlayBeep(int pattern) override { m_calls.push_back("beep " + std::to_string(pattern)); }
  void StartShutdown(bool exitAfterShutdown) override {
    m_calls.push_back(exitAfterShutdown ? "shutdown and exit" : "shutdown");
  }
  std::string GetRegistryKeyName() override { return "KelvorHandlersTest"; }
  void LoadLanguageResources() override { m_calls.push_back("load language"); }

  Calls m_calls;
  int m_nMethod = 2;
};

// Records published run-screen events into the host's call list, so their order shows.
class CUIEventRecorder : public CMessageTrigger {
 public:
  using Payload = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  explicit CUIEventRecorder(Calls* calls) : m_pCalls(calls) { SubscribeToMessage<Payload>(this); }
  ~CUIEventRecorder() override { UnsubscribeFromMessage<Payload>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const Payload> payload) override {
    m_pCalls->push_back("ui event " + std::to_string(payload->GetEvent()) + " " + std::to_string(payload->GetParam()));
  }

 private:
  Calls* m_pCalls;
};

std::shared_ptr<const CConfigurationChangeMessage> Change(unsigned int change) {
  return MakePooled<CConfigurationChangeMessage>(
      CConfigurationChangeMessage{static_cast<EConfigurationChange>(change), 0});
}

Calls WindowsFor(unsigned int change) {
  Calls calls{"lines " + std::to_string(change)};
  for (int window : {5, 6, 1, 0, 2, 4, 3}) calls.push_back("window " + std::to_string(window) + " " + std::to_string(change));
  return calls;
}

Calls Concat(Calls first, const Calls& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class AppMessageHandlers : public ::testing::Test {
 protected:
  CFakeHost m_host;
  CAppMessageHandlers m_handlers{m_host};
};

TEST_F(AppMessageHandlers, ConfigurationChangesReachTheWindowsInOrderAfterTheirOwnAction) {
  const std::pair<unsigned int, Calls> cases[] = {
      {6, {"update"}}, {47, {"recreate"}}, {15, {}}, {46, {}}};
  for (const auto& [change, own] : cases) {
    m_host.m_calls.clear();
    m_handlers.OnConfigurationChange(Change(change));
    EXPECT_EQ(m_host.m_calls, Concat(own, WindowsFor(change))) << "change " << change;
  }
}

TEST_F(AppMessageHandlers, GuidanceChangeRefreshesTheLinesOnlyWhenTheMethodChanged) {
  m_handlers.OnConfigurationChange(Change(18));
  EXPECT_EQ(m_host.m_calls, Concat({"refresh", "update"}, WindowsFor(18))) << "the first change always refreshes";
  m_host.m_calls.clear();
  m_handlers.OnConfigurationChange(Change(18));
  EXPECT_EQ(m_host.m_calls, WindowsFor(18)) << "same method";
  m_host.m_calls.clear();
  m_host.m_nMethod = 4;
  m_handlers.OnConfigurationChange(Change(18));
  EXPECT_EQ(m_host.m_calls, Concat({"refresh", "update"}, WindowsFor(18)));
}

TEST_F(AppMessageHandlers, FatalEventsLogWarnTheScreensShowTheirBoxAndShutDown) {
  struct Case {
    unsigned int event;
    const char* logLine;
    Calls calls;
  };
  const Case cases[] = {
      {115, "ERROR - Event raised: eCANPortFailedToOpen",
       {"ui event 78 1", "box 43 45 4105", "shutdown"}},
      {116, "ERROR - Event raised: eKelvorIOManagerThreadWontDie",
       {"ui event 78 1", "box 4202 45 4105", "shutdown"}},
      {117, "ERROR - Event raised: eLowMemory",
       {"ui event 78 1", "beep 4", "box 4202 1611 1612", "shutdown and exit"}},
  };
  for (const Case& c : cases) {
    CTraceCapture trace;
    m_host.m_calls.clear();
    {
      CUIEventRecorder recorder(&m_host.m_calls);
      m_handlers.OnSimpleUIEvent(c.event, 0);
    }
    EXPECT_EQ(m_host.m_calls, c.calls) << "event " << c.event;
    EXPECT_TRUE(trace.Contains(c.logLine)) << "event " << c.event;
    EXPECT_TRUE(trace.Contains(c.event == 117 ? "^^^^^^ RESTARTING! ^^^^^^" : "^^^^^^^^^^ CAUSING FATAL ERROR! ^^^^^^^^^^^^"));
  }
}

TEST_F(AppMessageHandlers, OtherEventsAndOptionChanges) {
  m_handlers.OnSimpleUIEvent(100, 0);
  EXPECT_EQ(m_host.m_calls, Calls{"snap"});
  m_host.m_calls.clear();
  for (unsigned int event : {0u, 78u, 114u, 118u, 148u}) m_handlers.OnSimpleUIEvent(event, 1);
  EXPECT_TRUE(m_host.m_calls.empty());
  m_handlers.OnOptionsChange(0);
  EXPECT_EQ(m_host.m_calls, Calls{"update"});
}

TEST_F(AppMessageHandlers, LanguageChangeIsStoredBeforeTheResourcesAreReloaded) {
  CTemporaryHive hive;
  EXPECT_TRUE(m_handlers.OnLanguageChange("\\Kelvor\\French_Language.dll"));
  EXPECT_EQ(GetSelectedLanguage("KelvorHandlersTest"), "\\Kelvor\\French_Language.dll");
  EXPECT_EQ(m_host.m_calls, Calls{"load language"});
}

}  // namespace
