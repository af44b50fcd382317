#include "Kelvor/sync/SharedOperations.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/trace/Trace.h"
#include "host/dialog/DialogManager.h"
#include "host/file/FileSystem.h"

namespace {

std::mutex& OptionTestLock() {
  static std::mutex lock;
  return lock;
}
std::function<bool(int)>& OptionTest() {
  static std::function<bool(int)> test;
  return test;
}

// Appends the code point starting at text[*at] (UTF-8) and advances; false on a malformed byte.
bool NextCodePoint(const char* text, size_t* at, uint32_t* codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*at);
  int extra = 0;
  if (lead < 0x80) {
    *codePoint = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    *codePoint = lead & 0x1F, extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    *codePoint = lead & 0x0F, extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    *codePoint = lead & 0x07, extra = 3;
  } else {
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(*at + i);
    if ((next & 0xC0) != 0x80) return false;
    *codePoint = (*codePoint << 6) | (next & 0x3F);
  }
  *at += 1 + extra;
  return true;
}

}  // namespace

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string NarrowStringFromWide(const std::string& text) { return text; }

char* WideToAnsiBuffer(char* buffer, const char* text, size_t bufferSize, unsigned int codePage) {
  if (!buffer || !text) return nullptr;
  std::memset(buffer, 0, bufferSize);
  if (codePage != kCodePageUTF8 && codePage != kCodePageLatin1) return nullptr;
  const size_t length = std::strlen(text);
  size_t out = 0;
  for (size_t at = 0; at < length;) {
    if (codePage == kCodePageUTF8) {
      if (out + 1 >= bufferSize) return nullptr;
      buffer[out++] = text[at++];
      continue;
    }
    uint32_t codePoint = 0;
    if (!NextCodePoint(text, &at, &codePoint) || codePoint > 0xFF || out + 1 >= bufferSize) {
      std::memset(buffer, 0, bufferSize);
      return nullptr;
    }
    buffer[out++] = static_cast<char>(codePoint);
  }
  if (out >= bufferSize) return nullptr;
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
  if (!data || size < 8 || size % 4 != 0) return list;
  auto word = [data](size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  };
  if (word(0) != kModeFavouritesTag) return list;
  for (size_t at = 4; at + 4 <= size; at += 4) list.push_back(word(at));
  return list;
}

const std::vector<uint32_t>& LoadModeFavourites() {
  std::vector<uint32_t>& list = ProgramFavouriteModeList();
  list.clear();
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  if (!key || !AreFavouriteModesSupported()) return list;
  const CRegistryBlob blob = key->GetBlob(regid::CommonApplication::FavouriteModeList);
  list = ParseModeFavourites(blob.GetData(), blob.GetSize() > 0 ? static_cast<size_t>(blob.GetSize()) : 0);
  return list;
}

void SaveModeFavourites(const std::vector<uint32_t>& excluded) {
  ProgramFavouriteModeList() = excluded;
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  if (!key || !AreFavouriteModesSupported()) return;
  std::vector<BYTE> bytes;
  auto append = [&bytes](uint32_t value) {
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
  std::lock_guard<std::mutex> guard(OptionTestLock());
  return OptionTest() && OptionTest()(option);
}

bool IsMastTerrainRecordingActive() {
  return Is3DMastSensor() && IsOperatorOptionOn(210) &&
         ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode) == 8 &&
         ReadByte(ESection::eNavigation, regid::Navigation::Model) != 0;
}
