#include "Kavren/app/MemoryTester.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "host/file/FileSystem.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"

namespace kavren {
namespace {

// A design loader that answers with a script of events and moves the byte count as a load would.
class CScriptedLoader final : public CMemoryTestLoader {
 public:
  int GetFileType(const std::string&, const std::string& path) override {
    m_typed.push_back(path);
    return m_nFileType;
  }
  void RequestLoad(const std::string& path, int fileKind) override {
    m_loaded = path;
    m_nKind = fileKind;
    *m_pBytes += m_nGrowth;
  }
  bool WaitForEvent(DWORD timeoutMs, SMemoryTestEvent* event) override {
    ++m_nWaits;
    if (m_events.empty()) {
      m_dwLastTimeout = timeoutMs;
      // The real wait this fake stands for: the tester counts its load time-out on the system
      // tick, so the time must pass for "no answer" to end.
      Sleep(timeoutMs);
      return false;
    }
    *event = m_events.front();
    m_events.pop_front();
    return true;
  }

  uint32_t* m_pBytes = nullptr;
  uint32_t m_nGrowth = 0;
  int m_nFileType = CMemoryTester::kDesignFileType;
  std::deque<SMemoryTestEvent> m_events;
  std::vector<std::string> m_typed;
  std::string m_loaded;
  int m_nKind = 0;
  int m_nWaits = 0;
  DWORD m_dwLastTimeout = 0;
};

SMemoryTestEvent Finished(int result) {
  SMemoryTestEvent event;
  event.m_nLoadResult = result;
  return event;
}

SMemoryTestEvent Engine(bool valid, size_t entities) {
  SMemoryTestEvent event;
  event.m_kind = SMemoryTestEvent::eNavigationEngine;
  event.m_bDesignValid = valid;
  event.m_nEntityCount = entities;
  return event;
}

class MemoryTesterTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    CreateDirectory("\\Designs", nullptr);
    for (const char* name : {"road.jxl", "site.dsn", "notes.txt"})
      std::ofstream(Host(std::string("Designs/") + name)) << "x";
    m_loader.m_pBytes = &m_bytes;
  }
  std::string Run(const std::string& argument, DWORD timeoutMs = 200) {
    CMemoryTester tester(
        m_loader, [this] { return m_bytes; }, timeoutMs);
    return tester.Run(argument);
  }

  uint32_t m_bytes = 100000;
  CScriptedLoader m_loader;
};

TEST_F(MemoryTesterTest, NoMatchingFilePrintsMinusOne) {
  EXPECT_EQ("-1\n", Run("\\Designs\\*.xml"));
  EXPECT_EQ("-1\n", Run("\\Nowhere\\road.jxl"));
  EXPECT_TRUE(m_loader.m_loaded.empty());
}

TEST_F(MemoryTesterTest, LineworkIsRecognisedInAnyCaseAndCountsAtLeastTheFloor) {
  const struct {
    const char* name;
    int result;
    int32_t growth;
    const char* expected;
  } kCases[] = {
      {"grows", 0, 50000, "Required: 54096\nAvailable: 17568800\n"},
      // A load that frees more than it takes still needs the floor.
      {"shrinks", 0, -30000, "Required: 4096\nAvailable: 17568800\n"},
      {"fails", 3, 50000, "Required: -1\nAvailable: 17568800\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_loader.m_nGrowth = static_cast<uint32_t>(c.growth);
    m_loader.m_events = {Finished(c.result)};
    EXPECT_EQ(c.expected, Run("\\Designs\\road.*"));
    EXPECT_EQ("\\Designs\\road.jxl", m_loader.m_loaded);
    EXPECT_EQ(CMemoryTester::kLineworkFileKind, m_loader.m_nKind);
    EXPECT_TRUE(m_loader.m_typed.empty());  // linework is not classified
  }
}

// Of several files that match, the first in name order is tested, by its folder and its own name.
TEST_F(MemoryTesterTest, AWildcardTestsTheFirstMatchingFileOfItsFolder) {
  WriteHost("Designs/b-road.jxl", "x");
  WriteHost("Designs/a-road.jxl", "x");
  m_loader.m_events = {Finished(0)};
  EXPECT_EQ("Required: 4096\nAvailable: 17568800\n", Run("\\Designs\\*.jxl"));
  EXPECT_EQ("\\Designs\\a-road.jxl", m_loader.m_loaded);
}

TEST_F(MemoryTesterTest, ADesignCountsWhatItsLoadLeftAllocated) {
  m_loader.m_nGrowth = 70000;
  m_loader.m_events = {Engine(true, 12), Finished(0)};
  EXPECT_EQ("Required: 70000\nAvailable: 17568800\n", Run("\\Designs\\site.dsn"));
  EXPECT_EQ(CMemoryTester::kDesignFileType, m_loader.m_nKind);
  ASSERT_EQ(1u, m_loader.m_typed.size());
}

TEST_F(MemoryTesterTest, EveryDesignFailureReportsMinusOneWithoutWaitingForever) {
  const struct {
    const char* name;
    int fileType;
    std::deque<SMemoryTestEvent> events;
  } kCases[] = {
      {"unknown type", 3, {}},
      {"empty design", 6, {Finished(0), Engine(true, 0)}},
      {"design with an error", 6, {Finished(0), Engine(false, 5)}},
      // A failed load publishes no engine: its result alone ends the wait.
      {"failed load", 6, {Finished(2)}},
      // No answer at all: the wait ends at the load time-out.
      {"no answer", 6, {}},
      {"finished but no engine", 6, {Finished(0)}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_loader.m_nFileType = c.fileType;
    m_loader.m_events = c.events;
    m_loader.m_loaded.clear();
    EXPECT_EQ("Required: -1\nAvailable: 17568800\n", Run("\\Designs\\site.dsn", 50));
    EXPECT_EQ(c.fileType == 6, !m_loader.m_loaded.empty());
  }
}

}  // namespace
}  // namespace kavren
