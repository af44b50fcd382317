#pragma once
// The paving program's command line: test and service modes, the data folder, the language
// resources and how the I/O manager reaches its CAN ports. Parsed once on the UI thread before any
// other thread exists, read-only afterwards. A malformed option never stops the program: it is
// passed over.
//
// Options may be shortened to any prefix that names one option alone ("-man" is "-manager"),
// begin with "/" instead of "-", and carry their argument after "=" ("-datadir=\Data"). An option
// word that names no option, or several, is kept as an unknown switch for the start-up to name.

#include <string>
#include <vector>

namespace kavren {

class CAppCommandLine {
 public:
  CAppCommandLine() = default;
  // The raw command line: words separated by blanks, tabs and line ends, double quotes grouping;
  // the first word (the program) is not an option.
  explicit CAppCommandLine(const std::u16string& commandLine);
  // The words of the command line as the process received them (argv), the program first.
  CAppCommandLine(int argc, const char* const* argv);

  static std::vector<std::u16string> SplitWords(const std::u16string& commandLine);

  bool IsManager() const { return m_bManager; }
  const std::string& GetServerHost() const { return m_strServerHost; }
  int GetServerPort() const { return m_nServerPort; }
  bool IsCANOverUSB() const { return m_bCANOverUSB; }
  const std::string& GetDataFolder() const { return m_strDataFolder; }
  bool IsMemoryTest() const { return m_bMemoryTest; }
  const std::string& GetMemoryTestArgument() const { return m_strMemoryTest; }
  const std::string& GetResourceName() const { return m_strResourceName; }
  bool IsThreeDTraining() const { return m_bThreeDTraining; }
  bool IsSurround() const { return m_bSurround; }
  const std::string& GetSurroundName() const { return m_strSurroundName; }
  bool IsJxoMode() const { return m_bJxoMode; }
  // The option words that named no option or several, as given, in command-line order.
  const std::vector<std::string>& GetUnknownSwitches() const { return m_unknownSwitches; }
  // Those words separated by blanks.
  std::string GetUnknownSwitchesText() const;

 private:
  void Parse(const std::vector<std::string>& words);
  void Apply(const std::string& option, const std::string& argument);

  bool m_bManager = false;
  std::string m_strServerHost;
  int m_nServerPort = 0;
  bool m_bCANOverUSB = false;
  std::string m_strDataFolder;
  bool m_bMemoryTest = false;
  std::string m_strMemoryTest;
  std::string m_strResourceName;
  bool m_bThreeDTraining = false;
  bool m_bSurround = false;
  std::string m_strSurroundName;
  bool m_bJxoMode = false;
  std::vector<std::string> m_unknownSwitches;
};

// Whether the words ask for the list of options ("--help", "-help", "-h", "/?"); "-help" and
// "-h" name no option of the table, so they are free for it.
bool IsHelpRequest(const std::vector<std::string>& words);
// The options the program knows, one a line, for --help.
std::string DescribeOptions();

// A language resource name is a plain file name: no folder separators, no "..", not empty.
bool IsPlainResourceName(const std::string& name);

}  // namespace kavren
