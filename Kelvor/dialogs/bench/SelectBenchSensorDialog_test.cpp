// The bench component selection headless on a dozer: which machines offer benching at all, the
// rows and their bench values (a disconnected device shows "Not benched"), the row preselected
// on lift guidance, a single component going straight to its bench dialog (followed by the
// linked calibration warning where that applies), an empty list, and OK opening the chosen
// row's bench dialog and coming back to the same row.

#include "Kelvor/dialogs/bench/SelectBenchSensorDialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/bench/OneDBenchDialog.h"
#include "Kelvor/dialogs/testing/BenchDialogTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/DimensionsSection.h"

namespace bench {
namespace {

using ui::testing::CModalScript;
using Dialog = CSelectBenchSensorDialog;
using Row = CSelectBenchSensorDialog::SRow;

// Device records by kind: a name and whether the device is connected; other kinds have none.
class CNamedDevices : public testing::CBenchDevices {
 public:
  // Builds a new record at each call, so a test can edit m_devices while the dialog is open and
  // the next refresh sees the change. A kind that is not in the map gives null, the same as a
  // machine without that device.
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int kind) override {
    const auto found = m_devices.find(kind);
    if (found == m_devices.end()) return nullptr;
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
    record->m_nSystemDevice = kind;
    record->m_strSystemDeviceName = found->second.first;
    record->m_nConnectionState =
        found->second.second ? CDeviceHandlerConnectionInfo::eConnected : CDeviceHandlerConnectionInfo::eConfiguring;
    return record;
  }
  // Device kind to name and connected flag; false is reported as eConfiguring, which the rows show
  // as "Not benched".
  std::map<int, std::pair<std::string, bool>> m_devices;
};

// The fixture starts every test with two benchable components, a left laser receiver (sensor type
// 3, device kind 51) and a right sonic tracer (sensor type 4, device kind 77). Tests take one or
// both away to reach the other paths through the dialog.
class SelectBenchSensorDialogTest : public testing::CBenchDialogTest<Dialog> {
 protected:
  void SetUp() override {
    CBenchDialogTest::SetUp();
    SetMachineDeviceServices(m_named);
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, false);
    // Two masts, each with its laser receiver.
    m_registry->SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 5);
    // This change set lives until SetUp returns, so the guidance values are written last, still
    // before a test opens the dialog.
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(9, &changes);
    m_guidance.SetLeftSensorType(3, &changes);
    m_guidance.SetRightSensorType(4, &changes);
    // These offsets are the bench values behind the rows: 0.5 reads "0.500". The tracer has a
    // stored 1.25, so a "Not benched" on its row can only come from the connection state.
    m_guidance.SetLeftLaserReferenceOffset(0.5, &changes);
    m_guidance.SetRightSonicReferenceOffset(1.25, &changes);
    m_named->m_devices = {{51, {"Left Laser", true}}, {49, {"Left Mast", true}}, {77, {"Right Sonic", true}}};
    UseDevices({28});
    SetStatus(0);
  }
  // The latest position status outlives the fixture, so it is dropped here to keep one test's
  // sensor codes out of the next.
  void TearDown() override {
    std::lock_guard<CCriticalSection> guard(Latest::GetLock());
    Latest::GetRecord().m_pMessage.reset();
    CBenchDialogTest::TearDown();
  }
  using Latest = KeepLatestMessage::GetLatest<CMachinePositionStatus>;
  // Gives all 16 sensor slots the same code, so a test need not know which slot a row reads. The
  // message is filled before the lock is taken and then put in place as a whole. With code 0 the
  // bench values show, with 7 they are left empty.
  static void SetStatus(int code) {
    auto status = std::make_shared<CMachinePositionStatus>();
    for (int index = 0; index < 16; ++index) status->SetSensorStatus(index, code);
    std::lock_guard<CCriticalSection> guard(Latest::GetLock());
    Latest::GetRecord().m_pMessage = status;
  }
  // Replaces the whole stored set and does not add to it: UseDevices({}) leaves no device in use,
  // which takes the sonic tracers out of benching.
  static void UseDevices(const std::vector<int>& codes) {
    CDeviceSet used;
    for (int code : codes) used.Insert(CDeviceEntry(code, 0, 0, code));
    WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::UsedDevices, used, eLogNever);
  }
  // The change set goes when this returns, so the method is stored before the caller opens the
  // dialog.
  void SetMethod(int method) {
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(method, &changes);
  }
  // Reads the dialog in front, so it may be called only from a script step while the list is up.
  static std::vector<std::pair<std::string, std::string>> Rows() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Row& row : Front()->GetRows()) rows.emplace_back(row.m_strComponent, row.m_strDetails);
    return rows;
  }

  std::shared_ptr<CNamedDevices> m_named = std::make_shared<CNamedDevices>();
};

// A laser row needs sensor type 3 on mast sensor type 5, while a sonic row needs sensor type 4 and
// its used device, 27 on the left or 28 on the right. The compactor cases carry settings that do
// offer benching on a dozer, so the machine type alone decides them.
TEST_F(SelectBenchSensorDialogTest, BenchingIsOfferedOnlyWhereSomethingCanBeBenched) {
  struct Case {
    const char* name;
    int machine;
    int mastSensor;
    int left;
    int right;
    std::vector<int> used;
    bool available;
  };
  const Case cases[] = {
      {"left laser on a fitted mast", eDozer, 5, 3, 0, {}, true},
      {"right laser on a fitted mast", eDozer, 5, 0, 3, {}, true},
      {"3D laser mast sensor", eDozer, 3, 0, 0, {}, true},
      {"left sonic tracer used", eDozer, 0, 4, 0, {27}, true},
      {"right sonic tracer used", eDozer, 0, 0, 4, {28}, true},
      {"sonic type without its device", eDozer, 0, 4, 4, {}, false},
      {"nothing to bench", eDozer, 0, 0, 0, {27, 28}, false},
      {"soil compactor", eSoilCompactor, 5, 3, 3, {}, false},
      {"asphalt compactor", eAsphaltCompactor, 3, 0, 0, {}, false},
  };
  // The cases share one registry, so each pass writes every input that varies; a value left out
  // would carry over from the case before.
  for (const Case& c : cases) {
    m_registry->SetMachineType(c.machine);
    m_registry->SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensor);
    {
      // The inner block makes the sensor types reach the settings before IsBenchAvailable reads
      // them. Without it the check would still see the previous case's types.
      store::CChangeSet changes;  // written when it goes
      m_guidance.SetLeftSensorType(c.left, &changes);
      m_guidance.SetRightSensorType(c.right, &changes);
    }
    UseDevices(c.used);
    EXPECT_EQ(IsBenchAvailable(), c.available) << c.name;
  }
}

// Both sides are lasers and no sonic device is in use, so only the receivers can make benching
// available. A left mast of type 3 rules out the right receiver too, although the right mast keeps
// type 1.
TEST_F(SelectBenchSensorDialogTest, AQJ655MastTakesTheLaserReceiversOutOfBenching) {
  namespace d = regid::Dimensions;
  {
    store::CChangeSet changes;
    m_guidance.SetLeftSensorType(3, &changes);
    m_guidance.SetRightSensorType(3, &changes);
  }
  UseDevices({});
  const struct {
    int leftMast, rightMast;
    bool available;
  } cases[] = {{1, 1, true}, {3, 1, false}};
  for (const auto& c : cases) {
    m_registry->SetByte(ESection::eDimensions, d::CurrentLeftMastType, c.leftMast);
    m_registry->SetByte(ESection::eDimensions, d::CurrentRightMastType, c.rightMast);
    EXPECT_EQ(IsBenchAvailable(), c.available) << c.leftMast << " " << c.rightMast;
  }
}

TEST_F(SelectBenchSensorDialogTest, RowsShowTheBenchValuesAndLiftGuidancePreselectsItsLaser) {
  // Must come before Run, because the rows are first filled while the dialog opens.
  m_named->m_devices[77].second = false;
  SetMethod(11);
  const INT_PTR result = Run({
      Opened([&] {
        const std::vector<std::pair<std::string, std::string>> expected = {{"Left Laser", "0.500"},
                                                                           {"Right Sonic", "Not benched"}};
        EXPECT_EQ(Rows(), expected) << "a disconnected tracer is not benched, whatever is stored";
        EXPECT_EQ(Front()->GetList().GetCurSel(), 0);
        // Painting first makes the comparison run on a drawn screen.
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                               "/dialogs/bench/bench_selection.png");
        // A sensor state in which the value means nothing leaves the details empty; the
        // device coming back is shown at once.
        SetStatus(7);
        m_named->m_devices[77].second = true;
        // Called directly because editing the map sends no connection message that would make the
        // dialog refresh itself.
        Front()->RefreshList(true);
        const std::vector<std::pair<std::string, std::string>> hidden = {{"Left Laser", ""}, {"Right Sonic", ""}};
        EXPECT_EQ(Rows(), hidden);
        CModalScript::Key(VK_ESCAPE);
      }),
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(SelectBenchSensorDialogTest, OkOpensTheChosenBenchAndComesBackToItsRow) {
  const INT_PTR result = Run({
      Opened([&] {
        ASSERT_EQ(Front()->GetRows().size(), 2u);
        Front()->GetList().SetCurSel(1);
        // This key also counts as the key press inside the dialog without which Enter is ignored.
        CModalScript::Key(VK_RETURN);
      }),
      {"the sonic bench", [] { return CModalScript::FrontPage<C1DBenchDialog>() != nullptr; },
       [] {
         EXPECT_EQ(CModalScript::FrontPage<C1DBenchDialog>()->GetCaption(), "Bench Right Sonic Tracer");
         CModalScript::Key(VK_ESCAPE);
       }},
      {"back in the list", [] { return CModalScript::FrontPage<C1DBenchDialog>() == nullptr && Front(); },
       [] {
         EXPECT_EQ(Front()->GetList().GetCurSel(), 1) << "the row last opened stays selected";
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  EXPECT_EQ(result, IDCANCEL);
}

// With the tracer's device gone only the left laser remains, so no list step appears in the
// script. Method 10 is what brings up the warning once the bench closes. The result is IDOK even
// though the bench itself was left with Esc.
TEST_F(SelectBenchSensorDialogTest, ASingleComponentOpensItsBenchThenTheLinkedWarning) {
  UseDevices({});
  SetMethod(10);
  const INT_PTR result = Run({
      {"the laser bench", [] { return CModalScript::FrontPage<C1DBenchDialog>() != nullptr; },
       [] {
         EXPECT_EQ(CModalScript::FrontPage<C1DBenchDialog>()->GetCaption(), "Bench Left Laser Receiver");
         CModalScript::Key(VK_ESCAPE);
       }},
      {"the linked warning", [] { return CModalScript::IsBoxUp("No Linked UW755 Calibration"); },
       [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
}

// Mast sensor type 0 removes the laser and the empty device set removes the tracer. The box has a
// single space as its title, which is what the step waits for, and closing it ends the dialog with
// IDOK.
TEST_F(SelectBenchSensorDialogTest, NothingToBenchIsSaid) {
  m_named->m_devices.clear();
  UseDevices({});
  m_registry->SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 0);
  const INT_PTR result = Run({
      {"the box", [] { return CModalScript::IsBoxUp(" "); },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "No machine components are able to be benched.");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
}

}  // namespace
}  // namespace bench
