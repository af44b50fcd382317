/*
 * Converts memory lists between settings text and coordinates and moves the current index through
 * the settings keys. Reading splits the text at colons, then at commas, and turns bad fields into
 * zeros instead of failing; writing joins them again with six decimals. Stepping to the next
 * memory reads index and list at one revision, so the wrap is judged against the list that the
 * same change set holds.
 */
#include "NavigationEngineLib/vguidance/LiteMemories.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"

namespace {

constexpr unsigned int kLspMemorySelected = 57;

const CVerticalGuidanceKeys& Keys() { return GetVerticalGuidanceKeys(); }

// A bound set is read at its temporary revision, so its own pending writes are seen; a null or
// unbound set reads the latest values.
LONG RevisionOf(const store::CChangeSet* changeSet) {
  return changeSet && changeSet->IsBound() ? changeSet->GetTemporaryRevision() : store::LATEST_REVISION;
}

// A decimal number as the C library reads one, but always with "." as the decimal point: leading
// blanks and a "+" are skipped, the longest number at the front is taken, anything else reads 0,
// and so does a result that is not finite.
double ReadNumber(const char* begin, const char* end) {
  while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) ++begin;
  // from_chars takes a minus but no plus. "+-5" keeps its plus, so it is rejected and reads 0
  // instead of -5.
  if (begin != end && *begin == '+' && (end - begin < 2 || begin[1] != '-')) ++begin;
  double value = 0;
  const std::from_chars_result result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

void AppendNumber(std::string* text, double value) {
  // "%lf" of the largest double has 309 digits before the point.
  char buffer[400];
  // to_chars ignores the locale. Six decimals also bound the precision: 0.0000004 is stored as
  // 0.000000.
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  text->append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

C3DCoord ReadMemory(const std::string& field) {
  double parts[3] = {0, 0, 0};
  size_t start = 0;
  // Missing parts stay 0 and a fourth is ignored: "0.1" gives {0.1, 0, 0} and "1,2,3,4" gives {1,
  // 2, 3}.
  for (double& part : parts) {
    const size_t comma = field.find(',', start);
    const size_t stop = comma == std::string::npos ? field.size() : comma;
    part = ReadNumber(field.data() + start, field.data() + stop);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return {parts[0], parts[1], parts[2]};
}

}  // namespace

std::vector<C3DCoord> ParseLiteMemoryText(const std::string& text) {
  std::vector<C3DCoord> memories;
  if (text.empty()) return memories;
  // The index in front is not used; each following field is one memory.
  size_t colon = text.find(':');
  // A memory begins at each colon, so a trailing one adds a zero memory: "0:1,0,0:" gives two.
  while (colon != std::string::npos) {
    const size_t next = text.find(':', colon + 1);
    memories.push_back(
        ReadMemory(text.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1)));
    colon = next;
  }
  // Reached with no memories when the text has no colon, such as "7".
  if (memories.empty()) memories.push_back(C3DCoord{});
  return memories;
}

std::string FormatLiteMemoryText(int index, const std::vector<C3DCoord>& memories) {
  std::string text = std::to_string(index) + ":";
  for (const C3DCoord& memory : memories) {
    AppendNumber(&text, memory.x);
    text += ',';
    AppendNumber(&text, memory.y);
    text += ',';
    AppendNumber(&text, memory.z);
    text += ':';
  }
  // For an empty list this removes the colon after the index. The remaining "2" parses back as one
  // zero memory, not as an empty list.
  text.pop_back();
  return text;
}

int GetLspMemoryIndex(LONG revision) {
  // The stored key is left as it is; an index of 5 in a list of 3 merely reads as 0.
  const int index = Keys().CurrentLevelAndSlopingPlaneMemoryIndex.GetValue(revision);
  const size_t count = ReadLspMemories(revision).size();
  return index > 0 && static_cast<size_t>(index) < count ? index : 0;
}

void SetLspMemoryIndex(int index, store::CChangeSet* changeSet) {
  Keys().CurrentLevelAndSlopingPlaneMemoryIndex.SetValue(index, changeSet);
}

std::vector<C3DCoord> ReadLspMemories(LONG revision) {
  return ParseLiteMemoryText(Keys().LevelAndSlopingPlaneMemory.GetValue(revision));
}

void WriteLspMemories(const std::vector<C3DCoord>& memories, store::CChangeSet* changeSet) {
  // An index still pending in `changeSet` does not reach the text: with 1 committed and 0 pending
  // it begins with "1:".
  const int stored = Keys().CurrentLevelAndSlopingPlaneMemoryIndex.GetValue(store::LATEST_REVISION);
  Keys().LevelAndSlopingPlaneMemory.SetValue(FormatLiteMemoryText(stored, memories), changeSet);
}

void SelectNextLspMemory(store::CChangeSet* changeSet) {
  const LONG revision = RevisionOf(changeSet);
  const int next = GetLspMemoryIndex(revision) + 1;
  // In a list of 3, index 2 steps to 3 and wraps to 0; an empty list also gives 0.
  SetLspMemoryIndex(static_cast<size_t>(next) < ReadLspMemories(revision).size() ? next : 0, changeSet);
  PublishVerticalGuidanceChange(kLspMemorySelected, 0);
}

void ResetLiteMemories(store::CChangeSet* changeSet) {
  const CVerticalGuidanceKeys& k = Keys();
  const store::CKeyIDBase* const keys[] = {&k.CurrentLevelAndSlopingPlaneMemoryIndex,
                                           &k.LevelAndSlopingPlaneMemory,
                                           &k.CurrentAlignmentsWithProfileMemoryIndex,
                                           &k.AlignmentsWithProfileMemory,
                                           &k.CurrentPadsOrPitsMemoryIndex,
                                           &k.PadsOrPitsMemory,
                                           &k.CurrentFoundationsAndFootingsMemoryIndex,
                                           &k.FoundationsAndFootingsMemory};
  for (const store::CKeyIDBase* key : keys) key->SetToDefault(changeSet);
}
