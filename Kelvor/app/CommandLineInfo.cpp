#include "Kelvor/app/CommandLineInfo.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegKey.h"
#include "settings/schema/ProgramFacts.h"

namespace {

const char* const kDistanceWords[] = {"usft", "m", "ft"};
const char* const kSpeedWords[] = {"mph", "km/h", "m/min", "ft/min", "FT/min"};
const char* const kGradeWords[] = {"rise:run", "%"};
const char* const kCrossfallWords[] = {"rise:run", "", "%"};
const char* const kStationWords[] = {"10+00.00", "1000.00", "1+000.00", "1/000.00"};
const char* const kTemperatureWords[] = {"C", "F"};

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

// A prefix switch matches a longer text that begins with it (letter case ignored).
bool MatchesPrefix(const std::string& text, const char* prefix, std::string* value) {
  const size_t n = strlen(prefix);
  if (text.size() <= n || strncasecmp(text.c_str(), prefix, n) != 0) return false;
  *value = text.substr(n);
  return true;
}

std::string StripQuotes(std::string value) {
  const size_t first = value.find_first_not_of('"');
  if (first == std::string::npos) return std::string();
  const size_t last = value.find_last_not_of('"');
  return value.substr(first, last - first + 1);
}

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

void CKelvorCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool flag = arg[0] == '-' || arg[0] == '/';
    ParseParam(flag ? arg + 1 : arg, flag, i == argc - 1);
  }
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
  std::string value;

  struct WholeWord {
    const char* name;
    bool CKelvorCommandLineInfo::*member;
    int sim;  // simulation machine code, 0 for none
    int adapter;
  };
  static const WholeWord kWords[] = {
      {"direct", &CKelvorCommandLineInfo::m_bDirect, 0, 0},
      {"nosplash", &CKelvorCommandLineInfo::m_bNoSplash, 0, 0},
      {"manager", &CKelvorCommandLineInfo::m_bManager, 0, 0},
      {"virtual", &CKelvorCommandLineInfo::m_bVirtualCAN, 0, 0},
      {"normal", &CKelvorCommandLineInfo::m_bNormal, 0, 0},
      {"simdozer", nullptr, 1, 0},
      {"simgrader", nullptr, 2, 0},
      {"simqyjgrader", nullptr, 3, 0},
      {"simdozersingle", nullptr, 4, 0},
      {"simexcavator", nullptr, 5, 0},
      {"simjqucompactor", nullptr, 6, 0},
      {"setup", &CKelvorCommandLineInfo::m_bSetup, 0, 0},
      {"ontop", &CKelvorCommandLineInfo::m_bOnTop, 0, 0},
      {"lawicel", nullptr, 0, 3},
      {"ixxat", nullptr, 0, 4},
      {"valuecan3", nullptr, 0, 5},
  };

  struct UnitSwitch {
    const char* prefix;
    bool CKelvorCommandLineInfo::*given;
    int CKelvorCommandLineInfo::*code;
    int (*find)(const std::string&);
  };
  static const UnitSwitch kUnits[] = {
      {"dunits=", &CKelvorCommandLineInfo::m_bDistanceUnits, &CKelvorCommandLineInfo::m_nDistanceUnits,
       [](const std::string& v) { return FindWord(kDistanceWords, v); }},
      {"vunits=", &CKelvorCommandLineInfo::m_bSpeedUnits, &CKelvorCommandLineInfo::m_nSpeedUnits,
       [](const std::string& v) { return FindWord(kSpeedWords, v); }},
      {"gunits=", &CKelvorCommandLineInfo::m_bGradeUnits, &CKelvorCommandLineInfo::m_nGradeUnits,
       [](const std::string& v) { return FindWord(kGradeWords, v); }},
      {"xunits=", &CKelvorCommandLineInfo::m_bCrossfallUnits, &CKelvorCommandLineInfo::m_nCrossfallUnits,
       [](const std::string& v) { return FindWord(kCrossfallWords, v); }},
      {"sunits=", &CKelvorCommandLineInfo::m_bStationUnits, &CKelvorCommandLineInfo::m_nStationUnits,
       [](const std::string& v) { return FindWord(kStationWords, v); }},
      {"tunits=", &CKelvorCommandLineInfo::m_bTemperatureUnits, &CKelvorCommandLineInfo::m_nTemperatureUnits,
       [](const std::string& v) { return FindWord(kTemperatureWords, v); }},
  };

  bool matched = true;
  if (EqualsSwitch(text, "jx845") || EqualsSwitch(text, "px765")) {
    SetTargetPlatform(1);
  } else if (EqualsSwitch(text, "bevlo") || EqualsSwitch(text, "px795")) {
    SetTargetPlatform(2);
  } else if (EqualsSwitch(text, "wempa") || EqualsSwitch(text, "px715")) {
    SetTargetPlatform(3);
  } else {
    matched = false;
    for (const WholeWord& word : kWords) {
      if (!EqualsSwitch(text, word.name)) continue;
      if (word.member) this->*word.member = true;
      if (word.sim) m_nSimMachine = word.sim;
      if (word.adapter) m_nCANAdapter = word.adapter;
      matched = true;
      break;
    }
  }

  if (!matched) {
    matched = true;
    if (MatchesPrefix(text, "surround=", &value)) {
      m_bSurround = true;
      m_strSurround = value;
      SetKeypadSurroundName(value);
    } else if (MatchesPrefix(text, "datadir=", &value)) {
      value = StripQuotes(value);
      if (!value.empty() && value.back() == '\\') value.pop_back();
      m_strDataDir = value;
    } else if (MatchesPrefix(text, "regkey=", &value)) {
      m_strRegKey = StripQuotes(value);
      GetKelvorRootKey().SetName(m_strRegKey.c_str());
    } else if (MatchesPrefix(text, "memtest=", &value) || EqualsSwitch(text, "memtest=")) {
      m_bMemTest = true;
      m_strMemTest = StripQuotes(value);
      SetJxoMode();
    } else if (MatchesPrefix(text, "regfile=", &value)) {
      m_bRegFile = true;
      m_regFiles.push_back(StripQuotes(value));
    } else if (MatchesPrefix(text, "argfile=", &value)) {
      m_strArgFile = StripQuotes(value);
      ReadArgumentFile(m_strArgFile);
    } else if (MatchesPrefix(text, "resources=", &value)) {
      m_strResources = StripQuotes(value);
    } else if (MatchesPrefix(text, "design=", &value)) {
      m_strDesign = StripQuotes(value);
    } else if (MatchesPrefix(text, "surface=", &value)) {
      m_strSurface = value;
    } else {
      matched = false;
      for (const UnitSwitch& unit : kUnits) {
        if (!MatchesPrefix(text, unit.prefix, &value)) continue;
        const int code = unit.find(value);
        this->*unit.given = code >= 0;
        if (code >= 0) this->*unit.code = code;
        if (code < 0) m_unknownSwitches.push_back("-" + text);  // a unit word not understood
        matched = true;
        break;
      }
      if (!matched && MatchesPrefix(text, "server=", &value)) {
        matched = true;
        const size_t colon = value.find(':');
        m_strServer = value.substr(0, colon);
        if (colon != std::string::npos) {
          const std::string port = value.substr(colon + 1);
          char* end = nullptr;
          const unsigned long number = strtoul(port.c_str(), &end, 10);
          const bool digits = !port.empty() && port[0] >= '0' && port[0] <= '9';
          if (digits && number >= 1024 && number <= 65534) m_nServerPort = static_cast<unsigned short>(number);
        }
      }
    }
  }

  if (!matched) {
    matched = true;
    if (EqualsSwitch(text, "politeui"))
      m_bAllowPopups = false;
    else if (EqualsSwitch(text, "allow_late_gps_right"))
      m_bAllowLateGPSRight = true;
    else if (EqualsSwitch(text, "jxo"))
      SetJxoMode();
    else
      matched = false;
  }

  unsigned int threadId = 0;
  if (strncasecmp(text.c_str(), "glindor=", 8) == 0) {
    matched = true;
    if (sscanf(text.c_str() + 8, "%x", &threadId) == 1) m_pGlindor = std::make_unique<CGlindorInterface>(threadId);
  }
  // A misspelt switch would otherwise start the program in another mode without a word.
  if (!matched) m_unknownSwitches.push_back("-" + text);
}

std::string CKelvorCommandLineInfo::GetUnknownSwitchesText() const {
  std::string text;
  for (const std::string& word : m_unknownSwitches) text += (text.empty() ? "" : " ") + word;
  return text;
}

bool CKelvorCommandLineInfo::ReadArgumentFile(const std::string& path) {
  std::error_code error;
  std::string resolved = std::filesystem::weakly_canonical(path, error).string();
  if (error) resolved = path;
  if (m_argFilesOpen.count(resolved)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "Argument file %s includes itself - not read again", path.c_str());
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  m_argFilesOpen.insert(resolved);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool flag = !line.empty() && (line[0] == '-' || line[0] == '/');
    ParseParam(flag ? line.c_str() + 1 : line.c_str(), flag, false);
  }
  m_argFilesOpen.erase(resolved);
  return true;
}

void CKelvorCommandLineInfo::LogCommandLine() const {
  TraceCategory* category = GetDefaultTraceCategory();
  if (!m_unknownSwitches.empty())
    WriteCategoryTrace(category, eTraceWarning, "Unknown switches ignored: %s",
                       GetUnknownSwitchesText().substr(0, 255).c_str());
  if (!category->IsEnabled(eTraceInfo)) return;
  auto line = [&](const char* text) { WriteCategoryTrace(category, eTraceInfo, "%s", text); };
  line("Command line info as follows:");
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
  if (m_nSimMachine >= 1 && m_nSimMachine <= 6) line(kSimWords[m_nSimMachine]);
  WriteCategoryTrace(category, eTraceInfo, "Display width: %d, height: %d", m_nDisplayWidth, m_nDisplayHeight);
}
