#include "SharedLib/ui/entries/PropertySheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

using ui::testing::CInsideModalLoop;
using ui::testing::PumpThroughChain;

namespace {

constexpr UINT kPageId = 100;
constexpr UINT kSheetCaption = 30001;
constexpr UINT kFirstCaption = 30002;
constexpr UINT kSecondCaption = 30003;

// An entry that logs applying and answers as its flags say.
class CFlagEntry : public UI::CEntry {
 public:
  CFlagEntry(std::string* log, std::string name) : m_pLog(log), m_strName(std::move(name)) {}
  void Apply() override { *m_pLog += m_strName + ".apply "; }
  bool CanProceed() override { return m_bCanProceed; }
  bool CanCancel() override { return m_bCanCancel; }
  bool HasChanged() override { return m_bChanged; }
  bool m_bCanProceed = true;
  bool m_bCanCancel = true;
  bool m_bChanged = false;

 private:
  std::string* m_pLog;
  std::string m_strName;
};

class CCountingChange : public UI::CSomethingChanged {
 public:
  void Changed() override { ++m_nCount; }
  int m_nCount = 0;
};

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {{kSheetCaption, "Sensors"}, {kFirstCaption, "Mast"}, {kSecondCaption, "Laser"}},
        {ui::testing::MakePageTemplate(kPageId, 200, 100, "Page", {})}));
  }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
  }
  CFlagEntry& Add(UI::CPropertySheet::CPage& page, const char* name) {
    auto entry = std::make_unique<CFlagEntry>(&m_strLog, name);
    CFlagEntry& kept = *entry;
    page.AddEntry(std::move(entry));
    return kept;
  }
  // Runs the sheet with both pages created; the step acts inside its modal loop.
  INT_PTR Run(UI::CPropertySheet& sheet, const std::function<void()>& step) {
    CInsideModalLoop inside([&] {
      EXPECT_TRUE(sheet.SetActivePage(1));
      EXPECT_TRUE(sheet.SetActivePage(0));
      step();
      PumpThroughChain();
      m_bStayedOpen = sheet.m_hWnd && sheet.IsWindowVisible();
      if (m_bStayedOpen) sheet.EndDialog(IDABORT);
    });
    return sheet.DoModal();
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::string m_strLog;
  bool m_bStayedOpen = false;
};

TEST_F(PropertySheetTest, OkAppliesEveryPageAndReportsTheChangeOnce) {
  auto changed = std::make_shared<CCountingChange>();
  // The pages outlive the sheet, whose destructor lets go of them.
  UI::CPropertySheet::CPage first(kPageId), second(kPageId);
  UI::CPropertySheet sheet(kSheetCaption, nullptr, changed);
  Add(first, "a");
  Add(second, "b").m_bChanged = true;
  sheet.AddPage(&first, kFirstCaption).AddPage(&second, kSecondCaption);
  EXPECT_EQ(sheet.GetSoftkeyButtons().GetButton(1)->GetCaption(), "Laser");
  const INT_PTR result = Run(sheet, [&] { sheet.OnOK(); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_strLog, "a.apply b.apply ");
  EXPECT_EQ(changed->m_nCount, 1);
}

TEST_F(PropertySheetTest, ASecondPageThatRefusesKeepsTheSheetOpenAndNothingApplied) {
  // The pages outlive the sheet, whose destructor lets go of them.
  UI::CPropertySheet::CPage first(kPageId), second(kPageId);
  UI::CPropertySheet sheet(kSheetCaption, nullptr);
  Add(first, "a");
  Add(second, "b").m_bCanProceed = false;
  sheet.AddPage(&first, kFirstCaption).AddPage(&second, kSecondCaption);
  Run(sheet, [&] {
    ui::testing::PressKey(VK_RETURN, true);
    ui::testing::PressKey(VK_RETURN, false);
  });
  EXPECT_TRUE(m_bStayedOpen);
  EXPECT_EQ(m_strLog, "");
}

TEST_F(PropertySheetTest, EscClosesOnlyWhenEveryPageMayBeCancelled) {
  for (bool secondMayCancel : {false, true}) {
    // The pages outlive the sheet, whose destructor lets go of them.
    UI::CPropertySheet::CPage first(kPageId), second(kPageId);
    UI::CPropertySheet sheet(kSheetCaption, nullptr);
    Add(first, "a");
    // The second page's device operation runs: it may not be cancelled.
    Add(second, "b").m_bCanCancel = secondMayCancel;
    sheet.AddPage(&first, kFirstCaption).AddPage(&second, kSecondCaption);
    const INT_PTR result = Run(sheet, [&] {
      ui::testing::PressKey(VK_ESCAPE, true);
      ui::testing::PressKey(VK_ESCAPE, false);
    });
    EXPECT_EQ(m_bStayedOpen, !secondMayCancel) << secondMayCancel;
    EXPECT_EQ(result, secondMayCancel ? IDCANCEL : IDABORT) << secondMayCancel;
  }
}

TEST_F(PropertySheetTest, EscWithAChangeAsksAndEscInTheQuestionKeepsTheSheet) {
  // The pages outlive the sheet, whose destructor lets go of them.
  UI::CPropertySheet::CPage first(kPageId), second(kPageId);
  UI::CPropertySheet sheet(kSheetCaption, nullptr);
  Add(first, "a");
  Add(second, "b").m_bChanged = true;
  sheet.AddPage(&first, kFirstCaption).AddPage(&second, kSecondCaption);
  bool asked = false;
  std::string question;
  Run(sheet, [&] {
    // Made here, so that the question's own loop is the first to look for the box.
    ui::testing::CMessageBoxAnswer answer(VK_ESCAPE);
    sheet.OnCancel();
    asked = answer.WasShown();
    question = answer.Text();
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(question, "Are you sure you want to abandon all changes?");
  EXPECT_TRUE(m_bStayedOpen);
}

}  // namespace
