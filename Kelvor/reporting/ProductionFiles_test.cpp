#include "Kelvor/reporting/ProductionFiles.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/office/FileTransferRequest.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"

namespace {

using reporting::CProductionFileStore;

SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  return t;
}

class ProductionFilesTest : public host::testing::CTempRootTest {
 protected:
  // "\\a\\b" as the fixture's "a/b".
  static std::string Relative(std::string path) {
    for (char& c : path)
      if (c == '\\') c = '/';
    return path.substr(1);
  }
  // The file the store asks the office link to send, below the root, with slashes.
  std::string Sent(size_t i) const { return Relative(m_sent.at(i).m_strPath); }
  std::vector<CFileTransferRequest> m_sent;
  CMachineTestRegistry m_registry{23};
  CProductionFileStore m_store{[this](const CFileTransferRequest& r) { m_sent.push_back(r); }};
};

}  // namespace

// Names within one second get "_0", "_1"; a name taken only in the archive counts too; no
// machine ID, no name; serial and machine ID cannot lead out of the day folder.
TEST_F(ProductionFilesTest, FileNamesAvoidDuplicatesAndStayInTheirFolder) {
  const SYSTEMTIME t = At(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(m_store.MakeFileName("SN1", "", t), "");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(m_store.MakeFileName("SN1", "Dozer 7", t));
    WriteHost(Relative(names.back()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "\\.Pass-Data\\SN1--Dozer 7--260304\\SN1--Dozer 7--260304050607.zps",
                       "\\.Pass-Data\\SN1--Dozer 7--260304\\SN1--Dozer 7--260304050607_0.zps",
                       "\\.Pass-Data\\SN1--Dozer 7--260304\\SN1--Dozer 7--260304050607_1.zps"}));
  WriteHost(".Pass-Archive/SN1--Dozer 7--260304/SN1--Dozer 7--260304050608.zps");
  EXPECT_EQ(m_store.MakeFileName("SN1", "Dozer 7", At(2026, 3, 4, 5, 6, 8)),
            "\\.Pass-Data\\SN1--Dozer 7--260304\\SN1--Dozer 7--260304050608_0.zps");
  EXPECT_EQ(m_store.MakeFileName("..\\x", "a/../b", t),
            "\\.Pass-Data\\___x--a____b--260304\\___x--a____b--260304050607.zps");
  EXPECT_TRUE(Exists(".Pass-Archive/___x--a____b--260304"));
  EXPECT_EQ(reporting::SafeNamePart(std::string(100, 'm')).size(), 64u);
}

// Oldest first across days, ".zps" in any case; a delivered file moves to the archive and an
// emptied day folder goes; an unknown id archives nothing; a refused file is set aside.
TEST_F(ProductionFilesTest, FilesGoOldestFirstAndDeliveredOnesAreArchived) {
  WriteHost(".Pass-Data/S--M--260302/S--M--260302100000.zps", "b");
  WriteHost(".Pass-Data/S--M--260301/S--M--260301235959.ZPS", "a");
  WriteHost(".Pass-Data/S--M--260301/S--M--260301000000.txt", "not sent");
  WriteHost(".Pass-Data/S--M--260303/S--M--260303080000.zps", "c");
  m_store.ProcessTransferQueue();
  ASSERT_EQ(m_sent.size(), 1u);
  EXPECT_EQ(Sent(0), ".Pass-Data/S--M--260301/S--M--260301235959.ZPS");
  EXPECT_EQ(m_sent[0].m_dwMode, CFileTransferRequest::kCompress);
  EXPECT_EQ(m_sent[0].m_dwUsage, 31u);
  EXPECT_EQ(m_store.GetQueue().size(), 3u);

  m_store.OnTransferCompletion(eFileTxDelivered, static_cast<long>(m_sent[0].m_dwTransferId) + 100);
  EXPECT_TRUE(Exists(".Pass-Data/S--M--260301/S--M--260301235959.ZPS")) << "unknown id: nothing archived";
  ASSERT_EQ(m_sent.size(), 2u);
  EXPECT_EQ(Sent(1), Sent(0));
  EXPECT_GT(m_sent[1].m_dwTransferId, m_sent[0].m_dwTransferId);

  m_store.OnTransferCompletion(eFileTxDelivered, static_cast<long>(m_sent[1].m_dwTransferId));
  EXPECT_EQ(ReadHost(".Pass-Archive/S--M--260301/S--M--260301235959.ZPS"), "a");
  EXPECT_TRUE(Exists(".Pass-Data/S--M--260301")) << "the .txt file keeps its day folder";
  ASSERT_EQ(m_sent.size(), 3u);
  EXPECT_EQ(Sent(2), ".Pass-Data/S--M--260302/S--M--260302100000.zps");

  m_store.OnTransferCompletion(eFileTxDelivered, static_cast<long>(m_sent[2].m_dwTransferId));
  EXPECT_FALSE(Exists(".Pass-Data/S--M--260302"));
  ASSERT_EQ(m_sent.size(), 4u);
  m_store.OnTransferCompletion(eFileTxRefused, static_cast<long>(m_sent[3].m_dwTransferId));
  EXPECT_TRUE(Exists(".Pass-Data/S--M--260303/S--M--260303080000.zps.bad"));
  EXPECT_EQ(m_sent.size(), 4u) << "nothing left to send";
  for (int status : {eFileTxCategoryBusy, eFileTxAlreadyInTransfer, eFileTxLinkNotRunning, eFileTxNoRoom})
    m_store.OnTransferCompletion(status, 1);
  EXPECT_EQ(m_sent.size(), 4u);
}

// With sending off nothing goes, whatever arrives; a ping with a flag switches it on and sends.
TEST_F(ProductionFilesTest, APingSwitchesSending) {
  WriteHost(".Pass-Data/S--M--260302/S--M--260302100000.zps", "b");
  m_store.OnOfficeLinkEvent(7, 0);
  EXPECT_FALSE(ReadBool(ESection::eProduction, regid::Production::SendFilesToServer));
  m_store.ProcessTransferQueue();
  m_store.OnOfficeLinkEvent(6, 0);
  m_store.OnStorageInserted();
  m_store.OnTransferCompletion(eFileTxOfficeChanged, 0);
  EXPECT_TRUE(m_sent.empty());
  m_store.OnOfficeLinkEvent(7, 0x10);
  EXPECT_TRUE(ReadBool(ESection::eProduction, regid::Production::SendFilesToServer));
  EXPECT_EQ(m_sent.size(), 1u);
  m_store.OnOfficeLinkEvent(7, 1);  // already on: no second request
  EXPECT_EQ(m_sent.size(), 1u);
}
