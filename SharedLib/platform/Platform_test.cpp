/*
 * Checks the platform layer through its public functions with GoogleTest: metrics, fonts, folders,
 * process and thread calls, keyboard switches, the beeper and image lists. Much of what is tested
 * is process-wide state, namely the control box type, the root folder, the registry hive, the
 * input state and the key click hook. Each test that changes such state sets it back, and tests
 * that set no type count on type 1 being in force. The keyboard tests write registry values first
 * and then load a new switches object, because an object reads its configuration only once.
 */
#include <gtest/gtest.h>

#include "host/kernel/OperatingSystem.h"
#include "host/kernel/Process.h"
#include "host/mfc/GdiObject.h"

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/KeyboardSwitches.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/File.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Thread.h"
#include "host/registry/Registry.h"
#include "host/user/UserHost.h"
#include "host/user/WinUser.h"

namespace {

// Runs the test under a control box type and puts type 1 back.
struct CControlBoxType {
  // The type is process-wide, so it also governs calls made deep inside the functions under test.
  explicit CControlBoxType(LONG type) { SetControlBoxType(type); }
  // Restores type 1 and not the previous type, so nesting two of these would leave the outer scope
  // on type 1.
  ~CControlBoxType() { SetControlBoxType(1); }
};

// Types 4 and 0 both expect the fallback row. It differs from type 1 only in the icon insets, 2
// against 4, so those two columns show which row was picked.
TEST(ControlBox, MetricsFollowTheType) {
  const struct {
    LONG type;
    int width, height, softkeyHeight, softkeyWidth, gap, status, insetX, insetY, column, wide, row, edit, line, symbol;
    double font, large;
  } rows[] = {
      {1, 480, 234, 39, 60, 0, 16, 4, 4, 32, 108, 15, 15, 1, 15, 1.1, 1.1},
      {2, 480, 272, 46, 60, -2, 26, 2, 4, 42, 108, 14, 15, 2, 15, 1.1, 1.1},
      {3, 800, 480, 80, 100, 0, 30, 4, 4, 65, 180, 28, 28, 2, 35, 1.8, 2.0},
      {4, 480, 234, 39, 60, 0, 16, 2, 2, 32, 108, 15, 15, 1, 15, 1.1, 1.1},
      {0, 480, 234, 39, 60, 0, 16, 2, 2, 32, 108, 15, 15, 1, 15, 1.1, 1.1},
  };
  for (const auto& r : rows) {
    // Made anew on each pass, so type 1 is back before the next row and after the last.
    CControlBoxType type(r.type);
    SCOPED_TRACE(r.type);
    EXPECT_EQ(GetScreenWidth(), r.width);
    EXPECT_EQ(GetScreenHeight(), r.height);
    EXPECT_EQ(GetSoftkeyHeight(), r.softkeyHeight);
    EXPECT_EQ(GetSoftkeyWidth(), r.softkeyWidth);
    EXPECT_EQ(GetSoftkeyPanelGap(), r.gap);
    EXPECT_EQ(GetSoftkeyPanelTop(), 0);
    EXPECT_EQ(GetStatusBarHeight(), r.status);
    EXPECT_EQ(GetSoftkeyIconInsetX(), r.insetX);
    EXPECT_EQ(GetSoftkeyIconInsetY(), r.insetY);
    EXPECT_EQ(GetInfoLayoutColumnWidth(), r.column);
    EXPECT_EQ(GetInfoLayoutWideWidth(), r.wide);
    EXPECT_EQ(GetInfoLayoutRowHeight(), r.row);
    EXPECT_EQ(GetInfoLayoutSpacing(), 10);
    EXPECT_EQ(GetInfoLayoutMaxColumns(), 3);
    EXPECT_EQ(GetEditHeight(), r.edit);
    EXPECT_EQ(GetLineWidth(), r.line);
    EXPECT_EQ(GetSymbolSize(), r.symbol);
    EXPECT_DOUBLE_EQ(GetFontScale(), r.font);
    EXPECT_DOUBLE_EQ(GetLargeFontScale(), r.large);
    EXPECT_DOUBLE_EQ(GetPixelAspect(), 1.0);
    // Fixed sizes of the small screens grow on type 3 only: 12 x 1.8 / 1.1 = 19.6, 8 x 2.0 / 1.1 = 14.5.
    EXPECT_EQ(ScaleToScreenX(12), r.type == 3 ? 20 : 12);
    // Down the screen the factor is 2.0 / 1.1, so 8 gives 14.5 and rounds up to 15.
    EXPECT_EQ(ScaleToScreenY(8), r.type == 3 ? 15 : 8);
  }
}

// The argument of the model name call matters on type 1 only, where 1 and 0 give different names.
// Type 4 stands for the types without a model of their own.
TEST(ControlBox, ModelsCodesAndOptionsFollowTheType) {
  const struct {
    LONG type;
    const char* model1;
    const char* modelOther;
    LONG device;
    bool keypad, internal, external;
  } rows[] = {
      {1, "PX765", "PY455", 14, false, false, true},
      {2, "PX795", "PX795", 81, true, true, false},
      {3, "PX715", "PX715", 82, true, true, true},
      {4, "Unspecified", "Unspecified", 14, false, false, true},
  };
  for (const auto& r : rows) {
    CControlBoxType type(r.type);
    SCOPED_TRACE(r.type);
    EXPECT_EQ(GetControlBoxModelName(1), r.model1);
    EXPECT_EQ(GetControlBoxModelName(0), r.modelOther);
    EXPECT_EQ(GetControlBoxTypeText(0), std::string("Control Box Type = ") + r.modelOther);
    EXPECT_EQ(GetControlBoxDeviceCode(), r.device);
    EXPECT_EQ(HasKeypadBacklight(), r.keypad);
    EXPECT_EQ(HasInternalLightbar(), r.internal);
    EXPECT_EQ(HasExternalLightbarOption(), r.external);
    EXPECT_EQ(IsControlBoxType1(), r.type == 1);
  }
  // The system it runs on, never the one the unit was first built for.
  EXPECT_EQ(GetOSVersionText(), "OS Version = " + host::GetOperatingSystemName());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The result is 0 on a match and npos otherwise.
  EXPECT_EQ(GetOSName().rfind("Linux", 0), 0u) << GetOSName();
  // The computer name when it fits 11 characters, else "NoSerial".
  char name[12];
  // On input the size counts the terminator, so 12 leaves room for 11 characters. On success it
  // becomes the length without the terminator.
  DWORD size = sizeof name;
  // The condition of the conditional expression runs before either branch, so size already holds
  // the name's length when the string is built.
  EXPECT_EQ(GetSerialNumber(), GetComputerName(name, &size) ? std::string(name, size) : std::string("NoSerial"));
}

// The seven segments have to be disjoint and together make up the full mask, so that each of the
// 24 bits belongs to exactly one segment.
TEST(ControlBox, LightbarMasksCoverTheTwentyFourLedsOnce) {
  const DWORD segments[] = {GetLightbarSegment1Mask(), GetLightbarSegment2Mask(), GetLightbarSegment3Mask(),
                            GetLightbarCentreMask(),   GetLightbarSegment5Mask(), GetLightbarSegment6Mask(),
                            GetLightbarSegment7Mask()};
  DWORD all = 0;
  for (DWORD mask : segments) {
    // Compared with the union of the masks before it, so an overlap fails at the first segment
    // that reuses a bit.
    EXPECT_EQ(all & mask, 0u);
    all |= mask;
  }
  EXPECT_EQ(all, GetLightbarAllMask());
  EXPECT_EQ(GetLightbarAllMask(), 0xFFFFFFu);
  // These five masks together have to fill bits 8 to 15, the second byte of the 24-bit mask.
  EXPECT_EQ(GetLightbarBit8Mask() | GetLightbarBits9To10Mask() | GetLightbarBits11To12Mask() |
                GetLightbarBits13To14Mask() | GetLightbarBit15Mask(),
            0xFF00u);
  EXPECT_EQ(GetLightbarAddress(), 254u);
  EXPECT_EQ(GetExternalLightbar3Address(), 35u);
}

TEST(ControlBox, LightbarScaleBitmapsByTypeKindAndFlag) {
  {
    // Holds type 3 for this block only; the checks after the closing brace run under type 1. Kind
    // 5 with the flag set shows the difference: 5329 here, 495 there.
    CControlBoxType type(3);
    EXPECT_EQ(GetLightbarScaleBitmapId(5, true), 5329);
    EXPECT_EQ(GetLightbarScaleBitmapId(2, true), 5328);
    EXPECT_EQ(GetLightbarScaleBitmapId(3, false), 20620);
    // Zero is the answer for a combination that has no bitmap.
    EXPECT_EQ(GetLightbarScaleBitmapId(4, false), 0);
  }
  EXPECT_EQ(GetLightbarScaleBitmapId(0, true), 500);
  EXPECT_EQ(GetLightbarScaleBitmapId(5, true), 495);
  EXPECT_EQ(GetLightbarScaleBitmapId(0, false), 5283);
  EXPECT_EQ(GetLightbarScaleBitmapId(6, true), 0);
}

TEST(ControlBox, FontTablesListFortyFontsThenTheLastOne) {
  std::vector<std::pair<UINT, int>> type1, type2, type3, other;
  // No type is set here, so this table relies on type 1 being the one in force.
  BuildFontTable(&type1);
  {
    CControlBoxType type(2);
    BuildFontTable(&type2);
  }
  {
    CControlBoxType type(3);
    BuildFontTable(&type3);
  }
  {
    // Type 9 has no font list, so only the closing entry is expected.
    CControlBoxType type(9);
    BuildFontTable(&other);
  }
  ASSERT_EQ(type1.size(), 41u);
  // The second member is the font's index and must equal its position, the closing entry at 40
  // included.
  for (int i = 0; i <= 40; ++i) EXPECT_EQ(type1[i].second, i);
  EXPECT_EQ(type1[0].first, 20107u);
  EXPECT_EQ(type1[39].first, 20595u);
  EXPECT_EQ(type1[40], std::make_pair(20108u, 40));
  // Index 9 is the one place where type 2 has a font of its own.
  for (int i = 0; i < 41; ++i) EXPECT_EQ(type2[i].first, i == 9 ? 20604u : type1[i].first) << i;
  ASSERT_EQ(type3.size(), 41u);
  EXPECT_EQ(type3[0].first, 20621u);
  EXPECT_EQ(type3[19].first, 20633u);
  // Runs to 40, so the closing entry is compared as well as the twenty shared fonts.
  for (int i = 20; i < 41; ++i) EXPECT_EQ(type3[i], type1[i]) << i;
  EXPECT_EQ(other, (std::vector<std::pair<UINT, int>>{{20108u, 40}}));
}

TEST(ControlBox, DialogRectGrowsByTheFrameAndLosesTheStatusBarOnTheLargerBoxes) {
  const int fx = GetSystemMetrics(SM_CXDLGFRAME);
  const int fy = GetSystemMetrics(SM_CYDLGFRAME);
  RECT one{10, 20, 110, 220};
  // Runs under type 1, where the rectangle only grows and no status bar is taken off.
  FitDialogRect(&one);
  EXPECT_EQ(one.left, 10 - fx);
  EXPECT_EQ(one.top, 20 - fy);
  EXPECT_EQ(one.right, 110 + fx);
  EXPECT_EQ(one.bottom, 220 + fy);
  // Lasts to the end of the test, so the colour check below is made under type 2 as well.
  CControlBoxType type(2);
  RECT two{10, 20, 110, 220};
  FitDialogRect(&two);
  // The 27 is type 2's status bar height of 26 plus one.
  EXPECT_EQ(two.bottom, 220 + fy - 27);
  EXPECT_EQ(GetDialogBackColour(), 0xC0C0C0u);
}

TEST(Platform, FoldersLieBelowTheRootOnTheHostPathMap) {
  // The root is shared by the whole process, so the earlier value is kept and put back once the
  // paths are checked.
  const std::string saved = GetRootFolder();
  SetRootFolder("\\JXData");
  EXPECT_EQ(GetDiskFolder(), "\\JXData\\_Disk");
  EXPECT_EQ(GetInternalDiskFolder(), GetDiskFolder());
  EXPECT_EQ(GetStorageCardFolder(), "\\JXData\\_Storage Card");
  EXPECT_EQ(GetRemovableCardFolder(), GetStorageCardFolder());
  SetRootFolder(saved);
  // Zero counts as a known figure, so the checks below fail if the call leaves either variable
  // untouched.
  ULONGLONG available = 0, total = 0;
  // The call succeeds even though the figures are unknown, so its result alone does not say
  // whether they can be used.
  EXPECT_TRUE(GetStorageSpace(&available, &total));
  EXPECT_FALSE(IsStorageSpaceAvailable(available));
  EXPECT_FALSE(IsStorageSpaceAvailable(total));
  EXPECT_TRUE(IsStorageSpaceAvailable(1234));
}

class PlatformFolderTest : public host::testing::CTempRootTest {};

TEST_F(PlatformFolderTest, TheCardFolderIsFoundWhateverItsCaseOnDisk) {
  // Written with a lower-case folder name, while GetStorageCardFolder spells it "_Storage Card".
  // Opening the file works only if the lookup ignores case.
  WriteHost("JXData/_storage card/Logs/a.txt", "on the card");
  SetRootFolder("\\JXData");
  const std::string path = GetStorageCardFolder() + "\\Logs\\a.txt";
  // The path is already a complete string, so the root can be reset before the file is opened.
  SetRootFolder("");
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // An ASSERT stops the test here, so the read below is not tried on an invalid handle.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char text[32] = {};
  DWORD read = 0;
  // Reading one byte less than the buffer holds keeps the last zero in place, which the string
  // comparison needs as terminator.
  EXPECT_TRUE(ReadFile(file, text, sizeof text - 1, &read, nullptr));
  EXPECT_STREQ(text, "on the card");
  CloseHandle(file);
}

TEST(Platform, AMissingStringResourceIsLoggedWithItsId) {
  // Has to exist before the lookup so that the trace line is captured.
  CTraceCapture capture;
  EXPECT_EQ(LoadResourceString(987654), "*** STRING MISSING ***");
  EXPECT_TRUE(capture.Contains(" FATAL - ResourceId missing id=987654\r\n"));
}

TEST(Platform, LaunchProcessReportsAStartThatFailed) {
  // A program that cannot be started must show in the return value, since the caller gets no other
  // sign of it here.
  EXPECT_FALSE(LaunchProcess("/nonexistent/program", "program"));
  EXPECT_TRUE(LaunchProcess("/bin/true", "true"));
}

TEST(Platform, PriorityLevelsBelow248CountAs248) {
  // Starts from normal priority, so the refused requests below can be shown to leave the thread's
  // priority unchanged.
  EXPECT_EQ(SetThreadPriorityLevel(GetCurrentThread(), 251), TRUE);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  // 248 and 100 both ask for priority 3, which the system refuses alike.
  EXPECT_EQ(SetThreadPriorityLevel(GetCurrentThread(), 100), SetThreadPriorityLevel(GetCurrentThread(), 248));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(GetTimeCriticalThreadPriority(), 101);
}

// Gives each test a registry hive below its own temporary root and a cleared input state, so
// neither stored values nor key presses carry over from one test to the next.
class KeyboardSwitchTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the hive path is built from m_root.
    CTempRootTest::SetUp();
    host::SetRegistryHivePath(m_root + "/Registry/hive.db");
    host::ResetInputState();
  }
  void TearDown() override {
    // The hive is closed and its path cleared before the base class tears down, so no open hive
    // remains in the temporary root.
    host::CloseRegistryHive();
    host::SetRegistryHivePath("");
    host::ResetInputState();
    CTempRootTest::TearDown();
  }
  void SetBinary(const char* name, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    // Creates the key when it is missing and opens it otherwise, so a test can call the helpers
    // repeatedly. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Quenrix\\KelvorHAL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }
  void SetDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Quenrix\\KelvorHAL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    // Stores exactly four bytes, the size Load demands before it accepts a single switch value.
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // Key words of seven switches, little-endian.
  static std::vector<BYTE> Words(std::initializer_list<WORD> words) {
    std::vector<BYTE> bytes;
    for (WORD w : words) {
      // Low byte first, as Load puts them together: 0x8042 is stored as 0x42, 0x80.
      bytes.push_back(static_cast<BYTE>(w & 0xFF));
      bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    return bytes;
  }
};

TEST_F(KeyboardSwitchTest, TheScanCodeTableConfiguresOnlyWithExactlyFourteenBytes) {
  {
    CKeyboardSwitches none;
    // Each step uses a new object, because a second Load on the same one would return its cached
    // answer.
    EXPECT_FALSE(none.Load());  // no key
  }
  SetBinary("KeyboardSwitches_ScanCodes", Words({0x41, 0x42, 0x43, 0x44, 0x45, 0x46}));  // 12 bytes
  {
    CKeyboardSwitches shortTable;
    // Twelve bytes fill words 0 to 5 but miss the required 14, so the switches stay off and states
    // read unknown.
    EXPECT_FALSE(shortTable.Load());
    EXPECT_EQ(shortTable.GetState(0), CKeyboardSwitches::kUnknown);
  }
  // Only the low 16 bits count, so 0x12340047 gives the key word 0x0047.
  SetDword("KeyboardSwitches_SW6", 0x12340047);
  {
    CKeyboardSwitches oneSwitch;
    // One single value is enough to configure the whole set, and the words from the short table
    // then count too. That is why switch 0 still has 0x0041.
    EXPECT_TRUE(oneSwitch.Load());
    EXPECT_EQ(oneSwitch.GetKeyWord(6), 0x0047);
    EXPECT_EQ(oneSwitch.GetKeyWord(0), 0x0041);
  }
  SetBinary("KeyboardSwitches_ScanCodes", Words({0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}));
  CKeyboardSwitches full;
  EXPECT_TRUE(full.Load());
  EXPECT_EQ(full.GetKeyWord(5), 0x0046);
}

TEST_F(KeyboardSwitchTest, StatesFollowTheKeysByMode) {
  // Switch 0 toggles on A, switch 1 is momentary on B, switch 2 is C on / D off, switch 3 unwired.
  SetBinary("KeyboardSwitches_ScanCodes", Words({0x0041, 0x8042, 0x4443, 0x0000, 0, 0, 0}));
  CKeyboardSwitches switches;
  ASSERT_TRUE(switches.Load());
  switches.Initialise();
  // A key word of 0 means not wired, which reads as unknown and not as off.
  EXPECT_EQ(switches.GetState(3), CKeyboardSwitches::kUnknown);
  // Valid indexes run from 0 to 6, so 7 is the first one out of range.
  EXPECT_EQ(switches.GetState(7), CKeyboardSwitches::kUnknown);

  BYTE keys[256] = {};
  // The low bit of a key's state is its toggle; a key held down would have 0x80 set.
  keys[0x41] = 0x01;  // A toggled on
  SetKeyboardState(keys);
  EXPECT_EQ(switches.GetState(0), CKeyboardSwitches::kOn);
  keys[0x41] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(switches.GetState(0), CKeyboardSwitches::kOff);

  EXPECT_EQ(switches.GetState(1), CKeyboardSwitches::kOff);
  host::InjectKey(0x42, true);
  EXPECT_EQ(switches.GetState(1), CKeyboardSwitches::kOn);
  host::InjectKey(0x42, false);

  // Neither key of the pair has been pressed yet, which is the middle position.
  EXPECT_EQ(switches.GetState(2), CKeyboardSwitches::kMiddle);
  host::InjectKey(0x44, true);
  EXPECT_EQ(switches.GetState(2), CKeyboardSwitches::kOff);
  host::InjectKey(0x44, false);
}

// A switch held in one position reads that position on every poll, and a press that came and
// went between two polls is still seen once.
TEST_F(KeyboardSwitchTest, AHeldSwitchKeepsItsPositionFromPollToPoll) {
  // Switch 0 momentary on B, switch 1 C on / D off.
  SetBinary("KeyboardSwitches_ScanCodes", Words({0x8042, 0x4443, 0, 0, 0, 0, 0}));
  CKeyboardSwitches switches;
  ASSERT_TRUE(switches.Load());
  switches.Initialise();
  host::InjectKey(0x42, true);
  host::InjectKey(0x44, true);
  // The first read uses up the "pressed since the last query" bit. The second and third can see
  // the held keys only through the high bit.
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_EQ(switches.GetState(0), CKeyboardSwitches::kOn) << poll;
    EXPECT_EQ(switches.GetState(1), CKeyboardSwitches::kOff) << poll;
  }
  host::InjectKey(0x44, false);
  host::InjectKey(0x43, true);
  // Key 0x44 was released and its press already read in the loop, so only the on key counts.
  EXPECT_EQ(switches.GetState(1), CKeyboardSwitches::kOn);
  EXPECT_EQ(switches.GetState(1), CKeyboardSwitches::kOn);
  host::InjectKey(0x43, false);
  // Both keys are up and both presses were used up by earlier reads, so nothing is left to report
  // but the middle.
  EXPECT_EQ(switches.GetState(1), CKeyboardSwitches::kMiddle);

  LONG state = 0;
  // GetState does not touch the last state, so the first Poll still compares with unknown and
  // reports a change. The outputs passed as null are skipped.
  ASSERT_TRUE(switches.Poll(0, &state, nullptr, nullptr));
  EXPECT_EQ(state, CKeyboardSwitches::kOn);
  EXPECT_FALSE(switches.Poll(0, &state, nullptr, nullptr));  // still held: no change
  host::InjectKey(0x42, false);
  EXPECT_TRUE(switches.Poll(0, &state, nullptr, nullptr));
  EXPECT_EQ(state, CKeyboardSwitches::kOff);
  host::InjectKey(0x42, true);
  // The key is up again by the next poll, yet its press bit is still set, so the tap reads as on.
  host::InjectKey(0x42, false);  // a tap between two polls
  EXPECT_TRUE(switches.Poll(0, &state, nullptr, nullptr));
  EXPECT_EQ(state, CKeyboardSwitches::kOn);
  // The previous poll used up the press bit, so this one sees the key up. One tap thus gives two
  // changes, on and then off.
  EXPECT_TRUE(switches.Poll(0, &state, nullptr, nullptr));
  EXPECT_EQ(state, CKeyboardSwitches::kOff);
}

TEST_F(KeyboardSwitchTest, APollReportsAChangeOnce) {
  SetBinary("KeyboardSwitches_ScanCodes", Words({0x0041, 0, 0, 0, 0, 0, 0}));
  CKeyboardSwitches switches;
  ASSERT_TRUE(switches.Load());
  switches.Initialise();
  LONG state = 0;
  std::vector<bool> flags;
  WORD changed = 0;
  // Initialise left the last state unknown (7), so even a switch that is off reports a change on
  // the first poll.
  ASSERT_TRUE(switches.Poll(0, &state, &flags, &changed));
  EXPECT_EQ(state, CKeyboardSwitches::kOff);
  EXPECT_EQ(changed, 1);
  // Off is state 1, so the second of the seven flags is set.
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false, false, false, false, false}));
  EXPECT_FALSE(switches.Poll(0, &state, &flags, &changed));
  // An unchanged poll appends nothing, so the vector keeps the seven flags of the first change.
  EXPECT_EQ(flags.size(), 7u);
  BYTE keys[256] = {};
  keys[0x41] = 0x01;
  SetKeyboardState(keys);
  EXPECT_TRUE(switches.Poll(0, &state, &flags, &changed));
  EXPECT_EQ(state, CKeyboardSwitches::kOn);
  // The second change appends seven more flags after the first seven. On is state 3, so its flag
  // stands at index 10.
  EXPECT_TRUE(flags[7 + 3]);
  EXPECT_FALSE(switches.Poll(0, &state, &flags, &changed));
}

}  // namespace

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/Beeper.h"
#include "SharedLib/testing/PublishedMessages.h"

namespace {

// Expects three beeper messages in order: one click for the first key, the published pattern and
// the stop. Any extra click would shift the later entries and fail the count.
TEST(Platform, KeyPressesRetrievedOnTheHookedThreadClick) {
  CPublishedMessages<CBeeperMessage> recorder;
  EnableKeyClick(true);
  EnableKeyClick(true);  // still one hook: one click per key
  // Posted to the thread itself, as the click comes when the hooked thread retrieves the message
  // and not when it is posted.
  PostThreadMessage(GetCurrentThreadId(), WM_KEYDOWN, 0x41, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_KEYUP, 0x41, 0);
  MSG message;
  // Retrieving the messages is the whole point here, so the loop body stays empty. It also drains
  // the queue before the click is switched off.
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  EnableKeyClick(false);
  // This key press comes after the click was switched off and must add no message.
  PostThreadMessage(GetCurrentThreadId(), WM_KEYDOWN, 0x42, 0);
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  const BYTE pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PublishBeep(pattern, 5, 9);
  PublishBeepStop();

  const auto beeps = recorder.Messages();
  // An ASSERT, because the checks below index the first three entries.
  ASSERT_EQ(beeps.size(), 3u);
  // The key click: command 2 with a pattern that begins 255, 0. The key release added no message
  // of its own.
  EXPECT_EQ(beeps[0].m_bCommand, 2);
  EXPECT_EQ(beeps[0].m_abPattern[0], 255);
  EXPECT_EQ(beeps[0].m_abPattern[1], 0);
  // The second and third arguments of PublishBeep arrive as command 5 and value 9.
  EXPECT_EQ(beeps[1].m_bCommand, 5);
  EXPECT_EQ(beeps[1].m_abPattern[7], 8);
  EXPECT_EQ(beeps[1].m_bValue, 9);
  EXPECT_EQ(beeps[1].m_bFlag, 0);
  // The stop is command 0 with the flag set, while the pattern message before it has the flag
  // clear.
  EXPECT_EQ(beeps[2].m_bCommand, 0);
  EXPECT_EQ(beeps[2].m_bFlag, 1);
  EXPECT_EQ(GetBeeperVolumeSteps(), 3);
}

}  // namespace

TEST(Layout, LoadImageListOfAMissingBitmapLeavesTheListEmpty) {
  CImageList list;
  // Starts with a real image list, so that the null handle checked below proves a release and not
  // just an object that was never filled.
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24, 1, 1));
  EXPECT_FALSE(LoadImageList(&list, 987654, 16, 4, RGB(255, 0, 255), 0));
  EXPECT_EQ(list.GetSafeHandle(), nullptr) << "the earlier list was released";
  // A null list is refused before anything is loaded.
  EXPECT_FALSE(LoadImageList(nullptr, 987654, 16, 4, RGB(255, 0, 255), 0));
}
