#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Kelvor/office/FileXferRx.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// One receiver with the office at 127.0.0.1:4000; what it sends is kept.
class FileReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    fs::create_directories(m_root.File("Data"));
    m_pRx = Make();
  }
  void TearDown() override {
    m_pRx.reset();
    host::SetSystemRoot(m_savedRoot);
  }
  std::unique_ptr<FileXferRx> Make() {
    SFileXferRxLink link;
    link.m_sendResponse = [this](const CZOLKMessage& m) {
      m_responses.push_back(m);
      return 0;
    };
    link.m_sendInfo = [this](const CZOLKMessage& m) {
      m_infos.push_back(m);
      return 0;
    };
    link.m_root = [] { return std::string("\\Data"); };
    link.m_freeBytes = [] { return uint64_t{1} << 30; };
    return std::make_unique<FileXferRx>(std::move(link));
  }
  void Start(uint16_t code, const std::string& name, uint32_t size) {
    CZOLKRelFileStartRequest request;
    request.m_transferCode = code;
    request.m_name = name;
    request.m_bytesToSend = request.m_uncompressedSize = size;
    request.Build(0x7F000001, 4000);
    m_pRx->ProcessFileStartRequest(CZOLKRelFileStartRequest(request.Record()));
  }
  // A portion of `data` at `offset`; `extension` is the second flags byte when not negative.
  void Portion(uint16_t code, uint32_t offset, const std::vector<uint8_t>& data, uint32_t size, int extension = -1) {
    CZOLKFileInfo portion;
    portion.m_flags = CZOLKFileInfo::kHasName | CZOLKFileInfo::kHasSize | CZOLKFileInfo::kHasUsage |
                      CZOLKFileInfo::kHasCrc | CZOLKFileInfo::kHasOffset | CZOLKFileInfo::kHasLength;
    if (extension >= 0) {
      portion.m_flags |= CZOLKFileInfo::kHasExtension;
      portion.m_extensionFlags = static_cast<uint8_t>(extension);
    }
    portion.m_transferCode = code;
    portion.m_offset = offset;
    portion.m_name = "pushed.txt";
    portion.m_fileSize = size;
    portion.m_usage = 11;
    portion.m_crc = m_crc;
    portion.m_data = data;
    portion.Build(0x7F000001, 4000);
    MacReceivedPacket record = portion.Record();
    record.m_category = kMacInfo;
    m_pRx->ProcessFilePortion(CZOLKFileInfo(record));
  }
  bool AnyTemporaryFile() const {
    for (const auto& e : fs::directory_iterator(m_root.File("Data")))
      if (e.path().extension() == ".tmp") return true;
    return false;
  }

  CDrivenTickClock m_clock{1000};
  host::testing::CTemporaryFolder m_root{"office-rx"};
  std::string m_savedRoot;
  std::unique_ptr<FileXferRx> m_pRx;
  std::vector<CZOLKMessage> m_responses, m_infos;
  uint32_t m_crc = 0;
};

}  // namespace

// The temporary file outlives the receiver unless the last portion's second flags byte has bit
// 0 set; a reset always removes it. It is named from the transfer code, address and port.
TEST_F(FileReceiver, TheTemporaryFileIsKeptUnlessThePortionSaysOtherwise) {
  Start(9, "pushed.txt", 100);
  Portion(9, 0, std::vector<uint8_t>(10, 'a'), 100);
  EXPECT_TRUE(fs::exists(m_root.File("Data/9_2130706433_4000.tmp")));
  m_pRx.reset();
  EXPECT_TRUE(AnyTemporaryFile()) << "kept for the clean-up at the next connect";
  fs::remove(m_root.File("Data/9_2130706433_4000.tmp"));

  m_pRx = Make();
  Start(10, "pushed.txt", 100);
  Portion(10, 0, std::vector<uint8_t>(10, 'a'), 100, 1);
  EXPECT_TRUE(AnyTemporaryFile());
  m_pRx.reset();
  EXPECT_FALSE(AnyTemporaryFile());

  m_pRx = Make();
  Start(11, "pushed.txt", 100);
  Portion(11, 0, std::vector<uint8_t>(10, 'a'), 100);
  m_pRx->Reset();
  EXPECT_FALSE(AnyTemporaryFile());
}

// A portion whose second flags byte has bit 1 set asks for a progress report: an info with flags
// 0, the bytes written so far with this portion, and the ranges missing below that count.
TEST_F(FileReceiver, APortionCanAskForAProgressReport) {
  Start(12, "pushed.txt", 300);
  Portion(12, 0, std::vector<uint8_t>(50, 'a'), 300);
  Portion(12, 100, std::vector<uint8_t>(50, 'b'), 300, 2);
  ASSERT_EQ(m_infos.size(), 1u);
  MacReceivedPacket record = m_infos[0].Record();
  record.m_category = kMacInfo;
  const CZOLKRelFileSentResponse report(record);
  EXPECT_EQ(report.m_flags, 0);
  EXPECT_EQ(report.m_transferCode, 12);
  EXPECT_EQ(report.m_ranges, (std::vector<FileXferRx::SRange>{{50, 50}}));
  EXPECT_EQ(report.m_bytesReceived, 50u);  // the 100 bytes counted, less the 50 missing below them
  // A repeat asks again but adds nothing to the count.
  Portion(12, 100, std::vector<uint8_t>(50, 'b'), 300, 2);
  EXPECT_EQ(m_infos.size(), 2u);
}

// Data beyond the announced size is cut at the size, logged, and the file still arrives.
TEST_F(FileReceiver, DataBeyondTheSizeIsCutAtTheSize) {
  CTraceCapture trace;
  const std::string content = "new content";
  m_crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  Start(13, "pushed.txt", 11);
  Portion(13, 0, std::vector<uint8_t>{'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', '!'}, 11);
  EXPECT_TRUE(trace.Contains("File portion (offset 0, length 12) longer than file size (11), truncating!"));
  const CZOLKRelFileSentRequest done(0x7F000001, 4000, 2, 12, 13);
  m_pRx->ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(done.Record()));
  ASSERT_EQ(m_responses.size(), 2u);  // the start response and this answer
  MacReceivedPacket record = m_responses[1].Record();
  record.m_category = kMacResponse;
  EXPECT_EQ(CZOLKRelFileSentResponse(record).m_flags, 2);
  std::ifstream in(m_root.File("Data/pushed.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}
