/*
 * Checks how the radio handler reacts to three inputs: the state number the total station reports,
 * the answer about the Ivra module, and the radio's identity message. The fixture builds a new
 * handler for each test, but the steps inside a test share it, so a result can depend on the calls
 * before it. The version tests first set a state and a station state, then hand in an identity,
 * and only then let CheckConfiguration decide.
 */
#include "devices/handlers/QYJDummyRadioSensorHandler.h"

#include <gtest/gtest.h>

#include "devices/j1939/J1939Message.h"
#include "devices/testing/DeviceHandlerTestBench.h"

namespace {

using CState = CDeviceHandlerConnectionInfo;

class QYJRadioEntryTest : public ::testing::Test {
 public:
  CDeviceHandlerTestBench bench;
  CQYJDummyRadioSensorHandler radio{
      CDeviceHandlerConnectionInfo(39, CSoftwareVersionPair::NoRequirement(), 0, "Radio", 2, false, 0)};
};

TEST_F(QYJRadioEntryTest, ItsConnectionStateFollowsTheTotalStation) {
  struct Step {
    int before;  // -1: as the previous step left it
    int qyjState;
    int expected;
    bool inUse;
  } steps[] = {
      {CState::eVersionNotAcceptable, 56, CState::eVersionNotAcceptable, true},
      {-1, 10, CState::eVersionNotAcceptable, false},  // 4 to 46 but 41 keep a 4
      {-1, 1, CState::eNotFound, false},
      {-1, 3, CState::eConfigurationFailed, false},
      {CState::eConfiguring, 47, CState::eConnected, true},
      {-1, 44, CState::eConfiguring, false},
      {-1, 41, CState::eConnected, true},
      {-1, 2, CState::eNotFound, false},
  };
  for (const Step& step : steps) {
    // A step of -1 leaves the state alone, so the steps form a chain and cannot be reordered:
    // station state 44 has to bring the radio back to eConfiguring from the eConnected that 47
    // produced, and 41 then connects it again.
    if (step.before >= 0) radio.SetState(step.before);
    radio.FollowQYJState(step.qyjState);
    EXPECT_EQ(radio.GetConnectionInfo().m_nConnectionState, step.expected) << step.qyjState;
    EXPECT_EQ(radio.IsInUse(), step.inUse) << step.qyjState;
  }
}

TEST_F(QYJRadioEntryTest, TheIvraModuleInformation) {
  // 7 is binary 111, so modules 0, 1 and 2 can be selected, while 3 is the module currently set.
  radio.PublishIvraInfo(3, 7);
  ASSERT_TRUE(radio.GetIvraInfo());
  EXPECT_EQ(radio.GetIvraInfo()->m_bValid, 1);
  EXPECT_EQ(radio.GetIvraInfo()->m_bModule, 3);
  EXPECT_EQ(radio.GetIvraInfo()->m_bAvailable, 7);
  EXPECT_TRUE(radio.IsIvraModulePresent());
  for (int module : {0, 1, 2}) EXPECT_TRUE(radio.IsModuleAvailable(module)) << module;
  // Bit 3 is clear in 7, and -1 is not a bit number at all; both must give false.
  EXPECT_FALSE(radio.IsModuleAvailable(3));
  EXPECT_FALSE(radio.IsModuleAvailable(-1));

  // Module 0xFF means no answer. The 1 passed as availability must not survive: it is expected to
  // read 0xFF, so that mask means nothing unless m_bValid is 1.
  radio.PublishIvraInfo(0xFF, 1);
  EXPECT_EQ(radio.GetIvraInfo()->m_bValid, 0);
  EXPECT_EQ(radio.GetIvraInfo()->m_bModule, 0xFF);
  EXPECT_EQ(radio.GetIvraInfo()->m_bAvailable, 0xFF);
  EXPECT_FALSE(radio.IsIvraModulePresent());
}

TEST_F(QYJRadioEntryTest, RequiredVersionsByRadioType) {
  struct Case {
    BYTE type;
    bool ivra;
    CSoftwareVersionPair required;
  } cases[] = {
      {44, true, {{CSoftwareVersion::kNoBuild, 5, 2}, {CSoftwareVersion::kNoBuild, 0, 0}}},
      {37, false, CSoftwareVersionPair::NoRequirement()},
      {40, false, CSoftwareVersionPair::NoRequirement()},
      {48, false, {{CSoftwareVersion::kNoBuild, 1, 2}, {CSoftwareVersion::kNoBuild, 0, 0}}},
      {35, false, {{CSoftwareVersion::kNoBuild, 3, 12}, {CSoftwareVersion::kNoBuild, 0, 0}}},
  };
  // The type is cast for the message because a BYTE would be printed as a character.
  for (const Case& c : cases)
    EXPECT_TRUE(CQYJDummyRadioSensorHandler::RequiredVersions(c.type, c.ivra) == c.required) << int(c.type);
}

TEST_F(QYJRadioEntryTest, ReportedVersionsDecideBetweenConnectedAndNotAcceptedWhileInUse) {
  struct Case {
    BYTE minor;
    int expected;
  } cases[] = {{2, CState::eConnected}, {1, CState::eVersionNotAcceptable}};
  for (const Case& c : cases) {
    // Start again from eConfiguring, or the second case would inherit the eConnected of the first.
    radio.SetState(CState::eConfiguring);
    radio.FollowQYJState(47);
    CJ1939Message identity;
    identity.SetHeader(6, 0xFFCA, 0xFF, 0x9C);
    // The second byte is the radio type, which must turn up in m_bPreferredAddress, and the next
    // two are the version: 1.2 is accepted and 1.1 is not.
    const uint8_t bytes[8] = {0x21, 44, 1, c.minor, 1, 0, 0, 0};
    identity.Append(bytes, 8);
    radio.SetRadioIdentity(identity, bench.m_clock.Now());
    radio.CheckConfiguration(bench.m_clock.Now());
    EXPECT_EQ(radio.GetConnectionInfo().m_nConnectionState, c.expected) << int(c.minor);
    EXPECT_EQ(radio.GetConnectionInfo().m_bPreferredAddress, 44);
  }
}

// An identity too short to hold the type names type 0, which needs 3.12; while the total station
// does not use the radio, acceptable versions do not make it connected.
TEST_F(QYJRadioEntryTest, AShortIdentityIsTypeZeroAndAnUnusedRadioIsNotConnected) {
  radio.SetState(CState::eConfiguring);
  // Station state 10 leaves the radio unused, which is the condition the last check of this test
  // rests on.
  radio.FollowQYJState(10);
  ASSERT_FALSE(radio.IsInUse());
  CJ1939Message identity;
  identity.SetHeader(6, 0xFFCA, 0xFF, 0x9C);
  const uint8_t shortBytes[1] = {0x21};
  identity.Append(shortBytes, 1);
  radio.SetRadioIdentity(identity, bench.m_clock.Now());
  EXPECT_EQ(radio.GetConnectionInfo().m_bPreferredAddress, 0);
  EXPECT_TRUE(radio.GetConnectionInfo().m_requiredVersions ==
              (CSoftwareVersionPair{{CSoftwareVersion::kNoBuild, 3, 12}, {CSoftwareVersion::kNoBuild, 0, 0}}));

  // The message object is reused, so it is emptied first to keep the short identity's byte out of
  // the full one.
  identity.Clear();
  identity.SetHeader(6, 0xFFCA, 0xFF, 0x9C);
  // Type 35 with 3.12 just meets its minimum, so the version cannot be what holds the state at
  // eConfiguring.
  const uint8_t bytes[8] = {0x21, 35, 3, 12, 1, 0, 0, 0};
  identity.Append(bytes, 8);
  radio.SetRadioIdentity(identity, bench.m_clock.Now());
  radio.CheckConfiguration(bench.m_clock.Now());
  EXPECT_EQ(radio.GetConnectionInfo().m_nConnectionState, CState::eConfiguring);
}

}  // namespace
