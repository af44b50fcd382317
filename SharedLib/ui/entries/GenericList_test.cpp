/*
 * Drives a generic list on a real dialog window: a test fills the list, opens it as an entry,
 * sends key messages to its window and then reads back values, the described text or a screen
 * picture. Writes are observed through a fake change set and fake settings that share one log held
 * by the fixture. The fixture installs its own string resources and change set factory before the
 * list opens and puts the previous ones back afterwards. Items are addressed by position, so the
 * tests depend on the order in which Fill adds them.
 */
#include "SharedLib/ui/entries/GenericList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

constexpr UINT kListId = 40;
enum : UINT { kHeadingLabel = 31001, kLinesLabel, kZoneLabel, kGainLabel };

// A change set that records what was written into it and when it ended.
struct CWriteLog {
  // Made and ended are counted apart, so that a test can tell a set that is still open from one
  // that has been destroyed.
  int m_nSetsMade = 0;
  int m_nSetsEnded = 0;
  std::vector<std::pair<std::string, double>> m_writes;  // (setting, value) in write order
};

// The destructor marks the end of the set, the moment at which a store's set would commit. The log
// is only pointed to and must outlive the set.
class CRecordingChangeSet : public UI::CSettingsChangeSet {
 public:
  explicit CRecordingChangeSet(CWriteLog* log) : m_pLog(log) { ++log->m_nSetsMade; }
  ~CRecordingChangeSet() override { ++m_pLog->m_nSetsEnded; }
  CWriteLog* m_pLog;
};

// Leaves its own value alone in Set and logs the write instead, as a double so that integer and
// real settings fit one list. Its destructor raises the caller's counter, which shows when the
// owner let go of it; the counter must outlive the setting.
template <class T>
class CFakeSetting : public UI::CSettingObjectBase<T> {
 public:
  CFakeSetting(std::string name, T value, T min, T max, int* released)
      : m_strName(std::move(name)), m_value(value), m_limits{min, max}, m_pReleased(released) {}
  ~CFakeSetting() override { ++*m_pReleased; }
  void Set(T value, UI::CSettingsChangeSet& changeSet) override {
    auto* set = dynamic_cast<CRecordingChangeSet*>(&changeSet);
    if (!set) return;  // not a store's change set: nowhere to write
    // Written while the set is open, not after it ended.
    EXPECT_EQ(set->m_pLog->m_nSetsEnded, set->m_pLog->m_nSetsMade - 1);
    set->m_pLog->m_writes.emplace_back(m_strName, static_cast<double>(value));
  }
  T Get() override { return m_value; }
  typename UI::CSettingObjectBase<T>::CLimits GetLimits() override { return m_limits; }

  std::string m_strName;
  T m_value;
  typename UI::CSettingObjectBase<T>::CLimits m_limits;
  int* m_pReleased;
};

// The fields not set here stay zero; the time-zone text needs only hour and minute.
SYSTEMTIME At(int hour, int minute) {
  SYSTEMTIME time{};
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  return time;
}

class GenericListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can restore the global module for whichever test runs next.
    m_previousModule = host::GetCurrentResourceModule();
    const std::string pictures = std::string(QUENRIX_TESTDATA_DIR) + "/ui/controls/pictures/";
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {{kHeadingLabel, "Display"}, {kLinesLabel, "Lines"}, {kZoneLabel, "Time zone"}, {kGainLabel, "Gain"}}, {},
        {{UI::CGenericListDrawnItem::kArrowBitmap, pictures + "20685.png"}}));
    // The factory captures this fixture, so it must be replaced again before the fixture is
    // destroyed.
    m_previousFactory =
        UI::SetSettingsChangeSetFactory([this] { return std::make_unique<CRecordingChangeSet>(&m_log); });
    RegisterCustomListWindowClass();  // as the entry's constructor does, before the template's list is made
    // The child created on it carries kListId, the identifier by which the data exchange in Open
    // finds the control. No edit or static controls are made, which is why the tests pass 0 for
    // those.
    m_dialog.CreateEx(0, nullptr, "Units", WS_POPUP | WS_VISIBLE, CRect(100, 80, 700, 400), nullptr, 0);
    ::CreateWindowEx(0, "CustomList", "", WS_CHILD | WS_VISIBLE, 20, 20, 400, 200, m_dialog.m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
  }
  void TearDown() override {
    // The windows go first, while the resources they were drawn with are still installed.
    m_dialog.DestroyWindow();
    UI::SetSettingsChangeSetFactory(std::move(m_previousFactory));
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  // A heading, an integer 0..3 at 2, the time zone at -3.5 (steps of 0.5 within -12..13) and a
  // gain of another value type.
  void Fill(UI::CGenericList& list) {
    list.AddItem(std::make_unique<UI::CGenericListIntSettingItem>(kHeadingLabel, nullptr));
    list.AddItem(std::make_unique<UI::CGenericListIntSettingItem>(
        kLinesLabel, std::make_unique<CFakeSetting<int>>("lines", 2, 0, 3, &m_nReleased)));
    list.AddDoubleSettingItem(kZoneLabel,
                              std::make_unique<CFakeSetting<double>>("zone", -3.5, -12.0, 13.0, &m_nReleased),
                              UI::CGenericListDoubleSettingIncrementalItem::kTimeZone, 0.5);
    // A fixed 14:20 UTC keeps the text and the reference picture the same on every run: at -3.5
    // hours the local time is 10:50.
    Zone(list).SetClock([] { return At(14, 20); });
    list.AddDoubleSettingItem(kGainLabel, std::make_unique<CFakeSetting<double>>("gain", 1.0, 0.0, 2.0, &m_nReleased),
                              1, 0.25);
  }
  // Index 2 follows from Fill's order; a different item type there would make the reference cast
  // throw.
  static UI::CGenericListDoubleSettingIncrementalItem& Zone(UI::CGenericList& list) {
    return dynamic_cast<UI::CGenericListDoubleSettingIncrementalItem&>(*list.GetItem(2));
  }
  // The exchange has to come first, because it attaches the list to the dialog's control that
  // Initialise then works with.
  void Open(UI::CGenericList& list) {
    CDataExchange exchange(&m_dialog, FALSE);
    list.DoDataExchange(&exchange);
    list.Initialise(&m_dialog);
  }
  // Goes straight to the list's window, so it does not depend on the focus. Pumping and updating
  // afterwards lets posted messages and painting finish before the test looks at the result.
  void Key(UI::CGenericList& list, UINT key) {
    ::SendMessage(list.GetList().GetWindow(), WM_KEYDOWN, key, 1);
    host::PumpMessages();
    ::UpdateWindow(list.GetList().GetWindow());
  }
  std::string Describe(UI::CGenericList& list) {
    std::string className, content;
    ::SendMessage(list.GetList().GetWindow(), WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className),
                  reinterpret_cast<LPARAM>(&content));
    return content;
  }

  // Declared first, so it is constructed before the dialog member and destroyed after it.
  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previousModule;
  UI::SettingsChangeSetFactory m_previousFactory;
  CWriteLog m_log;
  int m_nReleased = 0;
  CWnd m_dialog;
};

// The local time wraps within one day: 20:00 plus 5:30 is 1530 minutes, less 1440 leaves 90, or
// 01:30; 02:15 less 5:00 is -165 minutes, plus 1440 gives 21:15. At -0.5 the minus sign must
// survive although the hour part is zero.
TEST(TimeZoneTextTest, OffsetAndLocalTime) {
  struct {
    double m_dOffset;
    int m_nHour, m_nMinute;
    const char* m_pszText;
  } const cases[] = {
      {-3.5, 14, 20, "-03:30 (10:50)"}, {-0.5, 14, 20, "-00:30 (13:50)"},
      {0.0, 14, 20, "+00:00 (14:20)"},  {5.5, 20, 0, "+05:30 (01:30)"},  // past midnight
      {-5.0, 2, 15, "-05:00 (21:15)"},                                   // before midnight
      {12.0, 0, 0, "+12:00 (12:00)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UI::FormatTimeZoneText(c.m_dOffset, c.m_nHour, c.m_nMinute), c.m_pszText) << c.m_dOffset;
}

TEST(TimeZoneTextTest, QuarterHoursShowWholeHoursAndOtherTypesAreInvalid) {
  // The offset is shown in whole or half hours, but the clock uses its minutes: 9.75 hours reads
  // +09:00 yet gives 09:45, and 5.49 hours is 329 whole minutes, so 20:00 becomes 01:29 beside
  // +05:30.
  EXPECT_EQ(UI::FormatTimeZoneText(9.75, 0, 0), "+09:00 (09:45)");
  EXPECT_EQ(UI::FormatTimeZoneText(-12.0, 3, 15), "-12:00 (15:15)");
  EXPECT_EQ(UI::FormatTimeZoneText(5.49, 20, 0), "+05:30 (01:29)");
  UI::CGenericListDoubleSettingIncrementalItem other(3, 0, nullptr, 0.5);
  EXPECT_EQ(other.FormatValue(), "invalid setting type");
}

TEST_F(GenericListTest, SelectionSkipsTheHeadingAndValuesStepWithinTheLimits) {
  UI::CGenericList list(kListId, 0, 0, 0);
  Fill(list);
  Open(list);
  EXPECT_EQ(::GetFocus(), list.GetList().GetWindow());
  // The text starts with the number of items, and the star follows the selected one. The heading
  // has no setting and shows 0.
  EXPECT_EQ(Describe(list), "4,Display:0, Lines:2, *, Time zone:-03:30 (10:50), Gain:invalid setting type");
  EXPECT_FALSE(list.GetItem(0)->IsSelectable());

  auto& lines = dynamic_cast<UI::CGenericListIntSettingItem&>(*list.GetItem(1));
  Key(list, VK_RIGHT);
  Key(list, VK_RIGHT);  // at the maximum: refused, the text rewritten all the same
  EXPECT_EQ(lines.GetValue(), 3);
  EXPECT_FALSE(lines.CanIncrement());
  // Three presses go from 3 to 0 and the last two are refused.
  for (int i = 0; i < 5; ++i) Key(list, VK_LEFT);
  EXPECT_EQ(lines.GetValue(), 0);
  EXPECT_EQ(lines.GetValueText(), "0");
  Key(list, VK_UP);  // the heading cannot be selected
  EXPECT_TRUE(lines.IsSelected());

  Key(list, VK_DOWN);
  Key(list, VK_LEFT);
  EXPECT_EQ(Zone(list).GetValue(), -4.0);
  EXPECT_EQ(Zone(list).GetValueText(), "-04:00 (10:20)");
  // The gain steps and keeps 0.01 inside its limits.
  Key(list, VK_DOWN);
  auto& gain = dynamic_cast<UI::CGenericListDoubleSettingIncrementalItem&>(*list.GetItem(3));
  // Four steps of 0.25 take 1.0 to 0.0 and the other two change nothing. These values are exact in
  // binary, so they can be compared for equality.
  for (int i = 0; i < 6; ++i) Key(list, VK_LEFT);
  EXPECT_EQ(gain.GetValue(), 0.0);
  EXPECT_EQ(gain.GetValueText(), "invalid setting type");
  Key(list, VK_DOWN);  // the last item stays selected
  EXPECT_TRUE(gain.IsSelected());
}

TEST_F(GenericListTest, AValueJustAboveItsMinimumCannotBeDecremented) {
  UI::CGenericListDoubleSettingIncrementalItem item(
      1, kGainLabel, std::make_unique<CFakeSetting<double>>("gain", 0.005, 0.0, 2.0, &m_nReleased), 0.1);
  // Only 0.005 is left above the minimum, less than the 0.01 margin. The key still counts as
  // handled, but the value stays as it was.
  EXPECT_FALSE(item.CanDecrement());
  EXPECT_TRUE(item.OnKey(VK_LEFT));
  EXPECT_EQ(item.GetValue(), 0.005);
  EXPECT_FALSE(item.HasChanged());
  // Without a setting nothing steps and nothing is written.
  UI::CGenericListDoubleSettingIncrementalItem bare(5, kZoneLabel, nullptr, 0.5);
  // Unlike the integer item, a real item without a setting does not turn into a heading.
  EXPECT_EQ(bare.GetKind(), UI::CGenericListDrawnItem::kStepped);
  EXPECT_FALSE(bare.CanIncrement());
  CWriteLog log;
  CRecordingChangeSet set(&log);
  EXPECT_FALSE(bare.Apply(set));
}

// A step larger than the room left to a limit stops at the limit: 1.95 + 0.1 in 0..2 is 2, and
// 0.05 − 0.1 is 0, never a value the setting does not allow.
TEST_F(GenericListTest, AStepNeverTakesADoubleValuePastItsLimits) {
  struct Case {
    double start;
    UINT key;
    double expected;
  } const cases[] = {{1.95, VK_RIGHT, 2.0}, {0.05, VK_LEFT, 0.0}, {1.0, VK_RIGHT, 1.1}, {1.0, VK_LEFT, 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    UI::CGenericListDoubleSettingIncrementalItem item(
        1, kGainLabel, std::make_unique<CFakeSetting<double>>("gain", c.start, 0.0, 2.0, &m_nReleased), 0.1);
    EXPECT_TRUE(item.OnKey(c.key));
    EXPECT_NEAR(item.GetValue(), c.expected, 1e-12);
  }
}

TEST_F(GenericListTest, OkWritesEveryChangedItemInOneChangeSetAndNothingForTheUnchanged) {
  {
    // The inner scope destroys the list, and with it the items, before the release counter is
    // read.
    UI::CGenericList list(kListId, 0, 0, 0);
    Fill(list);
    Open(list);
    Key(list, VK_RIGHT);  // lines 2 -> 3 -> 2: no change
    Key(list, VK_LEFT);
    EXPECT_FALSE(list.HasChanged());
    Key(list, VK_DOWN);
    Key(list, VK_RIGHT);  // zone -3.5 -> -3.0
    Key(list, VK_DOWN);
    Key(list, VK_RIGHT);              // gain 1.0 -> 1.25
    EXPECT_EQ(m_log.m_nSetsMade, 0);  // nothing is written before OK
    EXPECT_TRUE(list.HasChanged());
    list.Apply();
    EXPECT_EQ(m_log.m_nSetsMade, 1);
    // The set has already ended when Apply returns, so the writes are complete here.
    EXPECT_EQ(m_log.m_nSetsEnded, 1);
    // Writes follow the list's order, and the integer that returned to 2 is absent.
    EXPECT_EQ(m_log.m_writes, (std::vector<std::pair<std::string, double>>{{"zone", -3.0}, {"gain", 1.25}}));
  }
  // The entry released the three settings; the heading had none.
  EXPECT_EQ(m_nReleased, 3);
}

TEST_F(GenericListTest, TheSelectedItemShowsTheArrowsItCanStepTo) {
  UI::CGenericList list(kListId, 0, 0, 0);
  Fill(list);
  Open(list);
  Key(list, VK_RIGHT);  // lines at its maximum
  Key(list, VK_DOWN);   // the time zone, with both arrows
  EXPECT_EQ(Describe(list), "4,Display:0, Lines:3, Time zone:-03:30 (10:50), *, Gain:invalid setting type");
  // Painting must be finished before the screen is compared with the picture.
  m_dialog.UpdateWindow();
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/generic_list_800x480.png");
}

TEST_F(GenericListTest, WithoutARegisteredStoreApplyWritesNothing) {
  UI::SetSettingsChangeSetFactory(nullptr);
  UI::CGenericList list(kListId, 0, 0, 0);
  Fill(list);
  Open(list);
  // Steps the integer from 2 to 1, so that Apply has a change it could write.
  Key(list, VK_LEFT);
  list.Apply();  // the settings see a change set that is not the store's, and none is made
  EXPECT_EQ(m_log.m_nSetsMade, 0);
}

}  // namespace
