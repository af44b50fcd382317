#pragma once
// The grade program's command line: switches choosing the display hardware, test and simulation
// modes, the CAN adapter, folders, the registry key, a design to open and display-unit overrides.
// Filled once early in start-up (the command line, then any argument files in the order met) and
// read-only afterwards.
//
// Switch names are matched whatever their letter case; values keep the case they were typed in,
// since paths, host names and key names are case-sensitive on this host.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kelvor/sync/RemoteKeypadLink.h"
#include "SharedLib/ui/KeypadSurroundName.h"

class CKelvorCommandLineInfo {
 public:
  CKelvorCommandLineInfo();
  virtual ~CKelvorCommandLineInfo();
  CKelvorCommandLineInfo(const CKelvorCommandLineInfo&) = delete;
  CKelvorCommandLineInfo& operator=(const CKelvorCommandLineInfo&) = delete;

  // One argument: flag is true when it began with "-" or "/" (text is then the rest). An argument
  // that is no switch of the program is ignored and kept in the unknown switches.
  virtual void ParseParam(const char* text, bool flag, bool last);
  // Splits argv (skipping argv[0]) into ParseParam calls.
  void ParseCommandLine(int argc, const char* const* argv);
  // Reads switches from a text file, one per line; false when it cannot be opened or when it is
  // already being read (a file that includes itself, directly or through others).
  bool ReadArgumentFile(const std::string& path);
  void LogCommandLine() const;
  void SetJxoMode();
  // The arguments that are no switch of the program, as typed (with their "-" or "/" shown as
  // "-"), in the order met; empty when every one was known.
  const std::vector<std::string>& GetUnknownSwitches() const { return m_unknownSwitches; }
  // The same joined by spaces, for the log and the screen.
  std::string GetUnknownSwitchesText() const;
  // Whether the words ask for the list of switches ("--help", "-help", "-h", "/?").
  static bool IsHelpRequest(const std::vector<std::string>& words);
  // The switches the program knows, one a line, for --help.
  static std::string DescribeSwitches();
  // Whether some argument was a switch of the program (a unit switch whose word was not
  // understood is not).
  bool HasKnownSwitch() const { return m_bKnownSwitch; }
  // The switches a launcher gives for a start that names none of the program's own (separated by
  // spaces): parsed when no argument was a known switch, so that a start whose only switches are
  // misspelt starts as one without any does. False (nothing parsed) when a known switch was given.
  bool ApplyDefaultSwitches(const std::string& switches);

  bool m_bDirect = false;
  bool m_bNoSplash = false;
  bool m_bManager = false;
  bool m_bNormal = false;
  bool m_bMemTest = false;
  bool m_bRegFile = false;
  bool m_bSetup = false;
  bool m_bDistanceUnits = false;
  bool m_bSpeedUnits = false;
  bool m_bGradeUnits = false;
  bool m_bCrossfallUnits = false;
  bool m_bStationUnits = false;
  bool m_bTemperatureUnits = false;
  bool m_bOnTop = false;
  int m_nCANAdapter = 0;  // 0 Vector, 3 CANUSB (lawicel), 4 IXXAT, 5 ValueCAN3
  bool m_bAllowPopups = true;
  bool m_bAllowLateGPSRight = false;
  bool m_bJxoMode = false;
  std::vector<std::string> m_regFiles;
  std::string m_strMemTest;
  std::string m_strDesign;
  std::string m_strServer;
  std::string m_strDataDir;
  std::string m_strSurface;
  std::string m_strRegKey;
  std::string m_strResources;
  std::string m_strArgFile;
  bool m_bSurround = false;
  std::string m_strSurround;
  int m_nSimMachine = 0;  // 1 simdozer ... 6 simjqucompactor
  int m_nDistanceUnits = 1;
  int m_nSpeedUnits = 1;
  int m_nGradeUnits = 0;
  int m_nCrossfallUnits = 0;
  int m_nStationUnits = 0;
  int m_nTemperatureUnits = 0;
  unsigned short m_nServerPort = 2000;
  bool m_bVirtualCAN = false;
  int m_nDisplayWidth;
  int m_nDisplayHeight;
  std::unique_ptr<CGlindorInterface> m_pGlindor;

 private:
  // How a switch is known: a whole word, or a prefix ending in "=" with the value after it.
  enum ESwitchMatch {
    eWord,        // the whole argument, letter case ignored
    eValue,       // the prefix and a value after it
    eMaybeValue,  // the prefix, with or without a value
  };
  struct SSwitch {
    const char* m_pszName;
    ESwitchMatch m_eMatch;
    // What the switch does: text is the argument as typed, value what follows the prefix.
    void (*m_apply)(CKelvorCommandLineInfo& info, const std::string& text, const std::string& value);
    bool Matches(const std::string& text, std::string* value) const;
  };
  static const SSwitch kSwitches[];

  void SetTargetPlatform(long type);
  void SetSurround(const std::string& value);
  void SetDataDir(const std::string& value);
  void SetRegKey(const std::string& value);
  void SetMemTest(const std::string& value);
  void AddRegFile(const std::string& path);
  void ReadArgFileSwitch(const std::string& path);
  // A unit override: the code of the word typed, or -1 (the override withdrawn, the switch named
  // with the unknown ones).
  void SetUnits(const std::string& text, int code, bool& given, int& member);
  void SetServer(const std::string& value);
  void SetGlindor(const std::string& value);
  // Files being read now, by their resolved path: an argument file met again is refused.
  std::set<std::string> m_argFilesOpen;
  std::vector<std::string> m_unknownSwitches;
  bool m_bKnownSwitch = false;
  std::string m_strDefaultSwitches;  // as applied, for the log
};

// The words of the unit codes, as logged and as the unit switches accept them.
const char* GetDistanceUnitsWord(int code);
const char* GetSpeedUnitsWord(int code);
const char* GetGradeUnitsWord(int code);
const char* GetCrossfallUnitsWord(int code);
const char* GetStationUnitsWord(int code);
const char* GetTemperatureUnitsWord(int code);
