#include "Kelvor/app/ProfileDialogServices.h"

#include <gtest/gtest.h>

#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"

namespace {

class ProfileDialogServicesTest : public host::testing::CTempRootTest {};

TEST_F(ProfileDialogServicesTest, TheDialogsProfileLoadsMirrorsAndSavesTheProfileFile) {
  WriteHost(".Profile/Bench.profile",
            "<?xml version=\"1.0\"?><profile name=\"Bench\" version=\"1.0\"><coords>"
            "<coord x=\"1\" y=\"-1\"/><coord x=\"2\" y=\"0\"/></coords></profile>");
  const std::shared_ptr<CProfileEditingModel> profile = CreateProfileEditingModel("");
  ASSERT_TRUE(profile);
  EXPECT_FALSE(profile->CanMirror());
  ASSERT_TRUE(profile->Load("\\.Profile\\Bench.profile"));
  EXPECT_EQ("Bench", profile->GetName());
  EXPECT_EQ(2, profile->GetPointCount());

  const std::shared_ptr<CProfileEditingModel> copy = profile->Clone();
  ASSERT_TRUE(copy->CanMirror());
  copy->Mirror();
  EXPECT_EQ(2, profile->GetPointCount());
  profile->CopyFrom(*copy);
  EXPECT_EQ(4, profile->GetPointCount());
  ASSERT_TRUE(profile->Save("\\.Profile\\Bench.profile"));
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
  const RECT area{10, 10, 210, 110};
  profile->Draw(dc, area);
  ::ReleaseDC(nullptr, dc);
  // Without vertex marks every segment is drawn red, inside the area only.
  int red = 0, outside = 0;
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 230; ++x) {
      const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      if (host::GetScreen().GetPixelColour(x, y) != RGB(255, 0, 0)) continue;
      ++(in ? red : outside);
    }
  EXPECT_GT(red, 40);
  EXPECT_EQ(outside, 0);
}

}  // namespace
