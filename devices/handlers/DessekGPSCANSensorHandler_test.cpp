/*
 * Runs the GNSS receiver handler and its master and slave variants against a simulated J1939 bus
 * and a virtual clock, then judges them by configuration state, bytes sent, records published,
 * responses and trace lines. Most tests claim an address for the receiver, bring the handler to
 * the wanted configuration state with scripted answers, and then feed it message parts, requests
 * or configuration changes. The handler acts on time and on queued frames only when it is checked,
 * so each delivered answer is usually followed by a check before the result is read. One fixture
 * works on a single handler held by the rig; a second one derives from it and builds masters and
 * slaves directly. Settings, installation facts and the latest machine position are shared state,
 * which is why tests set them before a handler is made.
 */
#include "devices/handlers/DessekGPSCANSensorHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/sensors/LLH.h"
#include "devices/sensors/SatelliteData.h"
#include "devices/testing/GNSSEpochParts.h"
#include "devices/testing/GNSSReceiverHandlerRig.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/ResponseLog.h"
#include "devices/testing/ScriptedGNSSReceiver.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/TestFrames.h"
#include "host/mfc/String.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/SensorSections.h"

namespace {

using Bytes = std::vector<uint8_t>;
using H = CDessekGPSCANSensorHandler;
using testing_can::CTestGPSHandler;
using testing_can::MakeJ1939Name;

constexpr uint8_t kDisplay = testing_can::kGNSSDisplay;
constexpr uint8_t kReceiver = testing_can::kGNSSReceiver;
constexpr BYTE kFamilyB = testing_can::kGNSSFamilyB;
constexpr BYTE kFamilyA = testing_can::kGNSSFamilyA;
constexpr BYTE kApplicationFileType = testing_can::kGNSSApplicationFileType;
// The NAME and the family together choose the path of a configuration in these tests. The own NAME
// with family A stops at the tracking loop and waits for its acknowledgement; the alternative NAME
// with family B skips that command and goes on to ask for the antenna offset.
const J1939_NAME kOwnName = testing_can::GNSSReceiverOwnName();
const J1939_NAME kAlternativeName = testing_can::GNSSReceiverAlternativeName();

// GoogleTest builds a new fixture object for each test, so the handler, trace and recorded
// messages of the rig start afresh every time. Whatever lives outside the object, such as the
// application settings or the latest-message record, does not, and a test that changes it has to
// put it back.
class GNSSReceiverHandlerTest : public ::testing::Test, public testing_can::CGNSSReceiverHandlerRig {
 protected:
  // The receiver of family B takes the rebuilt application file and the apply packet and answers
  // the offset request: the configuration is idle again.
  void FinishReconfiguration() {
    // The order is that of the handler's own states: first the file transfer, then the apply
    // packet, then the offset. Each answer needs its Check before the next one, because the
    // handler sends the following packet only when it is stepped.
    AnswerTransfer(kApplicationFileType);
    Check();
    AnswerTransfer(H::kApplyType);
    Check();
    Deliver(m_receiver.Part(17, {kFamilyB, 0x81, 0x5B}));
    Check();
    // A failed ASSERT leaves this helper and not the test that called it, and it compiles only
    // because the helper returns void. A caller therefore goes on after a failure here, with the
    // failure recorded.
    ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  }

  testing_can::CGNSSReceiverTexts m_texts;
};

TEST_F(GNSSReceiverHandlerTest, AlternativeNAMEAcceptedOnlyWhenAllowedAndFieldsMatch) {
  // The four NAMEs made here and refused each depart in a single field from manufacturer 139,
  // group 0, system 0, function 160, instance 0. A refusal can so be laid to that one field. Keep
  // to one change per row when adding cases.
  struct Case {
    J1939_NAME name;
    bool acceptAlternative;
    bool accepted;
    bool alternativeSeen;
  } cases[] = {
      {kAlternativeName, true, true, true},                             // manufacturer, group 0, system 0, function 160
      {kAlternativeName, false, false, false},                          // not offered: the own rule (group 3) refuses
      {MakeJ1939Name(139, 0, 0, 0, 160, 1, 0, 5), true, false, false},  // function instance 1 not allowed
      {MakeJ1939Name(139, 0, 3, 0, 160, 0, 0, 5), true, false, false},  // vehicle system 3
      {MakeJ1939Name(139, 0, 0, 0, 161, 0, 0, 5), true, false, false},  // function 161
      {MakeJ1939Name(69, 0, 0, 0, 160, 0, 0, 5), true, false, false},   // secondary manufacturer code
      {kOwnName, true, true, false},                                    // the own NAME: the base's rule
  };
  for (const Case& c : cases) {
    // A new handler for each row, since the seen flag is state that IsOurDevice leaves behind. It
    // must be read after that call, and on a fresh object a true value can come only from this
    // row's NAME.
    Make(true, c.acceptAlternative);
    EXPECT_EQ(m_pHandler->IsOurDevice(c.name), c.accepted) << std::hex << c.name;
    EXPECT_EQ(m_pHandler->IsAlternativeNAMESeen(), c.alternativeSeen) << std::hex << c.name;
  }
}

TEST_F(GNSSReceiverHandlerTest, ReceiverTypeSetsNameWithMountSuffixAndRequiredVersions) {
  // The three rows of type 25 at the centre or right separate the influences on the result. The
  // alternative setup drops the mount suffix and raises the second version of the pair from 0.04
  // to 1.10, whereas the application flag alone changes neither. An unknown mount also gives the
  // bare name, as the last row shows for type 52.
  struct Case {
    BYTE type;
    int32_t mount;
    bool alternativeSetup;
    const char* name;
    CSoftwareVersionPair required;
    bool applicationFlag = false;  // the tracking record's flag: neither name nor versions
  } cases[] = {
      {20,
       H::eMountLeft,
       false,
       "QWK09x - Left",
       {{CSoftwareVersion::kNoBuild, 3, 80}, {CSoftwareVersion::kNoBuild, 0, 42}}},
      {25,
       H::eMountRight,
       false,
       "KJ205 - Right",
       {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 0, 4}}},
      {25, H::eMountCentre, true, "KJ205", {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 10}}},
      {25,
       H::eMountCentre,
       false,
       "KJ205 - Center",
       {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 0, 4}},
       true},
      {43,
       H::eMountCentre,
       false,
       "KJ205 - Center",
       {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 10}}},
      {49,
       H::eMountCab,
       false,
       "KJ225 - Cab",
       {{CSoftwareVersion::kNoBuild, 3, 90}, {CSoftwareVersion::kNoBuild, 0, 42}}},
      {52,
       H::eMountUnknown,
       false,
       "KJ225",
       {{CSoftwareVersion::kNoBuild, 3, 90}, {CSoftwareVersion::kNoBuild, 0, 42}}},
  };
  for (const Case& c : cases) {
    // Both facts are set on each row, false included, so that nothing carries over from the row
    // before. They are in place before Make, and the mount before the type code, so the name and
    // versions are checked with all their inputs known.
    m_gnss.m_facts.m_bAlternativeReceiverSetup = c.alternativeSetup;
    m_gnss.m_facts.m_bAlternativeFlag = c.applicationFlag;
    Make();
    m_pHandler->SetMount(c.mount);
    m_pHandler->ChangePreferredId(c.type);
    EXPECT_EQ(m_pHandler->GetName(), c.name) << int(c.type);
    EXPECT_EQ(m_pHandler->m_connectionInfo.m_requiredVersions, c.required) << int(c.type);
  }
  // An unknown type code must leave the handler as it was: the name stays the plain KJ205 of a new
  // handler, and the required versions are compared with a copy taken just before the call, not
  // with fixed numbers.
  Make();
  const CSoftwareVersionPair before = m_pHandler->m_connectionInfo.m_requiredVersions;
  m_pHandler->ChangePreferredId(77);
  EXPECT_TRUE(m_trace.Contains("Received unknown Receiver Type 77"));
  EXPECT_EQ(m_pHandler->GetName(), "KJ205");
  EXPECT_EQ(m_pHandler->m_connectionInfo.m_requiredVersions, before);
}

TEST_F(GNSSReceiverHandlerTest, AlternativeNAMEMasterConfiguresWithoutTrackingLoopAndTakesReportedOffset) {
  Connect(kAlternativeName, kFamilyB);
  ConfigureToAcknowledgements();
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigOffset);
  EXPECT_EQ(OffsetRequests(), 1u);
  // Byte 0 of a part is 0xD2 and byte 1 tells which command it is, so looking at byte 1 over all
  // the parts sent proves that the tracking-loop step was skipped and not merely passed quickly.
  for (const Bytes& part : m_vecParts) EXPECT_NE(part[1], H::kTrackingLoopCommand) << "no tracking-loop command";
  Deliver(m_receiver.Part(17, {kFamilyB, 0x81, 0x5B}));  // 0x815B: (33115 - 32768) / 10000 m
  Check();
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  EXPECT_NEAR(m_pHandler->GetAntennaOffset(), 0.0347, 1e-9);
  EXPECT_EQ(m_pHandler->m_connectionInfo.m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
}

TEST_F(GNSSReceiverHandlerTest, TrackingLoopAcknowledgedOnlyForTheRequestedLoop) {
  // The setting is written before Connect so that the configuration already finds it. It decides
  // which loop is commanded, hence the two 1 bytes at the end of the part expected below, and
  // which acknowledgement counts.
  m_gnss.m_registry.GetGPSRegKey()->SetBool(regid::GPS::GPSTrackingLoopIsLowDynamics, true, eLogNever);
  Connect(kOwnName, kFamilyA);
  ConfigureToAcknowledgements();
  ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigTrackingLoop);
  ASSERT_FALSE(m_vecParts.empty());
  EXPECT_EQ(m_vecParts.back(), (Bytes{0xD2, 0x71, kFamilyA, 1, 1}));  // low dynamics, twice
  // The second byte of the answer names the loop in use. A 0 here contradicts the commanded 1, so
  // the handler logs it and goes on waiting in the same state. Only the later answer with 1 moves
  // it on.
  Deliver(m_receiver.Part(15, {kFamilyA, 0, 0xFF}));                  // reports the high-dynamics loop
  Check();
  EXPECT_TRUE(m_trace.Contains("Tracking Loop ACK message shows different tracking loop then expected!"));
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigTrackingLoop);
  Deliver(m_receiver.Part(15, {kFamilyA, 1, 0xFF}));
  Check();
  // Family A takes its offset without asking: 8 -> 5 -> 0 with success.
  Check();
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  EXPECT_EQ(OffsetRequests(), 0u);
  EXPECT_NEAR(m_pHandler->GetAntennaOffset(), 0.0395, 1e-9);
  EXPECT_EQ(m_pHandler->m_connectionInfo.m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
}

// The count of unanswered offset requests starts again with every configuration, so each one
// asks three times before it takes the default, and the default is said to be one.
TEST_F(GNSSReceiverHandlerTest, EveryConfigurationAsksForTheOffsetThreeTimes) {
  Connect(kAlternativeName, kFamilyB);
  for (int configuration = 0; configuration < 2; ++configuration) {
    // OffsetRequests has to begin at zero for each round, as the loop below compares it with the
    // request number of this configuration alone.
    m_vecParts.clear();
    ConfigureToAcknowledgements();
    ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigOffset);
    for (int request = 1; request <= 3; ++request) {
      EXPECT_EQ(OffsetRequests(), static_cast<size_t>(request)) << configuration;
      // The limit is exclusive: 10000 ms after a request the handler still waits, and the next 10
      // ms take it over. Over one round the requests stand at 1, 2 and 3, and after the third
      // wait, at about 30 s, no fourth is sent; the default offset of 0.0395 m is taken and the
      // state is idle.
      Check(10000);  // not yet more than 10 s
      EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigOffset) << configuration << " " << request;
      Check(10);
    }
    EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle) << configuration;
    EXPECT_EQ(OffsetRequests(), 3u) << configuration;
    EXPECT_NEAR(m_pHandler->GetAntennaOffset(), 0.0395, 1e-9);
    EXPECT_TRUE(
        m_trace.Contains("No response to APC Offset request after 3 tries. Setting APC to default of 0.039500"));
    EXPECT_NE(m_pHandler->m_connectionInfo.GetDetailText().find("default"), std::string::npos);
  }
}

TEST_F(GNSSReceiverHandlerTest, FailedConfigurationsRestartFourTimesThenFail) {
  Connect(kOwnName, kFamilyA);
  // The attempt counter reads 1, 2, 3, 4 after the first four failures and 0 after the fifth. That
  // last one starts no retry, so no line with Count=4 appears, and the connection ends as failed.
  for (int attempt = 0; attempt < 5; ++attempt) {
    ConfigureToAcknowledgements();
    ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigTrackingLoop);
    // One millisecond beyond the 10 s the handler allows for the tracking-loop answer. The state
    // falls back to idle at once, while the retry itself begins only after the address has been
    // claimed again below.
    Check(10001);
    EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
    EXPECT_EQ(m_pHandler->GetConfigurationAttempts(), attempt < 4 ? attempt + 1 : 0) << attempt;
    // The restart asks for the address again; the receiver claims it.
    m_bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
    // J1939 gives other devices 250 ms to contest an address claim. Running 260 ms lets that time
    // pass, so the address counts as settled before the frames are pumped. The other tests that
    // claim an address by hand use the same figure.
    m_bench.Run(260);
    Pump();
  }
  EXPECT_TRUE(m_trace.Contains("No Tracking Loop Response"));
  EXPECT_TRUE(m_trace.Contains("Retry configuration (Count=3)"));
  EXPECT_FALSE(m_trace.Contains("Retry configuration (Count=4)"));
  EXPECT_EQ(m_pHandler->m_connectionInfo.m_nConnectionState, CDeviceHandlerConnectionInfo::eConfigurationFailed);
}

TEST_F(GNSSReceiverHandlerTest, WaitsBeforeTheApplicationFile) {
  struct Case {
    bool master;
    DWORD waitMs;
    int32_t waitState;
  } cases[] = {{true, 250, H::eConfigMasterWait}, {false, 100, H::eConfigSlaveWait}};
  // With two receivers set up, a configuration starts by waiting, longer for the master than for
  // the slave. In the status test further down, which leaves this fact alone, the same call goes
  // straight to the application file.
  m_gnss.m_facts.m_bTwoGNSSReceivers = true;
  for (const Case& c : cases) {
    Connect(kOwnName, kFamilyB, c.master);
    m_receiver.m_vecMessages.clear();
    ASSERT_TRUE(m_pHandler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false));
    Pump();
    EXPECT_EQ(m_pHandler->GetConfigurationState(), c.waitState);
    if (!c.master) {
      ASSERT_EQ(m_receiver.m_vecMessages.size(), 1u);
      // The slave sends this one message on entering its wait, before any file transfer. The count
      // taken into "before" includes it, so the later comparison finds only what the end of the
      // wait adds.
      EXPECT_EQ(m_receiver.m_vecMessages[0], (Bytes{0xE2, 0x6D, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
    }
    const size_t before = m_receiver.m_vecMessages.size();
    // The call returns true although it does nothing, so the return value does not tell a caller
    // that a new configuration began. The unchanged state and the trace line are what show the
    // handler was busy.
    EXPECT_TRUE(m_pHandler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false)) << "busy: nothing changes";
    EXPECT_TRUE(m_trace.Contains("Cannot initiate device with state="));
    // The two steps straddle the end of the wait. For the master they reach 240 ms and then 260 ms
    // around its limit of 250; for the slave 90 ms and 110 ms around 100.
    Check(c.waitMs - 10);
    EXPECT_EQ(m_pHandler->GetConfigurationState(), c.waitState);
    EXPECT_EQ(m_receiver.m_vecMessages.size(), before);
    Check(20);
    EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigApplicationFile);
    ASSERT_EQ(m_receiver.m_vecMessages.size(), before + 1);
    EXPECT_EQ(m_receiver.m_vecMessages.back()[0], 0xE0);  // the transfer request
    EXPECT_EQ(m_receiver.m_vecMessages.back()[2], kApplicationFileType);
  }
}

TEST_F(GNSSReceiverHandlerTest, ConfigurationChangesRebuildTheFileAndReconfigure) {
  using Change = CDessekGPSCANSensorHandler::CConfigurationChangeMessage;
  // Answers whether a change code led to a rebuild: the handler must be in the file state and the
  // first message sent must be a transfer request. Clearing the messages first makes index 0
  // belong to this change, and the emptiness test has to stand before the index is used.
  auto change = [this](int code) {
    m_receiver.m_vecMessages.clear();
    m_pHandler->ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(code), 0}));
    Pump();
    return m_pHandler->GetConfigurationState() == H::eConfigApplicationFile && !m_receiver.m_vecMessages.empty() &&
           m_receiver.m_vecMessages[0][0] == 0xE0;
  };
  auto configure = [this] {
    ConfigureToAcknowledgements();
    Deliver(m_receiver.Part(17, {kFamilyB, 0x81, 0x5B}));
    Check();
    ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  };
  Connect(kAlternativeName, kFamilyB);
  configure();
  EXPECT_FALSE(change(35)) << "not identified: nothing is built";
  // The identified flag and matching software versions are set by hand in place of the receiver's
  // own identification. After this the same change 35 that built nothing a moment ago must rebuild
  // the file.
  m_pHandler->m_bIdentified = true;
  m_pHandler->m_connectionInfo.SetSoftwareVersion(m_pHandler->m_connectionInfo.m_requiredVersions);
  for (int code : {35, 37, 81}) {
    EXPECT_TRUE(change(code)) << code;
    EXPECT_TRUE(m_trace.Contains("Reconfiguring KJ225(0), reason: " + std::to_string(code)));
    // Each reconfiguration is brought back to idle before the next code is posted. A handler still
    // configuring would not start another one, and the next change would seem to have no effect.
    FinishReconfiguration();
  }
  EXPECT_FALSE(change(36));
  // Accuracy: entering coarse without SBAS rebuilds nothing; allowing SBAS while coarse does.
  CKelvorRegKey* gps = m_gnss.m_registry.GetGPSRegKey();
  gps->SetByte(regid::GPS::GPSAccuracyCurrentMode, 2, eLogNever);
  // Change 40 is told nothing but that the accuracy settings moved; the handler reads the mode and
  // the allowance itself. Mode 2, coarse, with SBAS not allowed leaves the file's content as it
  // was.
  EXPECT_FALSE(change(40));
  gps->SetBool(regid::GPS::GPSAccuracyCoarseAllowsSBAS, true, eLogNever);
  EXPECT_TRUE(change(40));
}

// The accuracy mode rebuilds the application file when, with SBAS allowed in coarse mode, it
// enters or leaves coarse, or when the SBAS allowance changes while coarse; nothing else does.
TEST_F(GNSSReceiverHandlerTest, AccuracyModeRebuildsOnlyAcrossTheCoarseBoundaryWithSBAS) {
  using Change = CDessekGPSCANSensorHandler::CConfigurationChangeMessage;
  Connect(kAlternativeName, kFamilyB);
  ConfigureToAcknowledgements();
  Deliver(m_receiver.Part(17, {kFamilyB, 0x81, 0x5B}));
  Check();
  ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  m_pHandler->m_bIdentified = true;
  m_pHandler->m_connectionInfo.SetSoftwareVersion(m_pHandler->m_connectionInfo.m_requiredVersions);
  CKelvorRegKey* gps = m_gnss.m_registry.GetGPSRegKey();
  // The steps form one sequence and each is judged against the one before, so their order matters.
  // What counts is whether "coarse and SBAS allowed" changes: the rows give false, true, false,
  // false, false, false, false, and only the second and third rows differ from their predecessor.
  // These are the two that rebuild.
  struct Step {
    BYTE mode;
    bool sbas;
    bool rebuilt;
  } const steps[] = {
      {2, false, false},  // into coarse without SBAS
      {2, true, true},    // SBAS allowed while coarse
      {1, true, true},    // out of coarse with SBAS
      {0, true, false},   // medium to fine
      {0, false, false},  // SBAS changed outside coarse
      {2, false, false}, {0, false, false},
  };
  for (const Step& step : steps) {
    // The two traces add the mode and the allowance of the current step to any failure message,
    // including failures raised inside FinishReconfiguration, which knows nothing of the step.
    SCOPED_TRACE(int(step.mode));
    SCOPED_TRACE(step.sbas);
    gps->SetByte(regid::GPS::GPSAccuracyCurrentMode, step.mode, eLogNever);
    gps->SetBool(regid::GPS::GPSAccuracyCoarseAllowsSBAS, step.sbas, eLogNever);
    m_receiver.m_vecMessages.clear();
    m_pHandler->ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(40), 0}));
    Pump();
    const bool rebuilt = m_pHandler->GetConfigurationState() == H::eConfigApplicationFile;
    EXPECT_EQ(rebuilt, step.rebuilt);
    // A rebuild leaves a configuration under way. It must be finished here, or the next step would
    // meet a busy handler and report no rebuild for the wrong reason.
    if (rebuilt) FinishReconfiguration();
  }
}

TEST_F(GNSSReceiverHandlerTest, DeviceCommandTwoRestartsAnIdentifiedReceiver) {
  using Command = CCrelvaneCANDeviceHandlerDEPRECATED::CDeviceCommandMessage;
  Connect(kOwnName, kFamilyA);
  const auto command = std::make_shared<const Command>(Command{static_cast<EDeviceCommandEvent>(2), 0});
  // The same message object is processed twice. Before identification it must leave no trace; once
  // the flag and the versions are set it starts the restart, so the difference lies in the
  // handler's state and not in the command.
  m_pHandler->ProcessMessage(command);
  EXPECT_FALSE(m_trace.Contains("eGenerateDessekAppFiles"));
  m_pHandler->m_bIdentified = true;
  m_pHandler->m_connectionInfo.SetSoftwareVersion(m_pHandler->m_connectionInfo.m_requiredVersions);
  m_pHandler->ProcessMessage(command);
  EXPECT_TRUE(m_trace.Contains("Dessek performing a manual restart upon receiving eGenerateDessekAppFiles"));
  EXPECT_TRUE(m_trace.Contains("Starting Manual restart procedure"));
}

// The shared count of checks in the waiting states frees a handler whose wait never ends: at
// one tick the wait never expires, and the 21st check sends the file anyway.
TEST_F(GNSSReceiverHandlerTest, StuckWaitIsLeftAfterTwentyOneChecks) {
  m_gnss.m_facts.m_bTwoGNSSReceivers = true;
  Connect(kOwnName, kFamilyB);
  // One tick is taken once and passed to each check, so no time elapses as the handler sees it and
  // the 250 ms can never run out. Only the number of checks can end this wait.
  const DWORD tick = GetCurrentTickCount();
  ASSERT_TRUE(m_pHandler->OnInitiateDeviceConfiguration(tick, false));
  for (int check = 1; check <= 20; ++check) {
    m_pHandler->CheckConfiguration(tick);
    ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigMasterWait) << check;
  }
  EXPECT_FALSE(m_trace.Contains("The CPolledTimer got stuck! Continuing!"));
  m_pHandler->CheckConfiguration(tick);
  EXPECT_TRUE(m_trace.Contains("The CPolledTimer got stuck! Continuing!"));
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigApplicationFile);
  // The count starts again: the next wait, of another handler, runs its full time.
  Connect(kOwnName, kFamilyB);
  // If the count had kept its value from the first handler, this one would leave its wait at the
  // first check. That it still waits after twenty checks shows the count began again.
  ASSERT_TRUE(m_pHandler->OnInitiateDeviceConfiguration(tick, false));
  for (int check = 1; check <= 20; ++check) m_pHandler->CheckConfiguration(tick);
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigMasterWait);
  m_pHandler->CheckConfiguration(tick + H::kMasterWaitMs + 1);
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigApplicationFile);
}

TEST_F(GNSSReceiverHandlerTest, RequestsAreTakenOnlyForTheOwnMountAndDeviceAndNeedAnAddress) {
  using R = CReceiverMountRequest;
  Make();
  m_pHandler->SetMount(H::eMountLeft);
  // The three refusals up to the empty response log are silent, because a request for another
  // mount or device is not this handler's to answer. A plain CRequest carries no mount and is
  // passed over in the same way.
  EXPECT_FALSE(Take(std::make_shared<const R>(H::eReconnectRequest, H::eMountRight))) << "another mount";
  EXPECT_FALSE(Take(std::make_shared<const CRequest>(H::eReconnectRequest, 0, 10000))) << "no mount";
  CDeviceHandlerConnectionInfo slave = m_pHandler->GetConnectionInfo();
  slave.m_nSystemDevice = 2;
  EXPECT_FALSE(Take(std::make_shared<const CFirmwareUpgradeRequest>("\\gnss.s", slave, false))) << "another device";
  EXPECT_TRUE(m_responses.Get().empty());
  const auto early = std::make_shared<const R>(H::eSoftResetRequest, H::eMountLeft);
  // This one is addressed to the handler's mount, so it is answered as well as refused. Take
  // returns false in both situations; only the failed response tells the requester that the right
  // handler had no address yet.
  EXPECT_FALSE(Take(early));
  EXPECT_EQ(m_responses.Get(), (std::vector<CResponseLog::Entry>{{early->GetId(), eResponseFailed}}));
  EXPECT_TRUE(m_trace.Contains("request failed because the device doesn't have an address"));

  Connect(kOwnName, kFamilyA);
  m_pHandler->SetMount(H::eMountLeft);
  EXPECT_TRUE(
      Take(std::make_shared<const CFirmwareUpgradeRequest>("\\gnss.s", m_pHandler->GetConnectionInfo(), false)));
  EXPECT_TRUE(m_pHandler->IsFirmwareUpgradeRunning());
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_softwareVersions, CSoftwareVersionPair::UnknownTwoPart());
}

// Reconnect and the resets: the packet each sends, its time-out, and the answer each transfer
// result gives.
TEST_F(GNSSReceiverHandlerTest, ReconnectAndResetRequestsSendTheirPacketAndAnswerOnItsTransfer) {
  enum EEnd { eApplied, eRefused, eSilent };
  // The packet bytes are 0, type, length and then as many data bytes as the length says. For the
  // resets the 7 covers 0xFF, the five letters of RESET and a last byte, which is 0 for a soft
  // reset and 3 for a hard one.
  struct Case {
    LONG type;
    EEnd end;
    Bytes packet;  // 0, type, length, data
    DWORD timeoutMs;
    LONG status;
  } cases[] = {
      {H::eReconnectRequest, eApplied, {0, 0x6F, 0}, 15000, eResponseNoAnswerInTime},  // no text came
      {H::eReconnectRequest, eRefused, {0, 0x6F, 0}, 15000, H::kResponseTransferFailed},
      {H::eReconnectRequest, eSilent, {0, 0x6F, 0}, 15000, eResponseNoAnswerInTime},
      {H::eSoftResetRequest, eApplied, {0, 0x58, 7, 0xFF, 'R', 'E', 'S', 'E', 'T', 0}, 20000, eResponseDone},
      {H::eHardResetRequest, eApplied, {0, 0x58, 7, 0xFF, 'R', 'E', 'S', 'E', 'T', 3}, 20000, eResponseDone},
  };
  m_bStepRequests = true;
  for (const Case& c : cases) {
    Connect(kOwnName, kFamilyA);
    m_pHandler->SetMount(H::eMountCab);
    m_receiver.m_vecMessages.clear();
    m_vecRecords.clear();
    // Contains looks through the whole trace, so a line left over from an earlier row would
    // satisfy this row's checks. Messages and records are cleared for the same reason, as both are
    // counted or indexed below.
    m_trace.Clear();
    const auto request = std::make_shared<const CReceiverMountRequest>(c.type, H::eMountCab);
    ASSERT_TRUE(Take(request)) << c.type;
    EXPECT_TRUE(m_trace.Contains("waiting for reconnect")) << c.type;
    EXPECT_EQ(m_pHandler->m_dwRequestTimeoutMs, c.timeoutMs) << c.type;
    if (c.end == eApplied) {
      AnswerTransfer(c.packet[1]);
      ASSERT_GE(m_receiver.m_vecMessages.size(), 2u);
      // Message 0 is the transfer request and message 1 carries the packet behind three leading
      // bytes. The size is asserted first, since the comparison builds its copy from iterators
      // that must stay inside the data.
      const Bytes& data = m_receiver.m_vecMessages[1];  // the first group: marker, 0x08, 0xFF, the packet
      ASSERT_GE(data.size(), 3 + c.packet.size()) << c.type;
      EXPECT_EQ(Bytes(data.begin() + 3, data.begin() + 3 + static_cast<long>(c.packet.size())), c.packet) << c.type;
    } else if (c.end == eRefused) {
      Deliver(m_receiver.Response(0, c.packet[1], 0x06));  // not accepted, reason 3
    } else {
      // The receiver never answers. This step uses up the transfer helper's own time-out and the
      // extra 10 ms below go past it, so the request ends long before its 15 s limit, and as
      // unanswered, not as a failed transfer.
      Check(CDCOnCANHelper::kStateTimeout);
    }
    Check(c.end == eSilent ? 10 : 0);
    EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), c.status})) << c.type << " " << c.end;
    EXPECT_EQ(m_pHandler->GetCurrentRequest(), nullptr) << c.type;
    const bool hard = c.type == H::eHardResetRequest;
    EXPECT_EQ(m_trace.Contains("Starting Manual restart procedure"), hard) << c.type;
    // A hard reset makes the receiver start afresh: no data is known of it.
    ASSERT_EQ(m_vecRecords.size(), hard ? 3u : 0u);
    for (const auto& record : m_vecRecords) {
      EXPECT_EQ(record->GetStatus(), eSensorDataNoData);
      EXPECT_EQ(record->GetKind(), 1);
    }
    if (hard) {
      EXPECT_NE(dynamic_cast<const CGPSPositionData*>(m_vecRecords[0].get()), nullptr);
      EXPECT_NE(dynamic_cast<const CGPSPositionDiagnosticsData*>(m_vecRecords[1].get()), nullptr);
      EXPECT_NE(dynamic_cast<const CGPSDataLinkDiagnosticsData*>(m_vecRecords[2].get()), nullptr);
    }
  }
}

TEST_F(GNSSReceiverHandlerTest, ResetThatOutlivesItsTimeOutRestartsTheReceiver) {
  Connect(kOwnName, kFamilyA);
  const auto request = std::make_shared<const CReceiverMountRequest>(H::eSoftResetRequest, H::eMountUnknown);
  ASSERT_TRUE(Take(request));
  // The times are counted from the tick at which the request was created. One second later it is
  // still pending; one millisecond past the reset limit the check reports it finished and restarts
  // the receiver.
  EXPECT_FALSE(m_pHandler->CheckPendingRequest(request->GetCreatedTick() + 1000));
  EXPECT_TRUE(m_pHandler->CheckPendingRequest(request->GetCreatedTick() + H::kResetTimeoutMs + 1));
  // Answered once, as timed out: the restart does not also abandon it.
  EXPECT_EQ(m_responses.Get(), (std::vector<CResponseLog::Entry>{{request->GetId(), eResponseNoAnswerInTime}}));
  EXPECT_TRUE(m_trace.Contains("Manual restart due to timeout when doing a reset"));
  EXPECT_TRUE(m_trace.Contains("Starting Manual restart procedure"));
}

TEST_F(GNSSReceiverHandlerTest, EpochsArePublishedOnlyWhileTheReceiverIsReady) {
  Connect(kOwnName, kFamilyA);
  DeliverEpoch(testing_can::CGNSSEpoch{});
  EXPECT_TRUE(Published<CGPSPositionData>().empty()) << "not configured yet";
  ConnectReady();
  testing_can::CGNSSEpoch epoch;
  // An unknown quality code does not hold the position back. The epoch is published as valid with
  // quality 2, and the log names the code 5 that was met.
  epoch.qualityCode = 5;  // not a code the receiver documents
  DeliverEpoch(epoch);
  const auto positions = Published<CGPSPositionData>();
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0]->GetKind(), 1);
  EXPECT_EQ(positions[0]->GetStatus(), eSensorDataValid);
  EXPECT_EQ(positions[0]->GetTimeStamp(), GetCurrentTickCount());
  EXPECT_NEAR(positions[0]->m_position.x, 123.456, 1e-9);
  EXPECT_EQ(positions[0]->m_nQuality, 2);
  EXPECT_TRUE(m_trace.Contains("Unhandled GPS position quality: 5."));
  // A part of the wrong length forgets that part: the epoch waits for it again.
  m_vecRecords.clear();
  epoch.sequence = 6;
  // The epoch builds complete parts, but the scripted receiver puts the two leading bytes in front
  // itself: Part(9, {1, 2}) below appears in the log as D2 49 01 02. The first two bytes are cut
  // off here so they are not sent twice.
  auto part = [&epoch](int index) {
    const Bytes data = epoch.Part(index);
    return Bytes(data.begin() + 2, data.end());
  };
  Deliver(m_receiver.Part(1, part(0)));
  Deliver(m_receiver.Part(2, part(1)));
  // Two leading bytes and three of data make five, too short for part 1, so the good part 1
  // received before is dropped. Parts 2 and 3 are kept: part 3 completes nothing, and part 1 sent
  // again yields exactly one position.
  Deliver(m_receiver.Part(1, {epoch.sequence, 0, 0}));  // 5 bytes
  Deliver(m_receiver.Part(3, part(2)));
  EXPECT_TRUE(Published<CGPSPositionData>().empty());
  Deliver(m_receiver.Part(1, part(0)));
  EXPECT_EQ(Published<CGPSPositionData>().size(), 1u);
  Deliver(m_receiver.Part(9, {1, 2}));
  EXPECT_TRUE(m_trace.Contains("Unhandled position part=9 <D2 49 01 02>"));
}

TEST_F(GNSSReceiverHandlerTest, DiagnosticsArePublishedOnTheInformationOrOnTheSecondMessage) {
  // In the first byte 0x08 marks the information as valid and the low bits hold the sequence
  // number. The high half of 0x90 is the satellite count, 9.
  const Bytes information = {0x08 | 3, 0x90, 15, 0x32, 40, 0};  // valid, sequence 3, 9 satellites
  for (BYTE type : {kFamilyA, kFamilyB}) {
    ConnectReady(type);
    Deliver(m_receiver.Part(4, information));
    // Family A publishes as soon as the information arrives. Family B waits for part 8 with the
    // same sequence number, so at this point nothing may have come out; sequence 4 is passed over
    // below and sequence 3 completes the record.
    const size_t onInformation = type == kFamilyA ? 1 : 0;
    ASSERT_EQ(Published<CGPSPositionDiagnosticsData>().size(), onInformation) << int(type);
    if (type == kFamilyA) {
      EXPECT_EQ(Published<CGPSPositionDiagnosticsData>()[0]->GetStatus(), eSensorDataValid);
      EXPECT_EQ(Published<CGPSPositionDiagnosticsData>()[0]->m_bSatellitesUsed, 9);
      continue;
    }
    Deliver(m_receiver.Part(8, {4, 0, 0, 0, 0, 0}));  // another sequence
    EXPECT_TRUE(Published<CGPSPositionDiagnosticsData>().empty());
    Deliver(m_receiver.Part(8, {3, 0x34, 0x12, 0, 0, 1}));
    ASSERT_EQ(Published<CGPSPositionDiagnosticsData>().size(), 1u);
    // The second message sends this value low byte first: 0x34, 0x12 becomes 0x1234. The machine
    // tilt sent to the receiver goes the other way round, high byte first.
    EXPECT_EQ(Published<CGPSPositionDiagnosticsData>()[0]->m_wSecondValue, 0x1234);
    EXPECT_TRUE(Published<CGPSPositionDiagnosticsData>()[0]->m_bSecondMessageExpected);
  }
  // Invalid information: status 3.
  ConnectReady();
  Deliver(m_receiver.Part(4, {3, 0, 0, 0, 0, 0}));
  ASSERT_EQ(Published<CGPSPositionDiagnosticsData>().size(), 1u);
  EXPECT_EQ(Published<CGPSPositionDiagnosticsData>()[0]->GetStatus(), eSensorDataInvalid);
}

// A receiver's device info names its type code, which the handler takes and sets up from; an
// unknown code is logged, not a reason to drop the receiver.
TEST_F(GNSSReceiverHandlerTest, TheTypeCodeOfTheDeviceInfoIsTaken) {
  // The known code comes first on purpose. The trace is shared by both rounds, so the log line for
  // code 200 must be absent after the first and present after the second.
  for (const BYTE type : {kFamilyB, BYTE{200}}) {
    Make();
    m_bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
    m_bench.Run(260);
    Pump();
    ASSERT_EQ(m_pHandler->GetState(), CCrelvaneCANDeviceHandlerDEPRECATED::eWaitingForVersions);
    Deliver(testing_can::MakeFrame(0x18FFCA00u | kReceiver, {0x21, type, 1, 88, 1, 0, 0, 0}));
    EXPECT_NE(m_pHandler->GetState(), CCrelvaneCANDeviceHandlerDEPRECATED::eIdle) << int{type};
    EXPECT_EQ(m_pHandler->GetConnectionInfo().m_bPreferredAddress, type);
    EXPECT_EQ(m_trace.Contains("Received unknown Receiver Type 200"), type == 200);
    // Destroying the handler here keeps it from overlapping with the one that the next round
    // makes.
    m_pHandler.reset();
  }
}

// The restart frame of an ambiguity mismatch is the installation's to give: without it nothing
// is sent on the machine's bus.
TEST_F(GNSSReceiverHandlerTest, AmbiguityMismatchSendsOnlyAConfiguredRestartFrame) {
  ConnectReady();
  const Bytes mismatch = {0x08 | 2, 0x90, 15, 0, 0, H::kAmbiguityMismatch};
  // Empties the list of frames left from connecting, so that a frame found later can only be the
  // restart frame.
  m_bench.TakeSent();
  m_bench.Receive(m_receiver.Part(4, mismatch));
  EXPECT_TRUE(m_trace.Contains("Init failed due to Ambiguity Mismatch"));
  EXPECT_TRUE(m_trace.Contains("No receiver restart frame is set up"));
  EXPECT_TRUE(m_bench.TakeSent().empty());
  // Either setting alone, or one out of range, is still no frame.
  store::CKeyID<int> identifier;
  store::CKeyID<int> data;
  ASSERT_TRUE(identifier.Find(store::GetAppSettings(), "Machine.GNSSReceiver.RestartFrameIdentifier"));
  ASSERT_TRUE(data.Find(store::GetAppSettings(), "Machine.GNSSReceiver.RestartFrameData"));
  // Both settings start at -1, which stands for not set up. The identifier alone still sends
  // nothing; once the data value is there too, a single extended frame with that identifier and
  // the one byte 0x42 goes out.
  EXPECT_EQ(identifier.GetValue(), -1);
  EXPECT_EQ(data.GetValue(), -1);
  identifier.SetValue(0x18EF8000, nullptr);
  m_bench.Receive(m_receiver.Part(4, mismatch));
  EXPECT_TRUE(m_bench.TakeSent().empty());
  data.SetValue(0x42, nullptr);
  m_bench.Receive(m_receiver.Part(4, mismatch));
  const std::vector<CCANFrame> sent = m_bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18EF8000u);
  EXPECT_TRUE(sent[0].extended);
  ASSERT_EQ(sent[0].length, 1);
  EXPECT_EQ(sent[0].data[0], 0x42);
  identifier.SetValue(-1, nullptr);  // the store outlives the test
  data.SetValue(-1, nullptr);
}

// The machine position in the latest-value record, as the program's store keeps it (arrival
// tick now); emptied when the test ends.
class CKeptMachinePosition {
 public:
  using Reader = KeepLatestMessage::GetLatest<CMachinePosition>;
  CKeptMachinePosition() = default;
  ~CKeptMachinePosition() { Keep(nullptr); }
  CKeptMachinePosition(const CKeptMachinePosition&) = delete;
  CKeptMachinePosition& operator=(const CKeptMachinePosition&) = delete;
  void Keep(std::shared_ptr<const CMachinePosition> position) {
    // Message and arrival tick change under the reader's own lock, so that nobody can pair a new
    // position with an old tick and misjudge its age.
    std::lock_guard<CCriticalSection> guard(Reader::GetLock());
    Reader::GetRecord().m_pMessage = std::move(position);
    Reader::GetRecord().m_dwTick = GetCurrentTickCount();
  }
};

// After the second diagnostics message, with the tilt output on, the receiver gets its mast's
// tilt: 0xD2 0x91, function instance x 16 + 1, X and Y high byte first, 0xFF.
TEST_F(GNSSReceiverHandlerTest, TiltFollowsTheSecondDiagnosticsFromTheNewestMachinePosition) {
  CKeptMachinePosition kept;
  // Plays one pair of diagnostics messages with matching sequence and returns just the tilt parts
  // sent in reply. The length is tested before byte 1 is read, because the recorded parts may be
  // of any size.
  auto tilt = [this]() {
    m_vecParts.clear();
    Deliver(m_receiver.Part(4, {0x08 | 3, 0x90, 15, 0x32, 40, 0}));  // valid, sequence 3
    Deliver(m_receiver.Part(8, {3, 0x34, 0x12, 0, 0, 1}));
    std::vector<Bytes> sent;
    for (const Bytes& part : m_vecParts)
      if (part.size() > 1 && part[1] == H::kTiltPart) sent.push_back(part);
    return sent;
  };
  const C3DCoord none = CMachinePosition::kInvalidPoint;
  // 10000 + trunc(component x 10000): 0.0625 -> 10625 (0x2981), -0.125 -> 8750 (0x222E).
  const C3DCoord tilted{0.0625, -0.125, 0.99};
  const Bytes masterFixed = {0xD2, 0x91, 0x01, 0x29, 0x81, 0x22, 0x2E, 0xFF};
  const Bytes masterNotFixed = {0xD2, 0x91, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The slave, function instance 1: -0.00005 -> 10000 (0x2710), 0.00015 -> 10001 (0x2711).
  const C3DCoord slightly{-0.00005, 0.00015, 1};
  const Bytes slaveFixed = {0xD2, 0x91, 0x11, 0x27, 0x10, 0x27, 0x11, 0xFF};
  // The master takes the left mast's vector, at the left and centre mounts alike, and the slave
  // the right one. Position type 6 counts as fixed; with 5 the tilt is still sent, but with 0xFF
  // in place of the values. A vector lacking any component, even the third, which is not
  // transmitted, sends nothing, as do a cab or unknown mount and a position older than one second.
  struct Case {
    const char* what;
    bool master;
    int32_t mount;
    C3DCoord left, right;
    int leftType, rightType;
    DWORD ageMs;
    Bytes sent;  // empty: nothing
  } cases[] = {
      {"master, left, fixed", true, H::eMountLeft, tilted, none, 6, 0, 0, masterFixed},
      {"master at the centre", true, H::eMountCentre, tilted, none, 6, 0, 999, masterFixed},
      {"not fixed: no value", true, H::eMountLeft, tilted, slightly, 5, 6, 0, masterNotFixed},
      {"slave, right, fixed", false, H::eMountRight, none, slightly, 0, 6, 0, slaveFixed},
      {"no-value component", true, H::eMountLeft, {0.0625, -0.125, kNoValue}, slightly, 6, 6, 0, {}},
      {"slave's vector without value", false, H::eMountRight, tilted, {kNoValue, 0, 1}, 6, 6, 0, {}},
      {"position 1001 ms old", true, H::eMountLeft, tilted, none, 6, 0, 1001, {}},
      {"cab mount", true, H::eMountCab, tilted, none, 6, 0, 0, {}},
      {"mount unknown", true, H::eMountUnknown, tilted, none, 6, 0, 0, {}},
  };
  m_gnss.m_facts.m_bTiltOutput = true;
  for (const Case& c : cases) {
    // The bit mask and the function instance in the NAME have to agree: bit 0 for instance 0, the
    // master, and bit 1 for instance 1, the slave. The instance also returns in the tilt part, as
    // 0x01 for the master and 0x11 for the slave.
    m_uFunctionInstanceBits = c.master ? 1 : 2;
    ConnectReady(kFamilyB, MakeJ1939Name(139, 3, 0, 0, 160, c.master ? 0 : 1, 0, 5), c.master);
    m_pHandler->SetMount(c.mount);
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
    position->LeftMastUnitVector = c.left;
    position->RightMastUnitVector = c.right;
    position->m_nLeftPositionType = c.leftType;
    position->m_nRightPositionType = c.rightType;
    // Stored only after connecting, so that virtual time spent there does not count towards the
    // position's age. The clock is then moved by the wanted age: 999 ms still sends the tilt, 1001
    // ms does not.
    kept.Keep(position);
    m_bench.m_clock.Advance(c.ageMs);
    const std::vector<Bytes> sent = tilt();
    EXPECT_EQ(sent, c.sent.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent}) << c.what;
  }
  EXPECT_TRUE(m_trace.Contains("TCM: X: 0.062500 ENC: 10625  Y: -0.125000 ENC: 8750"));
  EXPECT_TRUE(m_trace.Contains("TCM: X: -0.000050 ENC: 10000  Y: 0.000150 ENC: 10001"));
  kept.Keep(nullptr);
  m_vecRecords.clear();
  // With the record emptied the tilt stays away, while the diagnostics that trigger it are
  // published as before. The tilt is an addition to that path and must never hold it up.
  EXPECT_TRUE(tilt().empty()) << "no machine position";
  EXPECT_EQ(Published<CGPSPositionDiagnosticsData>().size(), 1u) << "the diagnostics still go out";
}

// The switch is read at construction and again on configuration change 74.
TEST_F(GNSSReceiverHandlerTest, TiltOutputSwitchIsReadAgainOnChange74) {
  CKeptMachinePosition kept;
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
  position->m_nLeftPositionType = 6;
  auto tilts = [&]() {
    // The position is stored again on each call, which renews its arrival tick. Otherwise it could
    // pass the one-second limit between calls, and a missing tilt would say nothing about the
    // switch.
    kept.Keep(position);
    m_vecParts.clear();
    Deliver(m_receiver.Part(4, {0x08 | 3, 0x90, 15, 0x32, 40, 0}));
    Deliver(m_receiver.Part(8, {3, 0x34, 0x12, 0, 0, 1}));
    return std::count_if(m_vecParts.begin(), m_vecParts.end(), [](const Bytes& part) {
      // An upright mast has X and Y of 0, each encoded as 10000 + 0, which is 0x2710.
      return part == Bytes{0xD2, 0x91, 0x01, 0x27, 0x10, 0x27, 0x10, 0xFF};  // the upright mast
    });
  };
  using Change = H::CConfigurationChangeMessage;
  auto change = [this](int code) {
    m_pHandler->ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(code), 0}));
  };
  ConnectReady(kFamilyB);
  m_pHandler->SetMount(H::eMountLeft);
  EXPECT_EQ(tilts(), 0);
  m_gnss.m_facts.m_bTiltOutput = true;
  change(73);
  EXPECT_EQ(tilts(), 0) << "another change leaves the switch";
  change(74);
  EXPECT_TRUE(m_pHandler->IsTiltOutputOn());
  EXPECT_EQ(tilts(), 1);
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle) << "no reconfiguration";
  m_gnss.m_facts.m_bTiltOutput = false;
  change(74);
  EXPECT_EQ(tilts(), 0);
  m_gnss.m_facts.m_bTiltOutput = true;
  // A second handler is made while the fact is on and no change is posted to it, so the tilt it
  // sends proves that the switch is also read when a handler is built.
  ConnectReady(kFamilyB);
  m_pHandler->SetMount(H::eMountLeft);
  EXPECT_EQ(tilts(), 1) << "on from construction";
}

TEST_F(GNSSReceiverHandlerTest, SilentReceiverPublishesNoDataRecords) {
  ConnectReady();
  DeliverEpoch(testing_can::CGNSSEpoch{});
  m_vecRecords.clear();
  m_pHandler->OnNoDataTimeout(GetCurrentTickCount());
  ASSERT_EQ(Published<CGPSPositionData>().size(), 1u);
  EXPECT_EQ(Published<CGPSPositionData>()[0]->GetStatus(), eSensorDataNoData);
  EXPECT_TRUE(m_trace.Contains("Sensor data timed-out"));
  // Diagnostics and data link: once each when silent for more than 2500 ms.
  m_vecRecords.clear();
  const DWORD start = GetCurrentTickCount();
  Deliver(m_receiver.Part(4, {0x08 | 3, 0x90, 15, 0x32, 40, 0}));
  m_vecRecords.clear();
  // At exactly 2500 ms the receiver is not yet silent; one millisecond later both records go out.
  // The third check, at 3000 ms, must add nothing, so a silence is reported once and not on every
  // beat.
  m_pHandler->CheckConnection(start + H::kDiagnosticsSilenceMs);
  EXPECT_TRUE(Published<CGPSPositionDiagnosticsData>().empty());
  m_pHandler->CheckConnection(start + H::kDiagnosticsSilenceMs + 1);
  m_pHandler->CheckConnection(start + H::kDiagnosticsSilenceMs + 500);
  ASSERT_EQ(Published<CGPSPositionDiagnosticsData>().size(), 1u);
  EXPECT_EQ(Published<CGPSPositionDiagnosticsData>()[0]->GetStatus(), eSensorDataNoData);
  ASSERT_EQ(Published<CGPSDataLinkDiagnosticsData>().size(), 1u);
  EXPECT_EQ(Published<CGPSDataLinkDiagnosticsData>()[0]->GetStatus(), eSensorDataNoData);
  EXPECT_EQ(Published<CGPSDataLinkDiagnosticsData>()[0]->GetKind(), 1);
}

TEST_F(GNSSReceiverHandlerTest, OnlyAGGASentenceIsPublished) {
  ConnectReady();
  // The declared length, high byte first, is given apart from the text so that the two can
  // disagree. The last sentence declares 1000 bytes and holds 8; it is published with those 8. All
  // five messages are reported as handled, though only two are passed on.
  auto sentence = [](const std::string& text, int declared) {
    Bytes data = {0xD2, H::kGGAPart, static_cast<BYTE>(declared >> 8), static_cast<BYTE>(declared)};
    data.insert(data.end(), text.begin(), text.end());
    return data;
  };
  const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  EXPECT_TRUE(Other(0xD2, sentence(gga, static_cast<int>(gga.size()))));
  EXPECT_TRUE(Other(0xD2, sentence("$GPRMC,123519,A", 15)));  // another sentence
  EXPECT_TRUE(Other(0xD2, sentence("#GPGGA,123519", 13)));    // byte 4 is not "$"
  EXPECT_TRUE(Other(0xD2, sentence("$GPGG", 5)));             // too short
  EXPECT_TRUE(Other(0xD2, sentence("$GPGGA,1", 1000)));       // says more than it holds
  EXPECT_EQ(m_textLog.m_vecSentences, (std::vector<std::string>{gga, "$GPGGA,1"}));
  EXPECT_TRUE(m_trace.Contains("Received $GPGGA over CAN."));
}

TEST_F(GNSSReceiverHandlerTest, EveryCommandAnswerIsAcknowledged) {
  ConnectReady();
  m_receiver.m_vecMessages.clear();
  // Byte 2 must be 0xFF for an answer, and byte 4 is its type, which comes back as the third byte
  // of the acknowledgement. The message with 0xFE is refused and acknowledged by nothing, hence
  // three acknowledgements for four messages.
  EXPECT_TRUE(Other(0xEF, {0xD2, 0x00, 0xFF, 0x00, 0x33, 1, 2}));
  EXPECT_TRUE(Other(0xEF, {0xD2, 0x00, 0xFF, 0x00, 0x44}));
  EXPECT_TRUE(Other(0xEF, {0xD2, 0x00, 0xFF}));  // no type: acknowledged as 0
  EXPECT_FALSE(Other(0xEF, {0xD2, 0x00, 0xFE, 0x00, 0x44})) << "not an answer";
  EXPECT_EQ(m_receiver.m_vecMessages, (std::vector<Bytes>{{0xE1, 0x01, 0x33, 0x54, 0xFF, 0xFF, 0xFF, 0xFF},
                                                          {0xE1, 0x01, 0x44, 0x54, 0xFF, 0xFF, 0xFF, 0xFF},
                                                          {0xE1, 0x01, 0x00, 0x54, 0xFF, 0xFF, 0xFF, 0xFF}}));
  EXPECT_TRUE(Other(0xD2, {0xD2, H::kXJVQPart, 0, 0x40, 0, 0, 0, 0, 14}));
  EXPECT_TRUE(m_trace.Contains("XJVQ 14  RECEIVED"));
}

// The position and diagnostics lines answer their requests with the next epoch; a reconnect
// answers with the text the receiver sent.
TEST_F(GNSSReceiverHandlerTest, TextRequestsAnswerWithTheirLine) {
  ConnectReady();
  m_bStepRequests = true;
  struct Case {
    LONG type;
    const char* waiting;
    const char* prefix;
  } cases[] = {{H::ePositionLineRequest, "waiting for next XJVQ", "GPSPOS:"},
               {H::eDiagnosticsLineRequest, "waiting for next diag XJVQ (GPSDIAG)", "GPSDIAG:"}};
  // Each epoch gets a sequence number of its own, so the second request is answered by a new epoch
  // and not by parts already seen.
  BYTE sequence = 0;
  for (const Case& c : cases) {
    const auto request = std::make_shared<const CReceiverMountRequest>(c.type, H::eMountUnknown);
    ASSERT_TRUE(Take(request));
    EXPECT_TRUE(m_trace.Contains(c.waiting));
    EXPECT_EQ(m_pHandler->m_dwRequestTimeoutMs, H::kTextRequestTimeoutMs);
    // A check without any time passing. The request must still be the current one, since only an
    // epoch that arrives after it was taken may answer it.
    Check(0);
    EXPECT_EQ(m_pHandler->GetCurrentRequest(), request) << "no epoch yet";
    testing_can::CGNSSEpoch epoch;
    epoch.sequence = sequence++;
    DeliverEpoch(epoch);
    Check(0);
    EXPECT_EQ(m_pHandler->GetCurrentRequest(), nullptr);
    EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), H::kResponseText}));
    ASSERT_FALSE(m_textLog.m_vecTexts.empty());
    // rfind with position 0 finds the prefix only at the very start of the text, so a result of 0
    // means that the line begins with it.
    EXPECT_EQ(m_textLog.m_vecTexts.back().rfind(c.prefix, 0), 0u) << m_textLog.m_vecTexts.back();
  }
  // A cancel ends a text request without an answer.
  const auto cancelled = std::make_shared<const CReceiverMountRequest>(H::ePositionLineRequest, H::eMountUnknown);
  ASSERT_TRUE(Take(cancelled));
  m_pHandler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, cancelled));
  EXPECT_EQ(m_pHandler->GetCurrentRequest(), nullptr);
  for (const CResponseLog::Entry& response : m_responses.Get()) EXPECT_NE(response.first, cancelled->GetId());
  const auto reconnect = std::make_shared<const CReceiverMountRequest>(H::eReconnectRequest, H::eMountUnknown);
  ASSERT_TRUE(Take(reconnect));
  // The text arrives in pieces, each with a length byte, and they are joined: "READY" and then
  // "!", whose length says 200 although one byte is there. The transfer is answered only
  // afterwards, and the request then ends with the text. Without any text it would end as
  // unanswered, as in the reset test.
  EXPECT_TRUE(Other(0xEF, {0xD2, 0x00, 0xFF, 0x00, 0x6E, 5, 'R', 'E', 'A', 'D', 'Y'}));
  EXPECT_TRUE(Other(0xEF, {0xD2, 0x00, 0xFF, 0x00, 0x6E, 200, '!'}));  // says more than it holds
  AnswerTransfer(0x6F);
  Check(0);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{reconnect->GetId(), H::kResponseText}));
  EXPECT_EQ(m_textLog.m_vecTexts.back(), "READY!");
}

TEST_F(GNSSReceiverHandlerTest, DataLinkIsPublishedWhileReady) {
  ConnectReady();
  // Of the first byte, 0x08 marks the data as valid, 0x10 the RSI as good, and the low bits are
  // the sequence. With the two leading bytes this part is seven bytes long, the length that is
  // accepted.
  Deliver(m_receiver.Part(5, {0x18 | 1, 35, 4, 5, 6}));  // valid, RSI good, sequence 1
  const auto links = Published<CGPSDataLinkDiagnosticsData>();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]->GetKind(), 1);
  EXPECT_EQ(links[0]->GetStatus(), eSensorDataValid);
  EXPECT_TRUE(links[0]->m_bRSIGood);
  EXPECT_EQ(links[0]->m_abLinkValues[0], 35);
  Deliver(m_receiver.Part(5, {0x18 | 1, 35, 4, 5}));  // six bytes: dropped
  EXPECT_EQ(Published<CGPSDataLinkDiagnosticsData>().size(), 1u);
}

TEST_F(GNSSReceiverHandlerTest, AntennaOffsetReachesTheMachineDimensions) {
  std::vector<std::vector<double>> stored;
  // The store function is set globally and holds a reference to the local vector. It has to be
  // taken away before the vector goes, which is done below and at the same time opens the path
  // that logs an offset not stored.
  SetGNSSAntennaOffsetStore([&stored](int unit, double x, double y, double z) {
    stored.push_back({static_cast<double>(unit), x, y, z});
  });
  Connect(kOwnName, kFamilyA);
  ConfigureToAcknowledgements();
  Deliver(m_receiver.Part(15, {kFamilyA, 0, 0xFF}));
  Check();
  Check();
  ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  ASSERT_EQ(stored.size(), 1u);
  // One entry for unit 1 with the offset in the third coordinate. Family A reports no offset of
  // its own in these tests, so the default of 0.0395 m is what reaches the dimensions.
  EXPECT_EQ(stored[0], (std::vector<double>{1, 0, 0, 0.0395}));
  SetGNSSAntennaOffsetStore(nullptr);
  m_pHandler->SetAntennaPhaseCentreOffset(0.05);
  EXPECT_TRUE(m_trace.Contains("Antenna phase-centre offset of receiver 1 (0.000000, 0.000000, 0.050000) not stored"));
}

// Status flags the receiver asks to have cleared wait for a configuration under way to end.
TEST_F(GNSSReceiverHandlerTest, ReceiverStatusIsClearedOnlyWhileTheConfigurationIsIdle) {
  std::vector<std::string> interpreted;
  SetGNSSReceiverStatusInterpreter([&interpreted](const CGPSReceiverStatus& status, const char* name, bool) {
    interpreted.push_back(name);
    return static_cast<uint16_t>(status.m_wStatusFlags & 0x0021);
  });
  ConnectReady();
  // One status consists of parts 6 and 7 with the same sequence number, and the interpreter is
  // called once for each such pair: three statuses give three calls.
  auto status = [this](BYTE sequence, BYTE flags) {
    Deliver(m_receiver.Part(6, {sequence, flags, 0, 1, 0}));
    Deliver(m_receiver.Part(7, {sequence, 0, 0, 0, 0, 0}));
  };
  auto statusClears = [this] {
    size_t count = 0;
    for (const Bytes& message : m_receiver.m_vecMessages)
      count += message.size() > 2 && message[2] == H::kStatusClearType;
    return count;
  };
  // A configuration runs: the flags are remembered.
  ASSERT_TRUE(m_pHandler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false));
  Pump();
  ASSERT_EQ(m_pHandler->GetConfigurationState(), H::eConfigApplicationFile);
  m_receiver.m_vecMessages.clear();
  status(1, 0x21);
  EXPECT_EQ(interpreted, std::vector<std::string>{"Master"});
  EXPECT_TRUE(m_trace.Contains("Remembering to clear status messages in future."));
  EXPECT_TRUE(m_pHandler->IsStatusClearPending());
  m_pHandler->CheckConnection(GetCurrentTickCount());
  Pump();
  EXPECT_EQ(statusClears(), 0u);
  // The configuration ends: the next beat sends the clear.
  m_pHandler->StepTransfer(GetCurrentTickCount() + CDCOnCANHelper::kStateTimeout + 1);
  m_pHandler->SetConfigurationState(H::eConfigIdle, GetCurrentTickCount());
  m_pHandler->CheckConnection(GetCurrentTickCount());
  Pump();
  EXPECT_FALSE(m_pHandler->IsStatusClearPending());
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigStatusClear);
  ASSERT_EQ(statusClears(), 1u);  // the transfer request of the status-clear packet
  AnswerTransfer(H::kStatusClearType);
  ASSERT_GE(m_receiver.m_vecMessages.size(), 2u);
  const Bytes& packet = m_receiver.m_vecMessages[1];  // marker, 0x08, 0xFF, 0, type, length, data
  // Type 0xA6 with four data bytes, the last two of them the flags to clear, high byte first:
  // 0x00, 0x21 for the flags remembered earlier.
  EXPECT_EQ(Bytes(packet.begin() + 3, packet.begin() + 10), (Bytes{0, 0xA6, 4, 0xFF, 0x02, 0x00, 0x21}));
  // The answered transfer alone does not end the status-clear state; the next beat does. Without
  // it the following status would find the handler busy and be remembered instead of cleared at
  // once.
  m_pHandler->CheckConnection(GetCurrentTickCount());
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  // Idle: cleared at once. Flags the interpreter does not ask for clear nothing.
  m_trace.Clear();
  status(2, 0x01);
  EXPECT_TRUE(m_trace.Contains("Trying to clear status flags immediately."));
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigStatusClear);
  AnswerTransfer(H::kStatusClearType);
  m_pHandler->CheckConnection(GetCurrentTickCount());
  status(3, 0x40);
  EXPECT_EQ(m_pHandler->GetConfigurationState(), H::eConfigIdle);
  EXPECT_EQ(interpreted.size(), 3u);
}

// A receiver's error log of 25 entries: only the newest ten (15 to 24) are asked for, one at a
// time, and written to the log with the count.
TEST_F(GNSSReceiverHandlerTest, ErrorLogReadsTheLastTenEntries) {
  ConnectReady();
  m_bStepRequests = true;
  const auto early = std::make_shared<const CRequest>(H::eErrorLogRequest, 0, 10000);
  // The state is overwritten directly to reach the refusal without breaking the connection, and
  // set back to running before the real request.
  m_pHandler->m_nState = CCrelvaneCANDeviceHandlerDEPRECATED::eIdle;
  EXPECT_FALSE(Take(early));
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{early->GetId(), eResponseFailed}));
  EXPECT_TRUE(m_trace.Contains("Failed error log request because the device isn't in the connected state"));

  m_pHandler->m_nState = CCrelvaneCANDeviceHandlerDEPRECATED::eRunning;
  const auto request = std::make_shared<const CRequest>(H::eErrorLogRequest, 0, 10000);
  m_receiver.m_vecMessages.clear();
  ASSERT_TRUE(Take(request));
  // The receiver takes each request packet, says data follows, and answers (type 0x92).
  auto exchange = [this](const Bytes& answer) {
    Deliver(m_receiver.Response(0, H::kErrorLogType, 0x01));  // clear to send
    // The number of steps the handler needs to send its data is not fixed here, so it is stepped
    // until it waits for the receipt. The cap of 20 keeps a handler that never gets there from
    // hanging the test.
    for (int i = 0;
         i < 20 && m_pHandler->GetTransferHelper().GetTransferState() != CDCOnCANHelper::eWaitingForAMATransferStatus;
         ++i)
      Check();
    // The meaning of this byte depends on the stage. 3 << 1 is 6, the value that refuses a
    // transfer in the reset test, but coming after the data it confirms that they were taken.
    Deliver(m_receiver.Response(0, H::kErrorLogType, 3 << 1));  // took the data
    Deliver(m_receiver.Response(1, H::kErrorLogType, 2));       // data follows
    EXPECT_TRUE(Other(0xEF, answer));
    Check(0);
  };
  // The last two bytes are the number of entries, high byte first: 25. The newest ten therefore
  // begin at 25 - 10 = 15, the index expected in the log.
  exchange({0xD2, 0x00, 0xFF, 0x00, H::kErrorLogAnswerType, 0, 0, 7, 0x00, 25});
  for (int index = 15; index < 25; ++index) {
    Bytes entry = {0xD2, 0x00, 0xFF, 0x00, H::kErrorLogAnswerType, 0, 0, 9, 0, static_cast<BYTE>(index),
                   0x12, 0x34, 0x56, 0x78};  // ErrorNumber
    // Fills the entry up to its 44 bytes with zeros before the fields further back are written by
    // index; the list above supplies only the first 14. The year comes out as 0x07DA, which is
    // 2010.
    entry.resize(44, 0);
    entry[14] = 3;     // TaskId
    entry[34] = 0x07;  // build year 2010, big-endian
    entry[35] = 0xDA;  //
    entry[36] = 4;     // month
    entry[37] = 30;    // day
    exchange(entry);
  }
  EXPECT_EQ(m_pHandler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), eResponseDone}));
  // The packets asked for: the size, then entries 15 to 24.
  std::vector<Bytes> asked;
  for (const Bytes& message : m_receiver.m_vecMessages)
    if (message.size() > 6 && message[0] == 0xD2 && message[4] == H::kErrorLogType)
      asked.emplace_back(message.begin() + 5, message.begin() + 5 + message[5] + 1);
  ASSERT_EQ(asked.size(), 11u);
  EXPECT_EQ(asked[0], (Bytes{1, 0x06}));
  EXPECT_EQ(asked[1], (Bytes{3, 0x08, 0, 15}));
  EXPECT_EQ(asked[10], (Bytes{3, 0x08, 0, 24}));
  EXPECT_TRUE(m_trace.Contains("Number of errors in receiver=25 start at index=15"));
  EXPECT_TRUE(m_trace.Contains("[15], ErrorNumber=0x12345678, TaskId=3"));
  EXPECT_TRUE(m_trace.Contains("[24], ErrorNumber=0x12345678"));
  EXPECT_TRUE(m_trace.Contains("BuildDate(Y/M/D)2010/4/30"));
  EXPECT_FALSE(m_trace.Contains("[14],"));
  EXPECT_TRUE(m_trace.Contains("Finished getting GPS receiver errors"));
}

// The average of the epochs while the request runs, published as a record (no response), at
// the end of its duration or at a cancel.
TEST_F(GNSSReceiverHandlerTest, AveragedPositionIsPublishedAfterItsDurationOrOnCancel) {
  ConnectReady();
  for (bool cancel : {false, true}) {
    m_vecRecords.clear();
    const auto request = std::make_shared<const CRequest>(H::eAverageRequest, 10, 10000);
    ASSERT_TRUE(Take(request));
    // The request's duration of 10 s plus one second. The average is due when the duration is
    // over, so this time-out is not reached by a request that runs normally.
    EXPECT_EQ(m_pHandler->m_dwRequestTimeoutMs, 11000u);
    for (int i = 0; i < 3; ++i) {
      testing_can::CGNSSEpoch epoch;
      epoch.sequence = static_cast<BYTE>(i);
      // The raw unit is a thousandth of a metre, so the epochs lie at 1, 2 and 3 m and their mean
      // is 2 m. The log line names the same numbers, three epochs and a mean of 2.
      epoch.a = testing_can::kRawZero + 1000 * static_cast<uint64_t>(i + 1);  // 1, 2, 3 m
      DeliverEpoch(epoch);
    }
    if (cancel) {
      m_pHandler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, request));
    } else {
      // The duration is exclusive: after exactly 10000 ms the request goes on, and one millisecond
      // later the average is published. A cancel publishes it at once, from the epochs collected
      // so far.
      EXPECT_FALSE(m_pHandler->CheckPendingRequest(request->GetCreatedTick() + 10000));
      EXPECT_TRUE(m_pHandler->CheckPendingRequest(request->GetCreatedTick() + 10001));
    }
    EXPECT_EQ(m_pHandler->GetCurrentRequest(), nullptr) << cancel;
    const auto positions = Published<CGPSPositionData>();
    ASSERT_EQ(positions.size(), 4u) << cancel;  // three epochs and the average
    const CGPSPositionData& average = *positions.back();
    EXPECT_EQ(average.GetStatus(), eSensorDataAveraged);
    EXPECT_NEAR(average.m_position.x, 2.0, 1e-9);
    EXPECT_EQ(average.m_nQuality, 6);
    for (const CResponseLog::Entry& response : m_responses.Get()) EXPECT_NE(response.first, request->GetId());
  }
  EXPECT_TRUE(m_trace.Contains("KJ205(0) ave,3,2,"));
}

// --- Master and slave ------------------------------------------------------------------------

using Master = CMasterDessekGPSCANSensorHandler;
using Slave = CSlaveDessekGPSCANSensorHandler;

class GNSSMasterSlaveTest : public GNSSReceiverHandlerTest {
 protected:
  // A master whose receiver has claimed its address.
  std::unique_ptr<Master> MakeMaster(bool heightOutput = true) {
    // The master is built before the claim frame is received, so that it is there to hear it. The
    // 260 ms that follow complete the claim, and what is returned already has a receiver to talk
    // to.
    auto master = std::make_unique<Master>(m_controlBox, 1, 1000, nullptr, heightOutput, true);
    m_bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
    m_bench.Run(260);
    return master;
  }
  // The broadcast messages (their PGN and bytes) the display sent while `ms` of virtual time ran,
  // the receiver talking and the master beating.
  std::vector<std::pair<uint32_t, Bytes>> Broadcasts(Master& master, DWORD ms) {
    std::vector<std::pair<uint32_t, Bytes>> done;
    uint32_t pgn = 0;
    size_t size = 0;
    Bytes bytes;
    for (DWORD run = 0; run <= ms; run += 10) {
      for (const CCANFrame& frame : m_bench.TakeSent()) {
        const uint32_t group = J1939::PgnOf(frame.id);
        if (group == 0xEC00 && frame.data[0] == 0x20) {  // announce: size, packets, PGN
          size = static_cast<size_t>(frame.data[1] | frame.data[2] << 8);
          pgn = static_cast<uint32_t>(frame.data[5] | frame.data[6] << 8 | frame.data[7] << 16);
          bytes.clear();
        } else if (group == J1939::kPgnTransportData && size != 0) {  // sequence, seven bytes
          for (int i = 1; i < 8 && bytes.size() < size; ++i) bytes.push_back(frame.data[i]);
          if (bytes.size() == size) {
            done.emplace_back(pgn, bytes);
            size = 0;
          }
        }
      }
      m_bench.Run(10);
      // A part every 200 ms keeps the receiver from appearing silent, which over runs of up to a
      // minute would otherwise set off the handler's own reaction and disturb the traffic under
      // test.
      if (run % 200 == 0) m_bench.Receive(m_receiver.Part(10, {0, 0, 0, 0, 0, 0}));
      master.CheckConnection(GetCurrentTickCount());
    }
    return done;
  }
};

TEST_F(GNSSMasterSlaveTest, IdentitiesMountsAndVersions) {
  m_gnss.m_facts.m_nMasterReceiverMount = H::eMountLeft;
  m_gnss.m_facts.m_nMasterExpectation = 2;
  m_gnss.m_facts.m_nSlaveExpectation = 1;
  CKelvorRegKey* dimensions = m_gnss.m_registry.GetDimensionsRegKey();
  struct Case {
    BYTE mastMounting;
    const char* slaveName;
    BYTE loaderMinor;  // of the required loader version: 0.04, or 1.10 for a cab mounting
  } cases[] = {{0, "KJ205 - Right", 4}, {6, "KJ205 - Center", 4}, {4, "KJ205 - Right", 10}};
  for (const Case& c : cases) {
    // The slave takes its mount from this setting when it is built, so it is written before the
    // constructors run. Value 6 puts it at the centre; value 4 leaves the name on the right but
    // raises the required loader version from 0.04 to 1.10.
    dimensions->SetByte(regid::Dimensions::CurrentMastMountingLocation, c.mastMounting, eLogNever);
    auto master = MakeMaster();
    Slave slave(m_controlBox, 2, 1000, nullptr, true);
    EXPECT_TRUE(master->IsMaster());
    EXPECT_FALSE(slave.IsMaster());
    EXPECT_EQ(master->GetName(), "KJ205 - Left");
    EXPECT_EQ(slave.GetName(), c.slaveName) << int(c.mastMounting);
    EXPECT_EQ(master->GetConnectionInfo().m_nSystemDevice, 1);
    EXPECT_EQ(slave.GetConnectionInfo().m_nSystemDevice, 2);
    EXPECT_EQ(master->GetConnectionInfo().m_nExpectation, 2);
    EXPECT_EQ(slave.GetConnectionInfo().m_nExpectation, 1);
    EXPECT_EQ(slave.GetPositionData().GetKind(), 2);
    EXPECT_EQ(master->GetDataLinkDiagnostics().GetKind(), 1);
    const CSoftwareVersion loader = slave.GetConnectionInfo().m_requiredVersions.m_loader;
    EXPECT_EQ(loader.m_bMinor, c.loaderMinor) << int(c.mastMounting);
  }
  // Change 1: the master takes its mount again.
  auto master = MakeMaster();
  // Changing the fact alone does nothing to a master that already exists. Its name follows only
  // once change 1 makes it read the mount again.
  m_gnss.m_facts.m_nMasterReceiverMount = H::eMountCab;
  using Change = H::CConfigurationChangeMessage;
  master->ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(1), 0}));
  EXPECT_EQ(master->GetName(), "KJ205 - Cab");
}

TEST_F(GNSSMasterSlaveTest, CorrectionsGoToTheReceiverInMessagesItCanCarry) {
  using Correction = Master::CCorrectionMessage;
  auto master = MakeMaster();
  m_bench.TakeSent();
  auto forward = [&master](size_t count) {
    Bytes bytes(count);
    // The bytes run through changing values, so data that is shifted, swapped or repeated at a
    // message border shows up in the comparison.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(i * 7);
    master->ProcessMessage(std::make_shared<const Correction>(Correction{bytes, 0}));
    return bytes;
  };
  forward(0);
  EXPECT_TRUE(m_bench.TakeSent().empty()) << "nothing to forward";
  const Bytes three = forward(300);
  // 300 bytes and the 4 in front make 304, which fill 44 frames of seven bytes. At 50 ms each that
  // is 2.2 s, well within the 5 s allowed.
  std::vector<std::pair<uint32_t, Bytes>> sent = Broadcasts(*master, 5000);  // 44 packets, 50 ms apart
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, Master::kCorrectionPgn);
  Bytes expected = {0xD2, 0x28, 0x01, 0x2C};  // 300 bytes follow
  expected.insert(expected.end(), three.begin(), three.end());
  EXPECT_EQ(sent[0].second, expected);
  // 4000 bytes: 1781, 1781 and 438, each message saying how many it carries.
  const Bytes block = forward(4000);
  // A J1939 transport message holds at most 1785 bytes, 255 frames of seven, which less the 4
  // leading bytes leaves 1781 for corrections. The three messages take about 13, 13 and 3 s to
  // send, so a minute is enough.
  sent = Broadcasts(*master, 60000);
  ASSERT_EQ(sent.size(), 3u);
  size_t at = 0;
  for (const auto& [pgn, bytes] : sent) {
    ASSERT_GE(bytes.size(), 4u);
    const size_t count = static_cast<size_t>(bytes[2] << 8 | bytes[3]);
    EXPECT_EQ(count, bytes.size() - 4);
    EXPECT_LE(count, Master::kMaxCorrectionBytes);
    // Each message is compared with the block from where the previous one stopped. Together with
    // the final sum of 4000 this shows that nothing is lost, repeated or out of order.
    EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.end(), block.begin() + static_cast<long>(at)));
    at += count;
  }
  EXPECT_EQ(at, block.size());
  // A muted stack forwards nothing.
  master->GetStack()->ProcessDeviceCommand(eJ1939Mute);
  forward(20);
  EXPECT_TRUE(Broadcasts(*master, 1000).empty());
}

// A height correction the receiver cannot take is not clamped into one it can: nothing goes out
// and the caller hears so.
TEST_F(GNSSMasterSlaveTest, HeightCorrectionIsSentOnlyWithinItsRange) {
  // The result and the sending are separate answers. False means that the value was out of range
  // and refused; true with nothing sent means that there was no value to send. Values go out in
  // steps of 0.0001 m, low byte first: 0.12345 m becomes 1234, or 0x04D2, sent as D2 04.
  struct Case {
    double metres;
    bool result;
    bool sent;
    BYTE low;
    BYTE high;
  } cases[] = {
      {3.2, true, true, 0x00, 0x7D},       // 32000
      {-3.2, true, true, 0x00, 0x83},      // -32000
      {-0.00005, true, true, 0x00, 0x00},  // truncated to 0
      {0.12345, true, true, 0xD2, 0x04},   // 1234
      {4.0, false, false, 0, 0},           // beyond 3.2 m
      {-3.20011, false, false, 0, 0},      // -32001
      {1e308, true, false, 0, 0},          // no value
  };
  auto master = MakeMaster();
  for (const Case& c : cases) {
    m_bench.TakeSent();
    EXPECT_EQ(master->SendHeightCorrection(c.metres), c.result) << c.metres;
    const std::vector<CCANFrame> sent = m_bench.TakeSent();
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.metres;
    if (!c.sent) continue;
    EXPECT_EQ(J1939::PgnOf(sent[0].id), Master::kHeightCorrectionPgn);
    ASSERT_EQ(sent[0].length, 2);
    EXPECT_EQ(sent[0].data[0], c.low) << c.metres;
    EXPECT_EQ(sent[0].data[1], c.high) << c.metres;
  }
  // The refusal is logged at most every 10 s.
  EXPECT_EQ(m_trace.Count("beyond 3.2 m: not sent"), 1);
  m_bench.Run(Master::kHeightRefusalLogMs);
  EXPECT_FALSE(master->SendHeightCorrection(5.0));
  EXPECT_EQ(m_trace.Count("beyond 3.2 m: not sent"), 2);
  auto silent = MakeMaster(false);
  m_bench.TakeSent();
  EXPECT_TRUE(silent->SendHeightCorrection(1.0));
  EXPECT_TRUE(m_bench.TakeSent().empty()) << "height output off";
}

// Opens protected members of the master so that a test can set its version, identification and
// connection state directly, without playing the whole exchange with a receiver.
class CTestMaster : public Master {
 public:
  using Master::m_bConfigured;
  using Master::m_bIdentified;
  using Master::m_connectionInfo;
  using Master::Master;
};

// The polling answers and events the master publishes.
class CPollLog : public CMessageTrigger {
 public:
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  using CDOPMessage = CSimpleMessage<ESatelliteDOPDataEvent, unsigned int>;
  CPollLog() {
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CDOPMessage>(this);
    SubscribeToMessage<CLLH>(this);
    SubscribeToMessage<CSatelliteDataArray>(this);
  }
  ~CPollLog() override {
    UnsubscribeFromMessage<CSatelliteDataArray>(this);
    UnsubscribeFromMessage<CLLH>(this);
    UnsubscribeFromMessage<CDOPMessage>(this);
    UnsubscribeFromMessage<CUIEvent>(this);
  }
  CPollLog(const CPollLog&) = delete;
  CPollLog& operator=(const CPollLog&) = delete;
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> event) override { m_vecEvents.push_back(event->m_Event); }
  void ProcessMessage(std::shared_ptr<const CDOPMessage> dop) override {
    m_vecDOP.emplace_back(static_cast<int>(dop->m_Event), dop->m_Param);
  }
  void ProcessMessage(std::shared_ptr<const CLLH> llh) override { m_vecLLH.push_back(*llh); }
  void ProcessMessage(std::shared_ptr<const CSatelliteDataArray> satellites) override {
    m_vecSatellites.push_back(satellites->m_vecSatellites.size());
  }
  std::vector<int> m_vecEvents;
  std::vector<std::pair<int, unsigned>> m_vecDOP;
  std::vector<CLLH> m_vecLLH;
  std::vector<size_t> m_vecSatellites;
};

TEST_F(GNSSMasterSlaveTest, TwoReceiversWithDifferentFirmwareAreMarkedNotMatched) {
  const CSoftwareVersionPair v150{{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 10}};
  const CSoftwareVersionPair v152{{CSoftwareVersion::kNoBuild, 1, 52}, {CSoftwareVersion::kNoBuild, 1, 10}};
  const CSoftwareVersionPair unknown = CSoftwareVersionPair::UnknownTwoPart();
  CTestMaster master(m_controlBox, 1, 1000, nullptr, true, true);
  // Type, version and connection state are all set before any record of the other receiver
  // arrives, because the comparison needs the master's own side to be known and connected.
  master.ChangePreferredId(25);  // KJ205, at 1.50, connected
  master.m_connectionInfo.SetSoftwareVersion(v150);
  master.m_connectionInfo.m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
  auto other = [](BYTE type, const CSoftwareVersionPair& versions, int32_t state, int32_t expectation,
                  const char* name) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = 2;
    info->m_bPreferredAddress = type;
    info->m_softwareVersions = versions;
    info->m_nConnectionState = state;
    info->m_nExpectation = expectation;
    info->m_strSystemDeviceName = name;
    return std::shared_ptr<const CDeviceHandlerConnectionInfo>(info);
  };
  // The rows share one master, and its flag carries over from row to row. A mismatch row therefore
  // precedes most of the rows that expect false, so that the false has to come from clearing the
  // flag. Do not reorder them. Types 25 and 26 both count as KJ205 and are compared although their
  // codes differ.
  struct Case {
    BYTE type;
    CSoftwareVersionPair versions;
    int32_t state;
    int32_t expectation;
    bool notMatched;  // the master's flag afterwards
  } cases[] = {
      {26, v150, 3, 2, false},     // the same version
      {26, v152, 3, 2, true},      // two KJ205 receivers, 1.50 and 1.52
      {26, v150, 3, 2, false},     // the versions agree again
      {26, v152, 0, 2, false},     // not running: no mismatch yet
      {26, v152, 3, 2, true},      //
      {26, unknown, 3, 2, false},  // the other's version is not known
      {26, v152, 3, 2, true},      //
      {49, v152, 3, 2, false},     // a KJ225 is not compatible with a KJ205
      {49, v152, 3, 2, false},     // and never marks it
      {26, v152, 3, 2, true},      //
      {26, v152, 3, 0, false},     // the other is not expected
  };
  for (const Case& c : cases) {
    master.ProcessMessage(other(c.type, c.versions, c.state, c.expectation, "KJ205 - Right"));
    EXPECT_EQ(master.GetConnectionInfo().m_bFirmwareNotMatched, c.notMatched)
        << int(c.type) << " " << int(c.versions.m_application.m_bMinor) << " " << c.state << " " << c.expectation;
  }
  // Its own record, and any record while it is not found, change nothing.
  master.m_connectionInfo.m_bFirmwareNotMatched = false;
  // A copy of the master's own info keeps its system device, so the differing version in it must
  // not be read as that of a second receiver.
  auto own = std::make_shared<CDeviceHandlerConnectionInfo>(master.GetConnectionInfo());
  own->m_softwareVersions = v152;
  master.ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(own));
  EXPECT_FALSE(master.GetConnectionInfo().m_bFirmwareNotMatched);
  master.m_connectionInfo.m_nConnectionState = CDeviceHandlerConnectionInfo::eNotFound;
  master.ProcessMessage(other(26, v152, 3, 2, "KJ205 - Right"));
  EXPECT_FALSE(master.GetConnectionInfo().m_bFirmwareNotMatched);
}

// A KJ225-family receiver compares with another whose name begins alike; a record of a code
// outside the known types does not clear a mismatch, one of a known type under another name does.
TEST_F(GNSSMasterSlaveTest, FamilyBReceiversCompareByTheirNames) {
  const CSoftwareVersionPair v390{{CSoftwareVersion::kNoBuild, 3, 90}, {CSoftwareVersion::kNoBuild, 0, 42}};
  const CSoftwareVersionPair v392{{CSoftwareVersion::kNoBuild, 3, 92}, {CSoftwareVersion::kNoBuild, 0, 42}};
  CTestMaster master(m_controlBox, 1, 1000, nullptr, true, true);
  master.ChangePreferredId(49);
  master.m_connectionInfo.SetSoftwareVersion(v390);
  master.m_connectionInfo.m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
  ASSERT_EQ(master.GetName().substr(0, 5), "KJ225");
  // Again the order carries meaning: the first row sets the flag, the second must leave it
  // standing, the third clears it and the fourth sets it once more. Versions 3.92 and 3.90 differ
  // in every row, so the type code and the name alone decide.
  struct Case {
    BYTE type;
    const char* name;
    bool notMatched;
  } const cases[] = {
      {50, "KJ225 - Right", true},    // same family name, 3.90 and 3.92
      {20, "QWK09x - Right", true},   // a code outside the known types changes nothing
      {50, "QWK09x - Right", false},  // a known type under another name: not compatible
      {20, "KJ225 - Right", true},    // the names decide, whatever the other's code
  };
  for (const Case& c : cases) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = 2;
    info->m_bPreferredAddress = c.type;
    info->m_softwareVersions = v392;
    info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    info->m_nExpectation = 2;
    info->m_strSystemDeviceName = c.name;
    master.ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
    EXPECT_EQ(master.GetConnectionInfo().m_bFirmwareNotMatched, c.notMatched) << int(c.type) << " " << c.name;
  }
}

TEST_F(GNSSMasterSlaveTest, SlaveGoesStaticByRestarting) {
  Slave slave(m_controlBox, 2, 1000, nullptr, true);
  using Change = H::CConfigurationChangeMessage;
  // The change code stands for the master having gone static. The slave sends its receiver no
  // command of its own for it; it takes the new mode over by restarting.
  slave.ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(45), 0}));
  EXPECT_TRUE(m_trace.Contains("Slave going static"));
  EXPECT_TRUE(m_trace.Contains("Starting Manual restart procedure"));
}

TEST_F(GNSSMasterSlaveTest, PollingAsksAgainEachPeriodAndAnnouncesAMissingAnswer) {
  CPollLog polls;
  CTestMaster master(m_controlBox, 1, 1000, nullptr, true, true);
  m_bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
  m_bench.Run(260);
  master.ChangePreferredId(kFamilyA);
  master.m_bIdentified = true;
  m_receiver.m_vecMessages.clear();
  // Advances in steps of 100 ms with a sign of life from the receiver in each, so the only thing
  // missing is the answer to the poll and not the receiver itself.
  auto beat = [&](DWORD ms) {
    for (DWORD done = 0; done < ms; done += 100) {
      m_bench.Run(100);
      m_bench.Receive(m_receiver.Part(10, {0, 0, 0, 0, 0, 0}));  // the receiver keeps talking
      master.CheckConnection(GetCurrentTickCount());
      Pump();
    }
  };
  auto request = [&](LONG type, LONG seconds) {
    master.ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CRequest>(type, seconds, 10000)));
    Pump();
  };
  const Bytes positionRequest = {0xE2, 0x51, 0x05, 0x07, 0x0E, 0x66, 3, 0x00};  // family A: rate 3
  request(Master::eStartPositionPolling, 5);
  ASSERT_EQ(m_receiver.m_vecMessages, std::vector<Bytes>{positionRequest});
  beat(1900);
  EXPECT_TRUE(polls.m_vecEvents.empty());
  beat(100);
  // The answer is overdue as soon as 2000 ms have passed: after 1900 ms there is no event, and the
  // next step brings it. The polling goes on regardless, and the second request leaves 5 s after
  // the first.
  EXPECT_EQ(polls.m_vecEvents, std::vector<int>{129}) << "no answer within 2000 ms";
  EXPECT_TRUE(m_trace.Contains("LLH response has timed out"));
  beat(3000);  // 5 s after the start: asked again
  ASSERT_EQ(m_receiver.m_vecMessages.size(), 2u);
  EXPECT_EQ(m_receiver.m_vecMessages[1], positionRequest);
  // The answer: record 2 with latitude 52.5, longitude 13.25, height 34.0.
  Bytes record = {0xD2, 0x08, 0, 0x40, 0, 0, 0, 0, 2, 0};
  for (double value : {52.5, 13.25, 34.0}) {
    // The bits of each double are copied into an integer and sent from the highest byte down,
    // which gives the same order on the wire whatever the byte order of the machine that runs the
    // test.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 7; b >= 0; --b) record.push_back(static_cast<BYTE>(bits >> (8 * b)));
  }
  EXPECT_TRUE(master.HandleHalvoCommData(GetCurrentTickCount(), [&record] {
    CJ1939Message message;
    message.SetHeader(6, 0xD200, kDisplay, kReceiver);
    message.Append(record.data(), static_cast<uint32_t>(record.size()));
    return message;
  }()));
  ASSERT_EQ(polls.m_vecLLH.size(), 1u);
  EXPECT_DOUBLE_EQ(polls.m_vecLLH[0].m_dLatitude, 52.5);
  EXPECT_DOUBLE_EQ(polls.m_vecLLH[0].m_dLongitude, 13.25);
  EXPECT_DOUBLE_EQ(polls.m_vecLLH[0].m_dHeight, 34.0);
  // The time-out for the second request would have fallen within these 2.5 s. That the count of
  // events stays at one shows that the answer took the request off the watch.
  beat(2500);
  EXPECT_EQ(polls.m_vecEvents.size(), 1u) << "answered in time";
  // Stopping: family A receivers are told to stop their output.
  m_receiver.m_vecMessages.clear();
  request(Master::eStopPositionPolling, 0);
  EXPECT_EQ(m_receiver.m_vecMessages, (std::vector<Bytes>{{0xE2, 0x51, 0x05, 0x07, 0x0E, 0x66, 0x00, 0x00}}));
  // Twice the polling period without a new request proves that the stop ended the polling as well
  // as the receiver's output.
  beat(10000);
  EXPECT_EQ(m_receiver.m_vecMessages.size(), 1u);
  // Satellites: selector 0x72; the position information brings the DOP events meanwhile.
  request(Master::eStartSatellitePolling, 1);
  EXPECT_EQ(m_receiver.m_vecMessages.back(), (Bytes{0xE2, 0x51, 0x05, 0x07, 0x0E, 0x72, 3, 0x00}));
  // Position information is acted on only by a receiver at its required versions, so they are
  // filled in first. The 15 and the 9 satellites of the next message then come out as the two DOP
  // events.
  master.m_connectionInfo.SetSoftwareVersion(master.m_connectionInfo.m_requiredVersions);
  Deliver(m_receiver.Part(4, {0x08 | 3, 0x90, 15, 0, 0, 0}));
  EXPECT_EQ(polls.m_vecDOP, (std::vector<std::pair<int, unsigned>>{{0, 15}, {1, 9}}));
  request(Master::eStopSatellitePolling, 0);
  EXPECT_EQ(m_receiver.m_vecMessages.back(), (Bytes{0xE2, 0x51, 0x05, 0x07, 0x0E, 0x72, 0x00, 0x00}));
}

// Family B receivers (type codes 20 and 49 to 52) are asked at rate 255 with satellite selector
// 0x86, answer each request once, and are sent no stop-output message.
TEST_F(GNSSMasterSlaveTest, FamilyBReceiversArePolledAtRate255AndNotToldToStop) {
  for (BYTE type : {BYTE{20}, BYTE{49}, BYTE{52}}) {
    SCOPED_TRACE(int(type));
    CTestMaster master(m_controlBox, 1, 1000, nullptr, true, true);
    m_bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
    m_bench.Run(260);
    master.ChangePreferredId(type);
    master.m_bIdentified = true;
    auto request = [&](LONG kind, LONG seconds) {
      master.ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CRequest>(kind, seconds, 10000)));
      Pump();
    };
    m_receiver.m_vecMessages.clear();
    request(Master::eStartPositionPolling, 5);
    request(Master::eStartSatellitePolling, 5);
    // Two requests for two started pollings, alike but for the selector. Family A was asked at
    // rate 3 and with satellite selector 0x72. Since a receiver at rate 255 answers once for each
    // request, stopping needs nothing but an end to the asking, and the list stays empty.
    EXPECT_EQ(m_receiver.m_vecMessages, (std::vector<Bytes>{{0xE2, 0x51, 0x05, 0x07, 0x0E, 0x66, 255, 0x00},
                                                            {0xE2, 0x51, 0x05, 0x07, 0x0E, 0x86, 255, 0x00}}));
    m_receiver.m_vecMessages.clear();
    request(Master::eStopPositionPolling, 0);
    request(Master::eStopSatellitePolling, 0);
    EXPECT_TRUE(m_receiver.m_vecMessages.empty());
  }
}

// Static measure-up: the master goes static once configured with a good position (more than
// four satellites, quality above old) and the slave follows on change 45.
TEST_F(GNSSMasterSlaveTest, MasterGoesStaticOnlyWithAGoodPosition) {
  using Change = H::CConfigurationChangeMessage;
  // Declared before the master, so it is destroyed after it and is still subscribed for anything
  // the master publishes up to its end.
  struct CChangeLog : CMessageTrigger {
    CChangeLog() { SubscribeToMessage<Change>(this); }
    ~CChangeLog() override { UnsubscribeFromMessage<Change>(this); }
    using CMessageTrigger::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const Change> change) override { m_vecCodes.push_back(change->m_Event); }
    std::vector<int> m_vecCodes;
  } changes;
  CTestMaster master(m_controlBox, 1, 1000, nullptr, true, true);
  m_bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
  m_bench.Run(260);
  master.ChangePreferredId(kFamilyA);
  master.m_bIdentified = true;
  master.m_bConfigured = true;
  master.m_connectionInfo.SetSoftwareVersion(master.m_connectionInfo.m_requiredVersions);
  master.ProcessMessage(std::shared_ptr<const CRequest>(
      std::make_shared<const CGNSSMeasureUpRequest>(CGNSSMeasureUpRequest::eStatic, 6, true)));
  EXPECT_TRUE(m_trace.Contains("GPS MeasureUp - Master going to static"));
  EXPECT_EQ(master.GetStaticMeasureUp(), 1);
  EXPECT_EQ(master.GetCurrentFunctionInstanceBits(), 6u);
  EXPECT_EQ(master.GetPositionPeriodMs(), 1000u);
  EXPECT_TRUE(master.IsGoStaticPending());
  m_receiver.m_vecMessages.clear();
  // Delivers a complete epoch and then its satellite information under the same sequence number,
  // and steps the master once. The count goes into the high half of its byte: five satellites are
  // 0x50.
  auto fix = [&](int qualityCode, BYTE satellites, BYTE sequence) {
    testing_can::CGNSSEpoch epoch;
    epoch.qualityCode = qualityCode;
    epoch.sequence = sequence;
    for (int index = 0; index < 3; ++index) {
      const Bytes data = epoch.Part(index);
      Deliver(m_receiver.Part(static_cast<uint8_t>(epoch.PartNumber(index)), Bytes(data.begin() + 2, data.end())));
    }
    Deliver(m_receiver.Part(4, {static_cast<BYTE>(0x08 | sequence), static_cast<BYTE>(satellites << 4), 15, 0, 0, 0}));
    master.CheckConnection(GetCurrentTickCount());
    Pump();
  };
  // Each of the first two fixes meets only one condition: 4 satellites are not more than 4, and
  // quality code 0 counts as old. The third, with quality code 3 and 5 satellites, meets both, so
  // the command and the change for the slave go out together and the pending mark is dropped.
  fix(3, 4, 1);  // fixed, but four satellites
  fix(0, 9, 2);  // nine satellites, but quality old
  EXPECT_TRUE(m_receiver.m_vecMessages.empty());
  EXPECT_TRUE(changes.m_vecCodes.empty());
  fix(3, 5, 3);
  EXPECT_EQ(m_receiver.m_vecMessages, (std::vector<Bytes>{{0xE2, 0x7D, 0x02, 0x01, 0x01}}));
  EXPECT_EQ(changes.m_vecCodes, std::vector<int>{Slave::kGoStaticChange});
  EXPECT_FALSE(master.IsGoStaticPending());
  fix(3, 5, 4);
  EXPECT_EQ(m_receiver.m_vecMessages.size(), 1u) << "once";
  // Back to kinematic: the own bits again, and a restart.
  master.ProcessMessage(std::shared_ptr<const CRequest>(
      std::make_shared<const CGNSSMeasureUpRequest>(CGNSSMeasureUpRequest::eKinematic, 0, false)));
  EXPECT_EQ(master.GetStaticMeasureUp(), 0);
  EXPECT_EQ(master.GetCurrentFunctionInstanceBits(), 1u);
  EXPECT_TRUE(m_trace.Contains("Starting Manual restart procedure"));
}

TEST_F(GNSSMasterSlaveTest, SlaveTakesTheStaticBitsAndRestoresItsOwn) {
  Slave slave(m_controlBox, 2, 1000, nullptr, true);
  slave.ProcessMessage(std::shared_ptr<const CRequest>(
      std::make_shared<const CGNSSMeasureUpRequest>(CGNSSMeasureUpRequest::eStatic, 12, false)));
  EXPECT_TRUE(m_trace.Contains("Slave prepared for static mode - Set fn instance mask to 12"));
  EXPECT_EQ(slave.GetCurrentFunctionInstanceBits(), 12u);
  EXPECT_FALSE(m_trace.Contains("Starting Manual restart procedure")) << "it restarts on the master's change 45";
  slave.ProcessMessage(std::shared_ptr<const CRequest>(
      std::make_shared<const CGNSSMeasureUpRequest>(CGNSSMeasureUpRequest::eKinematic, 0, false)));
  // Going back needs no signal from the master: the slave puts its own mask of 2 in place again
  // and restarts straight away.
  EXPECT_TRUE(m_trace.Contains("Sending request to go kinematic - Restore fn instance mask to 2"));
  EXPECT_EQ(slave.GetCurrentFunctionInstanceBits(), 2u);
  EXPECT_TRUE(m_trace.Contains("Starting Manual restart procedure"));
}

}  // namespace
