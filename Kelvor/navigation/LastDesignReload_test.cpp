#include "Kelvor/navigation/LastDesignReload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/testing/TempRoot.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"

namespace {

using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

class LastDesignReloadTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\JXData");
    MakeFolder("JXData");
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  CKelvorRegKey* LastDesign() { return m_registry.Registry().GetLastDesignRegKey(); }
  CKelvorRegKey* Coverage() { return m_registry.Registry().GetCoverageRegKey(); }
  ELastDesignReload Reload() {
    return ReloadLastDesign({[this](int reason) { m_reasons.push_back(reason); }});
  }

  CMachineTestRegistry m_registry{23};
  std::vector<int> m_reasons;
  std::string m_savedRoot;
};

// The folder's design file is found by its kind, whatever the recorded file was called: a road
// design and a TIN in one folder load the road, with the kind and slot of the automatic selection,
// and the last design names none until the road has loaded.
TEST_F(LastDesignReloadTest, TheLastDesignsFolderIsLoadedAgain) {
  WriteHost("JXData/Site A/surface.VQY", "");
  WriteHost("JXData/Site A/road.SDR", "");
  LastDesign()->SetString(regid::LastDesign::File, "\\JXData\\Site A\\surface.VQY", eLogNever);
  CPublishedMessages<CDesignFileDetails> loads;
  EXPECT_EQ(Reload(), ELastDesignReload::eLoadRequested);
  const auto load = loads.WaitFor(1);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->m_strPath, "\\JXData\\Site A\\road.SDR");
  EXPECT_EQ(load->m_nKind, 1);
  EXPECT_EQ(load->m_nSlot, 0);
  EXPECT_EQ(m_reasons, (std::vector<int>{0}));
  EXPECT_EQ(LastDesign()->GetString(regid::LastDesign::File), "");
  EXPECT_TRUE(m_registry.Log().Contains("Automatic design selection: loading \\JXData\\Site A\\road.SDR"));
}

// A folder that holds no design any more (or is gone) deselects the design and switches terrain
// recording off, and the devices hear of the coverage target; no design is published. With no
// last design nothing happens at all.
TEST_F(LastDesignReloadTest, AGoneDesignIsDeselectedAndTerrainRecordingSwitchedOff) {
  for (const char* folder : {"Emptied", "Removed"}) {
    SCOPED_TRACE(folder);
    m_reasons.clear();
    if (std::string(folder) == "Emptied") WriteHost("JXData/Emptied/notes.txt", "");
    LastDesign()->SetString(regid::LastDesign::File, std::string("\\JXData\\") + folder + "\\plane.YVQ", eLogNever);
    Coverage()->SetBool(regid::Coverage::TerrainRecordingOnStatus, true, eLogNever);
    Coverage()->SetUShort(regid::Coverage::CoverageTargetKZQ, 4, eLogNever);
    CPublishedMessages<CDesignFileDetails> loads;
    CPublishedMessages<CDeviceChange> changes;
    EXPECT_EQ(Reload(), ELastDesignReload::eDesignGone);
    const auto deselected = loads.WaitFor(1);
    ASSERT_NE(deselected, nullptr);
    EXPECT_TRUE(deselected->m_strPath.empty()) << "an empty design deselects";
    const auto change = changes.WaitFor(1);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(static_cast<int>(change->m_Event), 1);
    EXPECT_EQ(change->m_Param, 4u);
    EXPECT_FALSE(Coverage()->GetBool(regid::Coverage::TerrainRecordingOnStatus));
    EXPECT_EQ(m_reasons, (std::vector<int>{1}));
  }
  LastDesign()->SetString(regid::LastDesign::File, "", eLogNever);
  CPublishedMessages<CDesignFileDetails> loads;
  EXPECT_EQ(Reload(), ELastDesignReload::eNoLastDesign);
  EXPECT_EQ(loads.Count(), 0u);
}

}  // namespace
