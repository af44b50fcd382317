#pragma once
// Folder enumeration with callbacks, and the file helpers shared by the whole system: counting
// a folder tree, appending one file to another, creating a folder path, numbered file names,
// file-name cleaning and file-time conversions.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CQM_FindAndAppendFiles {
 public:
  virtual ~CQM_FindAndAppendFiles() = default;

  // A non-zero result stops the enumeration and becomes its result. `size` is the low 32 bits.
  virtual DWORD OnFileFound(const std::string& name, DWORD size) = 0;
  // Subfolders other than "." and "..".
  virtual DWORD OnFolderFound(const std::string& name) = 0;

  // Enumerates folder + "\" + pattern. A pattern whose extension has no wildcard passes on only
  // names that end in that extension. With fullPaths the names given are folder + "\" + name.
  // Returns the first non-zero callback result, else 0 (a missing folder yields nothing).
  DWORD FindFiles(const std::string& folder, const std::string& pattern, bool fullPaths);
};

// Collects the names of the matching files (and, when given a size list, their sizes).
template <class Container>
class CQM_FindAndAppendFiles_t : public CQM_FindAndAppendFiles {
 public:
  explicit CQM_FindAndAppendFiles_t(Container& names, std::vector<DWORD>* sizes = nullptr)
      : m_names(names), m_pSizes(sizes) {}
  DWORD OnFileFound(const std::string& name, DWORD size) override {
    m_names.push_back(name);
    if (m_pSizes) m_pSizes->push_back(size);
    return 0;
  }
  DWORD OnFolderFound(const std::string&) override { return 0; }

 private:
  Container& m_names;
  std::vector<DWORD>* m_pSizes;
};

// Counts the files and their bytes in a whole folder tree (sizes summed by their low 32 bits).
class CQM_CountFilesAndTotalSize : public CQM_FindAndAppendFiles {
 public:
  DWORD OnFileFound(const std::string& name, DWORD size) override;
  DWORD OnFolderFound(const std::string& name) override;

  DWORD m_dwFileCount = 0;
  DWORD m_dwTotalSize = 0;
};

// The matching file names of a folder (bare names), in the listing's order; `names` is emptied
// first, so it never mixes in names of an earlier listing.
void FindAndAppendFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names);
// The same with the names' sizes appended to `sizes` (which is not emptied first) and, with
// fullPaths, folder + "\" + name; `names` is emptied first.
void FindAndAppendFiles(const std::string& folder, std::vector<std::string>& names, const std::string& pattern,
                        std::vector<DWORD>* sizes, bool fullPaths);

// Appends the source file to the destination; both must exist as files. The destination's new
// content is on the disk when this returns true. Failures are logged with the system error.
bool FileAppend(const std::string& source, const std::string& destination);

// The low 32 bits of the size of the first file the search finds; 0 when none.
DWORD GetFileSizeByName(const std::string& pathOrPattern);

// Seconds since 1970-01-01 UTC; false (and 0) with a warning when outside 0..4294967295.
bool FileTimeToUnixTime(const FILETIME& fileTime, DWORD* seconds);
// The same for a UTC system time, whatever the local time zone: the one time base of the times
// that coverage files, settings and reports store, shown by adding the site's display offset.
bool SystemTimeToUnixTime(const SYSTEMTIME& systemTime, DWORD* seconds);

// The file time in local time as "%04d%02d%02d_%02d%02d" (year, month, day, hour, minute); an
// empty text when it cannot be converted.
std::string FormatLocalFileTime(const FILETIME& fileTime);

// Replaces each of < > : " / \ | * ? by the replacement.
std::string ReplaceInvalidFileNameChars(const std::string& name, char replacement);

// Creates every folder along the path; false at the first one that cannot be created.
bool CreateFolderPath(const std::string& path);

// Deletes folder + "\" + name for every file that matches; true when every delete succeeded.
bool DeleteMatchingFiles(const std::string& folder, const std::string& pattern);

// folder + prefix + title + "." + extension; numbered, the title gets " %03u" with one more
// than the highest number already in the folder (000 when none). Past 999 the number grows to
// four or more digits rather than reusing a name that holds a file.
std::string MakeNumberedFileName(const std::string& path, const std::string& prefix, bool numbered);

class CFileCE;

// Writes one line per entry of the folder tree to the open list file: files as
// "path|time||size", folders as "path|time|<DIR>|text" (time in seconds since 1970, size the low
// 32 bits, lines ended by CR LF, paths in 8-bit characters). A folder named "." + more is
// written with "count|bytes" of its whole tree and not entered. The list file itself and names
// with characters that names may not hold are left out. False when a write failed.
bool WriteFileListEntries(const std::string& folder, CFileCE& listFile);

// The names of the subfolders not starting with ".", sorted ignoring case; *newestIndex (when
// given) is the listing position of the one created last (the first of equal ones), -1 for none.
void ListSubfolders(const std::string& folder, std::vector<std::string>& names, int* newestIndex);
