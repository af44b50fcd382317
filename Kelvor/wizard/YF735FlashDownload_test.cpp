/*
 * Drives the download with recording services instead of a bus and a disk, and compares the dump
 * with exact text. The fixture's lambdas store published requests, cancels and write calls in its
 * vectors, and the tests answer a request by building a response with its identifier. The dump
 * tests need no fixture; one of them writes real files below a temporary folder.
 */
#include "Kelvor/wizard/YF735FlashDownload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/testing/TemporaryFolder.h"

namespace {

// The byte count becomes the message's data length, so a vector shorter than eight bytes gives a
// short message.
CJ1939Message Record(uint32_t id, uint32_t time, std::vector<uint8_t> bytes) {
  CJ1939Message m;
  m.SetIdentifier(id);
  m.m_dwTime = time;
  m.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return m;
}

class YF735FlashDownload : public testing::Test {
 protected:
  // The services are given in the order the struct declares them. The first two have the same
  // type, so swapping them would compile and record requests as cancels. The lambdas capture the
  // fixture, which has to outlive the returned object.
  CYF735FlashDownload Make() {
    return CYF735FlashDownload({[this](std::shared_ptr<const CRequest> r) { m_requests.push_back(r); },
                                [this](std::shared_ptr<const CRequest> r) { m_cancels.push_back(r); },
                                [] {
                                  // One record every time, so the expected status lines use the
                                  // singular "1 message".
                                  return std::vector<CJ1939Message>{Record(0x18FF0080, 1500, {1, 2})};
                                },
                                [this](const std::vector<CJ1939Message>& records, bool success) {
                                  // The call is recorded even when the write is made to fail, so
                                  // the unsaved case still expects one entry, {1, true}.
                                  m_written.push_back({records.size(), success});
                                  return m_bWritable ? std::string("YF735FlashData\\T.asc") : std::string();
                                }});
  }
  std::vector<std::shared_ptr<const CRequest>> m_requests, m_cancels;
  std::vector<std::pair<size_t, bool>> m_written;
  bool m_bWritable = true;
};

TEST_F(YF735FlashDownload, OkTwiceStartsOneDownloadAndAForeignResponseChangesNothing) {
  CYF735FlashDownload download = Make();
  EXPECT_TRUE(download.Start());
  EXPECT_FALSE(download.Start());
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(m_requests[0]->GetType(), 78);
  EXPECT_EQ(m_requests[0]->GetArgument(), 0);

  // The foreign response carries status 0, so it would count as a complete download if the
  // identifier were not compared.
  EXPECT_FALSE(download.OnResponse(CResponse(m_requests[0]->GetId() + 1, 0)));
  EXPECT_TRUE(download.IsPending());
  EXPECT_EQ(download.GetText(), CYF735FlashDownload::kStartText);
  EXPECT_TRUE(m_written.empty());

  // Esc while it runs asks for an abort and keeps the dialog open.
  EXPECT_FALSE(download.Escape());
  ASSERT_EQ(m_cancels.size(), 1u);
  // Compares pointers: the cancel must carry the very object that was published, not an equal
  // copy.
  EXPECT_EQ(m_cancels[0], m_requests[0]);
}

TEST_F(YF735FlashDownload, EachStatusGivesItsTextAndStatusLineAndEndsTheDownload) {
  struct Case {
    LONG status;
    bool writable;
    const char* begins;
    const char* statusLine;
    std::vector<std::pair<size_t, bool>> written;
  } cases[] = {
      {0, true, "Flash data successfully downloaded.", "1 message saved in YF735FlashData\\T.asc", {{1, true}}},
      {0, false, "Downloaded flash data could not be saved.", "1 message received, not saved", {{1, true}}},
      {1, true, "Flash data download failed.", "Download failed", {}},
      {4, true, "Flash data download failed.", "Download failed", {}},  // the request's own time-out is no success
      {2, true, "Flash data download aborted.", "1 message saved in YF735FlashData\\T.asc", {{1, false}}},
  };
  for (const Case& c : cases) {
    // The fixture is shared by all the cases; clearing the vectors makes m_requests[0] this case's
    // request and keeps earlier writes out of the comparison.
    m_written.clear();
    m_requests.clear();
    m_bWritable = c.writable;
    CYF735FlashDownload download = Make();
    EXPECT_EQ(download.GetStatus(), "");
    download.Start();
    EXPECT_EQ(download.GetStatus(), "Downloading flash data...");
    EXPECT_TRUE(download.OnResponse(CResponse(m_requests[0]->GetId(), c.status)));
    // rfind from position 0 can match only at the start, so a result of 0 means that the text
    // begins with the expected words.
    EXPECT_EQ(download.GetText().rfind(c.begins, 0), 0u) << c.status << " " << download.GetText();
    EXPECT_EQ(download.GetStatus(), c.statusLine) << c.status;
    EXPECT_EQ(m_written, c.written) << c.status;
    EXPECT_FALSE(download.IsPending());
    // The second request shows that the first response released the pending one, after failures as
    // well as successes; the Escape that follows then has something to abort.
    EXPECT_TRUE(download.Start()) << "OK starts a new download";
    EXPECT_TRUE(download.Escape() == false);
    // Waiting for the sensor's answer to the abort, the status line says so.
    EXPECT_EQ(download.GetStatus(), "Aborting the download...");
  }
  CYF735FlashDownload idle = Make();
  EXPECT_TRUE(idle.Escape());
  EXPECT_EQ(idle.GetStatus(), "");
}

TEST(YF735FlashDump, OpensOnlyWithRotationGuidanceAndTheSensorConnected) {
  CYF735OpeningRefusal refusal;
  EXPECT_FALSE(MayOpenYF735FlashDownload(false, 3, &refusal));
  EXPECT_EQ(refusal.text, "Cab rotation support not enabled. Check your machine settings.");
  // Guidance is on here, so the refusal can only come from the sensor's state, and the text must
  // have replaced the earlier one.
  EXPECT_FALSE(MayOpenYF735FlashDownload(true, 2, &refusal));
  EXPECT_EQ(refusal.text, "The sensor is not connected or configured properly.");
  EXPECT_TRUE(MayOpenYF735FlashDownload(true, 3, &refusal));
}

TEST(YF735FlashDump, AnEmptyListAndAShortMessage) {
  EXPECT_EQ(FormatYF735FlashDump({}, "20261228_111500", true),
            "YF735 Flash Data Dump - 20261228_111500\r\n"
            "Overall flash data dump status: Success\r\n"
            "NOTE: The CAN channel is set to 1 and not determined at runtime.\r\n"
            "\r\n"
            "\r\n"
            "--------- End of log ---------\r\n"
            "\r\n");
  // A received message's time is the program tick of its arrival, in ms.
  const std::string text = FormatYF735FlashDump({Record(0x18FF0080, 1500, {0xAB, 0x01, 0xFF})}, "T", false);
  EXPECT_NE(text.find("Overall flash data dump status: Aborted\r\n"), std::string::npos);
  // 1500 ms prints as 1.500000, and the three data bytes are followed by five 00 bytes to fill the
  // eight columns. The leading "\r\n" in the search shows that the row begins its line.
  EXPECT_NE(text.find("\r\n1.500000 1  18ff0080       Rx   d 3 ab 01 ff 00 00 00 00 00\r\n"), std::string::npos);
}

TEST(YF735FlashDump, IsWrittenUnderTheRootFolder) {
  const host::testing::CTemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::filesystem::path root = std::filesystem::path(folder.Path()) / "yf735dump";
  ASSERT_TRUE(WriteYF735FlashDump(root.string(), {}, "20261228_111500", true));
  // Read in binary so that the line ends are compared as they were written.
  std::ifstream in(root / "YF735FlashData" / "20261228_111500.asc", std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str(), FormatYF735FlashDump({}, "20261228_111500", true));
  // A root that is a file cannot hold the folder.
  std::ofstream(root / "plain") << "x";
  EXPECT_FALSE(WriteYF735FlashDump((root / "plain").string(), {}, "T", true));
}

}  // namespace
