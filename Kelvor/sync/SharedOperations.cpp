/*
 * Answers small questions about paths, text, settings and operator options, and keeps the little
 * process-wide state they need. That state sits in function-local statics: the dialog runner, the
 * excluded mode list and the operator-option test. Only the option test has a lock; the runner and
 * the list rely on their callers staying on one thread. The stored mode list passes through
 * ParseModeFavourites when loaded and is written in the same byte layout when saved, so the two
 * must change together.
 */
#include "Kelvor/sync/SharedOperations.h"

#include <iconv.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/trace/Trace.h"
#include "host/dialog/DialogManager.h"
#include "host/file/FileSystem.h"

namespace {

// A function-local static is built on first use, so a registration made while other globals are
// being initialised still finds a working lock and slot.
std::mutex& OptionTestLock() {
  static std::mutex lock;
  return lock;
}
std::function<bool(int)>& OptionTest() {
  static std::function<bool(int)> test;
  return test;
}

}  // namespace

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string NarrowStringFromWide(const std::string& text) { return text; }

char* WideToAnsiBuffer(char* buffer, const char* text, size_t bufferSize, unsigned int codePage) {
  // The null test comes before the clearing, and a size of 0 is refused before bufferSize - 1
  // could wrap round to a huge value.
  if (!buffer || !text) return nullptr;
  std::memset(buffer, 0, bufferSize);
  if (bufferSize == 0) return nullptr;
  // 1252 is the Windows Latin code page, whose 0x80 to 0x9F hold the euro sign, curly quotes and
  // others, not ISO-8859-1's control characters: glibc's table of it does the mapping.
  const char* target = codePage == kCodePageUTF8 ? "UTF-8" : codePage == kCodePageLatin1 ? "CP1252" : nullptr;
  if (!target) return nullptr;
  const iconv_t converter = iconv_open(target, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return nullptr;
  char* in = const_cast<char*>(text);
  size_t inLeft = std::strlen(text);
  char* out = buffer;
  size_t outLeft = bufferSize - 1;  // room for the terminating zero
  // Without //TRANSLIT a character with no form in the code page stops the conversion.
  const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(converter);
  if (!converted) {
    // iconv may already have written the start of the text, so the buffer is cleared again and a
    // failed call leaves an empty string.
    std::memset(buffer, 0, bufferSize);
    return nullptr;
  }
  return buffer;
}

namespace {

std::function<int(int*)>& ModeFavouritesRunner() {
  static std::function<int(int*)> runner;
  return runner;
}

std::vector<uint32_t>& ProgramFavouriteModeList() {
  static std::vector<uint32_t> list;
  return list;
}

bool AreFavouriteModesSupported() {
  return ReadBool(ESection::eCommonApplication, regid::CommonApplication::SupportFavouriteVGMethods);
}

}  // namespace

int RunModeFavouritesDialog(int* selected) {
  if (ModeFavouritesRunner()) return ModeFavouritesRunner()(selected);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s is not in this build yet",
                     "The favourite modes dialog");
  return IDCANCEL;
}

void SetModeFavouritesDialogRunner(std::function<int(int* selected)> runner) {
  ModeFavouritesRunner() = std::move(runner);
}

std::vector<uint32_t> ParseModeFavourites(const uint8_t* data, size_t size) {
  std::vector<uint32_t> list;
  // Eight bytes are the least that can exclude anything: the tag and one code.
  if (!data || size < 8 || size % 4 != 0) return list;
  auto word = [data](size_t at) {
    // The words are put together byte by byte, so neither the alignment of the data nor the
    // machine's byte order matters. The bytes 13, 1, 0, 0 give 13 + 256 = 269, the tag.
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  };
  if (word(0) != kModeFavouritesTag) return list;
  for (size_t at = 4; at + 4 <= size; at += 4) list.push_back(word(at));
  return list;
}

const std::vector<uint32_t>& LoadModeFavourites() {
  std::vector<uint32_t>& list = ProgramFavouriteModeList();
  // Clearing first makes each early return give an empty list instead of the one loaded before.
  // The reference returned is to the shared list, so a later load or save changes what its holder
  // sees.
  list.clear();
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  if (!key || !AreFavouriteModesSupported()) return list;
  const CRegistryBlob blob = key->GetBlob(regid::CommonApplication::FavouriteModeList);
  list = ParseModeFavourites(blob.GetData(), blob.GetSize() > 0 ? static_cast<size_t>(blob.GetSize()) : 0);
  return list;
}

void SaveModeFavourites(const std::vector<uint32_t>& excluded) {
  // The list in memory is replaced even when nothing can be stored, but the next load then empties
  // it again.
  ProgramFavouriteModeList() = excluded;
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  if (!key || !AreFavouriteModesSupported()) return;
  std::vector<BYTE> bytes;
  auto append = [&bytes](uint32_t value) {
    // The low byte goes first, as the parser expects. The list {5, 6} becomes 12 bytes, and an
    // empty list only the 4 of the tag, which reads back as empty.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
  };
  append(kModeFavouritesTag);
  for (uint32_t type : excluded) append(type);
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  key->SetBlob(regid::CommonApplication::FavouriteModeList, blob, eLogAlways);
}

bool ShouldPromptForRecordedPoint(CRecordedPointPrompt& prompt) {
  if (prompt.m_bPromptRequested) {
    prompt.m_bPromptRequested = false;
    return true;
  }
  return ReadBool(ESection::eCoverage, regid::Coverage::RecordedPointsAlwaysPrompt);
}

void SetOperatorOptionEnabledTest(std::function<bool(int option)> test) {
  std::lock_guard<std::mutex> guard(OptionTestLock());
  OptionTest() = std::move(test);
}

bool IsOperatorOptionOn(int option) {
  // The registered test runs with the lock held, so it must not call this function or the
  // registration, since std::mutex cannot be taken twice by one thread.
  std::lock_guard<std::mutex> guard(OptionTestLock());
  return OptionTest() && OptionTest()(option);
}

bool IsMastTerrainRecordingActive() {
  // The terms are evaluated from left to right, so the two settings are read only for a 3D mast
  // with the option on.
  return Is3DMastSensor() && IsOperatorOptionOn(210) &&
         ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode) == 8 &&
         ReadByte(ESection::eNavigation, regid::Navigation::Model) != 0;
}
