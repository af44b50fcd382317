/*
 * Turns the instrument's text answers into values. Lines splits an answer, LeadingNumber takes the
 * word number off each line, and Parse stores the rest in the member belonging to that word.
 * Members persist from one answer to the next, including the flag that says whose coordinates
 * words 37 to 39 are. ParseQYJStatusLines uses the same splitting for answers made of plain status
 * codes and keeps no state.
 */
#include "devices/handlers/QYJParameterResponse.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

// 100 gon are 90 degrees, so one gon is 0.9 degrees.
constexpr double kGonToRadians = 0.9 * kPi / 180.0;

// The lines of an answer, up to the line that begins with the end byte.
std::vector<std::string> Lines(const std::string& answer) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < answer.size()) {
    // Skipping every break character here means that "\r\n" pairs and blank lines yield no empty
    // entries.
    if (answer[at] == '\r' || answer[at] == '\n') {
      ++at;
      continue;
    }
    if (answer[at] == 0x04) break;
    const size_t end = answer.find_first_of("\r\n", at);
    lines.push_back(answer.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  // A last line may carry the end byte.
  if (!lines.empty() && !lines.back().empty() && lines.back().back() == 0x04) lines.back().pop_back();
  return lines;
}

// The leading decimal number of the text and where it ends; false when there is none.
bool LeadingNumber(const std::string& text, int* value, size_t* end) {
  size_t i = 0;
  long number = 0;
  // At most nine digits, so the value fits an int. With a tenth digit the number ends early, and
  // Parse then finds a digit where it needs "=".
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i < 9) {
    number = number * 10 + (text[i] - '0');
    ++i;
  }
  if (i == 0) return false;
  *value = static_cast<int>(number);
  *end = i;
  return true;
}

// The value as "%lf" reads it; no value when it does not read as a finite number.
double NumberOf(const std::string& text) {
  double value = 0;
  // Text behind a number is tolerated, so "12x" reads as 12; "nan" and "inf" do convert and are
  // turned away by isfinite.
  if (std::sscanf(text.c_str(), "%lf", &value) != 1 || !std::isfinite(value)) return kNoValue;
  return value;
}

bool ParseVersion(const std::string& text, CQYJInstrumentVersion* version) {
  unsigned prefix = 0;
  unsigned major = 0;
  unsigned minor = 0;
  int used = 0;
  // %u would also accept leading blanks or a sign, so the first character has to be a digit.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  // %n is not counted in the result, hence 3. It records how far the match got, which lets the
  // next check refuse "1234-5.6b". The record is written only after all checks, so a bad text
  // keeps the previous version.
  if (std::sscanf(text.c_str(), "%u-%u.%u%n", &prefix, &major, &minor, &used) != 3) return false;
  // 255 is the unknown minor number.
  if (static_cast<size_t>(used) != text.size() || minor >= CQYJInstrumentVersion::kUnknownMinor) return false;
  version->m_uPrefix = prefix;
  version->m_uMajor = major;
  version->m_bMinor = static_cast<BYTE>(minor);
  return true;
}

}  // namespace

void CQYJParameterResponse::StoreCoordinate(double value, double* reference, double* station,
                                            const char* stationFormat) {
  // The flag is not reset between answers: coordinates that arrive without a word 2 or 62 before
  // them go to whichever object was named last.
  if (m_bReferenceWords) {
    *reference = value;
    return;
  }
  *station = value;
  WriteTraceIfEnabled(kInfo, stationFormat, value);
}

int CQYJParameterResponse::Parse(const std::string& answer, const char* name) {
  // Cleared before any return, so HasWindow speaks for this answer alone.
  m_bWindowComplete = false;
  if (answer.find('=') == std::string::npos) return 0;
  int recognised = 0;
  bool windowSeen = false;
  for (const std::string& line : Lines(answer)) {
    int word = 0;
    size_t end = 0;
    // Values from the lines before a bad one stay stored even though the result is 0.
    if (!LeadingNumber(line, &word, &end) || end >= line.size() || line[end] != '=') return 0;
    const std::string text = line.substr(end + 1);
    const double number = NumberOf(text);
    // These are the words whose case below stores number. A new numeric word must be added here
    // too, or a garbled value would overwrite the stored one with kNoValue.
    const bool numeric = word == 3 || word == 11 || word == 21 || (word >= 37 && word <= 39) || word == 43 ||
                         (word >= 65 && word <= 68) || (word >= 190 && word <= 193);
    if (numeric && number == kNoValue) {
      WriteTraceIfEnabled(kWarning, "%s: QYJ word %d value '%s' is not a number, ignored", name, word, text.c_str());
      // A garbled value still counts, because the word itself was recognised.
      ++recognised;
      continue;
    }
    switch (word) {
      case 2:
        m_strStationId = text.substr(0, kIdLength);
        m_bReferenceWords = false;
        WriteTraceIfEnabled(kInfo, "QYJ station id=%s", m_strStationId.c_str());
        break;
      case 3:
        m_dInstrumentHeight = number;
        WriteTraceIfEnabled(kInfo, "QYJ station hgt=%f", number);
        break;
      case 37: StoreCoordinate(number, &m_dReferenceY, &m_dStationY, "QYJ station y=%f"); break;
      case 38: StoreCoordinate(number, &m_dReferenceX, &m_dStationX, "QYJ station x=%f"); break;
      case 39: StoreCoordinate(number, &m_dReferenceZ, &m_dStationZ, "QYJ station z=%f"); break;
      case 43:
        m_dScale = number;
        WriteTraceIfEnabled(kInfo, "QYJ scale factor=%f", number);
        break;
      case 62:
        m_strReferenceId = text.substr(0, kIdLength);
        m_bReferenceWords = true;
        WriteTraceIfEnabled(kInfo, "QYJ ref obj id=%s", m_strReferenceId.c_str());
        break;
      case 11: m_dWord11 = number; break;
      case 13:
        // An empty battery value leaves the old level and is not counted, since continue goes on
        // to the next line.
        if (text.empty()) continue;
        m_nBatteryLevel = text[0] - '0';
        m_bBatteryRead = true;
        break;
      case 21: m_adAngles[0] = number * kGonToRadians; break;
      case 190:
      case 191:
      case 192:
      // Slot 0 belongs to word 21; 190 to 193 take slots 1 to 4, for example 190 - 189 = 1.
      case 193: m_adAngles[word - 189] = number * kGonToRadians; break;
      case 65: m_window.m_dTopGon = number; break;
      case 66: m_window.m_dBottomGon = number; break;
      case 67: m_window.m_dLeftGon = number; break;
      case 68:
        // The first word 68 of an answer wins. A repeat changes nothing but is still counted, as
        // break leads to the increment.
        if (windowSeen) {
          WriteTraceIfEnabled(kInfo, "%s: Duplicate kQYJSearchHorAngle2 ignored", name);
          break;
        }
        windowSeen = true;
        m_window.m_dRightGon = number;
        // Word 68 triggers the conversion of all four edges, so 65 to 67 must come before it, in
        // this answer or an earlier one.
        m_window.GonToRadians();
        m_bWindowComplete = true;
        break;
      case 201:
        if (ParseVersion(text, &m_version)) WriteTraceIfEnabled(kInfo, "%s: QYJ version is: %s", name, text.c_str());
        break;
      default: continue;  // unknown words are skipped without counting
    }
    ++recognised;
  }
  return recognised;
}

int ParseQYJStatusLines(const std::string& answer, CQYJStatusLine* lines, int capacity) {
  // An answer that does not start with a digit, such as "V,10=1", is rejected whole.
  if (answer.empty() || !std::isdigit(static_cast<unsigned char>(answer[0]))) return 0;
  int count = 0;
  for (const std::string& line : Lines(answer)) {
    int code = 0;
    size_t end = 0;
    // Once the array is full the remaining lines are passed over, so nothing is written beyond
    // capacity.
    if (count == capacity || !LeadingNumber(line, &code, &end)) continue;
    // "3" gives instrument status 3 and "3.6" radio status 3, while "1.6x" fits neither form and
    // is dropped.
    if (end == line.size()) {
      lines[count++] = {false, code};
    } else if (line.compare(end, std::string::npos, ".6") == 0) {
      lines[count++] = {true, code};
    }
  }
  return count;
}
