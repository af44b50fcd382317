// The language preselected for the stored choice: an exact file name, "English" when nothing is
// stored, else the first package.

#include <gtest/gtest.h>

#include <vector>

#include "ShellLib/dialogs/SelectLanguageDialog.h"

namespace units {
namespace {

TEST(LanguagePreselectionWords, StoredNameEnglishOrTheFirst) {
  const std::vector<SLanguagePackage> withEnglish = {
      {"Dansk", "Dansk.zip"}, {"English", "English.zip"}, {"Suomi", "Suomi.zip"}};
  const std::vector<SLanguagePackage> withoutEnglish = {{"Dansk", "Dansk.zip"}, {"Suomi", "Suomi.zip"}};
  EXPECT_EQ(PreselectLanguage(withEnglish, ""), 1);
  EXPECT_EQ(PreselectLanguage(withEnglish, "Suomi.zip"), 2);
  // The file name must match exactly, case included.
  EXPECT_EQ(PreselectLanguage(withEnglish, "suomi.zip"), 0);
  EXPECT_EQ(PreselectLanguage(withoutEnglish, ""), 0);
  EXPECT_EQ(PreselectLanguage(withoutEnglish, "English.zip"), 0);
}

}  // namespace
}  // namespace units
