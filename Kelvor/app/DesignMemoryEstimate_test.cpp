/*
 * Runs the memory estimate against fake readers whose loads hold a known number of bytes, and
 * compares the whole answer text. The fixture writes small files under a temporary root; the fake
 * notes which reader was asked for which path and returns a block of m_lBytes. The expected figure
 * is that size plus the object holding the block, so anything more a fake left allocated during a
 * load would shift the result.
 */
#include "Kelvor/app/DesignMemoryEstimate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/file/testing/TempRoot.h"

namespace {

// Holds a block of the given size, allocated through the counting allocator.
class CHeldBlock : public CDesignMemoryReaders::CLoaded {
 public:
  // Size 0 allocates no block, so such a load holds only this object; deleting the null pointer
  // later does nothing.
  explicit CHeldBlock(size_t size) : m_pBlock(size ? ::operator new(size) : nullptr) {}
  ~CHeldBlock() override { ::operator delete(m_pBlock); }

 private:
  void* m_pBlock;
};

// Readers that "load" a fixed number of bytes, or fail, and note the last call. The note is
// written into a fixed buffer so that the fake itself allocates nothing while the estimate counts.
class CFakeReaders : public CDesignMemoryReaders {
 public:
  std::unique_ptr<CLoaded> ReadDrawing(const std::string& path, int units) override {
    return Load("drawing", path, units);
  }
  std::unique_ptr<CLoaded> ReadAvoidanceDrawing(const std::string& path, int units) override {
    return Load("avoidance drawing", path, units);
  }
  // Linework readers take no distance units, so the note carries -1 in that place.
  std::unique_ptr<CLoaded> ReadLinework(const std::string& path) override { return Load("linework", path, -1); }
  std::unique_ptr<CLoaded> ReadAvoidanceLinework(const std::string& path) override {
    return Load("avoidance linework", path, -1);
  }
  int ResolveDesignKind(const std::string& folder, const std::string& name) override {
    // Folder and name are joined with a bar so a test can see where the path was split; text
    // beyond 255 characters is cut off.
    std::snprintf(m_szKindCall, sizeof m_szKindCall, "%s|%s", folder.c_str(), name.c_str());
    return m_nKind;
  }
  std::unique_ptr<CLoaded> LoadDesignModel(int kind, const std::string& path) override {
    return Load("model", path, kind);
  }

  std::string LastCall() const { return m_szLastCall; }
  std::string KindCall() const { return m_szKindCall; }

  // Bytes a load holds besides the holder itself; negative: the load fails.
  long m_lBytes = 50000;
  int m_nKind = 0;
  int m_nCalls = 0;

 private:
  // All five loading overrides end here. The call is counted and noted before the failure check,
  // so a failed read leaves its trace too.
  std::unique_ptr<CLoaded> Load(const char* what, const std::string& path, int value) {
    ++m_nCalls;
    std::snprintf(m_szLastCall, sizeof m_szLastCall, "%s %s %d", what, path.c_str(), value);
    // Must come before the cast below: a negative long turned into size_t would ask for an
    // enormous block.
    if (m_lBytes < 0) return nullptr;
    return std::make_unique<CHeldBlock>(static_cast<size_t>(m_lBytes));
  }

  char m_szLastCall[256] = {};
  char m_szKindCall[256] = {};
};

// The available figure is spelled out instead of taken from kAvailableDesignMemory, so changing
// the constant makes these tests fail.
std::string Answer(long required) {
  return "Required: " + std::to_string(required) + "\nAvailable: 19840032\n";
}

class DesignMemoryEstimateTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    WriteHost("JXData/Designs/Site/Road.pro", "x");
    WriteHost("JXData/Designs/Site/b.dxf", "x");
    // Together with b.dxf this gives the *.dxf pattern several matches and an extension in another
    // case.
    WriteHost("JXData/Designs/Site/a.DXF", "x");
    WriteHost("JXData/Designs/Site/Zones.avoid.dxf", "x");
    WriteHost("JXData/Designs/Site/Lines.jxl", "x");
    WriteHost("JXData/Designs/Site/Zones.Avoid.JXL", "x");
  }
  CFakeReaders m_readers;
};

TEST_F(DesignMemoryEstimateTest, EachKindOfFileGoesToItsReaderAndReportsWhatLoadingHeld) {
  // With 8-byte pointers the holder takes 16 bytes (virtual table pointer and block pointer), so
  // 50000 becomes 50016, and 54112 for avoidance linework.
  const long held = m_readers.m_lBytes + static_cast<long>(sizeof(CHeldBlock));
  struct Case {
    const char* path;
    std::string call;
    long required;
  };
  // The number ending each call is the units (3) for drawings, the design kind (0) for the model
  // and -1 for linework.
  const Case cases[] = {
      {"\\JXData\\Designs\\Site\\Road.pro", "model \\JXData\\Designs\\Site\\Road.pro 0", held},
      {"\\JXData\\Designs\\Site\\*.dxf", "drawing \\JXData\\Designs\\Site\\a.DXF 3", held},  // first match
      {"\\JXData\\Designs\\Site\\zones.avoid.dxf", "avoidance drawing \\JXData\\Designs\\Site\\Zones.avoid.dxf 3",
       held},
      {"\\JXData\\Designs\\Site\\Lines.jxl", "linework \\JXData\\Designs\\Site\\Lines.jxl -1", held},
      // The avoidance linework estimate adds the minimum to what it measured.
      {"\\JXData\\Designs\\Site\\Zones.Avoid.JXL",
       "avoidance linework \\JXData\\Designs\\Site\\Zones.Avoid.JXL -1", held + 4096},
  };
  for (const Case& c : cases) {
    m_readers.m_nCalls = 0;
    EXPECT_EQ(EstimateDesignMemoryText(c.path, 3, &m_readers), Answer(c.required)) << c.path;
    EXPECT_EQ(m_readers.LastCall(), c.call);
    EXPECT_EQ(m_readers.m_nCalls, 1);
  }
  // The resolver's note still shows the first case, although four more followed: a later request
  // for a kind would have overwritten it.
  EXPECT_EQ(m_readers.KindCall(), "\\JXData\\Designs\\Site|Road.pro");
}

TEST_F(DesignMemoryEstimateTest, AFailedReadOrAnUnknownDesignKindReportsMinusOne) {
  m_readers.m_lBytes = -1;
  for (const char* path : {"\\JXData\\Designs\\Site\\a.dxf", "\\JXData\\Designs\\Site\\Lines.jxl",
                           "\\JXData\\Designs\\Site\\Zones.avoid.jxl", "\\JXData\\Designs\\Site\\Road.pro"}) {
    EXPECT_EQ(EstimateDesignMemoryText(path, 1, &m_readers), Answer(-1)) << path;
  }
  // Loads succeed again from here, so the -1 below comes from the kind alone.
  m_readers.m_lBytes = 100;
  m_readers.m_nKind = 7;  // not a design kind the estimate knows
  EXPECT_EQ(EstimateDesignMemoryText("\\JXData\\Designs\\Site\\Road.pro", 1, &m_readers), Answer(-1));
  EXPECT_EQ(EstimateDesignMemoryText("\\JXData\\Designs\\Site\\Road.pro", 1, nullptr), Answer(-1));
}

// Frees more than it allocated: the memory a load releases (a cache it empties) is counted back.
class CShrinkingReaders : public CFakeReaders {
 public:
  // Frees the cache of 10000 bytes and returns a holder of a few bytes, which makes the net count
  // negative. Clearing the pointer keeps the destructor from deleting the cache twice.
  std::unique_ptr<CLoaded> ReadLinework(const std::string&) override {
    delete m_pCache;
    m_pCache = nullptr;
    return std::make_unique<CLoaded>();
  }
  ~CShrinkingReaders() override { delete m_pCache; }
  // Allocated when the readers are constructed, before the estimate starts, so only its release
  // falls within the measurement.
  std::vector<char>* m_pCache = new std::vector<char>(10000);
};

TEST_F(DesignMemoryEstimateTest, ALoadThatFreesMoreThanItTakesReportsTheMinimum) {
  CShrinkingReaders readers;
  EXPECT_EQ(EstimateDesignMemoryText("\\JXData\\Designs\\Site\\Lines.jxl", 1, &readers), Answer(4096));
}

TEST_F(DesignMemoryEstimateTest, AMissingFileAnswersMinusOneOnly) {
  EXPECT_EQ(EstimateDesignMemoryText("\\JXData\\Designs\\Site\\Missing.dxf", 1, &m_readers), "-1\n");
  EXPECT_EQ(EstimateDesignMemoryText("\\JXData\\Nowhere\\*.dxf", 1, &m_readers), "-1\n");
  // Neither the missing file nor the pattern in a missing folder got as far as a reader.
  EXPECT_EQ(m_readers.m_nCalls, 0);
}

TEST_F(DesignMemoryEstimateTest, ADesignFolderIsAnsweredOnStandardOutputThroughTheRegisteredReaders) {
  // The registered pointer is not owned and m_readers ends with this test, so it is set back to
  // null below.
  SetDesignMemoryReaders(&m_readers);
  ::testing::internal::CaptureStdout();
  EstimateDesignMemory("\\jxdata\\designs\\site", 1);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  SetDesignMemoryReaders(nullptr);
  EXPECT_EQ(printed, Answer(m_readers.m_lBytes + static_cast<long>(sizeof(CHeldBlock))));
  // The folder's own name, as the disk spells it, goes to the design-kind resolver.
  EXPECT_EQ(m_readers.KindCall(), "\\jxdata\\designs|Site");
}

}  // namespace
