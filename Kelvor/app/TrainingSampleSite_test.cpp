#include "Kelvor/app/TrainingSampleSite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/navigation/LastDesignReload.h"
#include "Kelvor/training/TrainingSettings.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "ShellLib/MessageBoxDetails.h"
#include "host/file/testing/TempRoot.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace training {
namespace {

std::string CheckedIn(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_SAMPLE_SITE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Embedded(const std::string& name) {
  for (unsigned i = 0; i < kTrainingSampleSiteFilesCount; ++i)
    if (name == kTrainingSampleSiteFiles[i].m_pszName)
      return std::string(reinterpret_cast<const char*>(kTrainingSampleSiteFiles[i].m_pBytes),
                         kTrainingSampleSiteFiles[i].m_nSize);
  return {};
}

class TrainingSampleSiteTest : public host::testing::CTempRootTest {
 protected:
  CMachineTestRegistry m_registry{23};
};

TEST_F(TrainingSampleSiteTest, ARootWithoutDesignsGetsTheSampleFoldersAsCheckedIn) {
  for (const char* name : {"sample-plane.YVQ", "sample-mound.VQY", "sample-road.SDR", "sample-site.dxf"}) {
    EXPECT_FALSE(CheckedIn(name).empty()) << name;
    EXPECT_EQ(Embedded(name), CheckedIn(name)) << name;
  }
  MakeFolder("JXData/Empty folder");
  WriteHost("JXData/Notes/readme.txt", "not a design");
  // The operator's own background plan in a sample folder's place stays.
  WriteHost("JXData/Sample Road/background.dxf", "mine");

  EXPECT_EQ(PlaceTrainingSampleSite("\\JXData"), "\\JXData\\Sample Plane\\sample-plane.YVQ");
  for (const SSampleDesign& design : kSampleDesigns) {
    const std::string folder = std::string("JXData/") + design.m_pszFolder + "/";
    EXPECT_EQ(ReadHost(folder + design.m_pszFile), CheckedIn(design.m_pszFile)) << design.m_pszFolder;
    EXPECT_TRUE(m_registry.Log().Contains(std::string("Training sample site: design placed in \\JXData\\") +
                                          design.m_pszFolder));
  }
  EXPECT_EQ(ReadHost("JXData/Sample Plane/background.dxf"), CheckedIn("sample-site.dxf"));
  EXPECT_EQ(ReadHost("JXData/Sample Road/background.dxf"), "mine");
  EXPECT_TRUE(m_registry.Log().Contains("\\JXData\\Sample Road\\background.dxf is there already - kept"));

  // The next start finds designs and places nothing.
  EXPECT_EQ(PlaceTrainingSampleSite("\\JXData"), "");
  EXPECT_TRUE(m_registry.Log().Contains("holds a design - sample site not placed"));
}

TEST_F(TrainingSampleSiteTest, AnOperatorsDesignAnywhereKeepsTheSampleSiteOut) {
  for (const char* design : {"Site A/level.YVQ", "Road 2/SDR00001", "Pad/pad.VQY"}) {
    SCOPED_TRACE(design);
    WriteHost(std::string("JXData/") + design, "operator's");
    EXPECT_EQ(PlaceTrainingSampleSite("\\JXData"), "");
    EXPECT_FALSE(Exists("JXData/Sample Plane"));
    EXPECT_EQ(ReadHost(std::string("JXData/") + design), "operator's");
    std::filesystem::remove_all(Host("JXData"));
  }
}

// The plane is recorded as a design in use when the program ended (its path and its folder's
// listing), so that the automatic design selection loads it on this start and on every later
// one; the machine jumps onto its origin, which becomes the training start point.
TEST_F(TrainingSampleSiteTest, TheStartLoadsThePlaneAndPutsTheBladeOnItsOrigin) {
  ASSERT_FALSE(PlaceTrainingSampleSite("\\JXData").empty());
  CPublishedMessages<CDesignFileDetails> loads;
  CPublishedMessages<CTrainingModeJumpPosition> jumps;
  const std::string plane = "\\JXData\\Sample Plane\\sample-plane.YVQ";
  ASSERT_TRUE(StartOnTrainingSamplePlane(plane));
  const auto jump = jumps.WaitFor(1);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->m_nIndex, 0);  // the slot the training machine jumps to
  EXPECT_DOUBLE_EQ(jump->m_position.x, 480000);
  EXPECT_DOUBLE_EQ(jump->m_position.y, 6100000);
  EXPECT_DOUBLE_EQ(jump->m_position.z, 100);
  const C3DCoord start = ReadTrainingStartPoint();
  EXPECT_DOUBLE_EQ(start.x, 480000);
  EXPECT_DOUBLE_EQ(start.y, 6100000);
  EXPECT_DOUBLE_EQ(start.z, 100);
  EXPECT_EQ(GetLastDesignRegKey()->GetString(regid::LastDesign::File), plane);
  std::string listing;
  ASSERT_TRUE(ListDesignFolderFiles(plane, &listing));
  EXPECT_FALSE(listing.empty());
  EXPECT_EQ(GetLastDesignRegKey()->GetString(regid::LastDesign::FilesDateSize), listing);

  const std::string savedRoot = GetRootFolder();
  SetRootFolder("\\JXData");
  const ELastDesignReload reload = ReloadLastDesign({});
  SetRootFolder(savedRoot);
  ASSERT_EQ(reload, ELastDesignReload::eLoadRequested);
  const auto load = loads.WaitFor(1);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->m_strPath, plane);
  EXPECT_EQ(load->m_nKind, 3);  // a dual-slope plane
  EXPECT_EQ(load->m_nSlot, 0);

  WriteHost("JXData/Broken/broken.YVQ", "Quenrix Surface Design\r\nV03.00\r\n");
  EXPECT_FALSE(StartOnTrainingSamplePlane("\\JXData\\Broken\\broken.YVQ"));
  EXPECT_TRUE(m_registry.Log().Contains("Training sample site: \\JXData\\Broken\\broken.YVQ is no plane to start on"));
  EXPECT_EQ(loads.Count(), 1u);
  EXPECT_EQ(jumps.Count(), 1u);
}

// A loaded design of the sample site puts the machine on its reference point as the plane does at
// the start; the operator's own designs, the sample files below another root and a design without
// a reference point leave the machine and its start point as they are.
TEST_F(TrainingSampleSiteTest, ALoadedSampleDesignPutsTheMachineOnItsReferencePoint) {
  constexpr double kNone = 1e308;
  const C3DCoord before{1, 2, 3};
  const struct {
    const char* path;
    C3DCoord point;
    bool placed;
  } cases[] = {
      {"\\JXData\\Sample Mound\\sample-mound.VQY", {479967.0, 6099901.8, 100.1}, true},
      {"\\JXDATA\\sample road\\SAMPLE-ROAD.sdr", {479840, 6099880, 100}, true},  // as the card names it
      {"\\JXData\\Sample Plane\\sample-plane.YVQ", {480000, 6100000, 100}, true},
      {"\\JXData\\Site A\\level.YVQ", {480000, 6100000, 100}, false},
      {"\\Other\\Sample Mound\\sample-mound.VQY", {479967.0, 6099901.8, 100.1}, false},
      {"\\JXData\\Sample Mound\\sample-mound.VQY", {479967.0, 6099901.8, kNone}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    WriteTrainingStartPoint(before);
    CPublishedMessages<CTrainingModeJumpPosition> jumps;
    EXPECT_EQ(PlaceOnTrainingDesign("\\JXData", c.path, c.point), c.placed);
    const C3DCoord start = ReadTrainingStartPoint();
    const C3DCoord expected = c.placed ? c.point : before;
    EXPECT_EQ(start.x, expected.x);
    EXPECT_EQ(start.y, expected.y);
    EXPECT_EQ(start.z, expected.z);
    if (!c.placed) {
      EXPECT_EQ(jumps.Count(), 0u);
      continue;
    }
    const auto jump = jumps.WaitFor(1);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->m_nIndex, 0);  // the slot the training machine jumps to
    EXPECT_EQ(jump->m_position.x, c.point.x);
    EXPECT_EQ(jump->m_position.y, c.point.y);
    EXPECT_EQ(jump->m_position.z, c.point.z);
  }
}

// A machine that stands nowhere yet (the start point at its default) stands on any design that
// gives a reference point, and is told on the screen what to choose when it gives none.
TEST_F(TrainingSampleSiteTest, AMachineStandingNowhereTakesAnyDesignOrSaysWhatToChoose) {
  constexpr double kNone = 1e308;
  WriteTrainingStartPoint({0, 0, 0});
  CPublishedMessages<CTrainingModeJumpPosition> jumps;
  CPublishedMessages<CMessageBoxDetails> boxes;
  EXPECT_FALSE(PlaceOnTrainingDesign("\\JXData", "\\JXData\\Profile\\line.JXD", {kNone, kNone, kNone}));
  EXPECT_EQ(jumps.Count(), 0u);
  const auto box = boxes.WaitFor(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->m_strText, "This design gives the training machine no place to stand.");

  EXPECT_TRUE(PlaceOnTrainingDesign("\\JXData", "\\JXData\\My Pad\\mypad.YVQ", {500000, 6200000, 50}));
  const auto jump = jumps.WaitFor(1);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->m_position.x, 500000);
  EXPECT_EQ(ReadTrainingStartPoint().y, 6200000);
  // Standing there now, the next design of its own leaves it where it is.
  EXPECT_FALSE(PlaceOnTrainingDesign("\\JXData", "\\JXData\\Other\\other.YVQ", {1000, 2000, 3}));
  EXPECT_EQ(ReadTrainingStartPoint().x, 500000);
  EXPECT_EQ(boxes.Count(), 1u);
}

}  // namespace
}  // namespace training
