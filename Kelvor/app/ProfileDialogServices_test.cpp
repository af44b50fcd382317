/*
 * Tests the editing model and the drawn displays against real profile files, a simulated screen
 * and the profile editor dialog. The first two tests use the model alone, to load, clone, mirror,
 * save and draw. The third drives the editor by a script of key presses and published machine
 * positions, then compares the screen, the controls' descriptions and the saved file. The last
 * makes a vertex overflow and expects the save to be refused.
 */
#include "Kelvor/app/ProfileDialogServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/dialogs/ProfileDialogs.h"
#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "SharedLib/ui/dialogs/ProfileNameDialog.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class ProfileDialogServicesTest : public host::testing::CTempRootTest {};

TEST_F(ProfileDialogServicesTest, TheDialogsProfileLoadsMirrorsAndSavesTheProfileFile) {
  WriteHost(".Profile/Bench.profile",
            "<?xml version=\"1.0\"?><profile name=\"Bench\" version=\"1.0\"><coords>"
            "<coord x=\"1\" y=\"-1\"/><coord x=\"2\" y=\"0\"/></coords></profile>");
  const std::shared_ptr<CProfileEditingModel> profile = CreateProfileEditingModel("");
  ASSERT_TRUE(profile);
  // A new profile has no points, so there is nothing to mirror until the file is loaded.
  EXPECT_FALSE(profile->CanMirror());
  ASSERT_TRUE(profile->Load("\\.Profile\\Bench.profile"));
  EXPECT_EQ("Bench", profile->GetName());
  EXPECT_EQ(2, profile->GetPointCount());

  const std::shared_ptr<CProfileEditingModel> copy = profile->Clone();
  ASSERT_TRUE(copy->CanMirror());
  copy->Mirror();
  // Mirroring the clone must not reach the original, which still has its 2 points. Copying back
  // below then brings over all 4.
  EXPECT_EQ(2, profile->GetPointCount());
  profile->CopyFrom(*copy);
  EXPECT_EQ(4, profile->GetPointCount());
  ASSERT_TRUE(profile->Save("\\.Profile\\Bench.profile"));
  // The mirrored half runs backwards with the vertical sign turned: the loaded step (1, -1) comes
  // back as (1, 1), written with three decimals.
  EXPECT_NE(std::string::npos, ReadHost(".Profile/Bench.profile").find("<coord x=\"1.000\" y=\"1.000\"/>"));

  EXPECT_FALSE(CreateProfileEditingModel("Gone")->Load("\\.Profile\\Gone.profile"));
}

TEST_F(ProfileDialogServicesTest, TheDialogsDrawTheProfileWithTheRunScreensDrawer) {
  const ui::testing::CToolkitScreen screen(2);
  WriteHost(".Profile/Bench.profile",
            "<?xml version=\"1.0\"?><profile name=\"Bench\" version=\"1.0\"><coords>"
            "<coord x=\"1\" y=\"-1\"/><coord x=\"2\" y=\"0\"/></coords></profile>");
  const std::shared_ptr<CProfileEditingModel> profile = CreateProfileEditingModel("");
  ASSERT_TRUE(profile->Load("\\.Profile\\Bench.profile"));
  HDC dc = ::GetDC(nullptr);
  // An area of 200 by 100 pixels set 10 in from the top left, so there is screen on every side
  // where stray drawing would show.
  const RECT area{10, 10, 210, 110};
  profile->Draw(dc, area);
  ::ReleaseDC(nullptr, dc);
  // Without vertex marks every segment is drawn red, inside the area only.
  int red = 0, outside = 0;
  // The scan covers 230 by 130 pixels: the area plus 10 to the left and above and 20 to the right
  // and below.
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 230; ++x) {
      // The right and bottom edges do not belong to the rectangle, so a red pixel at x = 210 or y
      // = 110 counts as outside.
      const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      if (host::GetScreen().GetPixelColour(x, y) != RGB(255, 0, 0)) continue;
      ++(in ? red : outside);
    }
  EXPECT_GT(red, 40);
  EXPECT_EQ(outside, 0);
}

// The profile editor on the program's profile: the bucket sets the origin, a point recorded at
// the bucket is drawn and saved to the profile's file.
TEST_F(ProfileDialogServicesTest, APointRecordedAtTheBucketIsDrawnAndSaved) {
  using ui::testing::CModalScript;
  const ui::testing::CToolkitScreen screen(2);
  ui::testing::CDrivenWindowTimers timers;
  const design::testing::CProgramResources resources;
  // The drawer's own slots (values, headings, title, labels) are set here, whatever an earlier
  // test of the process put in them.
  for (int slot : {2, 3, 4, 16}) SetFontFromSpec(slot, "Tahoma:12:0:0:0");
  SetFontFromSpec(5, "Tahoma:16:1:0:0");
  SetFontFromSpec(6, "Tahoma:12:0:0:0");
  // The root folder and the dialog services are process-wide. Both are saved here and put back at
  // the end, so that later tests find them as they were.
  const std::string savedRoot = GetRootFolder();
  SetRootFolder("\\JXData");
  MakeFolder("JXData/.Profile");
  // Only the factories and the bucket focus are filled in; the active profile and backup callbacks
  // stay unset in this test.
  CProfileDialogServices services;
  services.m_createProfile = CreateProfileEditingModel;
  services.m_createDisplay = CreateProfileDisplay;
  services.m_getBucketFocus = [] { return 2; };
  const CProfileDialogServices previous = SetProfileDialogServices(services);
  // Publishes a machine position with the given bucket point, stamped with the driven clock and
  // given a status with an accuracy, as the editor's source of bucket positions.
  const auto position = [&](const C3DCoord& bucket) {
    auto p = std::make_shared<CExcavatorMachinePosition>(timers.Now(), 2);
    p->CentrePosition = bucket;
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    p->SetStatus(status);
    (new CMessage<CMachinePosition>(std::shared_ptr<const CMachinePosition>(std::move(p))))->Publish();
  };
  // True only while the editor is the front page and no message box lies over it, so keys sent
  // then go to the editor itself.
  const auto editorUp = [] { return CModalScript::FrontPage<CProfileEditor>() && !CModalScript::FrontBox(); };
  std::shared_ptr<CProfileEditingModel> profile = CreateProfileEditingModel("Trench");
  // Counted before the editor exists, as the level the window count has to return to at the end.
  const size_t windows = host::CountLiveWindows();
  {
    CProfileEditor editor(profile);
    // Each step has a name, a condition to wait for and an action. The softkey caption serves as
    // the sign of progress: it must read "Use Bucket" before the origin is taken and "Point Here"
    // before a point is recorded. F6 presses the softkey with index 5.
    CModalScript script({{"up", editorUp,
                          [&] {
                            position({0, 10, 100});
                          }},
                         {"use bucket", [&] { return editorUp() && CModalScript::SoftkeyCaption(5) == "Use\nBucket"; },
                          [] { CModalScript::Key(VK_F6); }},
                         {"origin message",
                          [] {
                            return CModalScript::FrontPage<CProfileEditor>() &&
                                   CModalScript::FrontPage<CProfileEditor>()->IsOriginMessageShown();
                          },
                          [&] {
                            CModalScript::Key(VK_RETURN);
                            // The first position becomes the origin and the second the bucket to
                            // record. From (0, 10, 100) to (0, 12, 99) is 12 - 10 = 2 across and
                            // 99 - 100 = -1 in height, which gives the vertex (2, -1) expected
                            // below.
                            position({0, 10, 100});  // the origin
                            position({0, 12, 99});
                          }},
                         {"recorded", [&] { return editorUp() && CModalScript::SoftkeyCaption(5) == "Point\nHere"; },
                          [&] {
                            ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
                            CModalScript::Key(VK_F6);
                            EXPECT_EQ(profile->GetPointCount(), 1);
                            // The origin message stays for its minimum time.
                            const DWORD start = timers.Now();
                            // The driven clock moves in steps of 100 ms and must pass 1500, so the
                            // wait ends at 1600 ms without any real delay.
                            ui::testing::CDrivenWindowTimers::PumpUntil([&] {
                              timers.Advance(100);
                              return timers.Now() - start > 1500;
                            });
                            CModalScript::Paint();
                            // The vertices with their marks and coordinates in an etched edge,
                            // and below the point, length, slope and bucket.
                            host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                   "/kelvor/dialogs/profile_recorded_point.png");
                            // Each control describes itself with its drawer's state: name, unit
                            // kind, active index, the vertices in display units, then for the
                            // view title, scale bar, edge style, marks and labels.
                            const HWND page = CModalScript::FrontPage<CProfileEditor>()->m_hWnd;
                            // SendMessage returns only after the control has handled the message,
                            // so the two local strings can be passed by address and read straight
                            // afterwards.
                            const auto describe = [page](int id) {
                              std::string name, content;
                              ::SendMessage(::GetDlgItem(page, id), WM_DESCRIBE_CONTROL,
                                            reinterpret_cast<WPARAM>(&name), reinterpret_cast<LPARAM>(&content));
                              return name + " " + content.c_str();
                            };
                            // After the bar, 0,0 is the title that is switched off, 1 the scale
                            // bar, 6 the etched edge, and 1,1 the marks and labels.
                            EXPECT_EQ(describe(CProfileEditor::kView),
                                      "CProfileViewControl \"Trench\",1,1,0.000,0.000,2.000,-1.000,|,0,0,1,6,1,1");
                            // The description control shows the same profile, but its text ends at
                            // the bar because it has none of the view's settings.
                            EXPECT_EQ(describe(CProfileEditor::kDescription),
                                      "CProfileDescriptionControl \"Trench\",1,1,0.000,0.000,2.000,-1.000,|");
                            CModalScript::Key(VK_RETURN);
                          }},
                         {"name", [] { return CModalScript::FrontPage<CVGS_ProfileNameDialog>() != nullptr; },
                          [] { CModalScript::Key(VK_RETURN); }}});
    EXPECT_EQ(editor.DoModal(), IDOK);
    // A script that stalled is reported with the name of the step it was waiting in.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  // The origin message goes at the end of its minimum time.
  EXPECT_TRUE(timers.AdvanceUntilNoneScheduled(100));
  // The origin message can outlast the editor, so its timers are run out first; only then can the
  // window count fall back to the starting level.
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return host::CountLiveWindows() <= windows; }));
  // Saved under the name the name dialog proposed.
  std::string saved;
  // The name dialog chose the file name, so the contents of the whole folder are joined and
  // searched instead of one known file.
  for (const auto& file : std::filesystem::directory_iterator(Host("JXData/.Profile")))
    saved += ReadHost("JXData/.Profile/" + file.path().filename().string());
  EXPECT_NE(std::string::npos, saved.find("<coord x=\"2.000\" y=\"-1.000\"/>")) << saved;
  SetProfileDialogServices(previous);
  SetRootFolder(savedRoot);
}

TEST_F(ProfileDialogServicesTest, AProfileWithAVertexThatIsNoNumberIsNotSaved) {
  const std::shared_ptr<CProfileEditingModel> profile = CreateProfileEditingModel("Bad");
  profile->SetOrigin({0, 0, 0});
  // The offset from the origin is 1 across and 9e307 up, which a double still holds, so recording
  // the point succeeds.
  profile->SetBucketPosition({0, 1, 9e307});
  ASSERT_TRUE(profile->AddPointAtBucket());
  // 9e307 + 9e307 = 1.8e308, just beyond the largest double of about 1.797e308.
  profile->MoveSelectedPoint(0, 9e307);  // the vertex overflows to infinity
  EXPECT_FALSE(profile->Save("\\.Profile\\Bad.profile"));
}

}  // namespace
