// The paving I/O manager on memory ports and the driven tick: its epochs, ports, missing machine
// objects, requests and settings revisions.

#include "Kavren/io/IOManager.h"

#include <gtest/gtest.h>

#include "Kavren/io/ControlBoxHandler.h"
#include "Kavren/io/testing/IOManagerRig.h"
#include "Kavren/messages/DeviceListResponse.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::CCall;
using testing::CIOManagerRig;

// Flattens the call log into one line such as "solve@50 drive@50 ", so that a single comparison
// checks which calls were made, their order and their ticks. Ticks are counted from origin, which
// must not be later than the first call kept, since the subtraction is unsigned and would wrap.
// Every entry ends in a blank, so the expected strings end in one too.
std::string Describe(const std::vector<CCall>& calls, DWORD origin) {
  std::string text;
  for (const CCall& call : calls) {
    // These calls are left out so that the expected strings hold only the solving, driving,
    // time-out and epoch steps.
    if (call.what == "diagnostics" || call.what == "navigation") continue;
    text += call.what + "@" + std::to_string(call.tick - origin) + " ";
  }
  return text;
}

// Checks both sources of an epoch in one run. While positions come every 50 ms, the 120 ms
// time-out must stay quiet; once they stop, it must take over, measured from the last position and
// not from the last CAN frame.
TEST(PavingIOManagerEpochs, PositionsRunOneEpochEachAndTheTimeOutTakesOverWhenTheyStop) {
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Create();
  rig.Start();
  const DWORD origin = rig.Clock().Now();
  // Empties the log of what start-up recorded, so the comparison below begins with the first
  // position.
  rig.Log().Take();

  // Positions every 50 ms, with CAN frames arriving in between: one epoch per position, none
  // from the time-out path.
  for (int i = 0; i < 4; ++i) {
    // The frame lands halfway between two positions, at 25, 75, 125 and 175 ms. If a received
    // frame ran an epoch, the log would show one at those ticks.
    rig.Advance(25);
    CCANFrame frame;
    frame.id = 0x18FEF100;
    rig.Port(0).Inject(frame);
    rig.Settle();
    rig.Advance(25);
    rig.DeliverPosition();
  }
  // Then none: the time-out path 120 ms after the last position and every 120 ms after, however
  // many frames are handled in between.
  for (int step = 0; step < 36; ++step) {
    // The 36 steps of 10 ms run from 200 to 560 ms, which is exactly three time-outs: 320, 440 and
    // 560. A frame arrives on every fifth step, 50 ms apart, so a wait that began afresh with each
    // frame would never reach 120 ms and no time-out would be seen.
    rig.Advance(10);
    if (step % 5 == 0) {
      CCANFrame frame;
      frame.id = 0x18FEF100;
      rig.Port(1).Inject(frame);
      rig.Settle();
    }
  }
  // A position gives solve, drive, epoch, while a time-out gives timeout, epoch with no solve or
  // drive. Both paths close with the same epoch step.
  EXPECT_EQ(Describe(rig.Log().Take(), origin),
            "solve@50 drive@50 epoch@50 solve@100 drive@100 epoch@100 solve@150 drive@150 epoch@150 "
            "solve@200 drive@200 epoch@200 timeout@320 epoch@320 timeout@440 epoch@440 timeout@560 epoch@560 ");
}

// The wait for the next time-out must be measured against the tick, because a port that always has
// another frame to read would otherwise keep the loop reading. Each port is flooded in turn, so
// neither can starve the epochs.
TEST(PavingIOManagerEpochs, ABusThatNeverFallsSilentDoesNotHoldTheTimeOutPathBack) {
  for (const int flooded : {0, 1}) {
    CIOManagerRig rig;
    rig.Options().machineType = eKerbAndGutterMachine;
    rig.Flood(flooded);
    rig.Create();
    rig.Start();
    const DWORD origin = rig.Clock().Now();
    rig.Log().Take();
    rig.DeliverPosition();
    // With the position at tick 0, each advance of 120 ms brings exactly one time-out, at 120, 240
    // and 360.
    for (int i = 0; i < 3; ++i) rig.Advance(120);
    EXPECT_EQ(Describe(rig.Log().Take(), origin),
              "solve@0 drive@0 epoch@0 timeout@120 epoch@120 timeout@240 epoch@240 "
              "timeout@360 epoch@360 ")
        << "port " << flooded;
    // Proves that the flood was really read. Without this, the test would also pass on a silent
    // bus.
    EXPECT_GT(rig.Port(flooded).m_nFloodReads.load(), 0u);
  }
}

// Covers both kinds of epoch with one of each: the position at 50 ms and the time-out at 170 ms.
// The message captures are declared before the rig, so they outlive the I/O manager that publishes
// into them.
TEST(PavingIOManagerEpochs, EveryEpochEndsWithOneHeartbeatAndEverySolutionIsPublished) {
  CPublishedMessages<CIOManagerHeartbeat> heartbeats;
  CPublishedMessages<C3DSolution> solutions;
  CIOManagerRig rig;
  rig.Options().machineType = eKerbAndGutterMachine;
  rig.Create();
  rig.Start();
  // Start-up may have published heartbeats already, so only the difference from here on is
  // compared.
  const size_t before = heartbeats.Count();
  rig.Advance(50);
  rig.DeliverPosition();
  rig.Advance(120);
  EXPECT_EQ(heartbeats.Count() - before, 2u);
  ASSERT_NE(solutions.WaitFor(1), nullptr);
  EXPECT_EQ(solutions.WaitFor(1)->m_dHeading, 1.0);
}

// A reading that yields no solution must not count as an epoch. It neither drives nor restarts the
// wait, so the time-out still falls at 120 ms; had the reading at 50 ms restarted it, it would
// fall at 170.
TEST(PavingIOManagerEpochs, AReadingWithoutASolutionPublishesNothingAndTheTimeOutKeepsTheEpochsGoing) {
  CPublishedMessages<C3DSolution> solutions;
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Create();
  rig.Start();
  // The sensor set belongs to the running I/O manager, so it can be reached only after the manager
  // has been created.
  rig.Objects().m_pSet.lock()->m_bSolves = false;
  const DWORD origin = rig.Clock().Now();
  rig.Log().Take();
  rig.Advance(50);
  rig.DeliverPosition();
  rig.Advance(70);
  EXPECT_EQ(Describe(rig.Log().Take(), origin), "solve@50 timeout@120 epoch@120 ");
  EXPECT_EQ(solutions.Count(), 0u);
}

// Machine objects that are missing (an unknown machine type, or no interface for the model):
// epochs and heartbeats go on, and nothing is called on what is not there.
TEST(PavingIOManagerMissingObjects, AnUnknownMachineTypeRunsEpochsWithNothingToCall) {
  CTraceCapture trace;
  CPublishedMessages<CIOManagerHeartbeat> heartbeats;
  CIOManagerRig rig;
  // Any number but 0 and 1 is unknown to the machine objects, so neither engine, sensor set nor
  // interface is made.
  rig.Options().machineType = 7;
  rig.Create();
  rig.Start();
  const size_t before = heartbeats.Count();
  rig.DeliverPosition();
  rig.Advance(120);
  rig.Advance(120);
  // The position delivered above adds no heartbeat, since there is nothing to solve it. The two
  // come from the two time-outs.
  EXPECT_EQ(heartbeats.Count() - before, 2u);
  EXPECT_TRUE(trace.Contains("Unknown MachineType=7"));
  // The output state comes back untyped and is read here as doubles. Without an interface it must
  // still point at readable zeros and not be null.
  const auto* state = static_cast<const double*>(rig.Manager().GetOutputState());
  EXPECT_EQ(state[0], 0.0);
  EXPECT_EQ(state[1], 0.0);
  EXPECT_FALSE(rig.Manager().ProcessPosition());
}

// The sensor set exists but the interface does not, because the accepted paver interface numbers
// are 1 to 3 and 0 is refused. Solutions must still be published, for positioning does not depend
// on the outputs.
TEST(PavingIOManagerMissingObjects, APaverWithoutAnInterfacePositionsButDrivesNothing) {
  CTraceCapture trace;
  CPublishedMessages<C3DSolution> solutions;
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Options().paverControlInterface = 0;
  rig.Create();
  rig.Start();
  rig.Log().Take();
  rig.DeliverPosition();
  rig.Advance(120);
  const auto calls = rig.Log().Take();
  // Ticks are counted from the first logged call, the solve itself. Neither drive nor timeout
  // appears, since both are calls on the interface, yet each epoch is still closed, at 0 and at
  // 120.
  EXPECT_EQ(Describe(calls, calls.front().tick), "solve@0 epoch@0 epoch@120 ");
  EXPECT_NE(solutions.WaitFor(1), nullptr);
  EXPECT_TRUE(trace.Contains("Unknown Paver 2D control type=0"));
  // With no interface to take a side offset, the write is turned down with this code; the same
  // call returns 0 when the interface has side offsets.
  EXPECT_EQ(rig.Manager().OnOffsetParameterWritten(0, 33000), CIOManager::kOffsetParameterNotOstrem);
}

// Checks the order in which the options win: a server host comes first, then canusb, then the
// plain kind 0. With a server, port one uses the next IP port, so 5000 gives 5001 and a port left
// at 0 gives 0 and 1. Only jxo without a server puts both ports on channel 0; with a server, port
// one keeps channel 1.
TEST(PavingIOManagerPorts, TheCommandLineChoosesThePortKinds) {
  struct Case {
    const char* name;
    std::string host;
    int serverPort;
    bool canUSB;
    bool jxo;
    int kind;
    int channel1;
    int ipPort0;
    int ipPort1;
  } cases[] = {
      {"server with a port", "peer.example", 5000, false, false, 2, 1, 5000, 5001},
      {"server without a port", "peer.example", 0, false, false, 2, 1, 0, 1},
      {"server beats canusb and jxo", "peer.example", 7, true, true, 2, 1, 7, 8},
      {"canusb", "", 0, true, false, 5, 1, 0, 0},
      {"jxo alone", "", 0, false, true, 0, 0, 0, 0},
      {"nothing", "", 0, false, false, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    CIOManagerOptions options;
    options.serverHost = c.host;
    options.serverPort = c.serverPort;
    options.canOverUSB = c.canUSB;
    options.jxo = c.jxo;
    const auto ports = BuildPortDescriptions(options);
    EXPECT_EQ(ports[0].kind, c.kind) << c.name;
    EXPECT_EQ(ports[1].kind, c.kind) << c.name;
    EXPECT_EQ(ports[0].channel, 0) << c.name;
    EXPECT_EQ(ports[1].channel, c.channel1) << c.name;
    EXPECT_EQ(ports[0].ipPort, c.ipPort0) << c.name;
    EXPECT_EQ(ports[1].ipPort, c.ipPort1) << c.name;
    EXPECT_EQ(ports[1].host, c.host) << c.name;
  }
}

// The thread is not started here: the bit rate and sample point must be on the port once the I/O
// manager has been created. Zeros mean that nothing was asked for, which must hold for port zero
// on both machines and for port one on the kerb machine.
TEST(PavingIOManagerPorts, OnlyAPaverAsksPortOneForItsBitRateAndSamplePoint) {
  for (const int machineType : {eKerbAndGutterMachine, ePaver}) {
    CIOManagerRig rig;
    rig.Options().machineType = machineType;
    rig.Create();
    EXPECT_EQ(rig.Port(1).m_nBitRate, machineType == ePaver ? 125000 : 0);
    EXPECT_EQ(rig.Port(1).m_dSamplePoint, machineType == ePaver ? 0.875 : 0.0);
    EXPECT_EQ(rig.Port(0).m_nBitRate, 0);
  }
}

// A port that will not open leaves the thread waiting: nothing runs an epoch or goes out, but
// requests and tracked notifications are answered and the run screen's warning is raised again
// each second.
TEST(PavingIOManagerPorts, APortThatWillNotOpenLeavesTheThreadAnsweringWithNoOutputs) {
  // Each port is refused in turn, because one port that opens must not be enough to start the
  // epochs.
  for (const int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    CTraceCapture trace;
    CPublishedMessages<CIOManagerHeartbeat> heartbeats;
    CPublishedMessages<CTrackedNotificationReplyMessage> replies;
    CPublishedMessages<CResponse> responses;
    CPublishedMessages<CQM_FlashingMessageData> warnings;
    CIOManagerRig rig;
    rig.Options().machineType = ePaver;
    rig.RefuseOpen(failing);
    rig.Create();
    const size_t before = heartbeats.Count();
    rig.StartThread();
    // Waiting for the trace makes sure that the thread has met the refusal before anything is
    // checked; the checks below would otherwise race with its start.
    ASSERT_TRUE(trace.WaitFor("Error opening CAN port " + std::to_string(failing) + "..."));
    rig.Settle();
    ASSERT_NE(warnings.WaitFor(1), nullptr) << "no warning for the port";
    EXPECT_EQ(warnings.Messages()[0].GetIdentifier(), CIOManager::kPortFailureMessageId);
    EXPECT_EQ(warnings.Messages()[0].GetShowFlag(), 1);
    // The tick is driven by hand, so the repeat can come only from this advance.
    rig.Advance(CIOManager::kPortFailureRepeatMs);
    EXPECT_NE(warnings.WaitFor(2), nullptr) << "the warning is raised again each second";

    // The tick stands still while the notification is out: only the answer ends it.
    PublishTrackedNotification(6, 0, 10000);
    const auto reply = replies.WaitFor(1);
    ASSERT_NE(reply, nullptr) << "the tracked notification was not answered";
    EXPECT_EQ(reply->m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
    (new CMessage<CRequest>(MakePooled<CRequest>(CIOManager::kDeviceInformationRequest, 0, 5000)))->Publish();
    EXPECT_NE(responses.WaitFor(1), nullptr) << "the device list was not answered";

    // A measurement is not taken and a debug frame is not sent.
    rig.DeliverPosition();
    (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(CCANFrame{0x18FEF100u, 0, 8, 1, 0, {}})))
        ->Publish();
    // 1000 ms covers eight time-outs of 120 ms, so a loop that still ran epochs would have
    // published heartbeats by now.
    rig.Advance(1000);
    EXPECT_EQ(heartbeats.Count(), before);
    EXPECT_TRUE(rig.Port(0).Sent().empty());
    EXPECT_TRUE(rig.Port(1).Sent().empty());
    EXPECT_EQ(rig.Log().Count("solve") + rig.Log().Count("drive") + rig.Log().Count("timeout"), 0u);
  }
}

// The thread says when it has started and when its loop has ended and its ports are closed.
TEST(PavingIOManagerEpochs, TheThreadLogsItsStartAndItsEnd) {
  // The capture is made before the rig so that it is still listening while the I/O manager is torn
  // down. The end line is looked for straight after Destroy, which therefore has to wait for the
  // thread to finish.
  CTraceCapture trace;
  testing::CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Create();
  rig.Start();
  EXPECT_EQ(1u, trace.Count("IOManager started"));
  EXPECT_EQ(0u, trace.Count("IOManager all but dead...wait for QYX now"));
  rig.Destroy();
  EXPECT_EQ(1u, trace.Count("IOManager all but dead...wait for QYX now"));
}

// Looks for the J1939 address claim among all frames sent, as its place among the other traffic is
// not fixed.
TEST(PavingIOManagerPorts, TheControlBoxClaimsAddress246OnPortZero) {
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Options().controlBoxSerial = "JX-0123-45";
  rig.Create();
  rig.Start();
  for (int i = 0; i < 5; ++i) rig.Advance(120);
  bool claimed = false;
  for (const CCANFrame& frame : rig.Port(0).Sent()) {
    // The mask drops the priority bits and the source address, leaving the address-claimed message
    // sent to everyone. For example, 0x18EEFFF6 masks to 0x00EEFF00, and its low byte 0xF6 is
    // address 246.
    if ((frame.id & 0x03FFFF00) == 0x00EEFF00 && (frame.id & 0xFF) == 246) {
      claimed = true;
      uint64_t name = 0;
      // The NAME travels with its lowest byte first, so it is put together from byte 7 down to
      // byte 0.
      for (int b = 7; b >= 0; --b) name = (name << 8) | frame.data[b];
      EXPECT_EQ(name, CControlBoxHandler::BuildName("JX-0123-45"));
    }
  }
  EXPECT_TRUE(claimed);
  EXPECT_TRUE(rig.Port(1).Sent().empty());
}

// Interface 0 is refused and the sensor set has no sensors added, so the control box is the only
// device left to list.
TEST(PavingIOManagerRequests, TheDeviceListNamesTheControlBoxAfterTheMachineObjectsHandlers) {
  CPublishedMessages<CResponse> responses;
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Options().paverControlInterface = 0;
  rig.Create();
  rig.Start();
  (new CMessage<CRequest>(MakePooled<CRequest>(CIOManager::kDeviceInformationRequest, 0, 5000)))->Publish();
  rig.Settle();
  const auto response = responses.WaitFor(1);
  ASSERT_NE(response, nullptr);
  // The one response object is read through two types, this one and the device list below. Both
  // views must name the same devices with the same status text.
  const auto* devices = dynamic_cast<const CDeviceInfoResponse*>(response.get());
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(devices->m_lStatus, eResponseDone);
  ASSERT_EQ(devices->m_records.size(), 1u);
  EXPECT_EQ(devices->m_records[0].m_strSystemDeviceName, "Control Box");
  // The same answer carries the list the diagnostics file writes.
  const auto* list = dynamic_cast<const CDeviceListResponse*>(response.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->m_devices.size(), 1u);
  EXPECT_EQ(list->m_devices[0].m_strName, "Control Box");
  EXPECT_TRUE(list->m_devices[0].m_bRequired);
  EXPECT_TRUE(list->m_devices[0].m_bPresent);
  EXPECT_EQ(list->m_devices[0].m_strStatus, devices->m_records[0].m_strStatusText);
}

// The handlers are added after the start, so the list has to be gathered when the request arrives
// and not kept from start-up. Its order is part of what is checked.
TEST(PavingIOManagerRequests, TheDeviceListIsTheSetsHandlersThenTheInterfacesThenTheControlBox) {
  CPublishedMessages<CResponse> responses;
  CIOManagerRig rig;
  rig.Options().machineType = eKerbAndGutterMachine;
  rig.Create();
  rig.Start();
  rig.Objects().m_pSet.lock()->AddSensor(std::make_shared<testing::CNamedHandler>("target"));
  auto* interface = dynamic_cast<testing::CFakeInterface*>(rig.Manager().GetControlSystemInterface().get());
  ASSERT_NE(interface, nullptr);
  interface->AddDeviceHandler(std::make_shared<testing::CNamedHandler>("valves"));
  (new CMessage<CRequest>(MakePooled<CRequest>(CIOManager::kDeviceInformationRequest, 0, 5000)))->Publish();
  rig.Settle();
  const auto* devices = dynamic_cast<const CDeviceInfoResponse*>(responses.WaitFor(1).get());
  ASSERT_NE(devices, nullptr);
  std::vector<std::string> names;
  for (const auto& record : devices->m_records) names.push_back(record.m_strSystemDeviceName);
  EXPECT_EQ(names, (std::vector<std::string>{"target", "valves", "Control Box"}));
}

TEST(PavingIOManagerRequests, ADebugFrameGoesOutOnPortZero) {
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Create();
  rig.Start();
  // Clears what start-up sent. The tick is not advanced afterwards, so no time-out epoch adds
  // frames and the count of one is the debug frame alone.
  rig.Port(0).ClearSent();
  CCANFrame frame;
  frame.id = 0x18FF1234;
  frame.length = 2;
  (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(frame)))->Publish();
  rig.Settle();
  ASSERT_EQ(rig.Port(0).Sent().size(), 1u);
  EXPECT_EQ(rig.Port(0).Sent()[0].id, 0x18FF1234u);
  EXPECT_TRUE(rig.Port(1).Sent().empty());
}

// Event 1 asks for the buffer and event 0 carries it. The I/O manager hears its own answer on the
// same message type, so answering event 0 as well would set off an endless exchange.
TEST(PavingIOManagerRequests, OnlyABufferRequestIsAnsweredWithTheFrameBuffer) {
  CPublishedMessages<CCANBufferingMessage> buffers;
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Create();
  rig.Start();
  for (const int event : {0, 1}) {
    (new CMessage<CCANBufferingMessage>(
         MakePooled<CCANBufferingMessage>(CCANBufferingMessage{nullptr, static_cast<ECANBufferingEvent>(event)})))
        ->Publish();
    rig.Settle();
  }
  // The two requests and the one answer, which carries the buffer and event 0.
  const auto all = buffers.All();
  // The answer stands third, after both requests. Had event 0 been the one answered, the answer
  // would have come second, because the loop settles between the two.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2]->GetEvent(), rig.Manager().GetFrameBuffer());
  EXPECT_EQ(static_cast<int>(all[2]->GetParam()), 0);
}

// The raw value 32000 is the zero point and 1000 counts are 0.1 m, so 33000 gives (33000 - 32000)
// / 10000 = 0.1. Parameter 2 sets side 1 and parameter 0 sets side 0.
TEST(PavingIOManagerRequests, AnOstremOffsetWriteSetsTheSideOffsetInMetres) {
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  // Has to be set before Create, since that is when the interface is made.
  rig.Objects().m_bSideOffsets = true;
  rig.Create();
  rig.Start();
  EXPECT_EQ(rig.Manager().OnOffsetParameterWritten(2, 32000), 0);
  EXPECT_EQ(rig.Manager().OnOffsetParameterWritten(0, 33000), 0);
  auto* offsets = dynamic_cast<testing::CFakeInterface*>(rig.Manager().GetControlSystemInterface().get());
  ASSERT_NE(offsets, nullptr);
  ASSERT_EQ(offsets->m_offsets.size(), 2u);
  EXPECT_EQ(offsets->m_offsets[0], std::make_pair(0.0, 1));
  // Compared with a tolerance because 0.1 has no exact binary form.
  EXPECT_NEAR(offsets->m_offsets[1].first, 0.1, 1e-12);
  EXPECT_EQ(offsets->m_offsets[1].second, 0);
}

class PavingIOManagerRevisions : public testing::CPavingStoreTest {};

// Guards the tie between the store and the I/O manager: it must announce each commit once while it
// lives, and must be undone when it goes, as the store lives on.
TEST_F(PavingIOManagerRevisions, ACommitIsAnnouncedWhileTheIOManagerRunsAndNotAfterItWent) {
  CPublishedMessages<store::CRevision> revisions;
  {
    // The inner scope destroys this rig before the second one is made, while the capture outside
    // goes on counting.
    CIOManagerRig rig;
    rig.Options().machineType = ePaver;
    rig.Create(&Store());
    rig.Start();
    store::CChangeSet changes;
    Keys().Brightness.SetValue(3, &changes);
    changes.Commit();
    ASSERT_NE(revisions.WaitFor(1), nullptr);
    EXPECT_EQ(revisions.WaitFor(1)->GetRevision(), Store().GetRevision());
  }
  // A second I/O manager made after the first went: one announcement per commit, none into the
  // deleted one.
  CIOManagerRig rig;
  rig.Options().machineType = ePaver;
  rig.Create(&Store());
  rig.Start();
  store::CChangeSet changes;
  Keys().Brightness.SetValue(4, &changes);
  changes.Commit();
  ASSERT_NE(revisions.WaitFor(2), nullptr);
  // Exactly two: one from each manager's own commit. A tie left over from the first manager would
  // have added a third.
  EXPECT_EQ(revisions.Count(), 2u);
  rig.Destroy();
  store::CChangeSet later;
  Keys().Brightness.SetValue(5, &later);
  // The commit still reaches the store, but no manager is left to announce it, so the count stays
  // at two.
  later.Commit();
  EXPECT_EQ(revisions.Count(), 2u);
}

// No I/O manager is made here; only the step from stored settings to options is checked. The plain
// numbers 0 and 3 are compared on purpose, since the machine objects choose by number.
TEST_F(PavingIOManagerRevisions, TheSettingsChooseTheMachineObjects) {
  store::CChangeSet changes;
  Keys().MachineType.Set(eKerbAndGutterMachine, &changes);
  Keys().KerbMachineModel.Set(eBrenmarkSF5C, &changes);
  Keys().IOManagerWatchdog.SetValue(1, &changes);
  Keys().CANPortBuffer.SetValue(5000, &changes);
  changes.Commit();
  CIOManagerOptions options;
  ReadIOManagerSettings(options);
  EXPECT_EQ(options.machineType, 0);
  EXPECT_EQ(options.kerbMachineModel, 3);
  EXPECT_TRUE(options.watchdogEnabled);
  EXPECT_EQ(options.canBufferCapacity, 5000u);
}

// Walks the edges of the accepted ranges: kerb models 0 and 3 are built and 4 is not, paver
// interfaces 1 and 3 are built and 0 is not. Type 2 is refused before its interface number is
// looked at.
TEST(PavingMachineObjects, TheModelChoosesTheInterfaceAndAnUnknownOneIsLogged) {
  struct Case {
    int machineType;
    int model;
    int controlInterface;
    bool built;
    const char* log;
  } cases[] = {
      {0, 0, 0, true, nullptr},
      {0, 3, 0, true, nullptr},
      {0, 4, 0, false, "Unknown MachineModel=4"},
      {1, 0, 1, true, nullptr},
      {1, 0, 3, true, nullptr},
      {1, 0, 0, false, "Unknown Paver 2D control type=0"},
      {2, 0, 1, false, "Unknown MachineType=2"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count of one cannot include a line from an earlier case.
    CTraceCapture trace;
    testing::CCallLog log;
    testing::CFakeMachineObjects objects(log);
    const auto made =
        objects.CreateControlSystemInterface(c.machineType, c.model, c.controlInterface, nullptr, nullptr, nullptr);
    EXPECT_EQ(made != nullptr, c.built) << c.machineType << "/" << c.model << "/" << c.controlInterface;
    if (c.log) {
      EXPECT_EQ(trace.Count(c.log), 1u) << c.log;
    }
  }
  testing::CCallLog log;
  testing::CFakeMachineObjects objects(log);
  objects.CreateControlSystemInterface(0, 0, 0, nullptr, nullptr, nullptr);
  objects.CreateControlSystemInterface(0, 3, 0, nullptr, nullptr, nullptr);
  // The model must reach the kerb builder unchanged. Fresh objects are used because the loop above
  // has already recorded models in its own.
  EXPECT_EQ(objects.m_vecKerbModels, (std::vector<int>{0, 3}));
}

}  // namespace
}  // namespace kavren
