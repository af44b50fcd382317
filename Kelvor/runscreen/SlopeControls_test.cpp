/*
 * Drives the slope edit and static through real child windows on a toolkit screen, once for each
 * of two control box types. Bind creates a value window and a companion window and attaches them
 * by data exchange; a test then sets text, slopes or focus and reads back the slope, the window
 * texts and the soft keys. The last test compares the painted screen with a stored picture.
 */
#include "Kelvor/runscreen/SlopeControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kelvor/runscreen/testing/ControlPictures.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace {

// Data exchange finds the windows by these ids, so the ones given to a slope object's constructor
// must match those Bind creates.
constexpr UINT kEditId = 101;
constexpr UINT kCompanionId = 102;

// The parameter is the control box type; 3 stands for the large screen with the larger font.
class SlopeControlsTest : public ::testing::TestWithParam<LONG> {
 protected:
  void SetUp() override {
    const bool large = GetParam() == 3;
    // Bind hands this font slot to the companion, so it has to be filled before a test body runs.
    SetFontFromSpec(2, large ? "Tahoma:20:0:0:0" : "Tahoma:12:0:0:0");
    RECT all{0, 0, 800, 480};
    HDC dc = ::GetDC(Parent()->m_hWnd);
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    ::ReleaseDC(Parent()->m_hWnd, dc);
  }
  CWnd* Parent() { return m_screen.GetWindow(); }

  // The dialog's two controls, bound to the slope edit through data exchange.
  void Bind(CSlopeControlsManager& slope, const char* valueClass, int top) {
    ::CreateWindowEx(0, valueClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, top, 100, 22, Parent()->m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr, nullptr);
    ::CreateWindowEx(0, "static", "", WS_CHILD | WS_VISIBLE, 115, top, 40, 22, Parent()->m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCompanionId)), nullptr, nullptr);
    // The windows above must exist by now, because the exchange looks them up in the parent by id.
    CDataExchange exchange(Parent(), FALSE);
    slope.DoDataExchange(&exchange);
    // The font can be set only after the exchange, when the companion has a window.
    slope.GetCompanion().SetFont(CFont::FromHandle(GetFontSlot(2)));
  }
  static std::string Text(CWnd& window) {
    char text[64] = {};
    ::GetWindowText(window.m_hWnd, text, sizeof text);
    return text;
  }

  // Members are built before SetUp runs, so the parent window is there when SetUp paints its
  // background.
  ui::testing::CToolkitScreen m_screen{GetParam()};
  runscreen::testing::CControlPictures m_pictures;
};

TEST_P(SlopeControlsTest, TypedTextsReadAsSlopesPerUnits) {
  struct Case {
    int m_nUnits;
    const char* m_pszText;
    ESlopeStatus m_eStatus;
    double m_dSlope;
  } cases[] = {
      {0, "1:50", eSlopeValid, 0.02},
      {0, "-1:4", eSlopeValid, -0.25},
      {0, "1:0", eSlopeNotANumber, 1e308},  // a run of 0
      {0, "1:x", eSlopeNotANumber, 1e308},
      {0, "150", eSlopeNotANumber, 1e308},  // no colon
      {0, "1: ", eSlopeEmpty, 1e308},
      {0, "", eSlopeEmpty, 1e308},
      {0, "Level", eSlopeValid, 0.0},
      {5, "1:20000", eSlopeValid, 0.0},  // below atan(0.00010001): level
      {1, "2.5", eSlopeValid, 0.025},
      {1, "0.05", eSlopeValid, 0.0},  // atan(0.0005) is below atan(0.001)
      {2, "0.05", eSlopeValid, 0.0005},
      {1, "abc", eSlopeNotANumber, 1e308},
      {1, "9999999", eSlopeOutOfLimits, 1e308},  // above the maximum of 99999
      {3, "45", eSlopeValid, 1.0},
      {3, "0.04", eSlopeValid, 0.0},
      {6, "45.4", eSlopeValid, 1.0},  // whole degrees
  };
  for (const Case& each : cases) {
    // A new edit for each case keeps flags such as m_bLevelShown from carrying over into the next
    // text.
    CSlope_Edit edit(each.m_nUnits, kEditId, kCompanionId, false, false);
    Bind(edit, "edit", 10);
    edit.SetWindowText(each.m_pszText);
    double slope = 0.0;
    EXPECT_EQ(edit.GetSlope(&slope), each.m_eStatus) << each.m_nUnits << " " << each.m_pszText;
    // The marker is compared with a tolerance of 0, since a failed read must give exactly 1e308;
    // real slopes pass through a tangent or a division and may be off by rounding.
    EXPECT_NEAR(slope, each.m_dSlope, each.m_dSlope == 1e308 ? 0 : 1e-12) << each.m_nUnits << " " << each.m_pszText;
    edit.DestroyWindow();
    // Both windows go before the next round creates others with the same ids; otherwise the lookup
    // by id could find the old ones.
    edit.GetCompanion().DestroyWindow();
  }
}

// Percent is read to three decimals and degrees to one before the limits, which are angles, apply.
TEST_P(SlopeControlsTest, TypedSlopesAreRoundedThenCheckedAgainstTheLimits) {
  struct Case {
    int units;
    const char* text;
    ESlopeStatus status;
    double slope;
  } cases[] = {
      {1, "2.0004", eSlopeValid, 0.02},     {3, "5.06", eSlopeValid, std::tan(5.1 * 3.14159265358979323846 / 180)},
      {1, "9", eSlopeValid, 0.09},          {1, "15", eSlopeOutOfLimits, 1e308},
      {1, "-12", eSlopeOutOfLimits, 1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CSlope_Edit edit(c.units, kEditId, kCompanionId, false, false);
    Bind(edit, "edit", 10);
    // The limits are slopes, so 0.1 means 10 %: a typed 9 passes, 15 and -12 do not. 5.06 degrees
    // is read as 5.1, whose slope of about 0.089 is still inside.
    edit.SetSlopeLimits(-0.1, 0.1);
    // The limits are stored as angles and come back through a tangent, hence the tolerance.
    EXPECT_NEAR(edit.GetMinSlope(), -0.1, 1e-12);
    EXPECT_NEAR(edit.GetMaxSlope(), 0.1, 1e-12);
    edit.SetWindowText(c.text);
    double slope = 0;
    EXPECT_EQ(edit.GetSlope(&slope), c.status);
    EXPECT_NEAR(slope, c.slope, c.slope == 1e308 ? 0 : 1e-12);
    edit.DestroyWindow();
    edit.GetCompanion().DestroyWindow();
  }
  // Unsigned entry: the remembered sign is applied before the limits.
  CSlope_Edit edit(1, kEditId, kCompanionId, false, true);
  Bind(edit, "edit", 10);
  edit.SetSlopeLimits(0, 0.1);
  // The text shows only the magnitude, which alone would lie within 0 to 0.1. With the sign put
  // back the slope is -0.05, below the minimum.
  edit.SetSlope(-0.05);
  double slope = 0;
  EXPECT_EQ(edit.GetSlope(&slope), eSlopeOutOfLimits);
}

TEST_P(SlopeControlsTest, UnsignedEntryKeepsTheSignAsideAndLevelShowsLevel) {
  CSlope_Edit edit(1, kEditId, kCompanionId, false, true);
  Bind(edit, "edit", 10);
  edit.SetSlope(-0.02);
  EXPECT_EQ(Text(edit), "2.0");
  double slope = 0;
  ASSERT_EQ(edit.GetSlope(&slope), eSlopeValid);
  EXPECT_DOUBLE_EQ(slope, -0.02);
  EXPECT_EQ(Text(edit.GetCompanion()), "%") << "the unit symbol beside it";
  EXPECT_EQ(edit.GetAllowedCharacters().find('-'), std::string::npos);
  // The marker is not level and has no magnitude to show, so the formatter's text for a missing
  // value appears.
  edit.SetSlope(1e308);
  EXPECT_EQ(Text(edit), "N/A");

  // This edit never gets a window: the level flag and the allowed characters are kept in the
  // object. The slope 0.00001 lies below the ratio threshold of about 0.0001 and so counts as
  // level.
  CSlope_Edit ratio(0, kEditId + 10, kCompanionId + 10, false, false);
  ratio.SetSlope(0.00001);
  EXPECT_TRUE(ratio.IsLevelShown());
  EXPECT_NE(ratio.GetAllowedCharacters().find(':'), std::string::npos);
  edit.DestroyWindow();
  edit.GetCompanion().DestroyWindow();
}

TEST_P(SlopeControlsTest, SoftKeysAreLabelledWithTheFocusAndStepTheSlope) {
  CSlope_Edit edit(1, kEditId, kCompanionId, true, false);
  Bind(edit, "edit", 10);
  // A second control gives the focus somewhere to go.
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 110, 80), Parent(), 9));
  CQM_SoftkeyButton here, sign, plus, minus, level;
  edit.SetSoftkeys(&here, &sign, &plus, &minus, &level);
  edit.SetHereAvailable(true);
  edit.SetSlope(-0.01, true);
  // The slope is valid here, so only the missing focus can be the reason for the refusal.
  EXPECT_FALSE(edit.StepUp()) << "no focus, no action";

  edit.SetFocus();
  EXPECT_EQ(here.GetCaption(), "Here");
  EXPECT_EQ(sign.GetBitmapId(), GetParam() == 3 ? 5801u : 20411u);
  EXPECT_EQ(plus.GetCaption(), "+0.1%");
  EXPECT_EQ(minus.GetCaption(), "-0.1%");
  EXPECT_EQ(level.GetCaption(), "Level");
  EXPECT_EQ(Text(edit.GetCompanion()), " %grade\\") << "a falling slope's glyph";

  // Up means steeper, so the falling -1.0 goes to -1.1 and not to -0.9. After the sign change,
  // stepping down takes 1.1 back to 1.0.
  ASSERT_TRUE(edit.StepUp());
  EXPECT_EQ(Text(edit), "-1.1");
  ASSERT_TRUE(edit.ToggleSign());
  EXPECT_EQ(Text(edit), "1.1");
  ASSERT_TRUE(edit.StepDown());
  EXPECT_EQ(Text(edit), "1.0");
  // The key passes an angle, not a slope: the angle of 0.035 is shown as 3.5 percent.
  ASSERT_TRUE(edit.TakeHere(std::atan(0.035)));
  EXPECT_EQ(Text(edit), "3.5");
  EXPECT_FALSE(edit.TakeHere(1e308));
  ASSERT_TRUE(edit.SetLevel());
  EXPECT_EQ(Text(edit), "0.0");
  EXPECT_EQ(sign.GetBitmapId(), 0u) << "the sign key goes at level";
  EXPECT_FALSE(edit.StepDown()) << "nothing below level";
  EXPECT_EQ(Text(edit), "0.0");
  // Without a valid slope the sign and step keys change nothing.
  edit.SetWindowText("abc");
  EXPECT_FALSE(edit.StepUp());
  EXPECT_FALSE(edit.StepDown());
  EXPECT_FALSE(edit.ToggleSign());
  EXPECT_EQ(Text(edit), "abc");

  // With two decimals 0.05 % is no longer level: one step down crosses it.
  CSlope_Edit fine(2, kEditId + 20, kCompanionId + 20, false, false);
  // Created directly and not through Bind, so its companion has no window; UpdateCompanion then
  // has nothing to write to.
  ASSERT_TRUE(fine.Create(WS_CHILD | WS_VISIBLE, CRect(10, 90, 110, 110), Parent(), kEditId + 20));
  fine.SetSlope(0.0005);
  fine.SetFocus();
  // 0.05 - 0.1 = -0.05, and units 2 still tell that apart from level.
  ASSERT_TRUE(fine.StepDown());
  EXPECT_EQ(Text(fine), "-0.05");
  fine.DestroyWindow();

  other.SetFocus();
  EXPECT_EQ(here.GetCaption(), "");
  EXPECT_EQ(plus.GetCaption(), "");
  EXPECT_EQ(level.GetCaption(), "");
  EXPECT_EQ(sign.GetBitmapId(), 0u);
  // Null for every key makes the edit drop its pointers, so the next focus has nothing to label.
  edit.SetSoftkeys(nullptr, nullptr, nullptr, nullptr, nullptr);
  edit.SetFocus();
  EXPECT_EQ(plus.GetCaption(), "") << "keys taken away are no longer labelled";
  other.DestroyWindow();
  edit.DestroyWindow();
  edit.GetCompanion().DestroyWindow();
}

TEST_P(SlopeControlsTest, ARatioFieldOffersAnEmptyRatioWithTheFocusAndDropsItAfter) {
  CSlope_Edit edit(0, kEditId, kCompanionId, false, false);
  Bind(edit, "edit", 10);
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 110, 80), Parent(), 9));
  // Taking the focus puts the ratio prefix into the empty field; leaving it unfinished removes it
  // again.
  edit.SetFocus();
  EXPECT_EQ(Text(edit), "1: ");
  other.SetFocus();
  EXPECT_EQ(Text(edit), "");
  edit.SetSlope(0.0);
  EXPECT_EQ(Text(edit), "Level");
  // The field holds the level word and is not empty, so the focus leaves it alone until a
  // character arrives.
  edit.SetFocus();
  ::SendMessage(edit.m_hWnd, WM_CHAR, '2', 1);
  EXPECT_FALSE(edit.IsLevelShown());
  EXPECT_EQ(Text(edit), "1: 2") << "typing over Level starts a ratio";
  other.DestroyWindow();
  edit.DestroyWindow();
  edit.GetCompanion().DestroyWindow();
}

TEST_P(SlopeControlsTest, TheStaticShowsTheMagnitudeAndReadsEmptyUntilSet) {
  CSlope_Static shown(2, kEditId, kCompanionId, true);
  Bind(shown, "static", 10);
  double slope = 0;
  EXPECT_EQ(shown.GetSlope(&slope), eSlopeEmpty);
  // The earlier 0 must be overwritten with the marker, so a caller that ignores the status does
  // not read level.
  EXPECT_EQ(slope, 1e308);
  shown.SetSlopeAngle(std::atan(-0.0425));
  EXPECT_EQ(Text(shown), "4.25");
  EXPECT_EQ(shown.GetSlope(&slope), eSlopeValid);
  // The sign is missing from the text but survives in the stored angle.
  EXPECT_NEAR(slope, -0.0425, 1e-12);
  shown.SetSlopeAngle(std::atan(0.00005));
  EXPECT_EQ(shown.GetAngle(), 0.0) << "below the level magnitude";
  shown.SetSlopeAngle(1e308);
  EXPECT_EQ(Text(shown), "N/A");
  shown.DestroyWindow();
  shown.GetCompanion().DestroyWindow();
}

TEST_P(SlopeControlsTest, TheSlopeEditWithItsGlyphAndSoftKeysOnTheScreen) {
  CSlope_Edit edit(1, kEditId, kCompanionId, true, false);
  Bind(edit, "edit", 20);
  // The static takes the next pair of ids and its windows are made by hand, because Bind uses
  // fixed ids.
  CSlope_Static shown(0, kEditId + 1, kCompanionId + 1, false);
  ::CreateWindowEx(0, "static", "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 22, Parent()->m_hWnd,
                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId + 1)), nullptr, nullptr);
  ::CreateWindowEx(0, "static", "", WS_CHILD | WS_VISIBLE, 115, 60, 40, 22, Parent()->m_hWnd,
                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCompanionId + 1)), nullptr, nullptr);
  CDataExchange exchange(Parent(), FALSE);
  shown.DoDataExchange(&exchange);
  const bool large = GetParam() == 3;
  // Five keys with gaps of 2 end at 4 * 132 + 130 = 658 of 800 pixels, or at 4 * 80 + 78 = 398 of
  // 480. With a height of 34 they end at 454 of 480 and 270 of 272.
  const int keyWidth = large ? 130 : 78;
  const int keyTop = large ? 420 : 236;
  CQM_SoftkeyButton keys[5];
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(keys[i].Create("", WS_CHILD | WS_VISIBLE,
                               CRect(i * (keyWidth + 2), keyTop, i * (keyWidth + 2) + keyWidth, keyTop + 34), Parent(),
                               200 + i));
  edit.SetSoftkeys(&keys[0], &keys[1], &keys[2], &keys[3], &keys[4]);
  edit.SetHereAvailable(true);
  edit.SetSlope(0.025, true);
  shown.SetSlopeAngle(std::atan(-0.02));
  // The focus labels the keys, so it comes after the keys, the Here setting and the slope are in
  // place.
  edit.SetFocus();
  // Pending paint messages have to be handled before the screen is compared.
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/slope-edit-" +
                                         (large ? "800x480" : "480x272") + ".png");
  // Only the key windows go here. The key objects live until the test ends, so the edit can still
  // clear them when it loses the focus.
  for (CQM_SoftkeyButton& key : keys) key.DestroyWindow();
  edit.DestroyWindow();
  edit.GetCompanion().DestroyWindow();
  shown.DestroyWindow();
  shown.GetCompanion().DestroyWindow();
}

// Each type is named after its screen size, the same text that ends the reference picture's name.
INSTANTIATE_TEST_SUITE_P(ControlBoxTypes, SlopeControlsTest, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 3 ? "800x480" : "480x272"; });

}  // namespace
