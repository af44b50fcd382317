/*
 * Runs whole firmware upgrades against an emulated boot monitor and checks the flash contents, the
 * frames sent, the log lines and the progress reports. MakeFile writes an S-record file and
 * remembers its base address, Upgrade points the monitor at the target and runs the handler to its
 * end, and FlashHoldsTheFile compares the emulated flash with the file. Tests that interfere part
 * way call Start and Step themselves. The monitor, trace and recorded frames belong to the fixture
 * and outlive an upgrade, so a test that loops over cases resets whatever old contents would spoil
 * the next one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"
#include "devices/testing/FirmwareUpgradeBench.h"
#include "devices/testing/SRecordFixture.h"

namespace {

using namespace testing_firmware;
using namespace Lindove;
using Monitor = CEmulatedBootMonitor;

constexpr uint32_t kApplicationBase = 0x00100000;  // above 0x80001: an application image
// Below the application range: a file at this base is refused when it is sent as an application,
// which the bad-file test relies on.
constexpr uint32_t kLoaderBase = 0x00001000;

class FirmwareUpgradeTest : public CFirmwareUpgradeBench {
 protected:
  void SetUp() override {
    CFirmwareUpgradeBench::SetUp();
    // Skipping here leaves out the test body, but TearDown still runs, so it has to cope with a
    // fixture that never started a handler.
    if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat (Debian's srecord) is not installed";
  }
  void TearDown() override {
    // The handler goes first: its destructor may still send download done through the bench's
    // stack, and it releases the inhibit that is checked two lines below.
    m_pHandler.reset();
    // The figure is static and would otherwise carry over into the next test.
    CLindoveFirmwareUpgradeProtocol::SetAvailableMemoryFigure({});
    EXPECT_FALSE(IsAutomaticControlInhibited());
    CFirmwareUpgradeBench::TearDown();
  }

  // An S-record file below the root; its Windows path.
  std::string MakeFile(const std::string& name, size_t size, unsigned blockSize = 128,
                       uint32_t base = kApplicationBase) {
    SRecordOptions options;
    options.offset = base;
    options.blockSize = blockSize;
    options.crlf = true;
    m_image = MakeImage(size, static_cast<uint32_t>(size));
    EXPECT_TRUE(WriteSRecordFile(Host(name), m_image, options));
    // FlashHoldsTheFile reads the flash from this address, so it fits only the file made last. A
    // test that makes several files must compare before it makes one with another base.
    m_base = base;
    return "\\" + name;
  }
  // Starts and runs the upgrade to its end; the final status.
  LONG Upgrade(const std::string& file, uint8_t address = 40, bool loadAsLoader = false, DWORD limitMs = 600000) {
    // Setting both addresses makes the monitor answer as the device that was addressed. Assigning
    // a new Monitor must therefore come before this call, and a test that wants a different answer
    // address has to use Start directly.
    m_monitor.m_uAddress = m_monitor.m_uAnswerAddress = address;
    Start(file, address, loadAsLoader);
    EXPECT_TRUE(RunToEnd(limitMs));
    return m_progress.LastStatus();
  }
  bool FlashHoldsTheFile(const std::string& name) const {
    // The expected bytes come from srec_cat's reading of the file rather than from the handler's
    // own reader, so a parsing error in the reader cannot hide itself.
    return m_monitor.FlashFrom(m_base) == SrecCatBinary(Host(name), m_base);
  }

  std::vector<uint8_t> m_image;
  uint32_t m_base = kApplicationBase;
};

TEST_F(FirmwareUpgradeTest, ApplicationUpgradeWritesTheImageRecordByRecord) {
  const std::string file = MakeFile("app.s", 5000);
  EXPECT_EQ(Upgrade(file), eUpgradeSucceeded);
  EXPECT_TRUE(FlashHoldsTheFile("app.s"));
  EXPECT_EQ(m_monitor.m_uSboots, 1u);
  EXPECT_EQ(m_monitor.m_uErases, 1u);
  EXPECT_EQ(m_monitor.m_uRecords, 40u);  // 5000 bytes in records of 128
  EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
  EXPECT_EQ(SentCount(kApplicationDataId), 39u * 16 + 1);  // 8 bytes a frame; the last record holds 8
  EXPECT_EQ(SentCount(kLoaderDataId), 0u);
  // Muted for the upgrade, resumed at its end; automatic control held off meanwhile.
  EXPECT_EQ(m_commands.Events(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(m_trace.Contains(
      "Upgrade Firmware: Sending \\app.s as application (TxProgramType=Application, RxProgramType=Application)"));
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Finished successfully"));

  // Progress rises in steps of at least 5 and ends at 100 with status 0.
  const auto entries = m_progress.Entries();
  // Fatal, because back() below must not be called on an empty vector.
  ASSERT_FALSE(entries.empty());
  DWORD last = 0;
  // The last entry is left out: it carries the final status and is checked by itself.
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    EXPECT_EQ(entries[i].first, eUpgradeInProgress);
    // A first report of 1 is exempt from the step rule, yet it counts as the base for the next
    // one: after 1 the next value must be at least 6.
    EXPECT_TRUE(entries[i].second == 1 || entries[i].second >= last + 5);
    last = entries[i].second;
  }
  EXPECT_EQ(entries.back(), (std::pair<LONG, DWORD>{0, 100}));
}

TEST_F(FirmwareUpgradeTest, LoaderImageIsReadWholeThenSentAsLoaderData) {
  const std::string file = MakeFile("loader.s", 2000, 32, kLoaderBase);
  EXPECT_EQ(Upgrade(file, 40, true), eUpgradeSucceeded);
  EXPECT_TRUE(FlashHoldsTheFile("loader.s"));
  EXPECT_EQ(SentCount(kLoaderDataId), 62u * 4 + 2);  // 2000 = 62 records of 32 and one of 16
  EXPECT_EQ(SentCount(kApplicationDataId), 0u);
  // The first 30 percent are the load, the rest the records sent.
  std::vector<DWORD> steps;
  for (const auto& [status, progress] : m_progress.Entries()) steps.push_back(progress);
  // Shows that progress is already reported during the load, before any record is sent.
  EXPECT_LE(steps.front(), 30u);
  EXPECT_EQ(steps.back(), 100u);
}

// The count byte of an S3 record covers four address bytes, the data and the checksum. Count 05
// therefore leaves no data and count 09 leaves 4 bytes, which gives the lengths 0 and 4, a single
// data frame and still two end-of-record frames.
TEST_F(FirmwareUpgradeTest, RecordsOf128BytesAndOfNoDataGoOut) {
  // A record of count 5 sends ready to send with length 0 and only the end of record.
  WriteHost("short.s", "S30500100000EA\r\nS3090010000401020304D8\r\n");
  m_base = kApplicationBase;
  EXPECT_EQ(Upgrade("\\short.s"), eUpgradeSucceeded);
  EXPECT_EQ(m_monitor.m_recordLengths, (std::vector<unsigned>{0, 4}));
  EXPECT_EQ(SentCount(kApplicationDataId), 1u);
  EXPECT_EQ(SentCount(kEndOfRecordId), 2u);
}

TEST_F(FirmwareUpgradeTest, DeviceErrorsEndWithTheirStatus) {
  struct Case {
    const char* what;
    std::function<void(Monitor&)> set;
    LONG status;
    const char* log;
  };
  // Silence after SBOOT has a status of its own, while silence at a later step gives
  // eUpgradeNoResponse. A repeat request is not honoured by sending the record again: it ends the
  // upgrade.
  const Case cases[] = {
      {"never answers SBOOT", [](Monitor& m) { m.m_eSilentAt = Monitor::eSboot; }, eUpgradeNoSbootAnswer,
       "Upgrade Firmware: Timed out waiting for a response."},
      {"stops answering ready to send", [](Monitor& m) { m.m_eSilentAt = Monitor::eReadyToSend; }, eUpgradeNoResponse,
       "Upgrade Firmware: Timeout - retry the ready to send 4"},
      {"never confirms the erase", [](Monitor& m) { m.m_eSilentAt = Monitor::eErase; }, eUpgradeNoResponse,
       "Upgrade Firmware: Timed out waiting for a response."},
      {"asks for a record again", [](Monitor& m) { m.m_uRepeatAtRecord = 2; }, eUpgradeDeviceError,
       "Upgrade Firmware: IDENT_REPEAT received, upgrade incomplete"},
  };
  const std::string file = MakeFile("app.s", 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_monitor = Monitor(40);
    c.set(m_monitor);
    // Two cases expect the same time-out line, so a trace left from an earlier case could satisfy
    // a later one.
    m_trace.Clear();
    m_sent.clear();
    m_progress.Clear();
    EXPECT_EQ(Upgrade(file), c.status);
    EXPECT_TRUE(m_trace.Contains(c.log));
    EXPECT_FALSE(m_trace.Contains("Finished successfully"));
    // Even a device that never answered SBOOT is told to leave its boot monitor, because it may
    // have entered it without being heard.
    EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
    // A failed upgrade also closes at 100 percent. Only the status tells success from failure.
    EXPECT_EQ(m_progress.Entries().back().second, 100u);
  }
}

TEST_F(FirmwareUpgradeTest, TimeOutsCountFiveTimesFiveSeconds) {
  const std::string file = MakeFile("app.s", 1000);
  m_monitor.m_eSilentAt = Monitor::eSboot;
  Start(file, 40);
  Step();  // load
  Step();  // file loaded
  Step();  // SBOOT
  EXPECT_EQ(m_monitor.m_uSboots, 1u);
  for (int timeout = 1; timeout <= 5; ++timeout) {
    SCOPED_TRACE(timeout);
    Step(5000);  // exactly 5000 ms after the send or the last time-out is not yet one
    EXPECT_FALSE(m_bFinished);
    // Elapsed time must exceed 5000 ms, so these 10 ms bring the time-out. Waiting then starts
    // afresh from this moment, which puts the fifth and last one 5 x 5010 = 25050 ms after SBOOT.
    Step(10);
    EXPECT_EQ(m_bFinished, timeout == 5);
  }
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeNoSbootAnswer);
  // The time-outs only prolong the wait; SBOOT itself is not repeated.
  EXPECT_EQ(m_monitor.m_uSboots, 1u);
}

TEST_F(FirmwareUpgradeTest, ClearToSendTimeOutsRepeatReadyToSendFourTimes) {
  const std::string file = MakeFile("app.s", 1000);
  m_monitor.m_eSilentAt = Monitor::eReadyToSend;
  EXPECT_EQ(Upgrade(file), eUpgradeNoResponse);
  // One original and four repeats. The fifth time-out ends the upgrade instead of sending a sixth.
  EXPECT_EQ(m_monitor.m_uReadyToSends, 5u);
  for (int retry = 1; retry <= 4; ++retry) {
    EXPECT_EQ(m_trace.Count("Upgrade Firmware: Timeout - retry the ready to send " + std::to_string(retry)), 1u);
  }
  EXPECT_EQ(m_trace.Count("retry the ready to send 5"), 0u);
}

// Ready to send depends on the erase confirmation, not on the number of time-outs: when the
// waiting runs out the upgrade must stop rather than move on to the first record.
TEST_F(FirmwareUpgradeTest, FifthEraseTimeOutSendsNoDataToAnUnerasedFlash) {
  const std::string file = MakeFile("app.s", 1000);
  m_monitor.m_eSilentAt = Monitor::eErase;
  EXPECT_EQ(Upgrade(file), eUpgradeNoResponse);
  EXPECT_EQ(SentCount(kReadyToSendId), 0u);
  EXPECT_EQ(SentCount(kApplicationDataId), 0u);
  EXPECT_TRUE(m_monitor.m_flash.empty());
}

TEST_F(FirmwareUpgradeTest, V2RejectionsGiveTheirStatusAndLogLines) {
  const std::string file = MakeFile("app.s", 600);
  const char* corrupt = "Upgrade Firmware: File is probably corrupt.";
  const char* internal = "******** INTERNAL ERROR IN DEVICE BEING UPGRADED! ***********";
  struct Case {
    uint8_t reason;
    LONG status;
    const char* log;  // null: no reason-specific line
  };
  // Reasons that blame the file give 11, a refused monitor upgrade gives 16 and faults inside the
  // device give 10, which is also the result for 10, 12 and 15. Reasons 4, 11, 13 and 14 have no
  // row here.
  const Case cases[] = {
      {0, eUpgradeInvalidFile, "Upgrade Firmware: Firmware was for the wrong device!"},
      {1, eUpgradeInvalidFile, corrupt},
      {2, eUpgradeInvalidFile, corrupt},
      {3, eUpgradeInvalidFile, corrupt},
      {5, eUpgradeMonitorRefused, "Upgrade Firmware: Could not upgrade monitor."},
      {6, eUpgradeInvalidFile, corrupt},
      {7, eUpgradeDeviceError, internal},
      {8, eUpgradeDeviceError, internal},
      {9, eUpgradeDeviceError, internal},
      {10, eUpgradeDeviceError, nullptr},
      {12, eUpgradeDeviceError, nullptr},
      {15, eUpgradeDeviceError, nullptr},
  };
  for (const Case& c : cases) {
    // Cast because a uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.reason));
    m_monitor = Monitor(40);
    m_monitor.m_bV2 = true;
    m_monitor.m_rejectReason = c.reason;
    m_trace.Clear();
    EXPECT_EQ(Upgrade(file), c.status);
    EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Device is using V2 Lindove Upgrade Protocol"));
    EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Firmware was REJECTED and upload canceled."));
    EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Reason given: " + std::to_string(c.reason)));
    if (c.log) {
      EXPECT_TRUE(m_trace.Contains(c.log));
    } else {
      // The general lines with the reason number must still appear, but a reason without a text of
      // its own must not borrow the explanation of another.
      EXPECT_FALSE(m_trace.Contains(corrupt) || m_trace.Contains(internal) || m_trace.Contains("wrong device"));
    }
    EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
    EXPECT_TRUE(m_monitor.m_flash.empty());
  }
}

TEST_F(FirmwareUpgradeTest, BadFilesEndWithElevenAndLeaveTheDeviceUntouched) {
  // Serves as the source of the damaged copy. It also makes the relative-path case meaningful:
  // app.s does exist in the root, so that case fails on the form of the path and not on a missing
  // file.
  MakeFile("app.s", 3000);
  std::string text = ReadHost("app.s");
  // A wrong checksum in the last data record.
  const size_t last = text.rfind("S3");
  // Changes the last character before the line end, the low digit of the checksum. Flipping its
  // lowest bit gives another digit, such as 4 to 5, or a character that is no hex digit, such as A
  // to @; the record is invalid either way and the line keeps its length.
  text[text.find("\r\n", last) - 1] ^= 1;
  WriteHost("late-fault.s", text);
  MakeFile("low.s", 1000, 128, kLoaderBase);
  // Both records are well formed with correct checksums, a header and an end record, so the only
  // thing wrong with this file is that it holds no S3 data.
  WriteHost("nodata.s", "S00600004844521B\r\nS70500100000EA\r\n");
  std::filesystem::create_symlink("/etc/hostname", Host("outside.s"));
  struct Case {
    const char* what;
    std::string file;
    bool loader;
    const char* log;
  };
  const Case cases[] = {
      {"a bad record near the end", "\\late-fault.s", false,
       "Upgrade Firmware: Error occurred reading the file \\late-fault.s."},
      {"the same as a loader", "\\late-fault.s", true,
       "Upgrade Firmware: Error occurred reading the file \\late-fault.s."},
      {"an application file at a loader's address", "\\low.s", false, "is not for the correct program type."},
      {"no data record", "\\nodata.s", false,
       "Upgrade Firmware: Error occurred reading the first S-Record in file \\nodata.s."},
      {"no data record as a loader", "\\nodata.s", true, "Upgrade Firmware: Error occurred reading the first S-Record"},
      {"a missing file", "\\missing.s", false, "Upgrade Firmware: The firmware file \\missing.s could not be opened."},
      {"a link out of the root", "\\outside.s", false, "is outside the storage card and the firmware folder."},
      {"a relative path", "app.s", false, "Upgrade Firmware: The firmware file app.s could not be opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_monitor = Monitor(40);
    m_trace.Clear();
    m_sent.clear();
    // Cleared for each case, so the pair expected below shows that the stacks are muted and
    // resumed even when the file is turned down during the load.
    m_commands.Clear();
    EXPECT_EQ(Upgrade(c.file, 40, c.loader), eUpgradeInvalidFile);
    EXPECT_TRUE(m_trace.Contains(c.log));
    EXPECT_TRUE(m_sent.empty());  // not even SBOOT
    EXPECT_EQ(m_commands.Events(), (std::vector<int>{0, 1}));
  }
}

TEST_F(FirmwareUpgradeTest, FileThatFailsWhileStreamingEndsWithTwelve) {
  const std::string file = MakeFile("app.s", 3000);
  m_monitor.m_uAddress = m_monitor.m_uAnswerAddress = 40;
  Start(file, 40);
  Step();  // the file is checked and opened
  std::string text = ReadHost("app.s");
  const size_t last = text.rfind("S3");
  text[text.find("\r\n", last) - 1] ^= 1;
  // Opening with in as well as out avoids truncation, so text of the same length overwrites the
  // file in place while the handler has it open. The temporary stream is closed at the end of the
  // statement, which puts the damage on disk before the next step.
  std::ofstream(Host("app.s"), std::ios::binary | std::ios::in | std::ios::out) << text;
  EXPECT_TRUE(RunToEnd());
  // The same damage found before SBOOT gives 11. Here the check has already passed and the device
  // is in its boot monitor, hence 12 and a download done.
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeFileUnreadable);
  EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
}

TEST_F(FirmwareUpgradeTest, NotEnoughMemoryForALoaderEndsWithFourteen) {
  const std::string file = MakeFile("loader.s", 2000, 32, kLoaderBase);
  // 300000 is less than kMemoryReserve, 307200, so even this 2000-byte image is refused. The
  // figure matters for a loader, whose records are all held in memory before the first is sent.
  CLindoveFirmwareUpgradeProtocol::SetAvailableMemoryFigure([] { return uint64_t{300000}; });
  EXPECT_EQ(Upgrade(file, 40, true), eUpgradeOutOfMemory);
  EXPECT_TRUE(m_trace.Contains(
      "Upgrade Firmware: Not enough available memory to load \\loader.s. AvailableRAM 300000 - requires"));
  EXPECT_TRUE(m_sent.empty());
}

TEST_F(FirmwareUpgradeTest, CancelAndAbortEndWithTwo) {
  const std::string app = MakeFile("app.s", 5000);
  struct Case {
    const char* what;
    LONG update;
    const char* log;
  };
  const Case cases[] = {
      {"cancel", 0, "Upgrade Firmware: Received a cancel update request."},
      {"abort", 1, "Upgrade Firmware: Received an abort update request."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_monitor = Monitor(40);
    m_progress.Clear();
    Start(app, 40);
    while (m_monitor.m_uRecords < 5) Step();
    // Applied once at least 5 of the 40 records are written, while the rest of the application is
    // still to be read from the file.
    m_pHandler->ApplyRequestUpdate(c.update);
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus(), eUpgradeCancelled);
    EXPECT_TRUE(m_trace.Contains(c.log));
    EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
    // 5000 bytes make 40 records, so a smaller count proves that the transfer stopped early and
    // did not merely report the cancellation at its end.
    EXPECT_LT(m_monitor.m_uRecords, 40u);
  }
  // A loader held in memory is not cancelled.
  const std::string loader = MakeFile("loader.s", 2000, 32, kLoaderBase);
  // Without a new monitor the record count of the last case would end the wait below at once, and
  // the request would arrive before the loader had started.
  m_monitor = Monitor(40);
  Start(loader, 40, true);
  while (m_monitor.m_uRecords < 5) Step();
  m_pHandler->ApplyRequestUpdate(0);
  EXPECT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeSucceeded);
  EXPECT_TRUE(FlashHoldsTheFile("loader.s"));
}

TEST_F(FirmwareUpgradeTest, DeletionPartWayNeverReportsSuccess) {
  const std::string file = MakeFile("app.s", 5000);
  struct Case {
    bool cancelled;
    LONG status;
  };
  for (const Case& c : {Case{false, eUpgradeDeviceError}, Case{true, eUpgradeCancelled}}) {
    SCOPED_TRACE(c.cancelled);
    m_monitor = Monitor(40);
    m_trace.Clear();
    m_commands.Clear();
    Start(file, 40);
    while (m_monitor.m_uRecords < 3) Step();
    // Only marks the request as cancelled, without passing an update to the handler, so it is the
    // destructor that must read the flag and choose 2 over 10.
    if (c.cancelled) m_pHandler->m_bCancelRequested = true;
    m_pHandler.reset();
    Deliver();
    // These answers were meant for the deleted handler; left in place they could reach the handler
    // of the next case.
    m_answers.clear();
    EXPECT_EQ(m_progress.LastStatus(), c.status);
    EXPECT_EQ(m_progress.Entries().back().second, 100u);
    EXPECT_FALSE(m_trace.Contains("Finished successfully"));
    EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
    EXPECT_EQ(m_commands.Events(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(IsAutomaticControlInhibited());
  }
}

TEST_F(FirmwareUpgradeTest, AutomaticControlIsInhibitedWhileTheStacksAreMuted) {
  std::vector<bool> told;
  SetAutomaticControlInhibitOwner([&told](bool inhibited) { told.push_back(inhibited); });
  const std::string file = MakeFile("app.s", 1000);
  m_monitor.m_uAddress = m_monitor.m_uAnswerAddress = 40;
  Start(file, 40);
  // Creating the request inhibits nothing. The hold begins with the first step, which loads the
  // file.
  EXPECT_FALSE(IsAutomaticControlInhibited());
  Step();
  EXPECT_TRUE(IsAutomaticControlInhibited());
  // One call with true: the owner hears of changes and is not called merely for being registered.
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_TRUE(RunToEnd());
  EXPECT_FALSE(IsAutomaticControlInhibited());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // The callback refers to the local vector told, so it must be removed before the test returns.
  SetAutomaticControlInhibitOwner({});
}

TEST_F(FirmwareUpgradeTest, TargetReadyCountsOnlyFromTheTarget) {
  const std::string file = MakeFile("app.s", 600);
  // Another device answers: the upgrade waits for its own and fails without erasing anything.
  m_monitor.m_uAddress = 40;
  // The monitor obeys the SBOOT sent to 40 but names itself 41 in its answers. The handler must
  // ignore them, and its time-outs then end as if nobody had answered.
  m_monitor.m_uAnswerAddress = 41;
  Start(file, 40);
  EXPECT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeNoSbootAnswer);
  EXPECT_EQ(SentCount(kEraseFlashId), 0u);

  // Targets 30 and 33 take their responder from the target-ready answer.
  for (uint8_t target : {30, 33}) {
    SCOPED_TRACE(static_cast<int>(target));
    m_monitor = Monitor(target);
    // For these targets 77 is accepted where 41 was ignored above. The handler has to keep it as
    // its responder, because the flash-erased and clear-to-send answers are matched against that
    // address too.
    m_monitor.m_uAnswerAddress = 77;
    m_monitor.m_uAnswerType = kApplicationType;  // these loaders answer as the application
    m_sent.clear();
    Start(MakeFile("loader.s", 600, 128, kLoaderBase), target);
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus(), eUpgradeSucceeded);
    EXPECT_TRUE(FlashHoldsTheFile("loader.s"));
  }
}

TEST_F(FirmwareUpgradeTest, ARefusedFrameIsSentAgainNeverSkipped) {
  const std::string file = MakeFile("app.s", 2000);
  m_monitor.m_uAddress = m_monitor.m_uAnswerAddress = 40;
  // The first frame after each of these answers is refused once: the erase, a ready to send and a
  // record's first data frame.
  int cts = 0;
  m_beforeAnswer = [this, &cts](const CCANFrame& answer) {
    // The counter moves only on clear-to-send answers, since && skips it for other frames. 2000
    // bytes make 16 records, so a third one is certain to come and the refusal falls in the middle
    // of the transfer.
    if (answer.id == kTargetReadyId || answer.id == kFlashErasedId || (answer.id == kClearToSendId && ++cts == 3)) {
      m_bus.m_pPort->RefuseNext(1);
    }
  };
  Start(file, 40);
  EXPECT_TRUE(RunToEnd(60000));
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeSucceeded);
  // A complete image is the real proof: a frame dropped after a refusal would leave a gap or
  // shifted bytes even if the upgrade ended with status 0.
  EXPECT_TRUE(FlashHoldsTheFile("app.s"));
}

TEST_F(FirmwareUpgradeTest, V2FailsafeCopyReportsItsProgressToTheEnd) {
  const std::string file = MakeFile("app.s", 1000);
  m_monitor.m_bV2 = true;
  m_monitor.m_bFailsafe = true;
  EXPECT_EQ(Upgrade(file), eUpgradeSucceeded);
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Device is using failsafe upgrade process."));
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Internal copy finished and device about to reboot."));
  // A fail-safe upgrade succeeds with a closing line of its own, written when the device reports
  // the end of its internal copy, so the usual success line must be absent.
  EXPECT_FALSE(m_trace.Contains("Finished successfully"));
  EXPECT_TRUE(FlashHoldsTheFile("app.s"));
}

TEST_F(FirmwareUpgradeTest, MonitorUpgradeRestartsIntoTheMonitor) {
  // The name is part of the test: at target 25 KJMON205.s is sent as a monitor image, whereas a.s
  // would go out as an ordinary application and never reach eBootToMonitor.
  const std::string file = MakeFile("KJMON205.s", 600, 32);
  struct Case {
    const char* what;
    bool pcReady;
    bool updated;
    LONG status;
  };
  const Case cases[] = {
      {"PC ready", true, true, eUpgradeSucceeded},
      {"fifth time-out", false, true, eUpgradeSucceeded},
      {"version not updated", true, false, eUpgradeDeviceError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_monitor = Monitor(25);
    m_monitor.m_bMonitorUpdated = c.updated;
    m_trace.Clear();
    Start(file, 25);
    while (m_pHandler->GetState() != CLindoveFirmwareUpgradeProtocol::eBootToMonitor) {
      Step();
      // The loop condition uses the handler, so the test must stop here if a step has ended the
      // upgrade and left none.
      ASSERT_TRUE(m_pHandler);
    }
    // This one closes the transfer of the image. The second, counted below, releases the device
    // after it was sent into the new monitor to ask for its version.
    EXPECT_EQ(m_monitor.m_uDownloadDones, 1u);
    EXPECT_EQ(SentCount(kApplicationDataId), 0u);  // the monitor's image goes as a loader
    std::vector<unsigned> lengths(18, 32);         // 600 bytes in records of 32
    lengths.push_back(24);
    EXPECT_EQ(m_monitor.m_recordLengths, lengths);
    if (c.pcReady) {
      // Well inside the 5000 ms time-out, so it is the PC-ready call that moves the sequence on.
      // Without it the handler waits for the fifth time-out and then tries the second SBOOT
      // anyway.
      Step(1000);
      EXPECT_FALSE(m_pHandler->OnHandlePCReady(m_bus.m_clock.Now()));
      Deliver();
    }
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus(), c.status);
    EXPECT_EQ(m_monitor.m_uSboots, 2u);
    EXPECT_EQ(m_monitor.m_uDownloadDones, 2u);
    EXPECT_EQ(m_trace.Contains("Trying to force to monitor anyways."), !c.pcReady);
    // In this case all records were written and acknowledged, yet the upgrade fails: the monitor's
    // version answer has the last word.
    EXPECT_EQ(m_trace.Contains("Upgrade Firmware: Failed to update monitor version."), !c.updated);
    m_sent.clear();
  }
}

TEST_F(FirmwareUpgradeTest, BroadcastSbootSendsTwoFrames) {
  const std::string file = MakeFile("app.s", 600);
  m_monitor.m_uAddress = m_monitor.m_uAnswerAddress = 40;
  Start(file, 40, false, RawFactory(true));
  // Three steps, as in the time-out test: load, file loaded, SBOOT. Both SBOOT frames leave in the
  // third.
  Step();
  Step();
  Step();
  ASSERT_GE(m_sent.size(), 2u);
  EXPECT_EQ(m_sent[0].id, kSbootId);
  EXPECT_EQ(std::vector<uint8_t>(m_sent[0].data, m_sent[0].data + m_sent[0].length),
            (std::vector<uint8_t>{0x1D, 0xFE}));
  // The first frame goes to the broadcast target 0xFE; the second has another identifier and names
  // the real target, 40.
  EXPECT_EQ(m_sent[1].id, kSecondSbootId);
  EXPECT_EQ(std::vector<uint8_t>(m_sent[1].data, m_sent[1].data + m_sent[1].length), (std::vector<uint8_t>{0x1D, 40}));
}

TEST_F(FirmwareUpgradeTest, TheTargetChoosesTheProgramTypes) {
  struct Case {
    uint8_t target;
    const char* file;
    bool loadAsLoader;
    const char* sent;  // what the first step logs after the file name
  };
  // Targets 24, 242, 57 and 78 fix their types whatever the caller asks. At 25 and 49 the file
  // name decides, and each accepts its own: KJMON205.s is a monitor image at 25 but an application
  // at 49. Target 40 follows loadAsLoader. The transmit type is announced to the device, the
  // receive type is the one expected in its answers, and at 24 and 242 they differ.
  const Case cases[] = {
      {24, "a.s", false, "as loader (TxProgramType=Loader, RxProgramType=Application)"},
      {242, "a.s", false, "as loader (TxProgramType=Loader, RxProgramType=Application)"},
      {57, "a.s", true, "as application (TxProgramType=Application, RxProgramType=Application)"},
      {25, "KJMON205.s", false, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {25, "a.s", false, "as application (TxProgramType=Application, RxProgramType=Application)"},
      {49, "KJMON225.s", false, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {49, "KJMON205.s", false, "as application (TxProgramType=Application, RxProgramType=Application)"},
      {78, "a.s", false, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {40, "a.s", true, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {40, "a.s", false, "as application (TxProgramType=Application, RxProgramType=Application)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " " + c.file);
    const std::string file = MakeFile(c.file, 512);
    m_trace.Clear();
    Start(file, c.target, c.loadAsLoader);
    Step();
    EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Sending " + file + " " + c.sent));
    // Deleted right after the first step, before SBOOT, so the next case starts without a mute or
    // an inhibit left over.
    m_pHandler.reset();
  }
}

// Targets 36, 37 and 48 with a reference version are reached at 57.
TEST_F(FirmwareUpgradeTest, AReferencedTargetIsReachedAt57) {
  // 40 is the counter-example: it keeps its own address with or without a reference version.
  for (uint8_t target : {36, 37, 48, 40}) {
    SCOPED_TRACE(target);
    CDeviceHandlerConnectionInfo info(30, CSoftwareVersionPair{}, target, "Device", 2, false, 0);
    // An empty version pair is enough, since the presence of a reference counts here and not its
    // value.
    info.SetReferenceVersion(CSoftwareVersionPair{});
    ASSERT_TRUE(info.m_bReferencePresent);
    auto handler = RawFactory()(std::make_shared<const CFirmwareUpgradeRequest>(MakeFile("a.s", 512), info, false));
    EXPECT_EQ(handler->GetTarget(), target == 40 ? target : 57);
    EXPECT_EQ(handler->GetResponder(), target == 40 ? target : 57);
    CDeviceHandlerConnectionInfo plain(30, CSoftwareVersionPair{}, target, "Device", 2, false, 0);
    handler = RawFactory()(std::make_shared<const CFirmwareUpgradeRequest>(MakeFile("a.s", 512), plain, false));
    EXPECT_EQ(handler->GetTarget(), target);
  }
}

// After target ready the handler waits up to 100 ms for the V2 announcement; any other frame
// meanwhile is not consumed and moves the sequence on only once the 100 ms have passed.
TEST_F(FirmwareUpgradeTest, TheProtocolVersionWaitLastsOneHundredMilliseconds) {
  m_monitor.m_uAddress = m_monitor.m_uAnswerAddress = 40;
  Start(MakeFile("app.s", 512), 40);
  // Bounded, so a handler that never reaches the state fails the assertion below instead of
  // looping for ever.
  for (int i = 0; i < 20 && m_pHandler->GetState() != CLindoveFirmwareUpgradeProtocol::eWaitProtocolVersion; ++i) {
    Step();
  }
  ASSERT_EQ(m_pHandler->GetState(), CLindoveFirmwareUpgradeProtocol::eWaitProtocolVersion);
  const DWORD now = m_bus.m_clock.Now();
  // Stands for any frame other than the V2 announcement. At 50 ms it changes nothing; at 150 ms
  // the same frame makes the handler notice that the wait is over and go on to the erase.
  const CCANFrame targetReady = testing_can::MakeFrame(0x544152, {40});
  // A valid announcement with the fail-safe bit set, but from 41 while the responder is 40, so it
  // must not switch the upgrade to V2.
  const CCANFrame foreignV2 = testing_can::MakeFrame(0x454152, {41, 0x01});
  EXPECT_FALSE(m_pHandler->OnCANFrame(foreignV2, now));  // from another address
  EXPECT_FALSE(m_pHandler->OnCANFrame(targetReady, now + 50));
  EXPECT_EQ(m_pHandler->GetState(), CLindoveFirmwareUpgradeProtocol::eWaitProtocolVersion);
  EXPECT_FALSE(m_pHandler->OnCANFrame(targetReady, now + 150));
  EXPECT_EQ(m_pHandler->GetState(), CLindoveFirmwareUpgradeProtocol::eWaitFlashErased);
  EXPECT_FALSE(m_trace.Contains("Device is using V2"));
}

}  // namespace
