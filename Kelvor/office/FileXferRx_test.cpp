/*
 * Checks the receive session at three levels: its range bookkeeping alone, the real sender and
 * receiver joined by a link that drops and reorders portions, and separate receivers fed with
 * hand-built messages. The fixture maps the system root to a temporary folder and uses a driven
 * clock, so paths, free space and timeouts are under the test's control. Messages reach the
 * receiver inside the sender's call, while the answers wait in a queue until the test delivers
 * them.
 */
#include "Kelvor/office/FileXferRx.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Kelvor/office/FileXferTx.h"
#include "Kelvor/office/testing/ReceiverAnswers.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

using SRange = FileXferRx::SRange;

TEST(ReceivedRanges, MergingCases) {
  struct Case {
    const char* what;
    std::vector<SRange> before;
    SRange portion;
    bool added;
    std::vector<SRange> after;
    uint32_t sent;
    std::vector<SRange> missing;
  };
  // Ranges are {offset, length}. The list stays sorted and free of overlaps, even if that means
  // not recording bytes that did arrive: {50, 350} reaches 400 but is cut at 100, where the next
  // range starts, so 150 to 399 count as missing. In the second case 0 to 250 is cut back to 200,
  // and the two ranges stay separate although they touch.
  const Case cases[] = {
      {"a repeat", {{0, 100}}, {10, 50}, false, {{0, 100}}, 100, {}},
      {"extends the lower range, then shortened to the next",
       {{0, 100}, {200, 100}},
       {50, 200},
       true,
       {{0, 200}, {200, 100}},
       300,
       {}},
      {"swallows a range: recorded only up to it",
       {{100, 50}},
       {50, 350},
       true,
       {{50, 50}, {100, 50}},
       400,
       {{0, 50}, {150, 250}}},
      {"touching at the end joins", {{0, 100}}, {100, 100}, true, {{0, 200}}, 300, {{200, 100}}},
      {"before everything", {{100, 10}}, {0, 10}, true, {{0, 10}, {100, 10}}, 110, {{10, 90}}},
      {"touching at the start joins", {{100, 100}}, {50, 50}, true, {{50, 150}}, 150, {{0, 50}}},
      {"between two",
       {{0, 100}, {300, 100}},
       {150, 50},
       true,
       {{0, 100}, {150, 50}, {300, 100}},
       350,
       {{100, 50}, {200, 100}}},
      {"bytes sent end inside a range", {{0, 100}}, {90, 20}, true, {{0, 110}}, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SRange> ranges = c.before;
    EXPECT_EQ(FileXferRx::RecordReceivedRange(ranges, c.portion.m_offset, c.portion.m_length), c.added);
    EXPECT_EQ(ranges, c.after);
    // Gaps are clipped at `sent` even where the recorded ranges go further: with {0, 110} recorded
    // and 50 bytes sent, nothing is missing.
    EXPECT_EQ(FileXferRx::MissingRanges(ranges, c.sent), c.missing);
  }
}

// The machine's own sender and receiver back to back, with a lossy, reordering link between.
class BackToBack : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    fs::create_directories(m_root.File("Data"));
    SFileXferRxLink rx;
    rx.m_sendResponse = [this](const CZOLKMessage& m) { return ToSender(m); };
    rx.m_sendInfo = [this](const CZOLKMessage& m) { return ToSender(m); };
    rx.m_root = [] { return std::string("\\Data"); };
    rx.m_designFolder = [this] { return m_design; };
    rx.m_cardPresent = [this] { return m_bCard; };
    rx.m_freeBytes = [this] { return m_free; };
    m_pRx = std::make_unique<FileXferRx>(std::move(rx));
    SFileXferLink tx;
    tx.m_sendRequest = [this](const CZOLKMessage& m) { return ToReceiver(m, false); };
    tx.m_sendInfo = [this](const CZOLKMessage& m) { return ToReceiver(m, true); };
    tx.m_sendMessage = [this](const CZOLKMessage& m) {
      m_statusMessages.push_back(m.Code());
      return 0;
    };
    tx.m_complete = [this](uint32_t, int status) { m_completions.push_back(status); };
    m_pTx = std::make_unique<CFileXferTxList>(std::move(tx));
  }
  // Both ends are destroyed while the test root is still set, because a transfer's destructor may
  // delete its local file through host::MapPath. The sender's list cancels with reason 2, so no
  // completion is reported here.
  void TearDown() override {
    m_pTx.reset();
    m_pRx.reset();
    host::SetSystemRoot(m_savedRoot);
  }

  // Portions go through the lossy link; requests and answers always arrive.
  int ToReceiver(const CZOLKMessage& m, bool portion) {
    if (portion && m_loss > 0) {
      // The sequence is fixed by the seed, so a failing run repeats exactly. With m_loss at 30, a
      // first draw of 0 to 29 drops the portion, and a second one holds it back unless another is
      // held already. A drop still returns 0: the sender learns of it from the missing ranges in
      // an answer.
      m_seed = m_seed * 1103515245u + 12345u;
      if ((m_seed >> 16) % 100 < static_cast<unsigned>(m_loss)) return 0;
      m_seed = m_seed * 1103515245u + 12345u;
      if ((m_seed >> 16) % 100 < static_cast<unsigned>(m_loss) && !m_held) {
        m_held = std::make_unique<CZOLKFileInfo>(m.Record());
        return 0;
      }
    }
    Deliver(m);
    // The held portion follows the next one delivered, which swaps their order. Moving it out
    // empties m_held, so a later portion can be held.
    if (portion && m_held) {
      std::unique_ptr<CZOLKFileInfo> held = std::move(m_held);
      m_pRx->ProcessFilePortion(*held);
    }
    return 0;
  }
  void Deliver(const CZOLKMessage& m) {
    switch (m.Code()) {
      case zolk::eFileStartRequest: m_pRx->ProcessFileStartRequest(CZOLKRelFileStartRequest(m.Record())); break;
      case zolk::eFilePortion: m_pRx->ProcessFilePortion(CZOLKFileInfo(m.Record())); break;
      case zolk::eFileSentRequest:
        if (m_held) {  // held portions arrive before the request
          std::unique_ptr<CZOLKFileInfo> held = std::move(m_held);
          m_pRx->ProcessFilePortion(*held);
        }
        m_pRx->ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(m.Record()));
        break;
      default: break;
    }
  }
  // Answers wait until the sender's own call has returned, as they would on the wire.
  int ToSender(const CZOLKMessage& m) { return m_answers.Queue(m); }
  // Must run with no sender method on the stack. An answer handled inside SendPortions could erase
  // the transfer being walked over, and the wait flag it clears would be set again afterwards.
  void DeliverAnswers() { m_answers.DeliverTo(*m_pTx); }
  // The seed is fixed, so equal sizes give equal content. The compressible form picks among the
  // six characters of "grade ", shifted by 0 to 7 from the seed's top three bits, so it packs well
  // without being a plain repeat.
  std::vector<uint8_t> WriteSource(const std::string& name, size_t size, bool compressible) {
    std::vector<uint8_t> bytes(size);
    uint32_t seed = 99;
    for (size_t i = 0; i < size; ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes[i] =
          compressible ? static_cast<uint8_t>("grade "[(i + (seed >> 29)) % 6]) : static_cast<uint8_t>(seed >> 16);
    }
    std::ofstream(m_root.File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
  }
  std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void Send(const std::string& local, const std::string& officeName, bool compressed, uint32_t uncompressed) {
    SFileSendDescriptor d;
    d.m_officeName = officeName;
    d.m_localPath = local;
    d.m_usage = 11;  // keeps the folder in the office-side name
    d.m_transferId = 1;
    d.m_bCompressed = compressed;
    d.m_sizeBeforeCompression = uncompressed;
    m_pTx->StartTransfer(d);
  }
  // Polls the sender until it has nothing left, at most `polls` times.
  void Run(int polls) {
    // The start response queued by Send goes in first, since applying it is what sets the transfer
    // active.
    DeliverAnswers();
    for (int i = 0; i < polls && m_pTx->Size() > 0; ++i) {
      // 200 ms is exactly the sender's spacing between portions, so each poll may send one; a
      // smaller step would waste polls.
      m_clock.Advance(200);
      m_pTx->SendPortions(GetCurrentTickCount());
      DeliverAnswers();
    }
  }

  CDrivenTickClock m_clock;
  host::testing::CTemporaryFolder m_root{"office-rx"};
  std::string m_savedRoot;
  std::string m_design;
  bool m_bCard = true;
  uint64_t m_free = uint64_t{1} << 40;
  int m_loss = 0;
  uint32_t m_seed = 7;
  std::unique_ptr<CZOLKFileInfo> m_held;
  std::unique_ptr<FileXferRx> m_pRx;
  std::unique_ptr<CFileXferTxList> m_pTx;
  std::vector<int> m_completions;
  office_testing::CReceiverAnswers m_answers;
  std::vector<uint16_t> m_statusMessages;
};

TEST_F(BackToBack, LargeFilesCompressedAndNotArriveWholeThroughLossAndReordering) {
  struct Case {
    const char* what;
    size_t size;
    bool compressed;
    int loss;
  };
  const Case cases[] = {
      {"1 MB, no loss", 1 << 20, false, 0},
      {"1 MB, 5 %", 1 << 20, false, 5},
      {"1 MB compressed, 30 %", 1 << 20, true, 30},
      {"10 MB compressed, 5 %", 10 << 20, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_completions.clear();
    m_loss = c.loss;
    const std::vector<uint8_t> source = WriteSource("source.bin", c.size, c.compressed);
    std::string sent = "\\source.bin";
    uint32_t sentSize = static_cast<uint32_t>(c.size);
    if (c.compressed) {
      std::vector<uint8_t> packed(compressBound(static_cast<uLong>(c.size)));
      uLongf length = static_cast<uLongf>(packed.size());
      ASSERT_EQ(compress(packed.data(), &length, source.data(), static_cast<uLong>(c.size)), Z_OK);
      packed.resize(length);
      std::ofstream(m_root.File("source.zlib"), std::ios::binary)
          .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(length));
      sent = "\\source.zlib";
      sentSize = static_cast<uint32_t>(length);
    }
    CStorageCardActivities activities;
    // The target name is the same in each case, so the cases after the first replace an existing
    // file.
    Send(sent, "Designs\\received.bin", c.compressed, static_cast<uint32_t>(c.size));
    // The budget is three polls per 371 bytes plus 1000: for 1 MB, 1048576 / 371 = 2826, which
    // makes 9478 polls. A transfer that has not ended by then leaves m_completions empty and fails
    // the assert below.
    Run(static_cast<int>(sentSize / 371) * 3 + 1000);
    ASSERT_EQ(m_completions, std::vector<int>{0});
    EXPECT_EQ(activities.Events(), (std::vector<std::pair<int, unsigned>>{{eStorageCardActivityEnded, 5}}))
        << "the received file's end is told the card LED, and nothing else";
    EXPECT_EQ(ReadBytes(m_root.File("Data/Designs/received.bin")), source);
    for (const fs::directory_entry& e : fs::directory_iterator(m_root.File("Data")))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
}

// Result 0 is accepted, 1 means no card or too little space, and 2 means a name or folder that
// cannot be used, or a busy session.
TEST_F(BackToBack, StartRequestsAreAcceptedOrRefused) {
  // Drive the start responses through a receiver of its own that records the status.
  std::vector<int> statuses;
  SFileXferRxLink link;
  link.m_sendResponse = [&](const CZOLKMessage& m) {
    statuses.push_back(CZOLKRelFileStartResponse(m.Record()).m_result);
    return 0;
  };
  link.m_root = [] { return std::string("\\Data"); };
  link.m_designFolder = [] { return std::string("Site A"); };
  bool card = true;
  uint64_t free = 1 << 30;
  link.m_cardPresent = [&] { return card; };
  link.m_freeBytes = [&] { return free; };
  FileXferRx rx(link);
  fs::create_directories(m_root.File("Data/Site A"));
  std::ofstream(m_root.File("Data/blocker")) << "a file where a folder is wanted";
  // Parses the request again from its record, as a received one would be. The answer must come
  // within the call, because the last recorded status is returned right after it.
  const auto ask = [&](uint16_t code, const std::string& name) {
    CZOLKRelFileStartRequest request;
    request.m_transferCode = code;
    request.m_name = name;
    request.m_bytesToSend = request.m_uncompressedSize = 100;
    request.Build(0x7F000001, 4000);
    rx.ProcessFileStartRequest(CZOLKRelFileStartRequest(request.Record()));
    return statuses.back();
  };
  card = false;
  EXPECT_EQ(ask(1, "a.txt"), 1);
  card = true;
  // One byte short: the reserve of 512000 plus 100 bytes to send and 100 uncompressed makes
  // 512200, and 512199 are free.
  free = 512000 + 199;
  EXPECT_EQ(ask(1, "a.txt"), 1);
  free = 1 << 30;
  EXPECT_EQ(ask(1, "..\\a.txt"), 2);
  EXPECT_EQ(ask(1, "/etc/a.txt"), 2);
  EXPECT_EQ(ask(1, "site a\\design.dsn"), 2);
  EXPECT_EQ(ask(1, "blocker\\a.txt"), 2);  // its folder cannot be made
  // A refusal must not open a session, or the next request with another code would be answered as
  // busy.
  EXPECT_TRUE(rx.IsIdle());
  EXPECT_EQ(ask(1, "a.txt"), 0);
  EXPECT_EQ(ask(1, "a.txt"), 0);  // the same transfer again
  EXPECT_EQ(ask(2, "b.txt"), 2);  // busy
  m_clock.Advance(FileXferRx::kSessionTimeoutMs + 1);
  EXPECT_EQ(ask(2, "b.txt"), 0);  // the silent session timed out
}

// Each case sends the 11 bytes of "new content" with one fault and expects the target to keep its
// old text. Three faults fail the session; the portion from another peer is ignored and leaves it
// waiting for the missing bytes.
TEST_F(BackToBack, ABadFileFailsTheSessionAndLeavesTheTargetAlone) {
  struct Case {
    const char* what;
    int fault;  // 0 wrong CRC, 1 a portion from another peer, 2 a size change, 4 bad compressed data
  };
  const Case cases[] = {{"wrong CRC", 0}, {"another peer", 1}, {"size change", 2}, {"bad compressed data", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(m_root.File("Data/target.txt")) << "old";
    std::vector<std::vector<uint8_t>> answers;
    SFileXferRxLink link;
    link.m_sendResponse = [&](const CZOLKMessage& m) {
      answers.emplace_back(m.Record().m_descriptor.m_pPayload,
                           m.Record().m_descriptor.m_pPayload + m.Record().m_descriptor.m_payloadLength);
      return 0;
    };
    link.m_root = [] { return std::string("\\Data"); };
    link.m_freeBytes = [] { return uint64_t{1} << 30; };
    FileXferRx rx(link);
    const std::string data = "new content";
    CZOLKRelFileStartRequest start;
    start.m_transferCode = 9;
    start.m_name = "target.txt";
    start.m_bytesToSend = start.m_uncompressedSize = static_cast<uint32_t>(data.size());
    start.Build(0x7F000001, 4000);
    rx.ProcessFileStartRequest(CZOLKRelFileStartRequest(start.Record()));
    CZOLKFileInfo portion;
    // For fault 4 the compressed flag is set on plain text with a correct CRC, so the CRC check
    // passes and inflating is what fails. For fault 2 the portion states 12 bytes where the start
    // request said 11.
    portion.m_flags = CZOLKFileInfo::kHasName | CZOLKFileInfo::kHasSize | CZOLKFileInfo::kHasUsage |
                      CZOLKFileInfo::kHasCrc | (c.fault == 4 ? CZOLKFileInfo::kCompressed : 0);
    portion.m_transferCode = 9;
    portion.m_name = "target.txt";
    portion.m_fileSize = static_cast<uint32_t>(data.size()) + (c.fault == 2 ? 1 : 0);
    portion.m_usage = 11;
    portion.m_crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))) +
        (c.fault == 0 ? 1 : 0);
    portion.m_data.assign(data.begin(), data.end() - (c.fault == 1 ? 3 : 0));
    portion.Build(0x7F000001, 4000);
    rx.ProcessFilePortion(CZOLKFileInfo(portion.Record()));
    if (c.fault == 1) {
      // The rest comes from a peer that is not the session's: dropped.
      CZOLKFileInfo stranger;
      stranger.m_flags = CZOLKFileInfo::kHasOffset;
      stranger.m_transferCode = 9;
      stranger.m_offset = static_cast<uint32_t>(data.size()) - 3;
      stranger.m_data.assign(data.end() - 3, data.end());
      // The transfer code is right and offset 8 fits the gap exactly, so the address alone marks
      // this portion as foreign.
      stranger.Build(0x7F000002, 4000);
      rx.ProcessFilePortion(CZOLKFileInfo(stranger.Record()));
    }
    const CZOLKRelFileSentRequest done(0x7F000001, 4000, 2, static_cast<uint32_t>(data.size()), 9);
    const CZOLKRelFileSentRequest parsed(done.Record());
    rx.ProcessFilePortionDoneRequest(parsed);
    rx.ProcessFilePortionDoneRequest(parsed);  // the transport's re-send
    ASSERT_FALSE(answers.empty());
    ASSERT_GE(answers.size(), 2u);  // the start response, then the first answer to the done request
    // Byte 0 of the payload holds the flags. The sender takes 0x10 as a failed transfer and 0x02
    // as a file received, so comparing with exactly 0x10 also rules out a mixed answer.
    const uint8_t flags = answers[1][0];
    if (c.fault == 1)
      EXPECT_EQ(flags & 2, 0) << "three bytes still missing";
    else
      EXPECT_EQ(flags, 0x10);
    std::ifstream in(m_root.File("Data/target.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  }
}

// A session can be over before the sender knows it, for instance when the last answer was lost. An
// answer with flag 0x02 and no ranges lets a sender that has sent everything find nothing
// remaining and end with status 0.
TEST_F(BackToBack, ADoneRequestWhileIdleEndsTheSendersTransferAsReceived) {
  std::vector<uint8_t> payload;
  SFileXferRxLink link;
  link.m_sendResponse = [&](const CZOLKMessage& m) {
    payload.assign(m.Record().m_descriptor.m_pPayload,
                   m.Record().m_descriptor.m_pPayload + m.Record().m_descriptor.m_payloadLength);
    return 0;
  };
  FileXferRx rx(link);
  const CZOLKRelFileSentRequest done(0x7F000001, 4000, 0, 500, 3);
  rx.ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(done.Record()));
  ASSERT_GE(payload.size(), 11u);
  EXPECT_EQ(payload[0], 2);
  EXPECT_EQ(payload[10], 0);  // no missing ranges
}

// There are more gaps than one reply reports: 62 go in the response, 62 in the continuation, and
// the last 6 are left out of this reply.
TEST_F(BackToBack, A130RangeGapIsAnsweredWith62ThenAContinuationOf62) {
  std::vector<CZOLKRelFileSentResponse> answers;
  SFileXferRxLink link;
  const auto keep = [&](const CZOLKMessage& m) {
    answers.emplace_back(m.Record());
    return 0;
  };
  link.m_sendResponse = keep;
  link.m_sendInfo = keep;
  link.m_root = [] { return std::string("\\Data"); };
  link.m_freeBytes = [] { return uint64_t{1} << 30; };
  FileXferRx rx(link);
  CZOLKRelFileStartRequest start;
  start.m_transferCode = 4;
  start.m_name = "gaps.bin";
  start.m_bytesToSend = start.m_uncompressedSize = 13000;
  start.Build(0x7F000001, 4000);
  rx.ProcessFileStartRequest(CZOLKRelFileStartRequest(start.Record()));
  // Portion i covers 100i + 50 to 100i + 99, so gap i starts at 100i. The last portion ends at
  // 13000 and leaves no gap after it.
  for (int i = 0; i < 130; ++i) {  // every other 50 bytes: 130 gaps below 13000
    CZOLKFileInfo portion;
    portion.m_flags = CZOLKFileInfo::kHasOffset;
    portion.m_transferCode = 4;
    portion.m_offset = static_cast<uint32_t>(i * 100 + 50);
    portion.m_data.assign(50, 1);
    portion.Build(0x7F000001, 4000);
    rx.ProcessFilePortion(CZOLKFileInfo(portion.Record()));
  }
  // The start response came through the same callback and must not be counted with the answers
  // below.
  answers.clear();
  const CZOLKRelFileSentRequest done(0x7F000001, 4000, 0, 13000, 4);
  rx.ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(done.Record()));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].m_ranges.size(), 62u);
  EXPECT_EQ(answers[1].m_ranges.size(), 62u);
  // Gap 62 starts at 62 * 100 = 6200, so the continuation goes on where the first answer stopped.
  // The byte count is 130 * 50 = 6500 in both, and a different count in the second would make the
  // sender replace the first list.
  EXPECT_EQ(answers[1].m_ranges.front(), (SRange{6200, 50}));
  EXPECT_EQ(answers[0].m_bytesReceived, 6500u);
  EXPECT_EQ(answers[1].m_bytesReceived, 6500u);  // the same reply group: the sender adds them up
}

}  // namespace
