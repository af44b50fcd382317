/*
 * Exercises the hub with a sample type of its own, so no other samples mix with these. The hub's
 * state is static and outlasts a test, which is why each test draws fresh identifiers. Listener
 * objects disconnect in their destructors, while bare connections and transforms have to be
 * removed by hand.
 */
#include "gnc/SensorDataHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnc/MachineDescription.h"

namespace GNC {
namespace {

struct CHubProbe {
  double m_dTime = 0.0;
  double m_dValue = 0.0;
};
using ProbeHub = CSensorDataHub<CHubProbe>;

uint32_t FreshId() { return static_cast<uint32_t>(NextIdentifier()); }

TEST(SensorDataHubTest, PublishingWithNobodyListeningOnlyStoresTheLatest) {
  const uint32_t id = FreshId();
  EXPECT_EQ(ProbeHub::Latest(id), nullptr);
  ProbeHub::Publish({1.0, 2.5}, id);
  ProbeHub::Publish({2.0, 3.5}, id);
  const CHubProbe* latest = ProbeHub::Latest(id);
  ASSERT_NE(latest, nullptr);
  EXPECT_EQ(latest->m_dValue, 3.5);
  EXPECT_EQ(ProbeHub::Latest(FreshId()), nullptr);
}

TEST(SensorDataHubTest, TheTransformRunsOnceAndEveryListenerOfTheIdSeesItsResultLastConnectedFirst) {
  const uint32_t id = FreshId();
  const uint32_t other = FreshId();
  // Declared before the listeners, and so destroyed after them: the callbacks hold references to
  // it until they disconnect.
  std::vector<std::string> calls;
  int transforms = 0;
  CSensorListener<CHubProbe> a(id, [&](const CHubProbe& s) { calls.push_back("A " + std::to_string(int(s.m_dValue))); });
  // Listens under another identifier; its entry must not show up among the calls.
  CSensorListener<CHubProbe> elsewhere(other, [&](const CHubProbe&) { calls.push_back("other"); });
  CSensorListener<CHubProbe> b(id, [&](const CHubProbe& s) { calls.push_back("B " + std::to_string(int(s.m_dValue))); });
  ProbeHub::InstallTransform(id, [&](const CHubProbe& s) {
    ++transforms;
    return CHubProbe{s.m_dTime, s.m_dValue * 10};
  });
  ProbeHub::Publish({1.0, 4.0}, id);
  EXPECT_EQ(transforms, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"B 40", "A 40"}));
  // The latest sample is the published one, before the transform.
  EXPECT_EQ(ProbeHub::Latest(id)->m_dValue, 4.0);
  // The transform refers to a local counter and would stay in the static hub after the test.
  ProbeHub::RemoveTransform(id);
}

TEST(SensorDataHubTest, TheTransformRunsWithoutListenersAndTheFirstInstalledStays) {
  const uint32_t id = FreshId();
  std::vector<std::string> ran;
  ProbeHub::InstallTransform(id, [&](const CHubProbe& s) {
    ran.push_back("first");
    return s;
  });
  // Ignored, since the identifier already has a transform. Removing that one frees the place, so
  // the third installation takes effect.
  ProbeHub::InstallTransform(id, [&](const CHubProbe& s) {
    ran.push_back("second");
    return s;
  });
  ProbeHub::Publish({}, id);
  ProbeHub::RemoveTransform(id);
  ProbeHub::InstallTransform(id, [&](const CHubProbe& s) {
    ran.push_back("third");
    return s;
  });
  ProbeHub::Publish({}, id);
  ProbeHub::RemoveTransform(id);
  // With the transform removed, this sample adds nothing to the list.
  ProbeHub::Publish({}, id);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
}

TEST(SensorDataHubTest, DisconnectingTwiceOrNeverConnectedIsHarmless) {
  const uint32_t id = FreshId();
  int calls = 0;
  CSensorConnection never;
  ProbeHub::Disconnect(never);
  EXPECT_FALSE(never.m_bConnected);
  CSensorConnection connection = ProbeHub::Connect([&](const CHubProbe&) { ++calls; }, id);
  EXPECT_TRUE(connection.m_bConnected);
  CSensorListener<CHubProbe> stays(id, [&](const CHubProbe&) { calls += 10; });
  ProbeHub::Publish({}, id);
  ProbeHub::Disconnect(connection);
  ProbeHub::Disconnect(connection);
  EXPECT_FALSE(connection.m_bConnected);
  ProbeHub::Publish({}, id);
  // The first sample adds 1 + 10, the second only the 10 of the listener that stayed: 21.
  EXPECT_EQ(calls, 21);
  // A null callback gives handle 0, which counts as not connected.
  EXPECT_FALSE(CSensorListener<CHubProbe>(id, nullptr).IsConnected());
}

TEST(SensorDataHubTest, AListenerConnectedWhilePublishingWaitsForTheNextSample) {
  const uint32_t id = FreshId();
  std::vector<std::string> calls;
  std::vector<CSensorConnection> late;
  CSensorListener<CHubProbe> first(id, [&](const CHubProbe&) { calls.push_back("first"); });
  CSensorListener<CHubProbe> adder(id, [&](const CHubProbe&) {
    calls.push_back("adder");
    // The check for an empty list limits this to one connection, though the callback runs again
    // for the second sample.
    if (late.empty()) late.push_back(ProbeHub::Connect([&](const CHubProbe&) { calls.push_back("late"); }, id));
  });
  ProbeHub::Publish({}, id);
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "first"}));
  calls.clear();
  ProbeHub::Publish({}, id);
  // The late listener connected last, so it is now called first.
  EXPECT_EQ(calls, (std::vector<std::string>{"late", "adder", "first"}));
  // A bare connection has no destructor to end it, and its callback refers to the local list.
  ProbeHub::Disconnect(late.front());
}

}  // namespace
}  // namespace GNC
