#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/office/FileTransferRequest.h"
#include "Kelvor/reporting/ProductionFiles.h"
#include "host/file/testing/TempRoot.h"

namespace {

using reporting::CProductionFileStore;

class ProductionFileQueueTest : public host::testing::CTempRootTest {
 protected:
  std::string Sent(size_t i) const {
    std::string path = m_sent.at(i).m_strPath;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path.substr(1);
  }
  std::vector<CFileTransferRequest> m_sent;
  CMachineTestRegistry m_registry{23};
  CProductionFileStore m_store{[this](const CFileTransferRequest& r) { m_sent.push_back(r); }};
};

}  // namespace

// The queue is ordered by the time stamp after the last '-', not by the path, so an older file
// of another control box goes first; each request takes the next id of the process.
TEST_F(ProductionFileQueueTest, OrderIsByTimeStampAcrossControlBoxes) {
  WriteHost(".Pass-Data/A--M--260302/A--M--260302000000.zps");
  WriteHost(".Pass-Data/B--M--260301/B--M--260301000000.zps");
  const DWORD before = reporting::NextTransferId();
  m_store.ProcessTransferQueue();
  ASSERT_EQ(m_sent.size(), 1u);
  EXPECT_EQ(Sent(0), ".Pass-Data/B--M--260301/B--M--260301000000.zps");
  EXPECT_EQ(m_sent[0].m_dwTransferId, before + 1);
}

// Status 1 is logged and the oldest file asked for again, 2 asks again quietly, a status the
// store does not act on is logged as unhandled.
TEST_F(ProductionFileQueueTest, CompletionStatusesThatSendAgain) {
  WriteHost(".Pass-Data/S--M--260301/S--M--260301000000.zps");
  m_store.ProcessTransferQueue();
  ASSERT_EQ(m_sent.size(), 1u);
  const long id = static_cast<long>(m_sent[0].m_dwTransferId);
  m_store.OnTransferCompletion(eFileTxFailedAtOffice, id);
  EXPECT_EQ(m_registry.Log().Count("Production reporting thread - transfer canceled for file ID" + std::to_string(id)),
            1u);
  ASSERT_EQ(m_sent.size(), 2u);
  m_store.OnTransferCompletion(eFileTxOfficeChanged, static_cast<long>(m_sent[1].m_dwTransferId));
  EXPECT_EQ(m_sent.size(), 3u);
  m_store.OnTransferCompletion(eFileTxStorageRemoved, 77);
  EXPECT_EQ(m_registry.Log().Count("Production reporting thread - unhandled Tx completion. Got status 6 for file ID77"),
            1u);
  EXPECT_EQ(m_sent.size(), 3u);
}

// A file of the same name already in the archive is replaced by the delivered one.
TEST_F(ProductionFileQueueTest, ArchiveReplacesAFileOfTheSameName) {
  WriteHost(".Pass-Data/S--M--260301/S--M--260301000000.zps", "new");
  WriteHost(".Pass-Archive/S--M--260301/S--M--260301000000.zps", "old");
  EXPECT_TRUE(m_store.ArchiveFile("\\.Pass-Data\\S--M--260301\\S--M--260301000000.zps"));
  EXPECT_EQ(ReadHost(".Pass-Archive/S--M--260301/S--M--260301000000.zps"), "new");
  EXPECT_FALSE(Exists(".Pass-Data/S--M--260301"));
  EXPECT_EQ(m_registry.Log().Count("already exists, deleting before archive."), 1u);
}

// A duplicate name is logged with the name that was taken.
TEST_F(ProductionFileQueueTest, DuplicateNameIsLogged) {
  SYSTEMTIME t{};
  t.wYear = 2030;
  t.wMonth = 12;
  t.wDay = 31;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 58;
  const std::string first = m_store.MakeFileName("S", "M", t);
  EXPECT_EQ(first, "\\.Pass-Data\\S--M--301231\\S--M--301231235958.zps");
  WriteHost(".Pass-Data/S--M--301231/S--M--301231235958.zps");
  EXPECT_EQ(m_store.MakeFileName("S", "M", t), "\\.Pass-Data\\S--M--301231\\S--M--301231235958_0.zps");
  EXPECT_EQ(m_registry.Log().Count("Duplicate pass file \"\\.Pass-Data\\S--M--301231\\S--M--301231235958.zps\" found."),
            1u);
}
