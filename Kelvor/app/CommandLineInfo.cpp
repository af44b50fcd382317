/*
 * Turns command-line words, argument-file lines and a launcher's default switches into the members
 * of one settings object. All three sources go through ParseParam, which tries the switch table in
 * order and runs the action of the first match; words that match nothing are collected for the
 * log. Some actions take effect during parsing, such as setting the control box type, renaming the
 * root registry key or reading a further argument file. ApplyDefaultSwitches therefore belongs
 * after the real arguments, since it depends on whether one of them was known, and LogCommandLine
 * after both.
 */
#include "Kelvor/app/CommandLineInfo.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegKey.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// In these tables the position of a word is its unit code, used both for parsing and for logging.
// Reordering a table changes the meaning of the codes: "m" is distance code 1 only because it
// stands second.
const char* const kDistanceWords[] = {"usft", "m", "ft"};
const char* const kSpeedWords[] = {"mph", "km/h", "m/min", "ft/min", "FT/min"};
const char* const kGradeWords[] = {"rise:run", "%"};
// The empty word holds the place of code 1, so that "%" keeps code 2. FindWord skips it, so it
// cannot be chosen by a switch.
const char* const kCrossfallWords[] = {"rise:run", "", "%"};
const char* const kStationWords[] = {"10+00.00", "1000.00", "1+000.00", "1/000.00"};
const char* const kTemperatureWords[] = {"C", "F"};

// The table size is deduced from the array, so a longer table needs no change here. A code outside
// the table gives an empty string, never null, and can be passed straight to a %s format.
template <size_t N>
const char* Word(const char* const (&words)[N], int code) {
  return code >= 0 && code < static_cast<int>(N) ? words[code] : "";
}

// The code of the first word equal to value ignoring case; -1 when none is.
template <size_t N>
int FindWord(const char* const (&words)[N], const std::string& value) {
  for (size_t i = 0; i < N; ++i)
    if (*words[i] && strcasecmp(words[i], value.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

bool EqualsSwitch(const std::string& text, const char* name) { return strcasecmp(text.c_str(), name) == 0; }

// Removes every quote at both ends and leaves those inside, so ""a"b" becomes a"b. A value made
// only of quotes becomes empty; past that test a last non-quote character is certain to exist.
std::string StripQuotes(std::string value) {
  const size_t first = value.find_first_not_of('"');
  if (first == std::string::npos) return std::string();
  const size_t last = value.find_last_not_of('"');
  return value.substr(first, last - first + 1);
}

// The format must contain exactly one %s, as the shortened text is the only argument passed.
void Log(const char* format, const std::string& text) {
  // Logged texts are limited to 255 characters.
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, text.substr(0, 255).c_str());
}

}  // namespace

const char* GetDistanceUnitsWord(int code) { return Word(kDistanceWords, code); }
const char* GetSpeedUnitsWord(int code) { return Word(kSpeedWords, code); }
const char* GetGradeUnitsWord(int code) { return Word(kGradeWords, code); }
const char* GetCrossfallUnitsWord(int code) { return Word(kCrossfallWords, code); }
const char* GetStationUnitsWord(int code) { return Word(kStationWords, code); }
const char* GetTemperatureUnitsWord(int code) { return Word(kTemperatureWords, code); }

CKelvorCommandLineInfo::CKelvorCommandLineInfo()
    : m_nDisplayWidth(GetScreenWidth()), m_nDisplayHeight(GetScreenHeight()) {}

CKelvorCommandLineInfo::~CKelvorCommandLineInfo() = default;

// Reached from both jxo and memtest=; the early return keeps the system type flag from being set a
// second time.
void CKelvorCommandLineInfo::SetJxoMode() {
  if (m_bJxoMode) return;
  m_bJxoMode = true;
  SetSystemTypeFlag(true);
}

void CKelvorCommandLineInfo::SetTargetPlatform(long type) {
  SetControlBoxType(type);
  // The soft-key and screen metrics follow the control box type.
  m_nDisplayWidth = GetScreenWidth();
  m_nDisplayHeight = GetScreenHeight();
}

// One leading "-" or "/" is removed and no more, so "--direct" reaches ParseParam as "-direct" and
// ends among the unknown switches. An empty argument is safe to test, since its first character is
// the terminating zero.
void CKelvorCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool flag = arg[0] == '-' || arg[0] == '/';
    ParseParam(flag ? arg + 1 : arg, flag, i == argc - 1);
  }
}

// A whole-word switch leaves value untouched. For a prefix switch, value receives the rest of the
// text with its case kept, and an eValue switch with nothing after the "=" does not match:
// "datadir=" falls through to the unknown switches, while "memtest=" is accepted with an empty
// value.
bool CKelvorCommandLineInfo::SSwitch::Matches(const std::string& text, std::string* value) const {
  if (m_eMatch == eWord) return EqualsSwitch(text, m_pszName);
  const size_t n = strlen(m_pszName);
  if (strncasecmp(text.c_str(), m_pszName, n) != 0) return false;
  *value = text.substr(n);
  return m_eMatch == eMaybeValue || !value->empty();
}

// The switches in the order they are tried; the first that matches is applied.
using Info = CKelvorCommandLineInfo;
using Arg = const std::string&;  // the argument as typed, or the value after the prefix
// Whole-word entries compare the full text, so "simdozer" does not swallow "simdozersingle". Where
// several switches set the same member, such as the sim and CAN adapter ones, the last one given
// wins. A new entry also appears in the help text, which is built from this table.
const Info::SSwitch Info::kSwitches[] = {
    {"jx845", eWord, [](Info& i, Arg, Arg) { i.SetTargetPlatform(1); }},
    {"px765", eWord, [](Info& i, Arg, Arg) { i.SetTargetPlatform(1); }},
    {"bevlo", eWord, [](Info& i, Arg, Arg) { i.SetTargetPlatform(2); }},
    {"px795", eWord, [](Info& i, Arg, Arg) { i.SetTargetPlatform(2); }},
    {"wempa", eWord, [](Info& i, Arg, Arg) { i.SetTargetPlatform(3); }},
    {"px715", eWord, [](Info& i, Arg, Arg) { i.SetTargetPlatform(3); }},
    {"direct", eWord, [](Info& i, Arg, Arg) { i.m_bDirect = true; }},
    {"nosplash", eWord, [](Info& i, Arg, Arg) { i.m_bNoSplash = true; }},
    {"manager", eWord, [](Info& i, Arg, Arg) { i.m_bManager = true; }},
    {"virtual", eWord, [](Info& i, Arg, Arg) { i.m_bVirtualCAN = true; }},
    {"normal", eWord, [](Info& i, Arg, Arg) { i.m_bNormal = true; }},
    {"simdozer", eWord, [](Info& i, Arg, Arg) { i.m_nSimMachine = 1; }},
    {"simgrader", eWord, [](Info& i, Arg, Arg) { i.m_nSimMachine = 2; }},
    {"simqyjgrader", eWord, [](Info& i, Arg, Arg) { i.m_nSimMachine = 3; }},
    {"simdozersingle", eWord, [](Info& i, Arg, Arg) { i.m_nSimMachine = 4; }},
    {"simexcavator", eWord, [](Info& i, Arg, Arg) { i.m_nSimMachine = 5; }},
    {"simjqucompactor", eWord, [](Info& i, Arg, Arg) { i.m_nSimMachine = 6; }},
    {"setup", eWord, [](Info& i, Arg, Arg) { i.m_bSetup = true; }},
    {"ontop", eWord, [](Info& i, Arg, Arg) { i.m_bOnTop = true; }},
    {"lawicel", eWord, [](Info& i, Arg, Arg) { i.m_nCANAdapter = 3; }},
    {"ixxat", eWord, [](Info& i, Arg, Arg) { i.m_nCANAdapter = 4; }},
    {"valuecan3", eWord, [](Info& i, Arg, Arg) { i.m_nCANAdapter = 5; }},
    {"surround=", eValue, [](Info& i, Arg, Arg v) { i.SetSurround(v); }},
    {"datadir=", eValue, [](Info& i, Arg, Arg v) { i.SetDataDir(v); }},
    {"regkey=", eValue, [](Info& i, Arg, Arg v) { i.SetRegKey(StripQuotes(v)); }},
    {"memtest=", eMaybeValue, [](Info& i, Arg, Arg v) { i.SetMemTest(StripQuotes(v)); }},
    {"regfile=", eValue, [](Info& i, Arg, Arg v) { i.AddRegFile(StripQuotes(v)); }},
    {"argfile=", eValue, [](Info& i, Arg, Arg v) { i.ReadArgFileSwitch(StripQuotes(v)); }},
    {"resources=", eValue, [](Info& i, Arg, Arg v) { i.m_strResources = StripQuotes(v); }},
    {"design=", eValue, [](Info& i, Arg, Arg v) { i.m_strDesign = StripQuotes(v); }},
    {"surface=", eValue, [](Info& i, Arg, Arg v) { i.m_strSurface = v; }},
    {"dunits=", eValue,
     [](Info& i, Arg t, Arg v) { i.SetUnits(t, FindWord(kDistanceWords, v), i.m_bDistanceUnits, i.m_nDistanceUnits); }},
    {"vunits=", eValue,
     [](Info& i, Arg t, Arg v) { i.SetUnits(t, FindWord(kSpeedWords, v), i.m_bSpeedUnits, i.m_nSpeedUnits); }},
    {"gunits=", eValue,
     [](Info& i, Arg t, Arg v) { i.SetUnits(t, FindWord(kGradeWords, v), i.m_bGradeUnits, i.m_nGradeUnits); }},
    {"xunits=", eValue,
     [](Info& i, Arg t,
        Arg v) { i.SetUnits(t, FindWord(kCrossfallWords, v), i.m_bCrossfallUnits, i.m_nCrossfallUnits); }},
    {"sunits=", eValue,
     [](Info& i, Arg t, Arg v) { i.SetUnits(t, FindWord(kStationWords, v), i.m_bStationUnits, i.m_nStationUnits); }},
    {"tunits=", eValue,
     [](Info& i, Arg t,
        Arg v) { i.SetUnits(t, FindWord(kTemperatureWords, v), i.m_bTemperatureUnits, i.m_nTemperatureUnits); }},
    {"server=", eValue, [](Info& i, Arg, Arg v) { i.SetServer(v); }},
    {"politeui", eWord, [](Info& i, Arg, Arg) { i.m_bAllowPopups = false; }},
    {"allow_late_gps_right", eWord, [](Info& i, Arg, Arg) { i.m_bAllowLateGPSRight = true; }},
    {"jxo", eWord, [](Info& i, Arg, Arg) { i.SetJxoMode(); }},
    {"glindor=", eMaybeValue, [](Info& i, Arg, Arg v) { i.SetGlindor(v); }},
};

// Works on the words as typed, before the dash is removed, and unlike the switches it respects
// letter case.
bool CKelvorCommandLineInfo::IsHelpRequest(const std::vector<std::string>& words) {
  for (const std::string& word : words)
    if (word == "--help" || word == "-help" || word == "-h" || word == "/?") return true;
  return false;
}

std::string CKelvorCommandLineInfo::DescribeSwitches() {
  std::string text =
      "Usage: Kelvor [switches]\nSwitches begin with - or /; letter case is ignored. Unknown switches are named and "
      "ignored.\n";
  // The markers follow the match kind: an eValue entry is listed as "-design=<value>", an
  // eMaybeValue one as "-memtest=[<value>]".
  for (const SSwitch& entry : kSwitches) {
    text += "  -";
    text += entry.m_pszName;
    if (entry.m_eMatch == eValue) text += "<value>";
    if (entry.m_eMatch == eMaybeValue) text += "[<value>]";
    text += "\n";
  }
  return text;
}

void CKelvorCommandLineInfo::ParseParam(const char* pszText, bool flag, bool /*last*/) {
  if (!pszText) return;
  const std::string text = pszText;
  if (!flag) {
    // A word without "-" or "/" is no switch; it is named with the unknown ones (an empty line
    // of an argument file is nothing).
    if (text.find_first_not_of(" \t") != std::string::npos) m_unknownSwitches.push_back(text);
    return;
  }
  for (const SSwitch& entry : kSwitches) {
    std::string value;
    if (!entry.Matches(text, &value)) continue;
    // An action can itself report an unknown switch, as SetUnits does for a word it cannot find.
    // Comparing the count before and after keeps such a switch from counting as known. For
    // argfile= the count also covers the lines of the file, whose known switches set the flag on
    // their own.
    const size_t unknown = m_unknownSwitches.size();
    entry.m_apply(*this, text, value);
    if (m_unknownSwitches.size() == unknown) m_bKnownSwitch = true;
    return;
  }
  // A misspelt switch would otherwise start the program in another mode without a word.
  m_unknownSwitches.push_back("-" + text);
}

void CKelvorCommandLineInfo::SetSurround(const std::string& value) {
  m_bSurround = true;
  m_strSurround = value;
  SetKeypadSurroundName(value);
}

void CKelvorCommandLineInfo::SetDataDir(const std::string& value) {
  // Quotes go first, because a closing quote would hide the trailing backslash: "D:\data\" in
  // quotes becomes D:\data. One backslash at most is dropped.
  m_strDataDir = StripQuotes(value);
  if (!m_strDataDir.empty() && m_strDataDir.back() == '\\') m_strDataDir.pop_back();
}

void CKelvorCommandLineInfo::SetRegKey(const std::string& value) {
  m_strRegKey = value;
  // The root key is renamed while parsing is still under way, so the new name holds from this
  // switch on.
  GetKelvorRootKey().SetName(m_strRegKey.c_str());
}

void CKelvorCommandLineInfo::SetMemTest(const std::string& value) {
  m_bMemTest = true;
  m_strMemTest = value;
  SetJxoMode();
}

void CKelvorCommandLineInfo::AddRegFile(const std::string& path) {
  m_bRegFile = true;
  // Repeated regfile= switches add up in the order given, whereas most other value switches
  // replace the earlier value.
  m_regFiles.push_back(path);
}

void CKelvorCommandLineInfo::ReadArgFileSwitch(const std::string& path) {
  // Set before the file is read, so an argfile= line inside that file overwrites it and the log
  // names the file met last.
  m_strArgFile = path;
  ReadArgumentFile(m_strArgFile);
}

// A word that is not understood clears the flag but leaves the code alone. After "dunits=ft" and
// then "dunits=yd" the flag is false while the code is still 2, so readers must look at the flag
// before treating the code as an override.
void CKelvorCommandLineInfo::SetUnits(const std::string& text, int code, bool& given, int& member) {
  given = code >= 0;
  if (code >= 0)
    member = code;
  else
    m_unknownSwitches.push_back("-" + text);  // a unit word not understood
}

// "host" or "host:port"; a port outside 1024 to 65534, or not a number, leaves the default.
void CKelvorCommandLineInfo::SetServer(const std::string& value) {
  const size_t colon = value.find(':');
  // Without a colon the count is npos and the whole value becomes the host. "box:5000" gives the
  // host "box" and the port text "5000".
  m_strServer = value.substr(0, colon);
  if (colon == std::string::npos) return;
  const std::string port = value.substr(colon + 1);
  char* end = nullptr;
  const unsigned long number = strtoul(port.c_str(), &end, 10);
  // strtoul would accept leading spaces and a sign, and turn "-1" into a huge number, so the first
  // character must be a digit. With "box:70000" the range test fails: the host is taken and the
  // port stays as it was.
  const bool digits = !port.empty() && port[0] >= '0' && port[0] <= '9';
  if (digits && number >= 1024 && number <= 65534) m_nServerPort = static_cast<unsigned short>(number);
}

void CKelvorCommandLineInfo::SetGlindor(const std::string& value) {
  unsigned int threadId = 0;
  // The value is read as hexadecimal, so "1a2b" gives 6699. Text that does not parse creates
  // nothing and keeps an interface made earlier; a second valid value replaces and destroys the
  // first.
  if (sscanf(value.c_str(), "%x", &threadId) == 1) m_pGlindor = std::make_unique<CGlindorInterface>(threadId);
}

std::string CKelvorCommandLineInfo::GetUnknownSwitchesText() const {
  std::string text;
  for (const std::string& word : m_unknownSwitches) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The known-switch test is made once, before the loop. The first default that matches sets that
// flag too, yet the remaining words must still be parsed; a later call then returns false. Words
// are split at white space, so a default value cannot contain a space, even in quotes.
bool CKelvorCommandLineInfo::ApplyDefaultSwitches(const std::string& switches) {
  if (m_bKnownSwitch) return false;
  std::istringstream words(switches);
  std::string word;
  while (words >> word) {
    const bool flag = word[0] == '-' || word[0] == '/';
    ParseParam(flag ? word.c_str() + 1 : word.c_str(), flag, false);
    m_strDefaultSwitches += (m_strDefaultSwitches.empty() ? "" : " ") + word;
  }
  return true;
}

bool CKelvorCommandLineInfo::ReadArgumentFile(const std::string& path) {
  std::error_code error;
  // Resolving the path makes different spellings of one file, such as a.txt and ./a.txt, share one
  // entry in the set, so a loop is noticed however the file is named. If resolving fails, the path
  // as typed is used.
  std::string resolved = std::filesystem::weakly_canonical(path, error).string();
  if (error) resolved = path;
  if (m_argFilesOpen.count(resolved)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "Argument file %s includes itself - not read again", path.c_str());
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // Entered only after the file has opened, so a failed open leaves nothing behind in the set.
  m_argFilesOpen.insert(resolved);
  std::string line;
  while (std::getline(file, line)) {
    // The stream is binary, so a file with CR LF line ends leaves a carriage return on each line;
    // kept, it would make "direct" fail to match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool flag = !line.empty() && (line[0] == '-' || line[0] == '/');
    // The whole line is one argument, so a path with spaces needs no quotes here. An argfile= line
    // re-enters this method before the loop goes on, and its switches take effect at that point in
    // the order.
    ParseParam(flag ? line.c_str() + 1 : line.c_str(), flag, false);
  }
  // Removing the entry lets the same file be read again later; only nested reading is refused. The
  // local copy is needed because path may refer to m_strArgFile, which a nested argfile= line has
  // changed by now.
  m_argFilesOpen.erase(resolved);
  return true;
}

void CKelvorCommandLineInfo::LogCommandLine() const {
  TraceCategory* category = GetDefaultTraceCategory();
  // Both warnings come before the test of the info level, so they are written even when the
  // listing below is switched off.
  if (!m_unknownSwitches.empty())
    WriteCategoryTrace(category, eTraceWarning, "Unknown switches ignored: %s",
                       GetUnknownSwitchesText().substr(0, 255).c_str());
  if (!m_strDefaultSwitches.empty())
    WriteCategoryTrace(category, eTraceWarning, "No switch of the program given: started with the default %s",
                       m_strDefaultSwitches.substr(0, 255).c_str());
  if (!category->IsEnabled(eTraceInfo)) return;
  auto line = [&](const char* text) { WriteCategoryTrace(category, eTraceInfo, "%s", text); };
  line("Command line info as follows:");
  // The type is asked of the platform code and not kept in this object, so the line also appears
  // when the type was set by something other than a switch.
  switch (GetControlBoxType()) {
    case 1:
      line("Target platform: PX765");
      break;
    case 2:
      line("Target platform: PX795");
      break;
    case 3:
      line("Target platform: Wempa");
      break;
    default:
      break;
  }
  if (m_bDirect) line("direct");
  if (m_bNoSplash) line("nosplash");
  if (m_bManager) line("manager");
  if (m_bNormal) line("normal");
  if (m_bSetup) line("setup");
  if (m_bOnTop) line("ontop");
  if (m_bJxoMode) line("jxo mode");
  if (m_bMemTest) {
    line("memtest");
    Log("%s", m_strMemTest);
  }
  if (m_bRegFile) {
    line("regfile");
    for (const std::string& file : m_regFiles) Log("%s", file);
  }
  // Units are listed only when their flag is set; a default code such as metres is not logged as
  // if it had been typed.
  if (m_bDistanceUnits) Log("dunits %s", GetDistanceUnitsWord(m_nDistanceUnits));
  if (m_bSpeedUnits) Log("vunits %s", GetSpeedUnitsWord(m_nSpeedUnits));
  if (m_bGradeUnits) Log("gunits %s", GetGradeUnitsWord(m_nGradeUnits));
  if (m_bCrossfallUnits) Log("xunits %s", GetCrossfallUnitsWord(m_nCrossfallUnits));
  if (m_bStationUnits) Log("sunits %s", GetStationUnitsWord(m_nStationUnits));
  if (m_bTemperatureUnits) Log("tunits %s", GetTemperatureUnitsWord(m_nTemperatureUnits));
  if (m_bSurround) {
    line("surround");
    Log("%s", m_strSurround);
  }
  if (!m_strDesign.empty()) Log("design=%s", m_strDesign);
  if (!m_strServer.empty())
    WriteCategoryTrace(category, eTraceInfo, "server=%s:%d", m_strServer.substr(0, 255).c_str(),
                       static_cast<int>(m_nServerPort));
  if (!m_strDataDir.empty()) Log("datadir=%s", m_strDataDir);
  if (!m_strSurface.empty()) Log("surface=%s", m_strSurface);
  if (!m_strRegKey.empty()) Log("regkey=%s", m_strRegKey);
  if (!m_strResources.empty()) Log("resources=%s", m_strResources);
  if (!m_strArgFile.empty()) Log("argfile=%s", m_strArgFile);
  static const char* const kSimWords[] = {"",           "simdozer",     "simgrader",      "simqyjgrader",
                                          "simdozersingle", "simexcavator", "simjqucompactor"};
  // The words stand at the numbers that the sim switches store, with an empty one at 0 for no
  // simulation. A new machine needs a table entry, a word here and a higher upper bound.
  if (m_nSimMachine >= 1 && m_nSimMachine <= 6) line(kSimWords[m_nSimMachine]);
  WriteCategoryTrace(category, eTraceInfo, "Display width: %d, height: %d", m_nDisplayWidth, m_nDisplayHeight);
}
