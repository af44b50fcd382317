/*
 * Checks the parser through its public face: each test builds a CAppCommandLine from a raw line or
 * an argv array and reads the getters back. Most single-option rules sit in one table of lines and
 * predicates, while refused names, argv input and unknown switches have tests of their own.
 * Building the object has effects outside it, namely trace output and the keypad surround name, so
 * some tests set up a capture or save the old name before they construct it.
 */
#include "Kavren/app/AppCommandLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/KeypadSurroundName.h"

namespace kavren {
namespace {

// The backslash before the closing quote of "\My Data\" does not escape it, so the word ends
// there. The bare pair of quotes yields an empty word, and the line break separates words as a
// blank does.
TEST(AppCommandLineTest, WordsAreSplitAtBlanksOutsideQuotes) {
  // Quotes group and are dropped; a backslash is an ordinary character.
  EXPECT_EQ((std::vector<std::u16string>{u"Kavren.exe", u"-datadir", u"\\My Data\\", u"", u"ab cd", u"x"}),
            CAppCommandLine::SplitWords(u"Kavren.exe\t-datadir \"\\My Data\\\" \"\"  a\"b c\"d\r\nx"));
}

TEST(AppCommandLineTest, Options) {
  using Check = std::function<bool(const CAppCommandLine&)>;
  // Each case pairs a full command line, program word included, with a predicate on the parsed
  // result. A new rule needs only a new row.
  const struct {
    const char16_t* line;
    Check check;
  } kCases[] = {
      {u"k -datadir \\Data\\/\\", [](auto& c) { return c.GetDataFolder() == "\\Data"; }},
      {u"k -datadir=/Data//", [](auto& c) { return c.GetDataFolder() == "/Data"; }},
      {u"k -server host:5000", [](auto& c) { return c.GetServerHost() == "host" && c.GetServerPort() == 5000; }},
      {u"k -server host", [](auto& c) { return c.GetServerHost() == "host" && c.GetServerPort() == 0; }},
      {u"k -server host:port", [](auto& c) { return c.GetServerHost() == "host" && c.GetServerPort() == 0; }},
      {u"k -server a:1:2", [](auto& c) { return c.GetServerHost() == "a" && c.GetServerPort() == 0; }},
      {u"k -server ::h::7", [](auto& c) { return c.GetServerHost() == "h" && c.GetServerPort() == 7; }},
      {u"k -server 10.0.0.1:49.6", [](auto& c) { return c.GetServerPort() == 50; }},
      // An option as the argument of one that needs one: the first is missing its argument.
      {u"k -server -canusb", [](auto& c) { return c.GetServerHost().empty() && c.IsCANOverUSB(); }},
      {u"k -server", [](auto& c) { return c.GetServerHost().empty(); }},
      {u"k -m", [](auto& c) { return !c.IsManager() && !c.IsMemoryTest(); }},
      {u"k -s x", [](auto& c) { return !c.IsSurround() && c.GetServerHost().empty(); }},
      {u"k -ma", [](auto& c) { return c.IsManager(); }},
      {u"k /manager", [](auto& c) { return c.IsManager(); }},
      {u"k --manager", [](auto& c) { return !c.IsManager(); }},
      {u"k manager", [](auto& c) { return !c.IsManager(); }},
      {u"k -Manager", [](auto& c) { return !c.IsManager(); }},
      {u"k -3dtraining=1", [](auto& c) { return !c.IsThreeDTraining(); }},
      {u"k -3d -jxo", [](auto& c) { return c.IsThreeDTraining() && c.IsJxoMode(); }},
      {u"k -memtest \"C:\\d\\a.jxl\" -canusb",
       [](auto& c) { return c.IsMemoryTest() && c.GetMemoryTestArgument() == "C:\\d\\a.jxl" && c.IsCANOverUSB(); }},
      {u"k -surround Unit7", [](auto& c) { return c.IsSurround() && c.GetSurroundName() == "Unit7"; }},
      {u"k -resources French.qres", [](auto& c) { return c.GetResourceName() == "French.qres"; }},
      // The argument is the text after the first "=".
      {u"k -resources=a=b", [](auto& c) { return c.GetResourceName() == "a=b"; }},
      {u"k -unknown -manager", [](auto& c) { return c.IsManager(); }},
      // The first word is the program, never an option.
      {u"-manager", [](auto& c) { return !c.IsManager(); }},
  };
  for (const auto& c : kCases) {
    // Copies the UTF-16 text unit by unit into a narrow string to label a failure, which is enough
    // because the table's lines are plain ASCII.
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    EXPECT_TRUE(c.check(CAppCommandLine(c.line)));
  }
}

// The lines cover a backslash path, a slash path, the "=" form, a drive colon and a bare "..".
// "/lib/evil.so" does reach the name check, because Parse turns away only a following word that
// starts with a dash.
TEST(AppCommandLineTest, AResourceNameThatIsAPathIsRefused) {
  for (const char16_t* line : {u"k -resources ..\\..\\evil.so", u"k -resources /lib/evil.so", u"k -resources=a/b",
                               u"k -resources C:x", u"k -resources .."}) {
    // The capture has to exist before the object is built, since the warning is written during
    // construction.
    CTraceCapture capture;
    EXPECT_EQ("", CAppCommandLine(line).GetResourceName());
    EXPECT_TRUE(capture.Contains("is no plain resource name: ignored"));
  }
}

TEST(AppCommandLineTest, ArgumentsAsTheProcessGotThem) {
  // The constructor below overwrites this toolkit setting, so the old value is read first and put
  // back at the end.
  const std::string previousSurround = GetKeypadSurroundName();
  // The folder holds a blank and no quotes: argv words are taken whole and are not split again.
  // Its trailing slash is still removed.
  const char* argv[] = {"Kavren", "-datadir", "/srv/paving root/", "-surround", "Cab"};
  const CAppCommandLine line(5, argv);
  EXPECT_EQ("/srv/paving root", line.GetDataFolder());
  EXPECT_EQ("Cab", line.GetSurroundName());
  EXPECT_EQ("Cab", GetKeypadSurroundName()) << "the toolkit's keypad surround is given the name";
  SetKeypadSurroundName(previousSurround);
}

// The words that name no option, or several, are kept as given for the start-up to name; an
// option that is only used wrongly is not among them.
TEST(AppCommandLineTest, WordsNamingNoOptionAreKeptAsUnknownSwitches) {
  // Four words are unknown: a misspelling, a prefix shared by "-manager" and "-memtest", a slash
  // word and a double dash. "-3dtraining=1" is a known option with an unwanted value, and "plain"
  // is the argument of "-datadir", so neither is listed.
  const CAppCommandLine line(u"k -3dtrainig -m /bogus --manager -3dtraining=1 -datadir plain");
  EXPECT_EQ(line.GetUnknownSwitches(), (std::vector<std::string>{"-3dtrainig", "-m", "/bogus", "--manager"}));
  EXPECT_EQ(line.GetUnknownSwitchesText(), "-3dtrainig -m /bogus --manager");
  // A shortened form that fits one entry alone counts as known.
  EXPECT_TRUE(CAppCommandLine(u"k -man -3dtraining").GetUnknownSwitches().empty());
}

}  // namespace
}  // namespace kavren
