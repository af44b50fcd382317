#pragma once
// Resolves, at start-up, what interrupted safe writes and appends left in a folder tree: each
// working file ("._part_") is deleted together with a placeholder that a reserving write left
// under its target's name (a file written empty and committed stays); each backup file
// ("._backup_") replaces its target. The suffixes are compared with case. A temporary that a safe
// write or copy left when it was killed (host::IsTemporaryFileName) is deleted.
// All the work happens in the constructor, depth-first over the tree.

#include <string>

#include "SharedLib/file/FindAndAppendFiles.h"

class CQM_FileSystemTidier : public CQM_FindAndAppendFiles {
 public:
  explicit CQM_FileSystemTidier(const std::string& folder);

  DWORD OnFileFound(const std::string& name, DWORD size) override;
  DWORD OnFolderFound(const std::string& name) override;
};

// Deletes, depth-first over a folder tree, only the temporaries that killed safe writes and
// copies left (host::IsTemporaryFileName); a temporary whose writer still lives stays. For the
// program's folders outside the tidied tree, which safe writes use too.
class CQM_StrandedTemporarySweep : public CQM_FindAndAppendFiles {
 public:
  explicit CQM_StrandedTemporarySweep(const std::string& folder);

  DWORD OnFileFound(const std::string& name, DWORD size) override;
  DWORD OnFolderFound(const std::string& name) override;
};
