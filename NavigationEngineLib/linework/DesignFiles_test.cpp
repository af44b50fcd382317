/*
 * Runs the design file helpers on small files written below a temporary root. Files are written
 * under host names with forward slashes and read back under program paths, so "f/x.dtx" is
 * "\f\x.dtx" to the code under test. Tables of cases cover the kinds, priorities and summaries,
 * while the message and collection effects of deselecting are observed through a recorder and a
 * read lock.
 */
#include "NavigationEngineLib/linework/DesignFiles.h"

#include <gtest/gtest.h>

#include <mutex>

#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/testing/TempRoot.h"

namespace {

class DesignFilesTest : public host::testing::CTempRootTest {
 protected:
  // A linework container of version 1.minor with the flags and, when asked, one named alignment.
  void WriteJxl(const std::string& name, uint8_t minor, uint8_t flags, bool named) {
    std::vector<lwk::CAlignmentName> names;
    if (named) names.push_back({1, 0, "A", 0xFFFF, 0, 0});
    WriteHost(name, lwk::CContainer(lwk::ContainerHeader(minor, 0, 0, 40, flags, names)).Flat());
  }
  // Puts the keyword on the fourth line, where GetPlaneDesignType looks for it, behind the first
  // line it insists on.
  void WriteYvq(const std::string& name, const std::string& keyword) {
    WriteHost(name, "Quenrix Surface Design\r\nV02.00\r\nPad\r\n" + keyword + "\r\n");
  }
};

}  // namespace

TEST_F(DesignFilesTest, DesignKindsOfFileNames) {
  WriteYvq("level.yvq", "CONSTANT ELEVATION");
  WriteYvq("slope.YVQ", "DUAL SLOPE 1");
  WriteYvq("points.yvq", "DUAL SLOPE 2");
  WriteYvq("empty.yvq", "EMPTY DESIGN");
  // Has one line only, so its plane type is 0 and the kind falls back to 4, constant elevation.
  WriteHost("odd.yvq", "not a plane design\r\n");
  // The last column is the path after the call. It differs from the first in one case, the
  // upper-case name of exactly 8 characters; "SDR0001" has 7 and stays without a kind.
  const struct {
    const char* name;
    int kind;
    const char* after;
  } cases[] = {
      {"\\road.rdx", 1, "\\road.rdx"},
      {"\\road.SdR", 1, "\\road.SdR"},
      {"\\d\\SDR00001", 1, "\\d\\SDR00001.SDR"},
      {"\\d\\sdr00001", 0, "\\d\\sdr00001"},
      {"\\SDR0001", 0, "\\SDR0001"},
      {"\\grid.Dtx", 2, "\\grid.Dtx"},
      {"\\slope.YVQ", 3, "\\slope.YVQ"},
      {"\\points.yvq", 3, "\\points.yvq"},
      {"\\empty.yvq", 9, "\\empty.yvq"},  // the empty-design engine, which reads plane files
      {"\\level.yvq", 4, "\\level.yvq"},
      {"\\odd.yvq", 4, "\\odd.yvq"},
      {"\\tin.vqy", 5, "\\tin.vqy"},
      {"\\paged.JXD", 6, "\\paged.JXD"},
      {"\\lines.jxl", 9, "\\lines.jxl"},
      {"\\drawing.dxf", 0, "\\drawing.dxf"},
      {"\\dir.d\\noext", 0, "\\dir.d\\noext"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, since the call may append to it.
    std::string name = c.name;
    EXPECT_EQ(DesignKindFromFileName(name), c.kind) << c.name;
    EXPECT_EQ(name, c.after);
  }
  EXPECT_EQ(GetPlaneDesignType("\\missing.yvq"), 0);
}

TEST_F(DesignFilesTest, FindDesignFileTakesTheFirstOfTheHighestPriority) {
  WriteJxl("f/a-old.jxl", 2, 0x01, true);  // 1.2: older than the minimum 1.3
  WriteJxl("f/b-2d.jxl", 4, 0x00, true);   // no 3D linework
  WriteJxl("f/c-unnamed.jxl", 4, 0x01, false);
  WriteJxl("f/d-good.jxl", 4, 0x01, true);
  // The first three each fail one condition: a-old by its version, b-2d by its flags and c-unnamed
  // by its lack of names.
  EXPECT_EQ(FindDesignFile("\\f", true, true, 1, 3), "d-good.jxl");
  EXPECT_EQ(FindDesignFile("\\f", true, false, 1, 3), "c-unnamed.jxl");
  // A 1.2 header has no flags byte, so no 3D linework: never chosen.
  EXPECT_EQ(FindDesignFile("\\f", true, false, 1, 2), "c-unnamed.jxl");
  // The containers are at most 1.4, so a minimum of 1.5 fails on the minor version and 2.0 on the
  // major.
  EXPECT_EQ(FindDesignFile("\\f", true, true, 1, 5), "");
  EXPECT_EQ(FindDesignFile("\\f", true, true, 2, 0), "");
  // Each kind above beats the ones after it.
  const struct {
    const char* name;
    bool roads;
    const char* expected;
  } steps[] = {
      {"f/z.jxd", true, "z.jxd"}, {"f/y.yvq", true, "y.yvq"},       {"f/x.dtx", true, "x.dtx"},
      {"f/w.vqy", true, "w.vqy"}, {"f/SDR00009", true, "SDR00009"}, {"f/SDR00009", false, "w.vqy"},
  };
  // Files stay in the folder from step to step, so each new one must win over all those before it,
  // in rising priority. The last step writes the same road file again but leaves roads out, which
  // brings back w.vqy.
  for (const auto& step : steps) {
    // One byte of content is enough because these kinds are chosen by name and never opened.
    WriteHost(step.name, "x");
    EXPECT_EQ(FindDesignFile("\\f", step.roads, true, 1, 3), step.expected) << step.name;
  }
  EXPECT_EQ(FindDesignFile("\\missing", true, false, 0, 0), "");
}

// Shows that validity, 3D linework and names are independent: the 1.2 container has no 3D linework
// yet still reports its named alignment.
TEST_F(DesignFilesTest, LineworkSummaries) {
  WriteJxl("s13.jxl", 3, 0x01, true);
  WriteJxl("s12.jxl", 2, 0x01, true);
  WriteJxl("s16.jxl", 6, 0x00, false);
  WriteHost("bad.jxl", "not a container");
  const struct {
    const char* path;
    bool valid, is3D;
    int minor;
    bool named;
  } cases[] = {
      {"\\s13.jxl", true, true, 3, true},     {"\\s12.jxl", true, false, 2, true},
      {"\\s16.jxl", true, false, 6, false},   {"\\bad.jxl", false, false, 0, false},
      {"\\none.jxl", false, false, 0, false},
  };
  for (const auto& c : cases) {
    const CLineworkSummary s = GetLineworkSummary(c.path);
    EXPECT_EQ(s.m_bValid, c.valid) << c.path;
    EXPECT_EQ(s.m_b3D, c.is3D) << c.path;
    // The containers are all major version 1, and a failed read must leave the version at 0.
    EXPECT_EQ(s.m_nMajor, c.valid ? 1 : 0) << c.path;
    EXPECT_EQ(s.m_nMinor, c.minor) << c.path;
    EXPECT_EQ(s.m_bHasNamedAlignments, c.named) << c.path;
  }
}

TEST_F(DesignFilesTest, FolderSignaturesListFilesWithTheirTimesAndSizes) {
  // b.txt is written before a.txt, yet the expected signature lists a.txt first, so the order is
  // that of the listing.
  WriteHost("sig/b.txt", "12345");
  WriteHost("sig/a.txt", "");
  WriteHost("sig/.hidden", "x");
  WriteHost("sig/skip.me", "x");
  MakeFolder("sig/sub");
  // 2026-03-04 05:06:07 UTC
  const std::filesystem::file_time_type when =
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(1772600767));
  // The times are set after writing, because writing a file would replace them.
  for (const char* name : {"sig/a.txt", "sig/b.txt"}) std::filesystem::last_write_time(Host(name), when);
  std::string signature;
  // No file called "whatever" exists; only the folder part of the path counts.
  ASSERT_TRUE(GetFolderSignature("\\sig\\whatever", {"skip.me"}, signature));
  EXPECT_EQ(signature, "a.txt:20260304050607:0|b.txt:20260304050607:5|");
  std::string none;
  EXPECT_FALSE(GetFolderSignature("nofolder", {}, none));
  EXPECT_FALSE(GetFolderSignature("\\missing\\x", {}, none));
  MakeFolder("vacant");
  // A folder without files succeeds and adds nothing, unlike a folder that does not exist.
  EXPECT_TRUE(GetFolderSignature("\\vacant\\x", {}, none));
  EXPECT_EQ(none, "");
}

TEST_F(DesignFilesTest, CANLogFilesAndDeselectingADesign) {
  WriteHost("logs/b.can", "x");
  // The upper-case extension must match "*.can" too, and this file must come ahead of b.can.
  WriteHost("logs/a.CAN", "x");
  WriteHost("logs/day/c.can", "x");
  EXPECT_EQ(FindCANLogFile("\\logs", ""), "\\logs\\a.CAN");
  EXPECT_EQ(FindCANLogFile("\\logs", "day"), "\\logs\\day\\c.can");
  EXPECT_EQ(FindCANLogFile("\\logs", "none"), "");

  // The collection needs an entry beforehand, otherwise the check for emptiness at the end would
  // prove nothing.
  CPageKey key;
  key.kind = ePageAlignment;
  GetNamedAlignmentCollection().Add(
      std::make_shared<CNamedAlignmentEntities>(key, nullptr, CIntegerSpace(), 1, 1, true));
  // The recorder has to exist before the design is deselected to catch the message.
  CPublishedMessages<CDesignFileDetails> details;
  DeselectDesign(1);
  ASSERT_EQ(details.Count(), 1u);
  EXPECT_EQ(details.All()[0]->m_strPath, "");
  EXPECT_EQ(details.All()[0]->m_nSlot, 1);
  CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
  EXPECT_TRUE(lock->empty());
}
