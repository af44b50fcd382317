// An engine key as a row's setting: read back rounded to five decimals, no value refused.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/service/TindrellSettingsDialog.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace service {
namespace {

TEST(TindrellSettingWords, ReadRoundedToFiveDecimals) {
  store::CKeyID<double> key;
  if (!key.Find(store::GetAppSettings(), "Machine.GNC.WordsCheck"))
    key.Initialise(store::GetAppSettings(), "Machine.GNC.WordsCheck",
                   store::MakeKeyAttributes(1.0, 0, 10, 1e308, 1e308));
  CTindrellSettingsDialog::CAppSettingObject setting(key);
  const struct {
    double stored, read;
  } cases[] = {{0.123456, 0.12346}, {0.123454, 0.12345}, {2.000004, 2.0}, {9.999995, 10.0}};
  for (const auto& c : cases) {
    key.SetValue(c.stored, nullptr);
    EXPECT_NEAR(setting.Get(), c.read, 1e-12) << c.stored;
  }
  EXPECT_FALSE(setting.IsValid(1e308));
  EXPECT_TRUE(setting.IsValid(5));
}

}  // namespace
}  // namespace service
