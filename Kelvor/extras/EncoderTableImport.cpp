/*
 * Checks the configured boom and stick encoder tables against a reference XML file and words the
 * outcome as message texts. RunEncoderTest unpacks the configured tables from the settings,
 * EncoderTestMessages imports the file, and CompareEncoderTables samples both sides through
 * CEncoderLookupTable. Angles stay in radians from import and unpacking up to the message text,
 * which gives degrees.
 */
#include "Kelvor/extras/EncoderTableImport.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "SharedLib/app/RegistryAccessor.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/SensorSections.h"

namespace extras {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Taken off both ends, so a file table has to span more than 200 ticks before a single one is
// compared.
constexpr int kEndMargin = 100;
constexpr int kTickStep = 10;

void ReadTable(const tinyxml2::XMLElement* table, std::vector<SEncoderLookupEntry>* out) {
  out->clear();
  if (!table) return;
  for (const auto* value = table->FirstChildElement("Value"); value; value = value->NextSiblingElement("Value")) {
    SEncoderLookupEntry entry;
    entry.m_rawCount = value->IntAttribute("Tick", 0);
    const char* angle = value->Attribute("Angle");
    // The zeroed buffer keeps its last byte free, so a text of 100 characters or more still ends
    // in a null. A missing Angle leaves it empty, and atof then gives 0.
    char digits[101] = {};
    if (angle) std::strncpy(digits, angle, sizeof digits - 1);
    entry.m_angle = std::atof(digits) * kPi / 180.0;
    out->push_back(entry);
  }
}

std::string Degrees(double radians) {
  char text[64];
  std::snprintf(text, sizeof text, "%lf", radians * 180.0 / kPi);
  return text;
}

}  // namespace

CEncoderLookupTable::CEncoderLookupTable(std::vector<SEncoderLookupEntry> entries) : m_entries(std::move(entries)) {
  // The binary search in Lookup needs ascending ticks, while the file may list its points in any
  // order. The stable sort keeps points of equal tick in their given order, so the first of them
  // answers for that tick.
  std::stable_sort(m_entries.begin(), m_entries.end(), [](const SEncoderLookupEntry& a, const SEncoderLookupEntry& b) {
    return a.m_rawCount < b.m_rawCount;
  });
}

double CEncoderLookupTable::Lookup(int tick) const {
  if (m_entries.empty() || tick < FirstTick() || tick > LastTick()) return kNoEncoderAngle;
  const auto upper = std::lower_bound(m_entries.begin(), m_entries.end(), tick,
                                      [](const SEncoderLookupEntry& e, int t) { return e.m_rawCount < t; });
  if (upper->m_rawCount == tick || upper == m_entries.begin()) return upper->m_angle;
  const auto lower = upper - 1;
  // Here the lower point lies below the tick and the upper one above it, so the divisor is
  // positive even when the table holds duplicate ticks. Between 10 degrees at 100 and 30 degrees
  // at 300, tick 200 gives f = 0.5 and 20 degrees.
  const double f = static_cast<double>(tick - lower->m_rawCount) / (upper->m_rawCount - lower->m_rawCount);
  return lower->m_angle + f * (upper->m_angle - lower->m_angle);
}

bool ImportEncoderTables(const std::string& path, std::vector<SEncoderLookupEntry>* boom,
                         std::vector<SEncoderLookupEntry>* stick) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Line ends of either kind parse alike.
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) text += '\r';
    text += raw[i];
  }
  tinyxml2::XMLDocument document;
  if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return false;
  const auto* root = document.RootElement();
  // The output tables are first touched after this check, so a failed import leaves the caller's
  // vectors as they were.
  if (!root || std::strcmp(root->Name(), "PB83Lookup") != 0) return false;
  ReadTable(root->FirstChildElement("Boom"), boom);
  ReadTable(root->FirstChildElement("Stick"), stick);
  return true;
}

SEncoderDeviation CompareEncoderTables(const CEncoderLookupTable& file, const CEncoderLookupTable& configured) {
  SEncoderDeviation result;
  if (file.IsEmpty()) return result;
  // For a file table from 0 to 1000 this visits 100, 110 and so on up to 890; 900 itself is
  // excluded.
  for (int tick = file.FirstTick() + kEndMargin; tick < file.LastTick() - kEndMargin; tick += kTickStep) {
    const double a = file.Lookup(tick);
    const double b = configured.Lookup(tick);
    if (a >= kNoEncoderAngle || b >= kNoEncoderAngle) {
      result.m_bRangeMismatch = true;
      continue;
    }
    const double d = a - b;
    if (!result.m_bCompared) {
      // The first difference seeds both extremes. Starting from 0 would report a range of -1 to 0
      // for a table that is off by -1 throughout.
      result.m_dMinimum = result.m_dMaximum = d;
      result.m_bCompared = true;
    } else {
      result.m_dMinimum = std::min(result.m_dMinimum, d);
      result.m_dMaximum = std::max(result.m_dMaximum, d);
    }
  }
  return result;
}

std::vector<std::string> EncoderTestMessages(const std::string& path, const std::vector<SEncoderLookupEntry>& boom,
                                             const std::vector<SEncoderLookupEntry>& stick) {
  std::vector<SEncoderLookupEntry> fileBoom, fileStick;
  // The test runs whenever the diagnostics dialog opens: without a reference file it ends quietly.
  if (!ImportEncoderTables(path, &fileBoom, &fileStick)) return {};
  const SEncoderDeviation b = CompareEncoderTables(CEncoderLookupTable(fileBoom), CEncoderLookupTable(boom));
  const SEncoderDeviation s = CompareEncoderTables(CEncoderLookupTable(fileStick), CEncoderLookupTable(stick));
  std::vector<std::string> messages;
  messages.push_back("Boom deviation = " + Degrees(b.m_dMinimum) + "\xC2\xB0:" + Degrees(b.m_dMaximum) +
                     "\xC2\xB0\nStick deviation = " + Degrees(s.m_dMinimum) + "\xC2\xB0:" + Degrees(s.m_dMaximum) +
                     "\xC2\xB0");
  if (b.m_bRangeMismatch) messages.push_back("Boom table ranges mismatch");
  if (s.m_bRangeMismatch) messages.push_back("Stick table ranges mismatch");
  // Nothing compared and no mismatch means that the loop never ran, which includes an empty file
  // table.
  if (!b.m_bCompared && !b.m_bRangeMismatch) messages.push_back("Boom table range too short to compare");
  if (!s.m_bCompared && !s.m_bRangeMismatch) messages.push_back("Stick table range too short to compare");
  return messages;
}

std::vector<SEncoderLookupEntry> UnpackEncoderLookupTable(const CRegistryBlob& blob) {
  const double unit = kPi / 180.0 / 45.0;
  std::vector<SEncoderLookupEntry> table;
  const BYTE* p = blob.GetData();
  for (LONG at = 0; p && at + 4 <= blob.GetSize(); at += 4) {
    SEncoderLookupEntry entry;
    // The count is read as unsigned, 0 to 65535, but the angle as a signed 16-bit number: the
    // bytes C2 01 make 450 units of 1/45 degree, which is 10 degrees.
    entry.m_rawCount = p[at] | (p[at + 1] << 8);
    entry.m_angle = static_cast<int16_t>(p[at + 2] | (p[at + 3] << 8)) * unit;
    table.push_back(entry);
  }
  return table;
}

std::vector<std::string> RunEncoderTest(const std::string& dataFolder) {
  // Both stay empty when the registry or its key is absent; each tick sampled from the file table
  // then counts as a range mismatch.
  std::vector<SEncoderLookupEntry> boom, stick;
  if (CRegistry* registry = GetRegistry()) {
    if (CKelvorRegKey* key = registry->GetPB83RegKey()) {
      boom = UnpackEncoderLookupTable(key->GetBlob(regid::PB83::BoomEncoderLookupTable));
      stick = UnpackEncoderLookupTable(key->GetBlob(regid::PB83::StickEncoderLookupTable));
    }
  }
  return EncoderTestMessages(dataFolder + "/PB83Tables.xml", boom, stick);
}

}  // namespace extras
