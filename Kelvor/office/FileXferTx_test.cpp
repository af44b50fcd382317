#include "Kelvor/office/FileXferTx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

class TransmitList : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    m_link.m_sendRequest = [this](const CZOLKMessage& m) {
      m_requests.push_back(m);
      return 0;
    };
    m_link.m_sendInfo = [this](const CZOLKMessage& m) {
      m_infos.push_back(m);
      return 0;
    };
    m_link.m_sendMessage = [this](const CZOLKMessage& m) {
      m_messages.push_back(m);
      return 0;
    };
    m_link.m_complete = [this](uint32_t id, int status) { m_completions.emplace_back(id, status); };
  }
  void TearDown() override { host::SetSystemRoot(m_savedRoot); }
  SFileSendDescriptor File(const std::string& name, size_t size, uint32_t id = 1, uint32_t usage = 31) {
    std::ofstream(m_root.File(name), std::ios::binary) << std::string(size, 'x');
    SFileSendDescriptor d;
    d.m_officeName = name;
    d.m_localPath = "\\" + name;
    d.m_usage = usage;
    d.m_transferId = id;
    d.m_address = 0x7F000001;
    d.m_port = 4000;
    return d;
  }
  static MacReceivedPacket Received(const CZOLKMessage& m, uint32_t kind) {
    MacReceivedPacket r = m.Record();
    r.m_category = kind;
    return r;
  }
  void Accept(CFileXferTxList& list) {
    const CZOLKRelFileStartRequest start(Received(m_requests.back(), kMacRequest));
    CZOLKRelFileStartResponse response(Received(m_requests.back(), kMacRequest), 0, start.m_transferCode);
    list.ProcessFileStartResponse(CZOLKRelFileStartResponse(Received(response, kMacResponse)));
  }

  CDrivenTickClock m_clock;
  host::testing::CTemporaryFolder m_root{"office-tx"};
  std::string m_savedRoot;
  SFileXferLink m_link;
  std::vector<CZOLKMessage> m_requests, m_infos, m_messages;
  std::vector<std::pair<uint32_t, int>> m_completions;
};

TEST_F(TransmitList, PortionFlagsAndTheOnePortionLimit) {
  struct Case {
    const char* name;
    size_t size;
    uint8_t flags;
    size_t data;
  };
  const Case cases[] = {
      // 371 - 13 - 12: one portion, no length field (13 + name + data > 370).
      {"abcdefgh.txt", 346, 0x0F, 346},
      // 10 bytes with a 12-character name: one portion with the length field.
      {"abcdefgh.bin", 10, 0x2F, 10},
      // One byte more than fits: the first portion is full, the rest follows with an offset.
      {"abcdefgh.big", 347, 0x0F, 346},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_infos.clear();
    CFileXferTxList list(m_link);
    list.StartTransfer(File(c.name, c.size));
    Accept(list);
    m_clock.Advance(200);
    list.SendPortions(m_clock.Now());
    ASSERT_EQ(m_infos.size(), 1u);
    const CZOLKFileInfo portion(Received(m_infos[0], kMacInfo));
    EXPECT_EQ(portion.m_flags, c.flags);
    EXPECT_EQ(portion.m_data.size(), c.data);
    EXPECT_LE(m_infos[0].PayloadLength(), 371);
    list.CancelAll(2);
  }
  EXPECT_TRUE(m_completions.empty());  // reason 2 reports nothing
}

TEST_F(TransmitList, TheFirstResponseOfAnExchangeReplacesTheResendListAContinuationExtendsIt) {
  FileXferTx tx(File("r.bin", 5000), 1);
  tx.m_progress = 5000;
  tx.ApplyPortionList(7, {{0, 10}});
  tx.ApplyPortionList(7, {{100, 10}});  // continuation: same group
  EXPECT_EQ(tx.m_resend, (std::vector<FileXferTx::SRange>{{0, 10}, {100, 10}}));
  EXPECT_EQ(tx.m_remaining, 20);
  tx.ApplyPortionList(8, {{200, 5}});  // a new exchange
  EXPECT_EQ(tx.m_resend, (std::vector<FileXferTx::SRange>{{200, 5}}));
  EXPECT_EQ(tx.m_acknowledged, 4995u);
  tx.ApplyPortionList(9, {});
  EXPECT_FALSE(tx.m_bActive);
}

TEST_F(TransmitList, CancellingReportsByReasonAndARefusedStartEndsWithStatus3) {
  CFileXferTxList list(m_link);
  list.StartTransfer(File("a.bin", 10, 11, 31));
  list.StartTransfer(File("b.bin", 10, 12, 11));
  list.StartTransfer(File("c.bin", 10, 0, 3));
  EXPECT_TRUE(list.ContainsPath("\\A.BIN"));
  EXPECT_TRUE(list.HasTransferOfCategory(1));
  std::string usages;
  list.ListUsages(usages);
  EXPECT_EQ(usages, "3 11 31 ");
  list.CancelAll(1);
  EXPECT_EQ(m_completions, (std::vector<std::pair<uint32_t, int>>{{12, 2}, {11, 2}}));
  m_completions.clear();
  list.StartTransfer(File("d.bin", 10, 13));
  const CZOLKRelFileStartRequest start(Received(m_requests.back(), kMacRequest));
  CZOLKRelFileStartResponse refused(Received(m_requests.back(), kMacRequest), 2, start.m_transferCode);
  list.ProcessFileStartResponse(CZOLKRelFileStartResponse(Received(refused, kMacResponse)));
  EXPECT_EQ(m_completions, (std::vector<std::pair<uint32_t, int>>{{13, 3}}));
  EXPECT_EQ(list.Size(), 0u);
}

// Portions go out at most one per 200 ms; the 41st is followed by a portion done request with the
// bytes sent in order, and nothing more goes until it is answered. An answer with the failure flag
// ends the transfer: file status 30 to the answer's sender and completion status 1.
TEST_F(TransmitList, FortyOnePortionsThenARequestAndAFailedAnswerEndsTheTransfer) {
  CFileXferTxList list(m_link);
  list.StartTransfer(File("big.bin", 20000, 5));
  Accept(list);
  m_clock.Advance(200);
  list.SendPortions(m_clock.Now());
  m_clock.Advance(199);
  list.SendPortions(m_clock.Now());
  EXPECT_EQ(m_infos.size(), 1u) << "at most one portion per 200 ms";
  for (int i = 1; i < 41; ++i) {
    m_clock.Advance(200);
    list.SendPortions(m_clock.Now());
  }
  ASSERT_EQ(m_infos.size(), 41u);
  ASSERT_EQ(m_requests.size(), 2u);  // the start request and the portion done request
  const CZOLKRelFileSentRequest done(Received(m_requests.back(), kMacRequest));
  EXPECT_EQ(done.m_state, 0);
  EXPECT_EQ(done.m_bytesSent, 351u + 40u * 364u);  // 371 - 13 - 7 in the first portion, 371 - 7 after
  m_clock.Advance(200);
  list.SendPortions(m_clock.Now());
  EXPECT_EQ(m_infos.size(), 41u) << "waiting for the answer";

  CZOLKRelFileSentResponse failed;
  failed.Begin(kMacResponse, 0x0A000002, 4100, 1019);
  failed.m_flags = 0x10;
  failed.m_transferCode = done.m_transferCode;
  failed.m_bytesReceived = 1;
  list.ProcessFilePortionDoneResponse(failed);
  ASSERT_EQ(m_messages.size(), 1u);
  CZOLKMessage status = m_messages.back();
  EXPECT_EQ(status.GetPeerAddress(), 0x0A000002u);
  EXPECT_EQ(status.GetPeerPort(), 4100);
  status.SetCursor(0);
  EXPECT_EQ(status.ReadText(), "big.bin");
  EXPECT_EQ(status.ReadByte(), 30);
  EXPECT_EQ(m_completions, (std::vector<std::pair<uint32_t, int>>{{5, 1}}));
  EXPECT_EQ(list.Size(), 0u);
}

// A whole file: the last portion carries its length field, then a request with status 2 and
// every byte; a missing range goes before anything else, in a portion that holds that range and
// no more; an answer without an end flag leaves the transfer waiting; "nothing missing" with
// nothing left ends it with completion status 0 and deletes a copy made for sending.
TEST_F(TransmitList, MissingRangesGoFirstAndNothingMissingEndsTheTransfer) {
  CFileXferTxList list(m_link);
  SFileSendDescriptor d = File("abcdefgh.big", 2000, 6);
  d.m_bDeleteAfterSending = true;
  list.StartTransfer(d);
  Accept(list);
  for (int i = 0; i < 6; ++i) {
    m_clock.Advance(200);
    list.SendPortions(m_clock.Now());
  }
  ASSERT_EQ(m_infos.size(), 6u);  // 346, then 4 x 364, then the last 198
  const CZOLKFileInfo last(Received(m_infos.back(), kMacInfo));
  EXPECT_EQ(last.m_flags, 0x30);
  EXPECT_EQ(last.m_offset, 1802u);
  EXPECT_EQ(last.m_data.size(), 198u);
  m_clock.Advance(200);
  list.SendPortions(m_clock.Now());
  ASSERT_EQ(m_requests.size(), 2u);
  const CZOLKRelFileSentRequest done(Received(m_requests.back(), kMacRequest));
  EXPECT_EQ(done.m_state, 2);
  EXPECT_EQ(done.m_bytesSent, 2000u);

  auto answer = [&](uint8_t flags, uint32_t group, std::vector<CZOLKRelFileSentResponse::SRange> ranges) {
    CZOLKRelFileSentResponse r;
    r.Begin(kMacResponse, 0x7F000001, 4000, 1019);
    r.m_flags = flags;
    r.m_transferCode = done.m_transferCode;
    r.m_bytesReceived = group;
    r.m_ranges = std::move(ranges);
    r.m_count = static_cast<uint32_t>(r.m_ranges.size());
    list.ProcessFilePortionDoneResponse(r);
  };
  answer(0, 1900, {{500, 100}});
  m_clock.Advance(200);
  list.SendPortions(m_clock.Now());
  ASSERT_EQ(m_infos.size(), 7u);
  const CZOLKFileInfo resent(Received(m_infos.back(), kMacInfo));
  EXPECT_EQ(resent.m_offset, 500u);
  EXPECT_EQ(resent.m_flags, 0x10);
  EXPECT_EQ(resent.m_data.size(), 100u);  // the missing range only, not what follows it
  m_clock.Advance(200);
  list.SendPortions(m_clock.Now());
  EXPECT_EQ(m_infos.size(), 7u);
  ASSERT_EQ(m_requests.size(), 3u);
  EXPECT_EQ(CZOLKRelFileSentRequest(Received(m_requests.back(), kMacRequest)).m_state, 2);

  // Nothing remains but the answer does not say so: the transfer waits, sending nothing.
  answer(0, 2000, {});
  EXPECT_EQ(list.Size(), 1u);
  m_clock.Advance(200);
  list.SendPortions(m_clock.Now());
  EXPECT_EQ(m_infos.size(), 7u);
  EXPECT_TRUE(m_completions.empty());
  EXPECT_TRUE(std::filesystem::exists(m_root.File("abcdefgh.big")));
  answer(2, 2000, {});
  EXPECT_EQ(m_completions, (std::vector<std::pair<uint32_t, int>>{{6, 0}}));
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_root.File("abcdefgh.big")));
}

}  // namespace
