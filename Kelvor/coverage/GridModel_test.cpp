#include "Kelvor/coverage/GridModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"

TEST(GridModelArithmetic, PositionsBlocksAndCellCentres) {
  CCoverageType grid(13, 34, 10);  // L = 340
  struct SCase {
    int32_t v;
    int32_t origin;
    int32_t centre;
    WORD column;
  };
  const SCase cases[] = {
      {0, 0, 17, 0},         {-1, -340, -17, 9},    {339, 0, 323, 9},    {340, 340, 357, 0},
      {-340, -340, -323, 0}, {-341, -680, -357, 9}, {-17, -340, -17, 9}, {-357, -680, -357, 9},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.v);
    const SGridPoint p{c.v, c.v};
    EXPECT_EQ(grid.BlockOrigin(p), (SGridPoint{c.origin, c.origin}));
    EXPECT_EQ(grid.CellCentre(p), (SGridPoint{c.centre, c.centre}));
    WORD column = 99, row = 99;
    EXPECT_EQ(grid.CellOffset(p, &column, &row), (c.column + c.column * 10u) * 5u);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, c.column);
    // A cell centre lies in the block of the position it was made from.
    EXPECT_EQ(grid.BlockOrigin(grid.CellCentre(p)), grid.BlockOrigin(p));
  }
  // The last cell of the range: 34 wide it starts at 2147483622 and its centre 2147483639 fits;
  // 20 wide it starts at 2147483640, and its centre would pass the range, so it stays at its end.
  EXPECT_EQ(grid.CellCentre({INT32_MAX, 0}), (SGridPoint{2147483639, 17}));
  CCoverageType narrow(13, 20, 10);
  EXPECT_EQ(narrow.CellCentre({INT32_MAX, 0}), (SGridPoint{INT32_MAX, 10}));
  EXPECT_EQ(narrow.CellCentre({2147483639, 0}), (SGridPoint{2147483630, 10}));
  EXPECT_EQ(CGridModel::BlockDistanceKey(0, 0, 0, 0), 0);
  EXPECT_EQ(CGridModel::BlockDistanceKey(256, -128, 0, 0), 4 + 1);
  EXPECT_EQ(CGridModel::BlockDistanceKey(-1, 0, 0, 0), 1);  // arithmetic shift: -1 >> 7 is -1
  int32_t extents[4];
  grid.GetExtents(&extents[0], &extents[1], &extents[2], &extents[3]);
  for (int32_t e : extents) EXPECT_EQ(e, 0x7FFFFFFF);
}

// Every walk over the blocks goes row by row in increasing y and along a row in increasing x,
// negative origins before positive ones.
TEST(GridModelArithmetic, BlocksAreWalkedByRowsThenColumns) {
  CCoverageType grid(13, 34, 10);
  for (const SGridPoint p :
       {SGridPoint{357, 17}, SGridPoint{17, 357}, SGridPoint{-17, 17}, SGridPoint{17, -17}, SGridPoint{17, 17}})
    ASSERT_TRUE(grid.SetCoverageCell(1, 1, p));
  std::vector<SGridPoint> order;
  for (const auto& [key, block] : grid.GetBlockMap()) order.push_back(block->m_origin);
  EXPECT_EQ(order, (std::vector<SGridPoint>{{0, -340}, {-340, 0}, {0, 0}, {340, 0}, {0, 340}}));
}

namespace {

// The lines of the independent reader for a host file.
std::vector<std::string> ReadWithPython(const std::string& hostPath) {
  const std::string command = "python3 " + std::string(QUENRIX_TESTDATA_DIR) +
                              "/../Kelvor/coverage/testing/read_zxq.py '" + hostPath + "' 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  lines.push_back("exit " + std::to_string(pclose(pipe)));
  return lines;
}

// Write jobs held by the test and run when it says so, on its own thread.
struct SHeldJobs {
  std::vector<std::unique_ptr<CThreadedJob>> m_jobs;
  CGridModel::JobPublisher Publisher() {
    return [this](CThreadedJob* job) { m_jobs.emplace_back(job); };
  }
  // Runs each job as it is published.
  static CGridModel::JobPublisher RunAtOnce() {
    return [](CThreadedJob* job) {
      job->Run();
      delete job;
    };
  }
  void RunAll() {
    auto jobs = std::move(m_jobs);
    for (auto& job : jobs) job->Run();
  }
};

class GridFileTest : public host::testing::CTempRootTest {
 protected:
  std::unique_ptr<CGridModel> Make(int mapType, uint32_t cellSize = 34, uint32_t n = 10) {
    auto grid = CreateGridModel(mapType, cellSize, n);
    grid->SetJobPublisher(m_jobs.Publisher());
    return grid;
  }
  CDrivenTickClock m_clock;
  SHeldJobs m_jobs;
};

}  // namespace

// Every map type's new file, and its blocks in the order they were made, as the independent
// reader sees them.
TEST_F(GridFileTest, NewFilesAndBlocksReadBackIndependently) {
  struct SCase {
    int m_nMap;
    uint32_t m_nC;
    const char* m_pszTypeRecord;
    const char* m_pszCell;  // the written cell as the reader prints it
  };
  const std::string zeros(58, '0');
  const std::string kzqRecord = std::string(26, '0') + "a0c8eb85f3cce17f" + "a0c8eb85f3cce17f";
  const SCase cases[] = {
      {1, 5, zeros.c_str(), "7 100"},
      {4, 5, zeros.c_str(), "7 100"},
      {3, 8, zeros.c_str(), "-250 100"},
      {6, 25, kzqRecord.c_str(), "3 420 170 100 1.5 2.25"},
      {7, 29, kzqRecord.c_str(), "3 420 170 -250 100 1.5 2.25"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_nMap);
    auto grid = Make(c.m_nMap);
    CPublishedMessages<CSimpleMessage<EHardwareEvent, unsigned int>> cardEvents;
    ASSERT_TRUE(grid->Create(L"\\map.zxq", L"Brindlemar coverage grid"));
    // Making the file is a card activity of its own, announced as it starts and ends.
    EXPECT_EQ(cardEvents.Collect([](const auto& e) { return std::pair<int, unsigned>(e.m_Event, e.m_Param); }),
              (std::vector<std::pair<int, unsigned>>{{eStorageCardActivityStarted, eCardActivityCoverageFile},
                                                     {eStorageCardActivityEnded, eCardActivityCoverageFile}}));
    const uint32_t header = grid->GetHeaderLength();
    EXPECT_EQ(header, 12u + 8u + 24u + 15u);  // the three texts and their NULs, the words
    std::vector<std::string> lines = ReadWithPython(Host("map.zxq"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "header Version 2.7 |\\map.zxq|Brindlemar coverage grid|" +
                            std::to_string(GetMapTypeCode(c.m_nMap)) + " 2 2 2 0 H=" + std::to_string(header));
    EXPECT_EQ(lines[1], "grid s=34 N=10 C=" + std::to_string(c.m_nC) + " P=42 size=" + std::to_string(header + 42));
    EXPECT_EQ(lines[2], std::string("typerecord ") + c.m_pszTypeRecord);
    // Two blocks made in a row get consecutive records, the second written first.
    const SGridPoint first{100, 100}, second{-100, 500};
    for (SGridPoint p : {first, second}) {
      switch (c.m_nMap) {
        case 1:
        case 4: ASSERT_TRUE(grid->SetCoverageCell(7, 100, p)); break;
        case 3: ASSERT_TRUE(grid->SetElevationCell(-250, 100, p)); break;
        case 6: ASSERT_TRUE(grid->SetKZQCell(420, 170, 3, 1.5, 2.25, 100, p)); break;
        default: ASSERT_TRUE(grid->SetKZQCutFillCell(420, 170, 3, -250, 1.5, 2.25, 100, p)); break;
      }
    }
    ASSERT_TRUE(grid->FlushBlock(*grid->GetBlock(second, false)));
    m_jobs.RunAll();
    grid->SetJobPublisher(SHeldJobs::RunAtOnce());
    ASSERT_TRUE(grid->FlushAll());
    lines = ReadWithPython(Host("map.zxq"));
    const uint32_t record = 9 + 100 * c.m_nC;
    const std::vector<std::string> expected{
        "block 0 0 offset=" + std::to_string(header + 42) + " cells=1",
        // column 2, row 2 of the block at the origin
        std::string("cell 0 0 22 ") + c.m_pszCell,
        "block -340 340 offset=" + std::to_string(header + 42 + record) + " cells=1",
        // x -100 is column 7 of the block at -340, y 500 row 4 of the block at 340
        std::string("cell -340 340 47 ") + c.m_pszCell,
        "exit 0",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), expected);
    grid.reset();
    // And it opens again with both blocks.
    auto again = Make(c.m_nMap, 100, 3);
    ASSERT_EQ(again->OpenZXQFile(L"\\map.zxq"), EZXQOpenResult::eOpened);
    EXPECT_EQ(again->GetBlockMap().size(), 2u);
    EXPECT_EQ(again->GetCellSize(), 34u);
    EXPECT_EQ(again->GetCellsPerSide(), 10u);
  }
}

namespace {

template <class T>
void Append(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A grid file by hand: the header texts, the parameters with `p` bytes, and `blocks` records of
// N = 2 compaction cells (C = 25) whose first cell has passes 1 and the given compaction value.
std::string HandMadeFile(const char* version, uint32_t p, int blocks, uint32_t c = 25) {
  std::string out = std::string(version) + '\0' + "\\old.zxq" + '\0' + "old" + '\0';
  for (WORD w : {WORD{14}, WORD{2}, WORD{2}, WORD{2}}) Append(out, w);
  Append(out, DWORD{0});
  out += '\x0A';
  for (DWORD v : {DWORD{34}, DWORD{2}, c}) Append(out, v);
  out.append(p - 13, '\0');
  for (int b = 0; b < blocks; ++b) {
    out += '\x0B';
    Append(out, int32_t{68 * b});
    Append(out, int32_t{0});
    for (int i = 0; i < 4; ++i) {
      Append(out, BYTE{static_cast<BYTE>(i == 0)});
      Append(out, WORD{static_cast<WORD>(i == 0 ? 300 + b : 0)});
      Append(out, WORD{0});
      Append(out, int32_t{i == 0 ? 50 : 0});
      Append(out, kNoValue);
      Append(out, kNoValue);
    }
  }
  return out;
}

}  // namespace

// A "Version 2.6 " file keeps its 22-byte parameter section when blocks are rewritten or added.
TEST_F(GridFileTest, AnOlderFileIsRewrittenAndExtendedInItsOwnLayout) {
  WriteHost("old.zxq", HandMadeFile("Version 2.6 ", 22, 2));
  auto grid = Make(6, 100, 10);
  ASSERT_EQ(grid->OpenZXQFile(L"\\old.zxq"), EZXQOpenResult::eOpened);
  EXPECT_EQ(grid->GetParameterLength(), 22u);
  EXPECT_EQ(grid->GetCellsPerSide(), 2u);
  WORD kzq = 0, rmv = 0;
  BYTE passes = 0;
  double previous = 0;
  int64_t time = 0;
  ASSERT_TRUE(grid->GetKZQCell({70, 1}, &kzq, &rmv, &passes, &previous, &time));
  EXPECT_EQ(kzq, 301);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(time, 50);
  ASSERT_TRUE(grid->SetKZQCell(777, 1, 9, kNoValue, kNoValue, 60, {70, 40}));  // block 1, row 1
  ASSERT_TRUE(grid->SetKZQCell(555, 2, 4, kNoValue, kNoValue, 61, {-1, -1}));  // a new block
  grid->SetJobPublisher(SHeldJobs::RunAtOnce());
  ASSERT_TRUE(grid->FlushAll());
  grid.reset();
  const std::vector<std::string> lines = ReadWithPython(Host("old.zxq"));
  ASSERT_GE(lines.size(), 3u);
  const uint32_t start = 12 + 1 + 8 + 1 + 3 + 1 + 12 + 22;
  EXPECT_EQ(lines[1], "grid s=34 N=2 C=25 P=22 size=" + std::to_string(start + 3 * 109));
  const std::vector<std::string> blocks(lines.begin() + 3, lines.end());
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "block 0 0 offset=" + std::to_string(start) + " cells=1",
                        "cell 0 0 0 1 300 0 50 1e+308 1e+308",
                        "block 68 0 offset=" + std::to_string(start + 109) + " cells=2",
                        "cell 68 0 0 1 301 0 50 1e+308 1e+308",
                        "cell 68 0 2 9 777 1 60 1e+308 1e+308",
                        "block -68 -68 offset=" + std::to_string(start + 218) + " cells=1",
                        "cell -68 -68 3 4 555 2 61 1e+308 1e+308",
                        "exit 0",
                    }));
}

// What a file on the card may hold that must not be taken in, and a file that cannot be had:
// only a damaged file is reported as one, and a failed open leaves the file as it was.
TEST_F(GridFileTest, DamagedAndUnavailableFilesAreToldApartAndLeftAlone) {
  const std::string good = HandMadeFile("Version 2.7 ", 42, 2);
  std::string hugeN = good;
  const size_t nAt = good.find('\x0A', 30) + 5;
  const DWORD bigN = 100000;
  hugeN.replace(nAt, 4, reinterpret_cast<const char*>(&bigN), 4);
  struct SCase {
    const char* m_pszName;
    std::string m_content;
    int m_nMap;
    EZXQOpenResult m_result;
    const char* m_pszLog;
  };
  const SCase cases[] = {
      {"good", good, 6, EZXQOpenResult::eOpened, nullptr},
      {"empty file", "", 6, EZXQOpenResult::eDamaged, nullptr},
      {"texts without an end", std::string(200, 'V'), 6, EZXQOpenResult::eDamaged, nullptr},
      {"ends inside the words after the texts", std::string("V\0P\0D\0", 6) + std::string(11, '\x01'), 6,
       EZXQOpenResult::eDamaged, nullptr},
      {"ends inside a marker", good.substr(0, good.size() - 109), 6, EZXQOpenResult::eOpened, nullptr},
      {"ends inside an origin", good.substr(0, good.size() - 105), 6, EZXQOpenResult::eDamaged, nullptr},
      {"short last record", good.substr(0, good.size() - 20), 6, EZXQOpenResult::eOpened, nullptr},
      {"wrong parameter marker", std::string(good).replace(good.find('\x0A', 30), 1, "\x0C"), 6,
       EZXQOpenResult::eDamaged, nullptr},
      {"cells of another size", good, 3, EZXQOpenResult::eDamaged,
       "Could not open \\old.zxq.  Expected 8 bytes per cell.  Found 25."},
      {"more cells per block than memory allows", hugeN, 6, EZXQOpenResult::eDamaged, nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    WriteHost("f.zxq", c.m_content);
    CTraceCapture trace;
    auto grid = Make(c.m_nMap);
    EXPECT_EQ(grid->OpenZXQFile(L"\\f.zxq"), c.m_result);
    EXPECT_EQ(grid->IsOpen(), c.m_result == EZXQOpenResult::eOpened);
    if (c.m_pszLog) {
      EXPECT_TRUE(trace.Contains(c.m_pszLog)) << ::testing::PrintToString(trace.Lines());
    }
    grid.reset();
    EXPECT_EQ(ReadHost("f.zxq"), c.m_content);
  }
  CTraceCapture trace;
  auto grid = Make(6);
  EXPECT_EQ(grid->OpenZXQFile(L"\\missing\\f.zxq"), EZXQOpenResult::eUnavailable);
  EXPECT_TRUE(trace.Contains("OpenZXQFile failed, error = 3")) << ::testing::PrintToString(trace.Lines());
}

// The block store on the program tick: write-back 3000 ms after the last access, at most 20
// writes queued, cells changed after their write was queued kept and written again, pinned
// blocks keep their cells, a failed write retried.
TEST_F(GridFileTest, IdleBlocksAreWrittenBackWithinTheLimits) {
  auto grid = Make(1);
  ASSERT_TRUE(grid->Create(L"\\c.zxq", L"d"));
  for (int b = 0; b < 25; ++b) ASSERT_TRUE(grid->SetCoverageCell(1, 10, {b * 340 + 17, 17}));
  CCommonBlock& pinned = *grid->GetBlock({17, 17}, false);
  grid->PinBlock(pinned);
  m_clock.Advance(3000);
  grid->FlushIdleBlocks(false);
  EXPECT_TRUE(m_jobs.m_jobs.empty());  // not yet idle for more than 3000 ms
  m_clock.Advance(1);
  grid->FlushIdleBlocks(false);
  EXPECT_EQ(m_jobs.m_jobs.size(), 20u);
  EXPECT_EQ(CGridModel::GetGlobalOutstandingWrites(), 20);
  // A cell written while its block's write is queued.
  CCommonBlock* changed = grid->GetBlock({24 * 340 + 17, 17}, false);
  ASSERT_EQ(changed->m_nWriteState, CCommonBlock::eQueued);
  ASSERT_TRUE(grid->SetCoverageCell(2, 11, {24 * 340 + 50, 17}));
  m_jobs.RunAll();
  grid->FlushIdleBlocks(false);
  EXPECT_EQ(m_jobs.m_jobs.size(), 5u);  // the five that waited for room
  EXPECT_EQ(grid->GetActiveList().size(), 6u);
  EXPECT_TRUE(changed->m_bListed);
  EXPECT_TRUE(changed->m_pCells);
  // A failed write stays in memory, is counted and logged, and goes again at the next pass.
  CTraceCapture trace;
  auto jobs = std::move(m_jobs.m_jobs);
  for (size_t i = 1; i < jobs.size(); ++i) jobs[i]->Run();
  CCommonBlock* failing = nullptr;
  for (CCommonBlock* block : grid->GetActiveList())
    if (block->m_nWriteState == CCommonBlock::eQueued) failing = block;
  ASSERT_NE(failing, nullptr);
  failing->SetWriteStatus(CCommonBlock::eFailed);
  jobs.clear();
  grid->FlushIdleBlocks(false);
  EXPECT_EQ(trace.Count("Failed to write blocks to ZXQ file!"), 1u);
  EXPECT_EQ(grid->GetFailedWriteCount(), 1);
  EXPECT_TRUE(failing->m_bListed && failing->m_pCells && failing->m_bDirty);
  m_clock.Advance(3001);
  grid->FlushIdleBlocks(false);
  m_jobs.RunAll();
  grid->FlushIdleBlocks(false);
  EXPECT_TRUE(grid->GetActiveList().empty());
  EXPECT_FALSE(failing->m_pCells);
  EXPECT_TRUE(pinned.m_pCells);  // pinned: kept
  grid->UnpinBlock(pinned);
  EXPECT_FALSE(pinned.m_pCells);
  // Everything reached the file: 25 blocks, the changed one with both cells.
  grid.reset();
  const std::vector<std::string> lines = ReadWithPython(Host("c.zxq"));
  size_t blocks = 0, cells = 0;
  for (const std::string& line : lines) blocks += line.rfind("block ", 0) == 0, cells += line.rfind("cell ", 0) == 0;
  EXPECT_EQ(blocks, 25u);
  EXPECT_EQ(cells, 26u);
  EXPECT_EQ(CGridModel::GetGlobalOutstandingWrites(), 0);
}

// A block whose cells cannot be read is skipped by the accessors and never written over its
// good record.
TEST_F(GridFileTest, ABlockThatCannotBeReadIsNeverWritten) {
  WriteHost("r.zxq", HandMadeFile("Version 2.7 ", 42, 1));
  auto grid = Make(6);
  ASSERT_EQ(grid->OpenZXQFile(L"\\r.zxq"), EZXQOpenResult::eOpened);
  CCommonBlock* block = grid->GetBlockMap().begin()->second;
  block->m_bReadFailed = true;  // as after a refused read
  WORD kzq = 0, rmv = 0;
  BYTE passes = 0;
  double previous = 0;
  int64_t time = 0;
  EXPECT_FALSE(grid->GetKZQCell({1, 1}, &kzq, &rmv, &passes, &previous, &time));
  EXPECT_FALSE(grid->SetKZQCell(9, 9, 9, 0, 0, 9, {1, 1}));
  EXPECT_EQ(grid->UpdateKZQCell(9, 9, 0, 9, {1, 1}, 0), -1);
  grid->SetJobPublisher(SHeldJobs::RunAtOnce());
  EXPECT_TRUE(grid->FlushAll());
  grid.reset();
  EXPECT_EQ(ReadHost("r.zxq"), HandMadeFile("Version 2.7 ", 42, 1));
}

// With the worker gone FlushAll gives up after about 5 s instead of hanging the shutdown.
TEST_F(GridFileTest, FlushAllGivesUpWhenTheWritesNeverFinish) {
  auto grid = Make(1);
  ASSERT_TRUE(grid->Create(L"\\w.zxq", L"d"));
  ASSERT_TRUE(grid->SetCoverageCell(1, 10, {17, 17}));
  CTraceCapture trace;
  std::atomic<bool> done{false};
  std::thread clockDriver([&] {
    while (!done) {
      m_clock.Advance(20);
      std::this_thread::yield();
    }
  });
  EXPECT_FALSE(grid->FlushAll());
  done = true;
  clockDriver.join();
  EXPECT_TRUE(trace.Contains("Timed out waiting for writes to zxq file to complete"));
  EXPECT_TRUE(trace.Contains("1 blocks of \\w.zxq were not written"));
  // The write still queued finds its block and its handle alive when it runs at last.
  grid.reset();
  m_jobs.RunAll();
  EXPECT_EQ(CGridModel::GetGlobalOutstandingWrites(), 0);
}

// The program killed while it writes a map: a child process writes one block after another,
// each written back whole, and is killed from its own second thread once 20 have been written,
// while it is writing the next ones. The file opens as a grid with every written block; a block
// of the writes the kill cut short is there whole or not at all.
TEST_F(GridFileTest, AKillDuringWritesLeavesAFileWithEveryWrittenBlock) {
  GTEST_FLAG_SET(death_test_style, "fast");
  constexpr int kWritten = 20;
  const auto cell = [](int k) { return SGridPoint{k * 340 + 17, 17}; };
  const auto value = [](int k) { return static_cast<BYTE>(1 + k % 200); };
  EXPECT_EXIT(
      {
        auto grid = CreateGridModel(1, 34, 10);
        grid->SetJobPublisher(SHeldJobs::RunAtOnce());
        if (!grid->Create(L"\\kill.zxq", L"Brindlemar coverage grid")) std::_Exit(1);
        std::atomic<int> written{0};
        std::thread killer([&written] {
          while (written.load() < kWritten) std::this_thread::yield();
          raise(SIGKILL);
        });
        for (int k = 0;; ++k) {
          if (!grid->SetCoverageCell(value(k), 100, cell(k)) || !grid->FlushAll()) std::_Exit(2);
          ++written;
        }
      },
      testing::KilledBySignal(SIGKILL), "");
  auto grid = Make(1);
  ASSERT_EQ(grid->OpenZXQFile(L"\\kill.zxq"), EZXQOpenResult::eOpened);
  int present = 0;
  for (int k = 0; k < 10000; ++k) {
    BYTE found = 0;
    int64_t time = 0;
    if (!grid->GetCoverageCell(cell(k), &found, &time) || found == 0) {
      EXPECT_GE(k, kWritten) << "a written block is missing";
      continue;
    }
    ++present;
    EXPECT_EQ(found, value(k)) << "block " << k;
    EXPECT_EQ(time, 100) << "block " << k;
  }
  EXPECT_GE(present, kWritten);
  grid->Close();
  const std::vector<std::string> lines = ReadWithPython(Host("kill.zxq"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "exit 0") << "the independent reader takes the file";
}
