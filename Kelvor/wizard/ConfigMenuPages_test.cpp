/*
 * Checks the page builders by comparing the commands they return, in order, with lists written out
 * by hand. Small factory functions supply facts for a grader, a GNSS dozer and a 2D excavator, and
 * AllBut supplies the options. Most tests fill the facts directly; the last one goes through
 * ReadConfigMenuFacts with a test registry and real operator options, so it also covers the
 * reading step.
 */
#include "Kelvor/wizard/ConfigMenuPages.h"

#include <gtest/gtest.h>

#include <set>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"

namespace {

// Reduces items to their command ids, so a comparison catches a missing, extra or misplaced item
// without depending on texts.
std::vector<DWORD> Commands(const std::vector<SConfigMenuItem>& items) {
  std::vector<DWORD> commands;
  for (const SConfigMenuItem& item : items) commands.push_back(item.m_dwCommand);
  return commands;
}

// Every option enabled but those given, none selected.
SConfigMenuOptions AllBut(std::set<int> disabled) {
  // The set is captured by value because the options outlive this call. The text and brand
  // callbacks stay unset, so pages use the built-in English texts and unchanged ids.
  SConfigMenuOptions options;
  options.m_isEnabled = [disabled](int option) { return !disabled.count(option); };
  options.m_isSelected = [](int) { return false; };
  return options;
}

// Default facts already describe a grader: the machine type is 24, with a 2D system and no mast
// sensor or lightbar.
SConfigMenuFacts Grader() { return {}; }
// The system flags are set by hand beside the type, since the builders do not derive them from
// m_nSystemType.
SConfigMenuFacts GNSSDozer() {
  SConfigMenuFacts f;
  f.m_nMachineType = 23;
  f.m_nMastSensorType = 1;
  f.m_nLightbar = 1;
  f.m_nSystemType = 2;
  f.m_b2DSystemType = false;
  f.m_b3DSystemType = true;
  f.m_nNavigationModel = 1;
  f.m_bAutoControlsAllowed = true;
  return f;
}
// Mast and body sensor stay 0, which is what Is2DExcavatorSystem needs for this machine type.
SConfigMenuFacts Excavator2D() {
  SConfigMenuFacts f;
  f.m_nMachineType = 25;
  return f;
}

using CBuild = std::vector<SConfigMenuItem> (*)(const SConfigMenuFacts&, const SConfigMenuOptions&);

TEST(ConfigMenuPages, ItemsInOrderForTheMachineSensorsAndOptions) {
  COperatorOptions defaults{[] {
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = 24;
    machine.m_nControlBoxType = 2;
    return machine;
  }()};
  defaults.ApplyStoredForm({});
  SConfigMenuOptions operators;
  // The callbacks hold a reference to the local options object, which must live until the last
  // case has run.
  operators.m_isEnabled = [&defaults](int option) { return defaults.IsEnabled(option); };
  operators.m_isSelected = [&defaults](int option) { return defaults.IsSelected(option); };

  // The three builders have the same signature, so a function pointer lets one table cover them
  // all. Comparing the two grader configuration cases shows the effect of the options: 1685, 1203
  // and 1430 drop out because options 13, 36 and 44 are off by default.
  struct Case {
    const char* m_pszName;
    CBuild m_build;
    SConfigMenuFacts m_facts;
    SConfigMenuOptions m_options;
    std::vector<DWORD> m_commands;
  } cases[] = {
      {"grader, configuration",
       BuildConfigurationPage,
       Grader(),
       AllBut({}),
       {20288, 6063, 1685, 1917, 2073, 1203, 20569, 1430, 1431, 20070}},
      {"grader, installation", BuildInstallationPage, Grader(), AllBut({}), {20226, 20306, 5310, 20333, 20198, 1217}},
      {"GNSS dozer, configuration",
       BuildConfigurationPage,
       GNSSDozer(),
       AllBut({}),
       {20050, 20288, 20289, 3352, 237, 1685, 1201, 2073, 2488, 1699, 2032, 1203, 20569, 1430, 1431, 1393, 20070}},
      {"GNSS dozer, installation",
       BuildInstallationPage,
       GNSSDozer(),
       AllBut({}),
       {20226, 20306, 2982, 1670, 3421, 20333, 20198, 1217}},
      {"2D excavator, configuration",
       BuildConfigurationPage,
       Excavator2D(),
       AllBut({}),
       {4294, 4341, 20288, 237, 4349, 72, 1917, 2073, 1203, 20569, 1430, 1431, 20070}},
      {"2D excavator, installation",
       BuildInstallationPage,
       Excavator2D(),
       AllBut({}),
       {20226, 20306, 20522, 2025, 20333, 20198, 1217}},
      {"option 0 off: an empty configuration page", BuildConfigurationPage, GNSSDozer(), AllBut({0}), {}},
      {"option 67 off: an empty installation page", BuildInstallationPage, GNSSDozer(), AllBut({67}), {}},
      {"grader operator with the default options",
       BuildConfigurationPage,
       Grader(),
       operators,
       {20288, 6063, 1917, 2073, 20569, 1431, 20070}},
      {"grader operator: nothing to install", BuildInstallationPage, Grader(), operators, {}},
      {"dozer developer page",
       BuildDeveloperPage,
       GNSSDozer(),
       AllBut({}),
       {5, 1, 22, 3032, 1603, 2929, 2000, 1197, 2, 8, 10, 12, 14, 18, 19, 21, 23}},
  };
  for (const Case& c : cases) EXPECT_EQ(Commands(c.m_build(c.m_facts, c.m_options)), c.m_commands) << c.m_pszName;
}

// The brightness item names what it adjusts: the display (22), the lightbar (23, with a
// lightbar) and the keypad backlight (215, on a box with one); two or three of them give the
// combined text, none no item. Its command is 2073 whatever it says.
TEST(ConfigMenuPages, TheBrightnessItemNamesWhatItAdjusts) {
  // Each row switches options off and sets the two hardware facts. With 22 off and neither
  // lightbar nor keypad light, the enabled options 23 and 215 count for nothing, so no item is
  // expected.
  struct Case {
    std::set<int> disabled;
    bool lightbar, keypad;
    const char* text;  // null: no item
  } cases[] = {
      {{23, 215}, true, true, "Display Brightness"},
      {{22, 215}, true, true, "Lightbar Brightness"},
      {{22, 23}, true, true, "Keypad Backlight Brightness"},
      {{215}, true, true, "Display and Lightbar Brightness"},
      {{23}, true, true, "Display and Lightbar Brightness"},
      {{}, true, true, "Display and Lightbar Brightness"},
      {{22}, false, false, nullptr},  // the lightbar's option without a lightbar, no keypad light
      {{22, 23, 215}, true, true, nullptr},
      {{21}, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SConfigMenuFacts facts = GNSSDozer();
    facts.m_nLightbar = c.lightbar ? 1 : 0;
    facts.m_bHasKeypadBacklight = c.keypad;
    std::vector<SConfigMenuItem> found;
    for (const SConfigMenuItem& item : BuildConfigurationPage(facts, AllBut(c.disabled)))
      if (item.m_dwCommand == 2073) found.push_back(item);
    if (!c.text) {
      EXPECT_TRUE(found.empty()) << found.size();
      continue;
    }
    // ASSERT leaves the test on failure, so found[0] below is never read from an empty vector.
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(found[0].m_strText, c.text);
    EXPECT_TRUE(found[0].m_bTicked);
  }
}

TEST(ConfigMenuPages, TextsTicksAndMenuPrograms) {
  SConfigMenuFacts facts = GNSSDozer();
  facts.m_strDesignFolder = "Site A";
  facts.m_menuExecutableTexts = {"abc", "", "tool"};
  SConfigMenuOptions options = AllBut({23, 215});  // the display's brightness only
  // Only option 162 is selected, so the design item is ticked and the lightbar scale is not. The
  // brightness item is ticked regardless.
  options.m_isSelected = [](int option) { return option == 162; };
  const std::vector<SConfigMenuItem> items = BuildConfigurationPage(facts, options);
  const auto find = [&items](DWORD command) {
    for (const SConfigMenuItem& item : items)
      if (item.m_dwCommand == command) return item;
    // A missing command gives an item that cannot equal the expected one, so the comparison fails
    // cleanly instead of reading past the list.
    return SConfigMenuItem{"missing", command, false};
  };
  EXPECT_EQ(find(20050), (SConfigMenuItem{"Select Design: Site A", 20050, true}));
  EXPECT_EQ(find(2073), (SConfigMenuItem{"Display Brightness", 2073, true}));
  EXPECT_EQ(find(1201), (SConfigMenuItem{"Lightbar Scales", 1201, false}));
  // The programs before "Diagnostics"; the nameless one keeps its index without an item.
  ASSERT_GE(items.size(), 3u);
  // The nameless program adds no item, so "abc" and "tool" are neighbours just before the last
  // item, while their commands differ by 2.
  EXPECT_EQ(items[items.size() - 3], (SConfigMenuItem{"abc", kMenuExecutableCommand, true}));
  EXPECT_EQ(items[items.size() - 2], (SConfigMenuItem{"tool", kMenuExecutableCommand + 2, true}));
  EXPECT_EQ(items.back().m_dwCommand, 20070u);

  // Without a lightbar: the on-grade tolerance and no lightbar scale; "Elevation Offset" on 2D.
  SConfigMenuFacts grader = Grader();
  const std::vector<DWORD> commands = Commands(BuildConfigurationPage(grader, AllBut({})));
  EXPECT_NE(std::find(commands.begin(), commands.end(), 1917u), commands.end());
  EXPECT_EQ(std::find(commands.begin(), commands.end(), 1201u), commands.end());
  // The vertical offset comes first because a plain grader has no demonstration, design or bucket
  // item before it. Its text also shows the line break replaced by a space.
  EXPECT_EQ(BuildConfigurationPage(grader, AllBut({})).front().m_strText, "Elevation Offset");
}

TEST(ConfigMenuPages, UnitsOfferedThroughOption74OnADozerWithAMainfallSensor) {
  // Must exist before ReadConfigMenuFacts runs, which reads the machine type and the main fall
  // setting from it.
  CMachineTestRegistry registry(23);
  registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingMainFallSensor, true);
  COperatorOptions options{[] {
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = 23;
    return machine;
  }()};
  // The stored form is two leading bytes followed by one flag byte per option.
  std::vector<BYTE> stored{0x00, 0x02};
  std::vector<BYTE> flags(kOperatorOptionCount, 0);
  // Option 67 opens the page, 71 allows the Units item and 74 gives the units dialog an entry to
  // count.
  for (int id : {67, 71, 74}) flags[static_cast<size_t>(id)] = 1;
  stored.insert(stored.end(), flags.begin(), flags.end());
  options.ApplyStoredForm(stored);
  SetProgramOperatorOptions(&options);
  SConfigMenuOptions asked;
  asked.m_isEnabled = IsOperatorOptionEnabledInList;
  asked.m_isSelected = IsOperatorOptionSelectedInList;
  EXPECT_EQ(Commands(BuildInstallationPage(ReadConfigMenuFacts(), asked)), std::vector<DWORD>{20184});
  flags[74] = 0;
  // Keeps the two leading bytes and drops the old flags before the changed ones are appended.
  stored.resize(2);
  stored.insert(stored.end(), flags.begin(), flags.end());
  options.ApplyStoredForm(stored);
  // Options 67 and 71 are still on, but without 74 the units count is zero, so the item disappears
  // and the page is empty.
  EXPECT_TRUE(BuildInstallationPage(ReadConfigMenuFacts(), asked).empty());
  // The program holds a pointer to a local object, so it must be cleared before that object goes
  // out of scope.
  SetProgramOperatorOptions(nullptr);
}

}  // namespace
