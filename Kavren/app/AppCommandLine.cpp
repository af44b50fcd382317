/*
 * Turns the command line, raw text or argv, into the fields that the getters return. Both
 * constructors reduce their input to UTF-8 words for Parse, which skips word 0, looks each option
 * word up in kOptions and hands the table's full spelling, not the typed one, to Apply. Apply
 * stores the value, so an option given twice keeps its last accepted value. Surround names also
 * leave the object: Apply passes them to the toolkit's keypad setting.
 */
#include "Kavren/app/AppCommandLine.h"

#include <cmath>
#include <cstdlib>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/KeypadSurroundName.h"
#include "host/text/Utf.h"

namespace kavren {

namespace {

enum EArgument { eNoArgument, eRequiredArgument };

// Each text has to equal a literal that Apply compares with, or the option is accepted without
// effect. A new entry can also make a short form ambiguous: "-m" names nothing because both
// "-manager" and "-memtest" begin with it.
const struct {
  const char* text;
  EArgument argument;
} kOptions[] = {
    {"-manager", eNoArgument},         {"-memtest", eRequiredArgument}, {"-jxo", eNoArgument},
    {"-resources", eRequiredArgument}, {"-server", eRequiredArgument},  {"-canusb", eNoArgument},
    {"-datadir", eRequiredArgument},   {"-3dtraining", eNoArgument},    {"-surround", eRequiredArgument},
};

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

size_t LeadingDashes(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && text[n] == '-') ++n;
  return n;
}

// The entry the option word names: exact, else the one entry it is a proper prefix of; -1 when
// it names none or several.
int MatchOption(const std::string& word) {
  const size_t dashes = LeadingDashes(word);
  const std::string name = word.substr(dashes);
  int prefixOf = -1, prefixCount = 0;
  for (int i = 0; i < static_cast<int>(std::size(kOptions)); ++i) {
    const std::string entry = kOptions[i].text;
    // The number of dashes is part of the name: "--manager" has two and the entry one, so they
    // never match.
    if (LeadingDashes(entry) != dashes) continue;
    const std::string entryName = entry.substr(dashes);
    // An exact name wins at once, even if it were also the beginning of a longer entry.
    if (entryName == name) return i;
    if (!name.empty() && entryName.compare(0, name.size(), name) == 0) {
      prefixOf = i;
      ++prefixCount;
    }
  }
  return prefixCount == 1 ? prefixOf : -1;
}

}  // namespace

bool IsHelpRequest(const std::vector<std::string>& words) {
  for (const std::string& word : words)
    if (word == "--help" || word == "-help" || word == "-h" || word == "/?") return true;
  return false;
}

std::string DescribeOptions() {
  std::string text =
      "Usage: Kavren [options]\nOptions begin with - or / and may be shortened to a prefix that names one alone; "
      "an argument follows after a blank or \"=\". Unknown options are named and ignored.\n";
  for (const auto& option : kOptions)
    text += std::string("  ") + option.text + (option.argument == eRequiredArgument ? " <argument>" : "") + "\n";
  return text;
}

// The colon refuses drive forms such as "C:x", which hold no separator. Two dots are refused
// anywhere in the name, so "a..b" fails as well.
bool IsPlainResourceName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

// One pass in which each quote flips the quoted state and is dropped, so a"b c"d gives the single
// word ab cd. A quote left open takes in the rest of the line, blanks included.
std::vector<std::u16string> CAppCommandLine::SplitWords(const std::u16string& line) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool inWord = false, quoted = false;
  for (char16_t c : line) {
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;  // a quote starts a word, an empty one too
    } else if (!quoted && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

CAppCommandLine::CAppCommandLine(const std::u16string& commandLine) {
  std::vector<std::string> words;
  for (const std::u16string& word : SplitWords(commandLine)) words.push_back(host::Utf16ToUtf8(word));
  Parse(words);
}

CAppCommandLine::CAppCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // A null entry becomes an empty word, which keeps the others in position and the program at
  // index 0.
  for (int i = 0; i < argc; ++i) words.push_back(argv[i] ? argv[i] : "");
  Parse(words);
}

void CAppCommandLine::Parse(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    std::string word = words[i];
    // "/manager" is matched as "-manager". "/-x" and a lone "/" keep their slash, and the next
    // line passes them over.
    if (word.size() >= 2 && word[0] == '/' && word[1] != '-') word[0] = '-';
    // A stray plain word is skipped silently; it does not count as an unknown switch.
    if (word.empty() || word[0] != '-') continue;
    std::string argument;
    bool hasEquals = false;
    const size_t equals = word.find('=');
    if (equals != std::string::npos) {
      argument = word.substr(equals + 1);
      word.resize(equals);
      hasEquals = true;
    }
    const int option = MatchOption(word);
    if (option < 0) {
      // The word is kept as typed, with its slash and any "=value", not in the form used for
      // matching.
      m_unknownSwitches.push_back(words[i]);
      continue;
    }
    if (kOptions[option].argument == eNoArgument) {
      if (hasEquals) continue;  // a value for an option that takes none
    } else if (!hasEquals) {
      // A next word that begins with a dash stays in place to be read as an option: in "-server
      // -canusb" only the second takes effect. A leading slash is allowed, so that "-datadir
      // /Data" works, and so is an empty word.
      if (i + 1 >= words.size() || (!words[i + 1].empty() && words[i + 1][0] == '-')) continue;
      // Advancing i uses the argument up, so the loop does not read it as an option.
      argument = words[++i];
    }
    Apply(kOptions[option].text, argument);
  }
}

std::string CAppCommandLine::GetUnknownSwitchesText() const {
  std::string text;
  for (const std::string& word : m_unknownSwitches) text += (text.empty() ? "" : " ") + word;
  return text;
}

void CAppCommandLine::Apply(const std::string& option, const std::string& argument) {
  if (option == "-manager") {
    m_bManager = true;
  } else if (option == "-memtest") {
    m_bMemoryTest = true;
    m_strMemoryTest = argument;
  } else if (option == "-jxo") {
    m_bJxoMode = true;
  } else if (option == "-resources") {
    // The name picks a resource file of the program's own folder: never a path to elsewhere.
    if (IsPlainResourceName(argument))
      m_strResourceName = argument;
    else
      WriteTraceIfEnabled(Level(eTraceWarning), "-resources %s is no plain resource name: ignored", argument.c_str());
  } else if (option == "-server") {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      const size_t colon = argument.find(':', start);
      const std::string field = argument.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      // Empty fields are dropped, so "::h::7" gives host "h" and port 7.
      if (!field.empty()) fields.push_back(field);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    m_strServerHost = fields.empty() ? std::string() : fields[0];
    // The port stays 0 unless there are exactly two fields and the second reads as a number;
    // "a:1:2" keeps host "a" with port 0.
    m_nServerPort = 0;
    if (fields.size() == 2) {
      char* end = nullptr;
      const double port = std::strtod(fields[1].c_str(), &end);
      // Rules out text without a number, infinities and NaN, and values whose rounding would not
      // fit an int. "49.6" passes and becomes 50.
      if (end != fields[1].c_str() && std::isfinite(port) && std::fabs(port) < 2147483647.0)
        m_nServerPort = static_cast<int>(std::lround(port));
    }
  } else if (option == "-canusb") {
    m_bCANOverUSB = true;
  } else if (option == "-datadir") {
    std::string folder = argument;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    m_strDataFolder = folder;
  } else if (option == "-3dtraining") {
    m_bThreeDTraining = true;
  } else if (option == "-surround") {
    m_bSurround = true;
    m_strSurroundName = argument;
    SetKeypadSurroundName(argument);
    WriteTraceIfEnabled(Level(eTraceInfo), "surround");
    // The argument goes through "%s" so that a percent sign in it is not read as a format.
    WriteTraceIfEnabled(Level(eTraceInfo), "%s", argument.c_str());
  }
}

}  // namespace kavren
