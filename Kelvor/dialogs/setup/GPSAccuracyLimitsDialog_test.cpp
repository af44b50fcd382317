// The accuracy mode settings headless: the pages, "Unused" and the default keys, every check of
// OK with its box, the current mode moving off an unused mode, writes only of what changed with
// one change 40, the SBAS row, and Esc's question.

#include "Kelvor/dialogs/setup/GPSAccuracyLimitsDialog.h"

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/machine/SettingsAccess.h"

namespace setup {
namespace {

using ui::testing::BoxTitled;
using namespace regid;
using testing::CModalScript;
using testing::IsShown;
using ui::testing::ControlText;
using Dialog = CGPSAccuracyLimitsDialog;

// Each test starts from the same stored settings: Medium current, limits 0.03, 0.05 and 0.1 m,
// automatics allowed for Fine and Medium but not Coarse, and SBAS off. Expected values that a test
// doesn't store itself come from here.
class GPSAccuracyLimitsDialogTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    Store(1, {0.03, 0.05, 0.1}, {true, true, false}, false);
    // Clearing the log after the setup writes keeps them out of the later Contains checks, which
    // are meant to see the dialog's writes.
    m_registry.Log().Clear();
  }
  // Array index and mode number are the same thing: 0 is Fine, 1 Medium, 2 Coarse. A limit of 0
  // stores the mode as unused.
  static void Store(int mode, std::array<double, 3> limits, std::array<bool, 3> autos, bool sbas) {
    WriteByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode, static_cast<BYTE>(mode), eLogNever);
    for (int i = 0; i < 3; ++i) {
      WriteDouble(ESection::eGPS, GetAccuracyLimitEntry(i), limits[i], eLogNever);
      WriteBool(ESection::eGPS, GetAccuracyAutoEntry(i), autos[i], eLogNever);
    }
    WriteBool(ESection::eGPS, GPS::GPSAccuracyCoarseAllowsSBAS, sbas, eLogNever);
  }
  static double Limit(int mode) { return ReadDouble(ESection::eGPS, GetAccuracyLimitEntry(mode)); }
  static int Mode() { return ReadByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode); }
};

TEST_F(GPSAccuracyLimitsDialogTest, PagesShowTheStoredModesAndUnusedMovesTheCurrentMode) {
  Store(0, {0.03, 0.05, 0.1}, {true, true, false}, true);
  Dialog dialog(Dialog::eFine, nullptr);
  // The texts are collected while the dialog runs, because its controls exist only then, and are
  // compared after Run returns.
  std::vector<std::string> seen;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          seen = {ControlText(d.m_hWnd, Dialog::kLimitEdits[0]),
                                  ControlText(d.m_hWnd, Dialog::kAutoEdits[0]),
                                  ControlText(d.m_hWnd, Dialog::kGroupBox), CModalScript::SoftkeyCaption(5)};
                          EXPECT_FALSE(IsShown(d.m_hWnd, Dialog::kSBASEdit));
                          EXPECT_FALSE(IsShown(d.m_hWnd, Dialog::kLimitEdits[1]));
                          // F1, F2 and F3 select the Fine, Medium and Coarse pages. SBAS belongs
                          // to the Coarse page, so its box appears only after this key.
                          CModalScript::Key(VK_F3);
                          EXPECT_EQ(d.GetShownMode(), Dialog::eCoarse);
                          EXPECT_TRUE(IsShown(d.m_hWnd, Dialog::kSBASEdit));
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kSBASEdit), "Yes");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kDescription),
                                    "Specify the maximum allowed GPS error for Coarse mode operation.");
                          // Coarse allowing automatics hides SBAS, which is then stored as off.
                          KeyOn(d.GetAutoEdit(Dialog::eCoarse), VK_UP);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kAutoEdits[2]), "Yes");
                          EXPECT_FALSE(IsShown(d.m_hWnd, Dialog::kSBASEdit));
                          // F5 marks the shown page's mode as unused, so F1 has to bring back Fine
                          // first; otherwise Coarse would lose its limit.
                          CModalScript::Key(VK_F1);
                          CModalScript::Key(VK_F5);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kLimitEdits[0]), "Unused");
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"0.030", "Yes", "Fine mode", "Default\nSet 0.030 m"}));
  EXPECT_EQ(Limit(0), 0.0);
  // Fine was current and is now unused. Medium and Coarse both still have limits, and Coarse is
  // the one chosen, as in the first row of the next test's table.
  EXPECT_EQ(Mode(), Dialog::eCoarse);
  EXPECT_TRUE(ReadBool(ESection::eGPS, GPS::GPSAccuracyCoarseAllowsAuto));
  EXPECT_FALSE(ReadBool(ESection::eGPS, GPS::GPSAccuracyCoarseAllowsSBAS));
  // Four settings changed (Fine's limit, the current mode, Coarse's automatics and SBAS), yet a
  // single change 40 is announced.
  EXPECT_EQ(Changes(), std::vector<int>{40});
  // Only what changed is written: Medium's limit and flag, Fine's flag, Coarse's limit stay.
  EXPECT_FALSE(m_registry.Log().Contains("GPSAccuracyMediumLimit"));
  EXPECT_FALSE(m_registry.Log().Contains("GPSAccuracyCoarseLimit"));
  EXPECT_FALSE(m_registry.Log().Contains("GPSAccuracyFineAllowsAuto"));
}

TEST_F(GPSAccuracyLimitsDialogTest, CurrentModeMovesOffUnusedModesInItsOrder) {
  const struct {
    int mode;
    std::array<double, 3> limits;
    int expected;
  } cases[] = {{0, {0, 0.05, 0.1}, 2},  {0, {0, 0.05, 0}, 1}, {1, {0.03, 0, 0.1}, 0},   {1, {0, 0, 0.1}, 2},
               {2, {0.03, 0.05, 0}, 1}, {2, {0.03, 0, 0}, 0}, {1, {0.03, 0.05, 0.1}, 1}};
  for (const auto& c : cases) EXPECT_EQ(MoveOffUnusedMode(c.mode, c.limits), c.expected) << c.mode;
}

// A null entry leaves that mode's stored limit in place, and page -1 means the page isn't checked.
// The third row types 0.05 against Medium's stored 0.05, so equal limits are refused too. In the
// last row Medium is 0 and drops out of the comparison, which leaves Fine's 0.2 to be checked
// directly against Coarse's 0.1.
TEST_F(GPSAccuracyLimitsDialogTest, OkRefusesEachBadSetWithItsBoxAndStaysOpen) {
  const struct {
    std::array<const char*, 3> typed;
    const char* text;
    int page;
  } cases[] = {
      {{"0", "0", "0"}, "At least one mode must be used.", -1},
      {{nullptr, "200", nullptr}, "The error limit must be between 0.000 and 100.000.", Dialog::eMedium},
      {{"0.05", nullptr, nullptr}, "The Fine mode limit must be less than the Medium mode limit.", -1},
      {{nullptr, "0.2", nullptr}, "The Medium mode limit must be less than the Coarse mode limit.", -1},
      // The focus on one of the pair (Coarse here) keeps its page.
      {{"0.2", "0", nullptr}, "The Fine mode limit must be less than the Coarse mode limit.", Dialog::eCoarse},
  };
  for (const auto& c : cases) {
    Dialog dialog(Dialog::eCoarse, nullptr);
    std::string text;
    int page = -1;
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog& d) {
                            for (int i = 0; i < 3; ++i) {
                              if (!c.typed[i]) continue;
                              d.ShowMode(i);
                              // The old text is emptied first so that the typed characters make up
                              // the whole number.
                              d.GetLimitEdit(i).SetWindowText("");
                              Type(d.GetLimitEdit(i), c.typed[i]);
                            }
                            // Returning to Coarse gives each row the same starting page. The "200"
                            // row therefore proves that OK itself turns to Medium, where the bad
                            // value is.
                            d.ShowMode(Dialog::eCoarse);
                            CModalScript::Key(VK_RETURN);
                          },
                          {BoxTitled("Parameter Value Error",
                                     [&] {
                                       // The message is read while the box is in front; the Return
                                       // after it closes the box and hands control back to the
                                       // dialog.
                                       text = CModalScript::FrontBox()->GetMessageText();
                                       CModalScript::Key(VK_RETURN);
                                     }),
                           Back<Dialog>([&] {
                             page = dialog.GetShownMode();
                             // The dialog is still open after the refusal, so the script has to
                             // end it. The IDCANCEL expected from Run comes from this call and not
                             // from OK.
                             EndSheet(dialog, IDCANCEL);
                           })}),
              IDCANCEL);
    EXPECT_EQ(text, c.text);
    if (c.page >= 0) {
      EXPECT_EQ(page, c.page) << c.text;
    }
  }
  // A refused OK must leave the registry alone, even for rows where some of the typed limits were
  // good by themselves.
  EXPECT_EQ(Limit(1), 0.05);
  EXPECT_TRUE(Changes().empty());
}

// "Unused" is display text standing for the value 0, so the edit must give 0.0 while showing it
// and must not mix it with typed digits.
TEST_F(GPSAccuracyLimitsDialogTest, UnusedTextClearsOnTypingAndComesBackForAZero) {
  Store(1, {0, 0.05, 0.1}, {true, true, false}, false);
  Dialog dialog(Dialog::eFine, nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          CEditDoubleWithSpecialValue& fine = d.GetLimitEdit(0);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kLimitEdits[0]), "Unused");
                          EXPECT_EQ(fine.GetValue(), 0.0);
                          // Nothing is cleared by hand here, unlike further down: the first typed
                          // character has to remove "Unused" by itself, giving "0.02".
                          Type(fine, "0.02");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kLimitEdits[0]), "0.02");
                          EXPECT_DOUBLE_EQ(fine.GetValue(), 0.02);
                          fine.SetWindowText("");
                          Type(fine, "0");
                          // A typed 0 turns back into "Unused" when the focus leaves the edit, so
                          // the focus is moved to the next box before the check.
                          d.GetAutoEdit(0).SetFocus();
                          EXPECT_TRUE(fine.IsSpecialShown());
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kLimitEdits[0]), "Unused");
                          // Default restores the schema's limit and flag of the page's mode.
                          CModalScript::Key(VK_F6);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kLimitEdits[0]), "0.030");
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
  EXPECT_DOUBLE_EQ(Limit(0), 0.03);
  // The stored limit was 0 and is now 0.03, a real change, so it is announced once.
  EXPECT_EQ(Changes(), std::vector<int>{40});
}

// Three dialogs run one after another on the same store. The first has no message box in its
// script, so Esc must close it at once.
TEST_F(GPSAccuracyLimitsDialogTest, EscAsksOnlyAfterAChangeAndNoControlsHidesTheAutomatics) {
  SetControls(false);
  Dialog unchanged(Dialog::eMedium, nullptr);
  EXPECT_EQ(Run<Dialog>(unchanged,
                        [](Dialog& d) {
                          EXPECT_FALSE(IsShown(d.m_hWnd, Dialog::kAutoEdits[1]));
                          EXPECT_FALSE(IsShown(d.m_hWnd, Dialog::kAutoLabel));
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
  Dialog changed(Dialog::eMedium, nullptr);
  bool asked = false;
  EXPECT_EQ(Run<Dialog>(changed,
                        [](Dialog&) {
                          CModalScript::Key(VK_F5);
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {BoxTitled(" ", [] { CModalScript::Key(VK_ESCAPE); }),
                         Back<Dialog>([] { CModalScript::Key(VK_ESCAPE); }),
                         BoxTitled(" ",
                                   [&] {
                                     asked = true;
                                     CModalScript::Key(VK_RETURN);
                                   })}),
            IDCANCEL);
  EXPECT_TRUE(asked);
  EXPECT_EQ(Limit(1), 0.05);
  // OK without a change writes nothing and announces nothing.
  Dialog same(Dialog::eMedium, nullptr);
  EXPECT_EQ(Run<Dialog>(same, [](Dialog&) { CModalScript::Key(VK_RETURN); }), IDOK);
  // This covers the three runs together: the cancelled ones must not have announced anything
  // either.
  EXPECT_TRUE(Changes().empty());
}

// Each mode's page names its mode and says what its limit is for.
TEST_F(GPSAccuracyLimitsDialogTest, EachPageNamesItsMode) {
  Dialog dialog(Dialog::eFine, nullptr);
  std::vector<std::string> seen;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          for (BYTE key : {VK_F1, VK_F2, VK_F3}) {
                            CModalScript::Key(key);
                            seen.push_back(ControlText(d.m_hWnd, Dialog::kGroupBox));
                            seen.push_back(ControlText(d.m_hWnd, Dialog::kDescription));
                          }
                          // Turning pages doesn't count as a change, so Esc closes the dialog
                          // without a question box in the script.
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Fine mode", "Specify the maximum allowed GPS error for Fine mode operation.", "Medium mode",
                      "Specify the maximum allowed GPS error for Medium mode operation.", "Coarse mode",
                      "Specify the maximum allowed GPS error for Coarse mode operation."}));
}

}  // namespace
}  // namespace setup
