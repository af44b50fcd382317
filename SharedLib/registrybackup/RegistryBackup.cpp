/*
 * Saves registry trees under HKEY_CURRENT_USER as one binary image and rebuilds them from it.
 * WriteKey walks a tree recursively and emits marked key and value records through CImageWriter;
 * ReadKey and ReadItems call each other to read them back through CImageReader. BackupRegistry and
 * RestoreRegistry keep such images as numbered files in a folder, while WriteKeysWithVersion and
 * RestoreKeysFromFile use a single file with a version string ahead of the image. Writer and
 * reader must agree on the markers, the padding and the little-endian order, so a change to one
 * needs the same change in the other.
 */
#include "SharedLib/registrybackup/RegistryBackup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/kernel/Tick.h"

namespace {

using registry_backup::kImageCapacity;

const TraceHandle kNormal{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kFatal{GetDefaultTraceCategory(), eTraceFatal};

// A key record is this marker, the name, its subkeys, its values and the end marker. A value
// record is its marker, name, type, size and data, with no end marker of its own.
constexpr WORD kKeyMarker = 0x0101;
constexpr WORD kValueMarker = 0x0202;
constexpr WORD kEndMarker = 0xFFFF;
// Fills odd-length data up to an even size. No marker has 0xFE as its low byte, which is stored
// first, so the reader can tell padding from the next record by value alone.
constexpr BYTE kPad = 0xFE;
// Counted in UTF-16 units, without the closing zero.
constexpr size_t kMaxVersionChars = 1024;
constexpr size_t kMaxKeyNameChars = 128;
// The longest value name the writer lists (its name buffer holds 255 bytes and the zero).
constexpr size_t kMaxValueNameBytes = 255;
// Key records nest at most as deep as keys do in a Windows registry: a deeper image is not one
// of a registry tree, and reading it would run the reader's recursion out of stack.
constexpr int kMaxKeyDepth = 512;

// ---- Writing --------------------------------------------------------------------------------

class CImageWriter {
 public:
  // The image is appended to the caller's vector, and the capacity bounds the vector's total size,
  // including what it already held.
  CImageWriter(std::vector<BYTE>* buffer, size_t capacity) : m_buffer(*buffer), m_capacity(capacity) {}

  // Returns false when the data or its pad byte would exceed the capacity: 3 bytes into an empty
  // buffer with capacity 3 fail, because the fourth byte does not fit. The buffer may then hold a
  // partial image, so a caller must discard it.
  bool Append(const void* data, size_t size) {
    if (m_buffer.size() + size > m_capacity) return false;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return Pad();
  }
  bool Word(WORD value) {
    const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    return Append(bytes, 2);
  }
  bool Dword(DWORD value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return Append(bytes, 4);
  }
  // Stored as UTF-16 with a closing zero unit, so "AB" takes 6 bytes. The length is not stored;
  // the reader relies on the zero.
  bool Name(const std::string& utf8) {
    std::u16string wide;
    InsertUtf8AsWide(&wide, 0, utf8.data(), utf8.size());
    wide.push_back(0);
    std::vector<BYTE> bytes;
    for (char16_t unit : wide) {
      bytes.push_back(static_cast<BYTE>(unit & 0xFF));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return Append(bytes.data(), bytes.size());
  }

 private:
  bool Pad() {
    if (m_buffer.size() % 2 == 0) return true;
    if (m_buffer.size() + 1 > m_capacity) return false;
    m_buffer.push_back(kPad);
    return true;
  }

  std::vector<BYTE>& m_buffer;
  size_t m_capacity;
};

// `path` is what gets opened and `name` is what gets recorded. They can differ for a top-level
// key, which may be stored under a display name; subkeys use their own name for both.
bool WriteKey(HKEY parent, const std::string& path, const std::string& name, CImageWriter& out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool ok = out.Word(kKeyMarker) && out.Name(name);
  for (DWORD index = 0; ok; ++index) {
    char subName[256];
    DWORD length = sizeof subName;
    const LONG result = RegEnumKeyEx(key, index, subName, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A name that does not fit the buffer is a key this image cannot hold: the tree is not whole.
    if (result != ERROR_SUCCESS || !WriteKey(key, subName, subName, out)) ok = false;
  }
  for (DWORD index = 0; ok; ++index) {
    char valueName[256];
    DWORD nameLength = sizeof valueName;
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no data buffer and only learns the size; the second fetches the data
    // into a vector of that size.
    LONG result = RegEnumValue(key, index, valueName, &nameLength, nullptr, &type, nullptr, &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
      ok = false;
      break;
    }
    std::vector<BYTE> data(size);
    // The first call overwrote this with the length of the name, so the full buffer size has to be
    // set again.
    nameLength = sizeof valueName;
    result = RegEnumValue(key, index, valueName, &nameLength, nullptr, &type, data.data(), &size);
    if (result != ERROR_SUCCESS) {
      ok = false;
      break;
    }
    // The second call reports the size it really delivered, and the record must store that one to
    // match its data.
    data.resize(size);
    ok = out.Word(kValueMarker) && out.Name(valueName) && out.Dword(type) && out.Dword(size) &&
         out.Append(data.data(), data.size());
  }
  // Reached on failure too, since the loops above end through `ok` instead of returning, so the
  // key handle does not leak.
  RegCloseKey(key);
  return ok && out.Word(kEndMarker);
}

// ---- Reading --------------------------------------------------------------------------------

class CImageReader {
 public:
  // Holds a reference to the caller's position, so the caller sees how far reading got, even after
  // a failure. The position must not exceed the length, or Remaining() would wrap to a huge value.
  CImageReader(const BYTE* image, size_t length, size_t* position) : m_image(image), m_length(length), m_pos(*position) {}

  size_t Remaining() const { return m_length - m_pos; }
  // Call this only where a marker or the end of the image may follow; inside a name or data a 0xFE
  // byte is content.
  void SkipPad() {
    if (Remaining() > 0 && m_image[m_pos] == kPad) ++m_pos;
  }
  bool Word(WORD* value) {
    if (Remaining() < 2) return false;
    *value = static_cast<WORD>(m_image[m_pos] | (m_image[m_pos + 1] << 8));
    m_pos += 2;
    return true;
  }
  bool Dword(DWORD* value) {
    if (Remaining() < 4) return false;
    *value = static_cast<DWORD>(m_image[m_pos]) | (static_cast<DWORD>(m_image[m_pos + 1]) << 8) |
             (static_cast<DWORD>(m_image[m_pos + 2]) << 16) | (static_cast<DWORD>(m_image[m_pos + 3]) << 24);
    m_pos += 4;
    return true;
  }
  // Fails if the image ends before the closing zero unit.
  bool Name(std::string* utf8) {
    std::u16string wide;
    for (;;) {
      WORD unit;
      if (!Word(&unit)) return false;
      if (unit == 0) break;
      wide.push_back(static_cast<char16_t>(unit));
    }
    *utf8 = WideToUtf8String(wide.data(), wide.size());
    return true;
  }
  // Hands out a pointer into the image, not a copy, so it is valid only as long as the image.
  // Comparing the size with what remains avoids an addition that a huge stored size could
  // overflow.
  bool Data(DWORD size, const BYTE** data) {
    if (size > Remaining()) return false;
    *data = m_image + m_pos;
    m_pos += size;
    return true;
  }

 private:
  const BYTE* m_image;
  size_t m_length;
  size_t& m_pos;
};

// The limit is exclusive and counts UTF-8 bytes: 127 pass, 128 do not.
bool IsAcceptableKeyName(const std::string& name) {
  return !name.empty() && name.size() < kMaxKeyNameChars && name.find_first_of("@#%^&<>[]") == std::string::npos;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// A top-level path is written only at or below the allowed root.
bool IsUnderRoot(const std::string& path, const char* allowedRoot) {
  const std::string root = allowedRoot ? allowedRoot : "";
  // An empty or null root allows any path. Otherwise the match must end at a key boundary: with
  // root "A\B", the path "a\b\C" passes but "A\BC" does not.
  return root.empty() ||
         (StartsWithIgnoringCase(path, root) && (path.size() == root.size() || path[root.size()] == '\\'));
}

// Each key along a top-level path is held to the limits of one key name, as a deeper key is: the
// same tree restores whether it was backed up from its own key or from a parent's.
bool AreAcceptableKeyNames(const std::string& path) {
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    // For the last part `end` is npos, and substr cuts the resulting huge count to the rest of the
    // text. A doubled or trailing backslash yields an empty part, which is refused.
    if (!IsAcceptableKeyName(path.substr(start, end - start))) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Reads the items of one key, the key record `depth` deep (a top-level key is 1); `key` null
// reads without writing. Ends after the key's 0xFFFF.
bool ReadItems(CImageReader& in, HKEY key, int depth);

bool ReadKey(CImageReader& in, HKEY parent, const std::string& createName, int depth) {
  if (depth > kMaxKeyDepth) return false;
  HKEY key = nullptr;
  // Without a parent the record is still parsed to its end but nothing is created, and `key` stays
  // null, so its subkeys are skipped the same way.
  if (parent && !createName.empty()) {
    DWORD disposition = 0;
    // An existing key is opened, not emptied: values that the image does not contain stay as they
    // are.
    if (RegCreateKeyEx(parent, createName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                       &disposition) != ERROR_SUCCESS)
      return false;
  }
  const bool ok = ReadItems(in, key, depth);
  // A record that ends well has had its key closed by ReadItems at the end marker; this covers the
  // reads that broke off before it.
  if (key && !ok) RegCloseKey(key);
  return ok;
}

bool ReadItems(CImageReader& in, HKEY key, int depth) {
  while (in.Remaining() >= 2) {
    in.SkipPad();
    WORD marker;
    if (!in.Word(&marker)) return false;
    if (marker == kKeyMarker) {
      std::string name;
      if (!in.Name(&name)) return false;
      // A bad name below the top level fails the restore, whereas RestoreKeys merely skips a
      // top-level key with one. Records being skipped are not checked.
      if (key && !IsAcceptableKeyName(name)) return false;
      if (!ReadKey(in, key, key ? name : std::string(), depth + 1)) return false;
    } else if (marker == kValueMarker) {
      std::string name;
      DWORD type, size;
      const BYTE* data;
      // The whole record is parsed before anything is written, so a truncated value does not reach
      // the registry.
      if (!in.Name(&name) || !in.Dword(&type) || !in.Dword(&size) || !in.Data(size, &data)) return false;
      // A longer name would be restored into a tree that no backup could then hold.
      if (key && name.size() > kMaxValueNameBytes) return false;
      if (key) RegSetValueEx(key, name.c_str(), 0, type, data, size);
      in.SkipPad();
    } else if (marker == kEndMarker) {
      return !key || RegCloseKey(key) == ERROR_SUCCESS;
    } else {
      return false;
    }
  }
  return false;  // the image ended inside the key
}

// ---- Files ----------------------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, size_t offset, size_t capacity, std::vector<BYTE>* data) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Moves past a header that was read separately; offset 0 reads from the start.
  bool ok = SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  // The buffer is sized for the largest read allowed and then cut to the bytes actually read, or
  // emptied on failure. Bytes beyond the capacity are not read.
  data->assign(capacity, 0);
  DWORD read = 0;
  ok = ok && ReadFile(file, data->data(), static_cast<DWORD>(capacity), &read, nullptr);
  data->resize(ok ? read : 0);
  CloseHandle(file);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<BYTE>& head, const std::vector<BYTE>& body,
                    bool* opened = nullptr) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Lets the caller tell a file that could not be opened from one whose writing broke off and left
  // a partial file behind.
  if (opened) *opened = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = true;
  for (const std::vector<BYTE>* part : {&head, &body}) {
    if (part->empty()) continue;
    ok = ok && WriteFile(file, part->data(), static_cast<DWORD>(part->size()), &written, nullptr) &&
         written == part->size();
  }
  // The flush stands first so that it runs even after a failed write; its own failure also fails
  // the whole call.
  ok = FlushFileBuffers(file) && ok;
  CloseHandle(file);
  return ok;
}

struct Backup {
  std::string name;
  long number;
};

// The "reg.backup.*" files of the folder, each with its number (-1 for one that does not parse).
std::vector<Backup> ListBackups(const std::string& folder) {
  std::vector<std::string> names;
  FindAndAppendFiles(folder, "reg.backup.*", names);
  std::vector<Backup> backups;
  for (const std::string& name : names) {
    long number = -1;
    const char* digits = name.c_str() + std::strlen("reg.backup.");
    char* end = nullptr;
    // strtol would accept leading blanks and signs, so a digit is demanded first, and nothing may
    // follow the number: "reg.backup.12" gives 12, while "reg.backup.new" and "reg.backup.7x" give
    // -1.
    if (name.size() > std::strlen("reg.backup.") && std::isdigit(static_cast<unsigned char>(*digits))) {
      const long parsed = std::strtol(digits, &end, 10);
      if (end && *end == '\0') number = parsed;
    }
    backups.push_back({name, number});
  }
  return backups;
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

}  // namespace

// Keys are written one after another, each under its display name or, if that is missing or empty,
// under its path. The first failure ends the run and leaves the records written so far in the
// buffer.
bool SerialiseKeys(const std::vector<std::string>& keyPaths, const std::vector<std::string>* displayNames,
                   std::vector<BYTE>* buffer, size_t capacity) {
  CImageWriter out(buffer, capacity);
  for (size_t i = 0; i < keyPaths.size(); ++i) {
    const std::string& name =
        displayNames && i < displayNames->size() && !(*displayNames)[i].empty() ? (*displayNames)[i] : keyPaths[i];
    if (!WriteKey(HKEY_CURRENT_USER, keyPaths[i], name, out)) {
      WriteTraceIfEnabled(kError, "Error backing up the registry keys");
      return false;
    }
  }
  return true;
}

bool BackupRegistry(const std::string& folder, const std::vector<std::string>& keyPaths) {
  std::vector<BYTE> image;
  // The image is completed in memory before the folder is touched, so a key that cannot be read
  // leaves the existing backups as they were.
  if (!SerialiseKeys(keyPaths, nullptr, &image, kImageCapacity)) return false;
  CreateFolderPath(folder);
  // Starting at 0 ignores the -1 of unnumbered files: an empty folder gives backup 1, and files 0
  // and 3 give backup 4.
  long highest = 0;
  for (const Backup& backup : ListBackups(folder)) highest = std::max(highest, backup.number);
  // Written under a name without a number, which RestoreRegistry does not choose, and renamed only
  // once the image is complete.
  const std::string fresh = Join(folder, "reg.backup.new");
  bool opened = false;
  if (!WriteWholeFile(fresh, {}, image, &opened)) {
    // Taken before the trace call and DeleteFile, which could change the last error.
    const DWORD error = GetLastError();
    if (!opened) {
      WriteTraceIfEnabled(kError, "Failed to open file \"%s\" for registry backup (err = %d)", fresh.c_str(),
                          static_cast<int>(error));
    } else {
      WriteTraceIfEnabled(kError, "Backup of registry to \"%s\" failed (err = %d)", fresh.c_str(),
                          static_cast<int>(error));
      // An incomplete image must not become the newest backup.
      DeleteFile(fresh.c_str());
    }
    return false;
  }
  WriteTraceIfEnabled(kNormal, "Backed up registry to \"%s\"", fresh.c_str());
  const std::string numbered = Join(folder, "reg.backup." + std::to_string(highest + 1));
  WriteTraceIfEnabled(kNormal, "Renaming registry backup \"%s\" to \"%s\"", fresh.c_str(), numbered.c_str());
  if (!MoveFileEx(fresh.c_str(), numbered.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    WriteTraceIfEnabled(kError, "Rename failed! (err = %d, cause = %d)", static_cast<int>(GetLastError()), 0);
    return false;
  }
  return true;
}

bool RestoreRegistry(const std::string& folder, const char* allowedRoot) {
  const std::vector<Backup> backups = ListBackups(folder);
  const Backup* chosen = nullptr;
  // Picks the highest number; with equal ones, such as "1" and "01", the later in the list wins.
  // The pointer stays valid because the list is not changed afterwards.
  for (const Backup& backup : backups)
    if (backup.number >= 0 && (!chosen || backup.number >= chosen->number)) chosen = &backup;
  if (!chosen) {
    WriteTraceIfEnabled(kError, "No registry backup files found");
    return false;
  }
  const std::string chosenPath = Join(folder, chosen->name);
  WriteTraceIfEnabled(kNormal, "Restoring registry from \"%s\"", chosenPath.c_str());
  std::vector<BYTE> image;
  if (!ReadWholeFile(chosenPath, 0, kImageCapacity, &image)) return false;
  WriteTraceIfEnabled(kNormal, "Read %d bytes from registry backup file", static_cast<int>(image.size()));
  size_t position = 0;
  bool ok = RestoreKeys(HKEY_CURRENT_USER, image.data(), image.size(), &position, "", "", allowedRoot);
  // Reading must also have consumed the image to its last byte.
  if (!ok || position != image.size()) {
    WriteTraceIfEnabled(kError, "Registry failed to restore correctly");
    ok = false;
  }
  // Only a backup that restored whole may replace the others.
  if (!ok) return false;
  // This also removes files without a number, such as a "reg.backup.new" left over from an
  // interrupted backup.
  for (const Backup& backup : backups) {
    if (&backup == chosen) continue;
    const std::string path = Join(folder, backup.name);
    if (DeleteFile(path.c_str())) WriteTraceIfEnabled(kNormal, "Deleted old registry backup file \"%s\"", path.c_str());
  }
  // The restored backup becomes number 0, so the next BackupRegistry call writes number 1.
  const std::string zero = Join(folder, "reg.backup.0");
  if (chosenPath != zero && MoveFileEx(chosenPath.c_str(), zero.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    WriteTraceIfEnabled(kNormal, "Renamed \"%s\" as \"%s\"", chosenPath.c_str(), zero.c_str());
  return true;
}

// Restores the top-level keys from `position` on, or from the start if it is null. An empty
// `storedName` selects each of them, otherwise only an exact, case-sensitive match; `newName`, if
// given, replaces the name written to. An empty image succeeds, and a key refused for its path is
// traced and skipped without making the result false.
bool RestoreKeys(HKEY parent, const BYTE* image, size_t length, size_t* position, const std::string& storedName,
                 const std::string& newName, const char* allowedRoot) {
  size_t start = position ? *position : 0;
  size_t& pos = position ? *position : start;
  if ((!image && length > 0) || pos > length) return false;
  CImageReader in(image, length, &pos);
  while (in.Remaining() >= 2) {
    in.SkipPad();
    WORD marker;
    if (!in.Word(&marker)) return false;
    if (marker != kKeyMarker) return false;
    std::string name;
    if (!in.Name(&name)) return false;
    bool write = storedName.empty() || name == storedName;
    const std::string target = write && !newName.empty() ? newName : name;
    // The check applies to the target after renaming, since that is the path which would be
    // written.
    if (write && !IsUnderRoot(target, allowedRoot)) {
      WriteTraceIfEnabled(kError, "Registry backup key \"%s\" is outside the program's settings: not restored",
                          target.c_str());
      write = false;
    } else if (write && !AreAcceptableKeyNames(target)) {
      WriteTraceIfEnabled(kError, "Registry backup key \"%s\" has a key name no key can have: not restored",
                          target.c_str());
      write = false;
    }
    // A key that is not to be written must still be read, because only parsing it finds where the
    // next record starts.
    if (!ReadKey(in, write ? parent : nullptr, write ? target : std::string(), 1)) return false;
    in.SkipPad();
  }
  // A single leftover byte ends the loop but leaves the position short of the length, which counts
  // as failure.
  return pos == length;
}

bool WriteKeysWithVersion(const std::string& file, const std::string& version, const std::vector<std::string>& keyPaths,
                          const std::vector<std::string>* displayNames) {
  std::u16string wide;
  InsertUtf8AsWide(&wide, 0, version.data(), version.size());
  // Checked before any key is read. ReadVersionHeader reads only this many units and the zero, so
  // a longer version would hide where the image begins.
  if (wide.size() > kMaxVersionChars) {
    WriteTraceIfEnabled(kFatal, "Registry version string too long. Failed to backup.");
    return false;
  }
  std::vector<BYTE> image;
  if (!SerialiseKeys(keyPaths, displayNames, &image, kImageCapacity)) return false;
  std::vector<BYTE> head;
  // The closing zero separates the version from the image, and whole 2-byte units keep the image
  // at an even offset.
  wide.push_back(0);
  for (char16_t unit : wide) {
    head.push_back(static_cast<BYTE>(unit & 0xFF));
    head.push_back(static_cast<BYTE>(unit >> 8));
  }
  if (!WriteWholeFile(file, head, image)) {
    WriteTraceIfEnabled(kError, "Error writing to registry backup file, cause = %d", static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

namespace {

// The version and the offset of the image behind it.
bool ReadVersionHeader(const std::string& file, std::string* version, size_t* imageOffset) {
  std::vector<BYTE> head;
  // Enough for the longest version and its closing zero; a shorter file simply yields fewer bytes.
  if (!ReadWholeFile(file, 0, (kMaxVersionChars + 1) * 2, &head)) {
    WriteTraceIfEnabled(kError, "Error reading from registry backup file, cause = %d", static_cast<int>(GetLastError()));
    return false;
  }
  std::u16string wide;
  size_t offset = 0;
  while (offset + 2 <= head.size() && wide.size() <= kMaxVersionChars) {
    const char16_t unit = static_cast<char16_t>(head[offset] | (head[offset + 1] << 8));
    // Advanced before the test for zero, so the offset ends up behind the terminator: version
    // "2.1" takes 4 units and the image starts at byte 8.
    offset += 2;
    if (unit == 0) break;
    wide.push_back(unit);
  }
  if (version) *version = WideToUtf8String(wide.data(), wide.size());
  if (imageOffset) *imageOffset = offset;
  return true;
}

}  // namespace

bool ReadVersion(const std::string& file, std::string* version) { return ReadVersionHeader(file, version, nullptr); }

bool RestoreKeysFromFile(const std::string& file, const std::string& storedName, const std::string& newName,
                         const char* allowedRoot) {
  size_t offset = 0;
  if (!ReadVersionHeader(file, nullptr, &offset)) return false;
  std::vector<BYTE> image;
  // The capacity applies to the image alone, as it did when writing, so the version header does
  // not reduce it.
  if (!ReadWholeFile(file, offset, kImageCapacity, &image)) {
    WriteTraceIfEnabled(kError, "Error reading from registry backup file, cause = %d", static_cast<int>(GetLastError()));
    return false;
  }
  size_t position = 0;
  const bool ok = RestoreKeys(HKEY_CURRENT_USER, image.data(), image.size(), &position, storedName, newName, allowedRoot);
  if (!ok || position != image.size()) {
    WriteTraceIfEnabled(kError, "Registry failed to restore correctly");
    return false;
  }
  return ok;
}

CPerformanceStopwatch::CPerformanceStopwatch() {
  // One tick per millisecond remains in force if the query leaves the variable untouched, which
  // also keeps the divisor from being zero.
  LONGLONG frequency = 1000;
  QueryPerformanceFrequency(&frequency);
  m_dTicksPerMs = static_cast<double>(frequency) / 1000.0;
  m_llStart = 0;
  QueryPerformanceCounter(&m_llStart);
}

int CPerformanceStopwatch::ElapsedMs() const {
  LONGLONG now = 0;
  QueryPerformanceCounter(&now);
  // Fractions are cut off: at 10000 ticks per ms, a difference of 25000 ticks gives 2.
  return static_cast<int>(static_cast<double>(now - m_llStart) / m_dTicksPerMs);
}
