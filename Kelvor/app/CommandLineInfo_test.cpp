/*
 * Checks how a command line turns into settings, both the members of the parsed object and the
 * program-wide state some switches also write. Arguments go in through ParseCommandLine, one at a
 * time through ParseParam, or from a file through ReadArgumentFile, and whatever is not recognised
 * collects in a list that the log later names. The fixture holds one parser object per test, so
 * several Parse calls in a test build on each other. Tests that need a clean start make their own
 * object. Log checks read the captured trace, which is cleared first where parsing itself could
 * have written to it.
 */
#include "Kelvor/app/CommandLineInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/RegKey.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// Keeps the program-wide state the command line sets (control box type, jxo flag, root key
// name, trace sink) as it was before each test.
class CommandLine : public ::testing::Test {
 protected:
  // GoogleTest builds and destroys a new fixture for each test, so this also runs after a failed
  // ASSERT. Without it a test that parses -regkey or -bevlo would hand its root key name or
  // control box type to the next one.
  ~CommandLine() override {
    SetControlBoxType(1);
    SetSystemTypeFlag(false);
    GetKelvorRootKey().SetName("Kelvor");
  }
  // Puts the program name at index 0, as a real argv has it. The parser skips that entry: "Kelvor"
  // has no flag character, yet it does not turn up among the unknown switches. m_info is not reset
  // here, so a second call adds to or overrides what the first one set.
  void Parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"Kelvor"};
    argv.insert(argv.end(), args);
    m_info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  }
  // The stream is a temporary that ends with its statement, so the text is flushed and the file
  // closed before the path is handed out for parsing.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = m_folder.File(name);
    std::ofstream(path) << text;
    return path;
  }
  bool Logged(const std::string& text) const { return m_trace.Contains(text); }

  // Declared ahead of m_info, so the capture exists before the parser is built and is destroyed
  // after it.
  CTraceCapture m_trace;
  host::testing::CTemporaryFolder m_folder{"cmdline"};
  CKelvorCommandLineInfo m_info;
};

TEST_F(CommandLine, SwitchesSetTheirMembersAndValuesKeepTheirCase) {
  // Both '-' and '/' introduce a switch, and names match whatever their case.
  Parse({"-NoSplash", "/manager", "direct", "-design=\"Road A\"", "-datadir=\"/Data/Site\\\"",
         "-surface=Cut", "-regkey=Test Key", "-simexcavator", "-ixxat", "-politeui", "-jxo"});
  EXPECT_TRUE(m_info.m_bNoSplash);
  EXPECT_TRUE(m_info.m_bManager);
  EXPECT_FALSE(m_info.m_bDirect) << "an argument without a flag character is ignored";
  EXPECT_EQ(m_info.m_strDesign, "Road A");
  EXPECT_EQ(m_info.m_strDataDir, "/Data/Site") << "quotes and one trailing backslash go";
  EXPECT_EQ(m_info.m_strSurface, "Cut");
  EXPECT_EQ(m_info.m_strRegKey, "Test Key");
  // -regkey has two effects, the member and the name of the program-wide root key. The same holds
  // for -jxo below, which sets m_bJxoMode and the system type flag.
  EXPECT_STREQ(GetKelvorRootKey().GetName(), "Test Key");
  EXPECT_EQ(m_info.m_nSimMachine, 5);
  EXPECT_EQ(m_info.m_nCANAdapter, 4);
  // A switch with inverse sense: popups are allowed until -politeui clears the member.
  EXPECT_FALSE(m_info.m_bAllowPopups);
  EXPECT_TRUE(m_info.m_bJxoMode);
  EXPECT_TRUE(GetSystemTypeFlag());
}

// One switch on a fresh command line each: what it sets, and whether it counts as known. A switch
// whose value is missing is unknown, save memtest and glindor, which take an empty value.
TEST_F(CommandLine, EverySwitchOnItsOwn) {
  using Info = CKelvorCommandLineInfo;
  // A row pairs the argument with the expected verdict on it and a predicate over the parsed
  // object. The control box rows ignore the object, since their effect lies only in program-wide
  // state.
  struct Case {
    const char* arg;
    bool known;
    std::function<bool(const Info&)> holds;
  } cases[] = {
      {"-direct", true, [](const Info& i) { return i.m_bDirect; }},
      {"-NOSPLASH", true, [](const Info& i) { return i.m_bNoSplash; }},
      {"-manager", true, [](const Info& i) { return i.m_bManager; }},
      {"-virtual", true, [](const Info& i) { return i.m_bVirtualCAN; }},
      {"-normal", true, [](const Info& i) { return i.m_bNormal; }},
      {"-simdozer", true, [](const Info& i) { return i.m_nSimMachine == 1; }},
      {"-simgrader", true, [](const Info& i) { return i.m_nSimMachine == 2; }},
      {"-simqyjgrader", true, [](const Info& i) { return i.m_nSimMachine == 3; }},
      {"-simdozersingle", true, [](const Info& i) { return i.m_nSimMachine == 4; }},
      {"-simexcavator", true, [](const Info& i) { return i.m_nSimMachine == 5; }},
      {"-simjqucompactor", true, [](const Info& i) { return i.m_nSimMachine == 6; }},
      {"-setup", true, [](const Info& i) { return i.m_bSetup; }},
      {"-ontop", true, [](const Info& i) { return i.m_bOnTop; }},
      {"-lawicel", true, [](const Info& i) { return i.m_nCANAdapter == 3; }},
      {"-ixxat", true, [](const Info& i) { return i.m_nCANAdapter == 4; }},
      {"-ValueCAN3", true, [](const Info& i) { return i.m_nCANAdapter == 5; }},
      {"-jx845", true, [](const Info&) { return GetControlBoxType() == 1; }},
      {"-px795", true, [](const Info&) { return GetControlBoxType() == 2; }},
      {"-px715", true, [](const Info&) { return GetControlBoxType() == 3; }},
      {"-surround=Cab", true, [](const Info& i) { return i.m_bSurround && i.m_strSurround == "Cab"; }},
      {"-surround=", false, [](const Info& i) { return !i.m_bSurround; }},
      {"-regfile=\"x.reg\"", true, [](const Info& i) { return i.m_bRegFile && i.m_regFiles.size() == 1; }},
      {"-resources=\"Lang\"", true, [](const Info& i) { return i.m_strResources == "Lang"; }},
      {"-design=", false, [](const Info& i) { return i.m_strDesign.empty(); }},
      {"-memtest=Run1", true, [](const Info& i) { return i.m_bMemTest && i.m_strMemTest == "Run1" && i.m_bJxoMode; }},
      {"-memtest=", true, [](const Info& i) { return i.m_bMemTest && i.m_strMemTest.empty(); }},
      {"-dunits=m", true, [](const Info& i) { return i.m_bDistanceUnits && i.m_nDistanceUnits == 1; }},
      {"-xunits=%", true, [](const Info& i) { return i.m_bCrossfallUnits && i.m_nCrossfallUnits == 2; }},
      {"-xunits=", false, [](const Info& i) { return !i.m_bCrossfallUnits; }},
      {"-tunits=K", false, [](const Info& i) { return !i.m_bTemperatureUnits; }},
      {"-server=", false, [](const Info& i) { return i.m_strServer.empty(); }},
      {"-server=base:4000", true, [](const Info& i) { return i.m_strServer == "base" && i.m_nServerPort == 4000; }},
      {"-PoliteUI", true, [](const Info& i) { return !i.m_bAllowPopups; }},
      {"-allow_late_gps_right", true, [](const Info& i) { return i.m_bAllowLateGPSRight; }},
      {"-jxo", true, [](const Info& i) { return i.m_bJxoMode; }},
      {"-glindor=", true, [](const Info& i) { return !i.m_pGlindor; }},
      {"-Glindor=2c", true, [](const Info& i) { return i.m_pGlindor && i.m_pGlindor->GetThreadId() == 0x2Cu; }},
      {"-directx", false, [](const Info& i) { return !i.m_bDirect; }},
  };
  for (const Case& c : cases) {
    Info info;
    // ParseParam takes the text behind the flag character, so "-direct" goes in as "direct", with
    // the first true saying that a flag was there.
    info.ParseParam(c.arg + 1, true, true);
    EXPECT_EQ(info.GetUnknownSwitches().empty(), c.known) << c.arg;
    EXPECT_TRUE(c.holds(info)) << c.arg;
    // A fresh Info does not undo program-wide state. Without these two calls the box type set by
    // -px795, or the flag set by -jxo, would still stand when the next row is checked.
    SetControlBoxType(1);
    SetSystemTypeFlag(false);
  }
}

TEST_F(CommandLine, ArgumentsThatAreNoSwitchAreNamedInTheLog) {
  // The empty line in the file must not count as an unknown switch, while the misspelt one must be
  // reported as if it stood on the command line itself.
  const std::string file = WriteFile("args.txt", "-nosplash\n\n-simgarder\n");
  // The string behind c_str() is a temporary that lives until the end of this whole statement, so
  // the pointer stays valid throughout Parse.
  Parse({"-bogusswitch", "-simdozer", "direct", "/dunits=furlong", "-glindor=1f", "-politeui",
         ("-argfile=" + file).c_str()});
  // Names appear in the order they were met, with the file's entry in the place of -argfile. A
  // flag is written as '-' even when given as '/', so "/dunits=furlong" is listed as
  // "-dunits=furlong", while "direct" stays bare.
  EXPECT_EQ(m_info.GetUnknownSwitches(),
            (std::vector<std::string>{"-bogusswitch", "direct", "-dunits=furlong", "-simgarder"}));
  EXPECT_EQ(m_info.m_nSimMachine, 1) << "the known switches still count";
  m_info.LogCommandLine();
  EXPECT_TRUE(Logged("Unknown switches ignored: -bogusswitch direct -dunits=furlong -simgarder"));

  CKelvorCommandLineInfo known;
  // The count of 4 passed below includes the program name. A value may start with a backslash
  // without making the switch unknown.
  const char* argv[] = {"Kelvor", "-simgrader", "-datadir=\\Trial", "-jxo"};
  known.ParseCommandLine(4, argv);
  EXPECT_TRUE(known.GetUnknownSwitches().empty());
}

// The launcher's default switches count for a start with no switch of the program's own: none,
// or only misspelt ones (which are still named), never beside a known one.
TEST_F(CommandLine, TheDefaultSwitchesHoldWhenNoArgumentIsAKnownSwitch) {
  // simMachine is the code expected after the defaults were offered: 1 when -simdozer from the
  // defaults took effect, 0 or the user's own choice when they were refused.
  struct SCase {
    std::vector<const char*> args;
    bool applied;
    int simMachine;
  };
  const SCase cases[] = {
      {{}, true, 1},
      {{"-simdzoer"}, true, 1},
      {{"-simdzoer", "direct", "-dunits=furlong"}, true, 1},
      {{"-manager"}, false, 0},
      {{"-simgrader", "-bogus"}, false, 2},
  };
  for (const SCase& c : cases) {
    CKelvorCommandLineInfo info;
    std::vector<const char*> argv{"Kelvor"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const size_t unknown = info.GetUnknownSwitches().size();
    // The two spaces between the defaults are deliberate input: an empty piece between them must
    // not become an unknown switch, which the size check below would show.
    EXPECT_EQ(info.ApplyDefaultSwitches("-simdozer  -nosplash"), c.applied) << c.args.size();
    EXPECT_EQ(info.m_nSimMachine, c.simMachine) << c.args.size();
    // The splash switch comes only from the defaults in these rows, so it must follow the applied
    // flag exactly. For "-simgrader -bogus" one known switch is enough to keep it off.
    EXPECT_EQ(info.m_bNoSplash, c.applied) << c.args.size();
    EXPECT_EQ(info.GetUnknownSwitches().size(), unknown) << "the misspelt switches are still named";
  }
  // Logging comes after the defaults were applied, and both facts must still be told: the misspelt
  // switch and the defaults used in its stead.
  CKelvorCommandLineInfo misspelt;
  misspelt.ParseParam("simdzoer", true, true);
  misspelt.ApplyDefaultSwitches("-simdozer");
  misspelt.LogCommandLine();
  EXPECT_TRUE(Logged("Unknown switches ignored: -simdzoer"));
  EXPECT_TRUE(Logged("No switch of the program given: started with the default -simdozer"));
}

TEST_F(CommandLine, TargetPlatformsSetTheControlBoxAndTheDisplaySize) {
  Parse({"-bevlo"});
  EXPECT_EQ(GetControlBoxType(), 2);
  EXPECT_EQ(m_info.m_nDisplayWidth, 480);
  EXPECT_EQ(m_info.m_nDisplayHeight, 272);
  // Parsed into the same object, so this also shows that a later platform replaces the display
  // size of an earlier one: 480x272 becomes 800x480, then 480x234.
  Parse({"-wempa"});
  EXPECT_EQ(m_info.m_nDisplayWidth, 800);
  EXPECT_EQ(m_info.m_nDisplayHeight, 480);
  Parse({"-PX765"});
  EXPECT_EQ(GetControlBoxType(), 1);
  EXPECT_EQ(m_info.m_nDisplayWidth, 480);
  EXPECT_EQ(m_info.m_nDisplayHeight, 234);
}

TEST_F(CommandLine, UnitSwitches) {
  // Each word is stored as a numeric code. "rise:run" has code 0, the same number an unset field
  // could hold, so only the accompanying flag tells that crossfall units were really given.
  Parse({"-vunits=FT/min", "-tunits=f", "-gunits=%", "-sunits=1+000.00", "-xunits=rise:run"});
  EXPECT_TRUE(m_info.m_bSpeedUnits);
  EXPECT_EQ(m_info.m_nSpeedUnits, 3) << "the first word equal ignoring case";
  EXPECT_EQ(m_info.m_nTemperatureUnits, 1);
  EXPECT_EQ(m_info.m_nGradeUnits, 1);
  EXPECT_EQ(m_info.m_nStationUnits, 2);
  EXPECT_TRUE(m_info.m_bCrossfallUnits);
  EXPECT_EQ(m_info.m_nCrossfallUnits, 0);

  // "ft" sets the flag and code 2, then "yards" clears the flag and leaves the 2 behind. Code
  // using the units must therefore test the flag before it reads the number.
  Parse({"-dunits=ft", "-dunits=yards"});
  EXPECT_FALSE(m_info.m_bDistanceUnits) << "an unknown word withdraws the override";
  EXPECT_EQ(m_info.m_nDistanceUnits, 2) << "while the code keeps the earlier value";
}

TEST_F(CommandLine, ServerHostAndPort) {
  struct Case {
    const char* arg;
    const char* host;
    unsigned short port;
  } cases[] = {
      {"-server=office", "office", 2000},   {"-server=office:80", "office", 2000},
      {"-server=office:65535", "office", 2000}, {"-server=office:", "office", 2000},
      {"-server=office:x12", "office", 2000},   {"-server=office:1024", "office", 1024},
      {"-server=:5000", "", 5000},
  };
  for (const Case& c : cases) {
    CKelvorCommandLineInfo info;
    // A refused port does not spoil the host: "office:80" and "office:x12" keep "office" and fall
    // back to port 2000, whereas 1024 is taken. An empty host with a valid port is accepted as
    // given.
    info.ParseParam(c.arg + 1, true, true);
    EXPECT_EQ(info.m_strServer, c.host) << c.arg;
    EXPECT_EQ(info.m_nServerPort, c.port) << c.arg;
  }
}

TEST_F(CommandLine, MemtestRegfilesAndGlindor) {
  Parse({"-memtest", "-regfile=a.reg", "-regfile=\"B.reg\"", "-glindor=1a2b", "-glindor=FF"});
  EXPECT_FALSE(m_info.m_bMemTest) << "memtest needs its equals sign";
  // Second parse on the same object; the registry files collected by the first must survive it, as
  // the list check below shows.
  Parse({"-memtest="});
  EXPECT_TRUE(m_info.m_bMemTest);
  EXPECT_TRUE(m_info.m_strMemTest.empty());
  EXPECT_TRUE(GetSystemTypeFlag());
  // Repeated -regfile switches accumulate in order, with quotes removed and the case of the name
  // kept. A repeated -glindor instead replaces the earlier one, so FF wins over 1a2b, and its
  // value is read as hexadecimal.
  EXPECT_EQ(m_info.m_regFiles, (std::vector<std::string>{"a.reg", "B.reg"}));
  // Fatal on purpose, because the next line dereferences the pointer.
  ASSERT_TRUE(m_info.m_pGlindor);
  EXPECT_EQ(m_info.m_pGlindor->GetThreadId(), 0xFFu);
}

TEST_F(CommandLine, ArgumentFiles) {
  const std::string inner = WriteFile("inner.txt", "-ontop\n");
  // The file has to contain its own path, so the path is asked of the folder before the file
  // exists. -setup stands before the self-inclusion and -normal after it, to prove that both sides
  // are read.
  WriteFile("self.txt", "-setup\n-argfile=" + m_folder.File("self.txt") + "\n-normal\n");
  const std::string outer = WriteFile(
      "outer.txt", "-nosplash\r\nmanager\n/argfile=" + inner + "\n-argfile=" + m_folder.File("self.txt") + "\n");
  // The first line ends in "\r\n", so the carriage return must not become part of the switch name.
  // The result is true although a nested inclusion was refused; a file that cannot be found gives
  // false.
  EXPECT_TRUE(m_info.ReadArgumentFile(outer));
  EXPECT_TRUE(m_info.m_bNoSplash);
  EXPECT_FALSE(m_info.m_bManager) << "a line without a flag character is ignored";
  EXPECT_TRUE(m_info.m_bOnTop);
  EXPECT_TRUE(m_info.m_bSetup);
  EXPECT_TRUE(m_info.m_bNormal) << "reading goes on after the refused self-inclusion";
  EXPECT_TRUE(Logged("includes itself"));
  EXPECT_FALSE(m_info.ReadArgumentFile(m_folder.File("missing.txt")));
}

TEST_F(CommandLine, LogLinesOfTheSetSwitches) {
  Parse({"-bevlo", "-setup", "-dunits=usft", "-server=base:3000", "-design=Pad", "-simgrader"});
  // Drops whatever parsing wrote, so that the texts below can come only from LogCommandLine.
  m_trace.Clear();
  m_info.LogCommandLine();
  for (const char* text : {"Command line info as follows:", "Target platform: PX795", "setup", "dunits usft",
                           "server=base:3000", "design=Pad", "simgrader", "Display width: 480, height: 272"})
    EXPECT_TRUE(Logged(text)) << text;
  EXPECT_FALSE(Logged("nosplash"));
}

}  // namespace

namespace {

// The log names the set switches in its fixed order and ends with the display size.
TEST_F(CommandLine, LogLinesComeInTheirOrder) {
  const std::string args = WriteFile("args.txt", "-nosplash\n");
  Parse({"-wempa", "-jxo", "-regfile=a.reg", "-xunits=%", "-surround=Frame", "-datadir=D"});
  // Given last, yet "nosplash" from this file is expected ahead of "jxo mode": the log follows its
  // own order, not that of the arguments.
  m_info.ParseParam(("argfile=" + args).c_str(), true, true);
  m_trace.Clear();
  m_info.LogCommandLine();
  const std::vector<std::string> lines = m_trace.Lines();
  // The position only moves forward, and it stays on a matching line, so two neighbouring texts
  // may share one line but none may appear before its predecessor.
  size_t at = 0;
  for (const std::string& text :
       {std::string("Command line info as follows:"), std::string("Target platform: Wempa"), std::string("nosplash"),
        std::string("jxo mode"), std::string("regfile"), std::string("a.reg"), std::string("xunits %"),
        std::string("surround"), std::string("Frame"), std::string("datadir=D"), "argfile=" + args,
        std::string("Display width: 800, height: 480")}) {
    while (at < lines.size() && lines[at].find(text) == std::string::npos) ++at;
    // Stops at the first text not found; going on would only report every later text as missing
    // too.
    ASSERT_LT(at, lines.size()) << "missing or out of order: " << text;
  }
}

}  // namespace
