#include "Kelvor/app/ProfileDialogServices.h"

#include <gtest/gtest.h>

#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "host/file/testing/TempRoot.h"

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

}  // namespace
