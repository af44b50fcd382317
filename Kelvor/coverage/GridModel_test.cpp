#include "Kelvor/coverage/GridModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"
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
  EXPECT_EQ(CGridModel::BlockDistanceKey(0, 0, 0, 0), 0);
  EXPECT_EQ(CGridModel::BlockDistanceKey(256, -128, 0, 0), 4 + 1);
  EXPECT_EQ(CGridModel::BlockDistanceKey(-1, 0, 0, 0), 1);  // arithmetic shift: -1 >> 7 is -1
  int32_t extents[4];
  grid.GetExtents(&extents[0], &extents[1], &extents[2], &extents[3]);
  for (int32_t e : extents) EXPECT_EQ(e, 0x7FFFFFFF);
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
    ASSERT_TRUE(grid->Create(L"\\map.zxq", L"Brindlemar coverage grid"));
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
