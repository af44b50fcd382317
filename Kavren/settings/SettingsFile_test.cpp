/*
 * Saves and loads the settings store through files under a temporary root and checks the file
 * text, the keys that come back and the log lines. The fixture owns one store at a time; NewStore
 * swaps it for an empty one, so a following load shows what the file alone brings back. The paving
 * key handles are program-wide, which is why they are released before their store goes. The tests
 * cover the plain round trip first, then damaged and older files, and last the backup, two threads
 * saving at once and masked values. Two tests run xmllint, which must be on the search path.
 */
#include "Kavren/settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Kavren/settings/KeyAttributes.h"
#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "settings/KeyText.h"

namespace kavren {
namespace {

// Binary mode keeps the CR LF line ends, which the byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string, so a test that relies on the content should check for
// that first.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The store sits behind a pointer so that a test can replace it halfway through. References got
// from Store() end with the next NewStore().
class SettingsFileTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("_Disk/Persist");
    m_pStore = std::make_unique<store::CAppSettings>();
  }
  void TearDown() override {
    // The handles are released while the store passed to the call still exists; the base class
    // then clears up the temporary root.
    ReleasePavingKeys(*m_pStore);
    CTempRootTest::TearDown();
  }
  store::CAppSettings& Store() { return *m_pStore; }
  // A fresh store for the next load, the way a new run starts.
  void NewStore() {
    // Must come before the assignment below, which destroys the old store while the program-wide
    // handles would still be bound to it.
    ReleasePavingKeys(*m_pStore);
    m_pStore = std::make_unique<store::CAppSettings>();
  }
  // name -> attribute text and value, of every saved key.
  std::map<std::string, std::string> SavedKeys() {
    std::map<std::string, std::string> keys;
    // These two patterns match the two roots that go into the file. A key elsewhere, such as
    // "Temp.Scratch", would be missing after a load and would spoil a before-and-after comparison.
    for (const char* pattern : {"Machine.*", "Display.*"})
      for (const store::CKeyIDBase& key : Store().FindKeys(pattern))
        keys[key.GetName()] = store::FormatKeyText(key, store::LATEST_REVISION);
    return keys;
  }
  // Names the same file that the tests reach from the host side as
  // "_Disk/Persist/Settings.persist".
  std::string Path() const { return GetSettingsPersistPath(""); }

  std::unique_ptr<store::CAppSettings> m_pStore;
};

TEST_F(SettingsFileTest, PathsOfTheFileAndItsPreviousCopy) {
  EXPECT_EQ(GetDiskFolder() + "\\Persist\\Settings.persist", GetSettingsPersistPath(""));
  EXPECT_EQ(GetDiskFolder() + "\\Persist\\OldSettings.persist", GetSettingsPersistPath("Old"));
}

TEST_F(SettingsFileTest, ElementNamesFollowTheUnderscoreRuleAndEncodeWhatIsNoName) {
  // Two schemes are covered. A leading digit or underscore only gets one more underscore in front:
  // "2D" becomes "_2D". A name with a character that XML does not allow at its place gets the "_Q"
  // mark, and then its special bytes become an underscore and two hex digits: in "x_y z" the
  // underscore is 5F and the blank 20, giving "_Qx_5Fy_20z". The escape works on UTF-8 bytes, so
  // the one letter "ü" takes two escapes, C3 and BC.
  const struct {
    const char* component;
    const char* element;
  } kCases[] = {
      {"Units", "Units"},
      {"BrenmarkSF5B_C", "BrenmarkSF5B_C"},
      {"2D", "_2D"},
      {"_Hidden", "__Hidden"},
      {"Mould 1", "_QMould_201"},
      {"a<b&c'd", "_Qa_3Cb_26c_27d"},
      {"x_y z", "_Qx_5Fy_20z"},
      {"-lead", "_Q_2Dlead"},
      {"", "_Q"},
      {"Süd", "_QS_C3_BCd"},
  };
  // Both directions are checked from the same row, so a change to the encoder that the decoder
  // does not follow fails here. The empty name must come back too, from the bare "_Q".
  for (const auto& c : kCases) {
    EXPECT_EQ(c.element, EncodeElementName(c.component)) << c.component;
    EXPECT_EQ(c.component, DecodeElementName(c.element)) << c.element;
  }
}

TEST_F(SettingsFileTest, SmallStoreIsWrittenByteForByte) {
  store::CKeyID<int> distance, speed, hidden;
  distance.Initialise(Store(), "Display.Units.Distance", NumberKey(0, 0, 5));
  speed.Initialise(Store(), "Display.Units.Speed", NumberKey(0, 0, 1));
  hidden.Initialise(Store(), "Machine.Test._Hidden", NumberKey(0));
  // The key is declared with 0 and then set to -3, so the file has to carry a value that differs
  // from the default.
  hidden.SetValue(-3, nullptr);
  store::CKeyID<double> value;
  value.Initialise(Store(), "Machine.Test.2D.Value", NumberKey(kNoValue, 0, 10));
  store::CKeyID<std::string> mould;
  mould.Initialise(Store(), "Machine.CurbMachine.CurrentMoldName", DefaultKeyAttributes());
  // The markup characters and the quote must be escaped inside an attribute that is itself in
  // single quotes.
  mould.SetValue("Mould <1> & 'B'", nullptr);
  store::CKeyID<C3DCoord> point;
  point.Initialise(Store(), "Machine.CurbMachine.Molds.Mould 1.Point1", CoordKeyAttributes(0, 0, 0));
  point.SetValue(C3DCoord{1.5, -2, kNoValue}, nullptr);
  // Outside both saved roots: not written.
  store::CKeyID<int>().Initialise(Store(), "Temp.Scratch", NumberKey(1));

  const std::string expected = ReadFixture("SmallSettings.persist");
  // Stops on a missing fixture, which would otherwise show up as a confusing difference from an
  // empty text.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected, FormatSettingsFile(Store(), Store().GetRevision()));

  // And it reads back as it was.
  NewStore();
  WriteHost("_Disk/Persist/Settings.persist", expected);
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  store::CKeyID<C3DCoord> loaded;
  // Find, unlike Initialise, does not declare the key, so these lookups succeed only if the load
  // itself put the names into the new store.
  ASSERT_TRUE(loaded.Find(Store(), "Machine.CurbMachine.Molds.Mould 1.Point1"));
  EXPECT_EQ((C3DCoord{1.5, -2, kNoValue}), loaded.GetValue());
  EXPECT_EQ("Mould <1> & 'B'", GetPavingKeys().KerbCurrentMoldName.GetValue());
  store::CKeyID<int> loadedHidden;
  ASSERT_TRUE(loadedHidden.Find(Store(), "Machine.Test._Hidden"));
  EXPECT_EQ(-3, loadedHidden.GetValue());
  store::CKeyID<double> loadedValue;
  ASSERT_TRUE(loadedValue.Find(Store(), "Machine.Test.2D.Value"));
  // The "no value" number has to survive the trip through text exactly, as a default here and as
  // one coordinate of the point above.
  EXPECT_EQ(kNoValue, loadedValue.GetValue());
}

TEST_F(SettingsFileTest, SaveAndLoadGiveBackEveryMachineAndDisplayKey) {
  DeclareKeys(Store());
  CPavingKeys& k = GetPavingKeys();
  // The values from here on are picked to be awkward in a text file: both kinds of quotes, an
  // empty string, letters outside ASCII, the "no value" number, magnitudes near the limit of a
  // double, and an enumeration value given as a plain 9.
  k.MachineName.SetValue("Bob's paver & <kerb> \"7\"", nullptr);
  k.LastDesign.SetValue("", nullptr);
  k.CurrentDesign.SetValue("Straße – 東京 \u00e9.dxf", nullptr);
  k.YawCompassSerialPort.SetValue("COM3:", nullptr);
  k.PaverScreedWidth.SetValue(kNoValue, nullptr);
  k.PaverLeftBenchPointHeight.SetValue(-1999.125, nullptr);
  k.VECOffset.SetValue(1e300, nullptr);
  k.SelectionCoord.SetValue(C3DCoord{1e308, 2.5, -3}, nullptr);
  k.InfoLines[eInfoTextView1][3].Set(static_cast<EInfoScreenDisplayLineType>(9), nullptr);
  k.KerbMachineModel.Set(eVarnetV10, nullptr);
  CMold mould("Mould <2> & 'wet'");
  mould.Initialise(Store());
  mould.MoldExit.SetValue(C3DCoord{0.25, -0.5, 0.125}, nullptr);
  // Names the mould declared above as the current one. The working copy check after the load
  // depends on the two names being the same.
  k.KerbCurrentMoldName.SetValue("Mould <2> & 'wet'", nullptr);

  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  EXPECT_NE("", k.LastSettingsSaveTime.GetValue());
  // Taken after the save, because the save itself sets LastSettingsSaveTime; a snapshot from
  // before it would differ from what the load brings back.
  const std::map<std::string, std::string> saved = SavedKeys();
  // The exit code 0 means that a second, independent parser also finds the file well-formed.
  EXPECT_EQ(0, std::system(("xmllint --noout '" + Host("_Disk/Persist/Settings.persist") + "'").c_str()));

  NewStore();
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  EXPECT_EQ(saved, SavedKeys());
  // The installed mould is back in the working copy, and the controller sets follow the model.
  EXPECT_EQ((C3DCoord{0.25, -0.5, 0.125}), GetMoldWorkingCopy().MoldExit.GetValue());
  EXPECT_EQ(GetPavingKeys().KerbSlopeVarnetV10.Gain.GetIndex(), GetPavingKeys().CurrentSlope.Gain.GetIndex());
}

TEST_F(SettingsFileTest, LoadResultsAndWhatTheyLog) {
  const struct {
    const char* what;
    const char* content;  // null: no file
    bool result;
    const char* logged;
    int brightness;
  } kCases[] = {
      {"no file", nullptr, false, "No settings file", 15},
      {"not XML", "<ZVKR.Settings><Data>", false, "(line 1, col 16)", 15},
      {"a wrong end tag", "<ZVKR.Settings>\r\n    <Data>\r\n    </Date>\r\n</ZVKR.Settings>", false, "(line 3, col 5)",
       15},
      {"another root", "<Settings><Data/></Settings>", false, "Invalid XML structure", 15},
      {"no element", "<!-- nothing -->", false, "Invalid XML structure", 15},
      {"neither Data nor a tree", "<ZVKR.Settings/>", true, "All settings values follow", 15},
      {"a comment inside Data",
       "<ZVKR.Settings><Data><!-- x --><Display><Brightness type='int' value='4'/></Display></Data></ZVKR.Settings>",
       true, "All settings values follow", 4},
      {"an unknown type word",
       "<ZVKR.Settings><Data><Display><Brightness type='long' value='4'/></Display></Data></ZVKR.Settings>", true,
       "All settings values follow", 15},
      {"the older attribute names",
       "<ZVKR.Settings><Data><Display><Brightness __type__='int' __value__='6'/></Display></Data></ZVKR.Settings>",
       true, "All settings values follow", 6},
      {"a broken node tree after Data",
       "<ZVKR.Settings><Data><Display><Brightness type='int' value='5'/></Display></Data>"
       "<_ type='1' name='Root' value='none'><_ type='18' name='x' value=''/></_></ZVKR.Settings>",
       false, "Error deserializing persistent settings from", 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each row needs its own store and no file left from the row before. The result of the removal
    // is ignored, since there may be no file yet.
    NewStore();
    std::remove(Host("_Disk/Persist/Settings.persist").c_str());
    if (c.content) WriteHost("_Disk/Persist/Settings.persist", c.content);
    // Started after the set-up of the row, so it holds only what this load logs.
    CTraceCapture capture;
    EXPECT_EQ(c.result, LoadPersistentSettings(Store(), Path()));
    EXPECT_TRUE(capture.Contains(c.logged));
    // A data root without the file is new, not faulty.
    if (!c.content) {
      EXPECT_FALSE(capture.Contains("ERROR"));
    }
    // The keys are declared whatever the file held.
    EXPECT_EQ(c.brightness, GetPavingKeys().Brightness.GetValue());
    EXPECT_EQ(1, GetPavingKeys().MachineType.GetValue());
  }
}

// Loads into a store that already holds changed values, without NewStore. The file names only the
// speed: the brightness must go from 3 back to its default 15 and not stay at 3, while the speed
// takes the file's 0.
TEST_F(SettingsFileTest, ALoadStartsFromTheDefaults) {
  DeclareKeys(Store());
  GetPavingKeys().Brightness.SetValue(3, nullptr);
  GetPavingKeys().UnitsSpeed.SetValue(1, nullptr);
  WriteHost("_Disk/Persist/Settings.persist",
            "<ZVKR.Settings><Data><Display><Units><Speed type='int' value='0'/></Units></Display></Data>"
            "</ZVKR.Settings>");
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  EXPECT_EQ(15, GetPavingKeys().Brightness.GetValue());
  EXPECT_EQ(0, GetPavingKeys().UnitsSpeed.GetValue());
}

TEST_F(SettingsFileTest, ACardFileValueOutsideTheDeclaredLimitsBecomesTheDefault) {
  WriteHost("_Disk/Persist/Settings.persist", ReadFixture("MixedForms.persist"));
  CTraceCapture capture;
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  // 0.5 is the declared default and not the number in the file. The limit checked next must still
  // be the declared 1.0, so the file cannot widen the range of a key.
  EXPECT_EQ(0.5, GetPavingKeys().PaverSlope.Gain.GetValue());
  EXPECT_EQ(1.0, GetPavingKeys().PaverSlope.Gain.GetAttributes().max);
  EXPECT_TRUE(capture.Contains("AppSettings - Setting to default value for key Machine.Paver.Controller.SlopeGain"));
  // The same file's node tree is carried over beside its Data part.
  EXPECT_EQ(9, GetPavingKeys().Brightness.GetValue());
  EXPECT_EQ(44, GetPavingKeys().TamsoRadioChannel.Get());
}

TEST_F(SettingsFileTest, NodeTreeFileIsUpgradedIntoTheDeclaredKeys) {
  WriteHost("_Disk/Persist/Settings.persist", ReadFixture("LegacyNodeTree.persist"));
  CTraceCapture capture;
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  const CPavingKeys& k = GetPavingKeys();
  EXPECT_EQ(2, k.UnitsDistance.GetValue());
  // The upgrade is logged under the name the key has now. The next check makes sure that no line
  // mentions the path "Machine.Units".
  EXPECT_TRUE(capture.Contains("Upgrading settings key <Display.Units.Distance>"));
  EXPECT_FALSE(capture.Contains("Machine.Units"));
  EXPECT_EQ(1, k.PX765AutoStart.GetValue());
  EXPECT_EQ("Paver S\u00fcd", k.MachineName.GetValue());
  EXPECT_EQ((C3DCoord{1.25, -2, 3}), k.KerbInstallationBodyPoint.GetValue());
  // The second "Filters" under CurbMachine was dropped: its cut-off is not carried over.
  EXPECT_EQ(2, k.KerbPositionCutoff.GetValue());
  // The two sides are read back separately, with different numbers, so that a mix-up of left and
  // right would be seen.
  store::CKeyIDint<unsigned char> left, right;
  ASSERT_TRUE(left.Find(Store(), "Machine.Paver.ZWJ.DeviceHandler.LeftNK255.TargetID"));
  ASSERT_TRUE(right.Find(Store(), "Machine.Paver.ZWJ.DeviceHandler.RightNK255.TargetID"));
  EXPECT_EQ(12, left.Get());
  EXPECT_EQ(3, right.Get());
  // Only a group from which nothing could be used is reported. The groups checked after it did
  // supply keys and must not be named.
  EXPECT_TRUE(capture.Contains("Settings node group <Lightbar> holds no key of this program"));
  EXPECT_FALSE(capture.Contains("Settings node group <Units>"));
  EXPECT_FALSE(capture.Contains("Settings node group <Paver>"));
}

TEST_F(SettingsFileTest, DeeplyNestedNodeTreeIsRefused) {
  // Deeper than the tree reader goes, not yet as deep as the parser refuses.
  std::string text;
  for (int i = 0; i < 80; ++i) text += "<_ type='1' name='g' value='none'>";
  // As many end tags as start tags keep the text well-formed, so the load reaches the depth limit
  // and does not stop at an element left open.
  for (int i = 0; i < 80; ++i) text += "</_>";
  WriteHost("_Disk/Persist/Settings.persist", text);
  CTraceCapture capture;
  EXPECT_FALSE(LoadPersistentSettings(Store(), Path()));
  EXPECT_TRUE(capture.Contains("nested deeper than"));
}

TEST_F(SettingsFileTest, AFailedSaveSaysSoAndLeavesTheOldFile) {
  DeclareKeys(Store());
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  const std::string before = ReadHost("_Disk/Persist/Settings.persist");
  // Kept to show that a failed save does not move the save time in the store: the operator would
  // otherwise see a time for which no file exists.
  const std::string savedAt = GetPavingKeys().LastSettingsSaveTime.GetValue();
  GetPavingKeys().Brightness.SetValue(2, nullptr);
  // A folder where the temporary file must go: it cannot be written.
  MakeFolder("_Disk/Persist/Settings.persist.tmp");
  EXPECT_FALSE(SavePersistentSettings(Store(), Path()));
  EXPECT_EQ(before, ReadHost("_Disk/Persist/Settings.persist"));
  EXPECT_EQ(savedAt, GetPavingKeys().LastSettingsSaveTime.GetValue());
}

// The backup keeps the last file that loaded: a save after the file was cut in half leaves it as
// it was, and a load of the damaged file puts the backup back in its place.
TEST_F(SettingsFileTest, AFileCutInHalfNeverBecomesTheBackupAndIsRestoredFromIt) {
  // The brightness marks which save a file came from: 4 is the first, 7 the second, 9 the third.
  // The second save turns the file with 4 into the backup. Both the 7 and the 9 file are then cut
  // in half, so the load has to end with 4.
  const std::string main = "_Disk/Persist/Settings.persist";
  const std::string backup = main + ".old";
  auto cut = [&] {
    const std::string whole = ReadHost(main);
    // Half of the bytes leaves the root element without its end tag, so the text no longer parses.
    WriteHost(main, whole.substr(0, whole.size() / 2));
  };
  DeclareKeys(Store());
  GetPavingKeys().Brightness.SetValue(4, nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  GetPavingKeys().Brightness.SetValue(7, nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  const std::string good = ReadHost(backup);
  // Makes sure that the backup really is the first save before the rest of the test compares
  // against it.
  ASSERT_NE(good.find("value='4'"), std::string::npos);

  cut();
  GetPavingKeys().Brightness.SetValue(9, nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  EXPECT_EQ(good, ReadHost(backup)) << "the damaged file took the good backup's place";

  cut();
  NewStore();
  CTraceCapture capture;
  EXPECT_TRUE(LoadPersistentSettings(Store(), Path()));
  EXPECT_EQ(4, GetPavingKeys().Brightness.GetValue());
  EXPECT_TRUE(capture.Contains("does not load: restored from"));
  EXPECT_EQ(good, ReadHost(main));
  // After the restore the main file is good again, so this save may make it the backup. As it
  // equals the old backup, the content stays the same.
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  EXPECT_EQ(good, ReadHost(backup));
}

// The start moves the file away to the previous copy; the first save after it drops the backup
// of an earlier run, which is older than that copy.
TEST_F(SettingsFileTest, ASaveWithNoFileDropsAnOlderBackup) {
  DeclareKeys(Store());
  // The first save creates the file and the second turns it into the backup. Without the second
  // there would be nothing to drop.
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  std::remove(Host("_Disk/Persist/Settings.persist").c_str());
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  EXPECT_FALSE(std::filesystem::exists(Host("_Disk/Persist/Settings.persist.old")));
}

TEST_F(SettingsFileTest, SavesFromTwoThreadsEachWriteAWholeFile) {
  DeclareKeys(Store());
  // Both threads set the same key and write the same path, 20 times each. Which brightness is left
  // at the end depends on timing and is not checked; what counts is that each save succeeds and
  // the last file is whole.
  auto saveMany = [&](int brightness) {
    for (int i = 0; i < 20; ++i) {
      GetPavingKeys().Brightness.SetValue(brightness, nullptr);
      EXPECT_TRUE(SavePersistentSettings(Store(), Path()));
    }
  };
  std::thread ui(saveMany, 3), worker(saveMany, 4);
  ui.join();
  worker.join();
  NewStore();
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  EXPECT_EQ(0, std::system(("xmllint --noout '" + Host("_Disk/Persist/Settings.persist") + "'").c_str()));
}

TEST_F(SettingsFileTest, TheDeveloperAccessCodeStaysOutOfTheLog) {
  DeclareKeys(Store());
  // Both keys get the same number, so one search for its digits at the end covers them both. The
  // capture starts after the save and sees the load alone.
  GetPavingKeys().EnableDeveloperMenu.SetValue(472913, nullptr);
  GetPavingKeys().DeveloperAccessCode.SetValue(472913, nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), Path()));
  NewStore();
  CTraceCapture capture;
  ASSERT_TRUE(LoadPersistentSettings(Store(), Path()));
  EXPECT_EQ(472913, GetPavingKeys().EnableDeveloperMenu.GetValue());
  EXPECT_TRUE(capture.Contains("All settings values follow"));
  EXPECT_TRUE(capture.Contains("Display.Application.EnableDeveloperMenu = (masked)"));
  EXPECT_TRUE(capture.Contains("Display.Application.DeveloperAccessCode = (masked)"));
  EXPECT_EQ(472913, GetPavingKeys().DeveloperAccessCode.GetValue());
  // An ordinary key is still logged in full, which shows that the masking is limited to the two
  // keys and that the values were listed at all.
  EXPECT_TRUE(capture.Contains("Display.Brightness = min='0'"));
  EXPECT_FALSE(capture.Contains("472913"));
}

TEST(ManufacturerTest, NameFromTheResourcesReadOnce) {
  const struct {
    const char* text;
    int manufacturer;
    const char* product;
    bool warned;
  } kCases[] = {
      {"bRACKENTIDE", 1, "Velmantic", false},
      {"Quenrix", 0, "Quillo", false},
      {"quenrix", 0, "Quillo", false},
      {"Someone else", 0, "Quillo", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Counts how often the text is fetched. The three getters below must share a single fetch, and
    // an unknown name must be warned about once and not once per getter.
    int loads = 0;
    CManufacturer manufacturer([&] {
      ++loads;
      return std::string(c.text);
    });
    CTraceCapture capture;
    EXPECT_EQ(c.manufacturer, manufacturer.Get());
    EXPECT_EQ(c.product, manufacturer.GetProductName());
    EXPECT_EQ(c.manufacturer == 1 ? "Brackentide" : "Quenrix Systems", manufacturer.GetManufacturerName());
    EXPECT_EQ(1, loads);
    EXPECT_EQ(c.warned ? 1u : 0u, capture.Count("Defaulting to Quenrix product"));
  }
}

}  // namespace
}  // namespace kavren
