#pragma once
// The file operations that design selection, storage-card synchronisation, settings persistence
// and CAN playback share: the design kind of a file name, the data file of a design folder, a
// cheap look at a linework container's header, deselecting a design, a folder's signature and
// the CAN log of a folder. Paths are program (Windows) paths.

#include <cstdint>
#include <string>
#include <vector>

// Design kinds of the navigation engines.
enum EDesignKind : int {
  eDesignKindNone = 0,
  eDesignKindRoad = 1,
  eDesignKindGrid = 2,
  eDesignKindDualSlope = 3,
  eDesignKindConstantElevation = 4,
  eDesignKindTIN = 5,
  eDesignKindPagedTIN = 6,
  eDesignKind3DLines = 7,
  eDesignKindProfile = 8,
  eDesignKindEmpty = 9,
};

// The design kind of a file name (extensions without regard to case). A plane design (".YVQ")
// is read for its plane type. An 8-character name without extension beginning "SDR" is a road
// design and gets ".SDR" appended.
int DesignKindFromFileName(std::string& path);

// Publishes the CDesignFileDetails that makes the navigation processor load the design file into
// the slot (open mode), with the given design kind.
void PublishDesignFileDetails(const std::string& path, int32_t kind, int32_t slot);
// The same with the kind that DesignKindFromFileName gives the path (an 8-character "SDR" name
// gets ".SDR" appended first).
void PublishDesignFileDetails(std::string path, int32_t slot);

// The plane type of a ".YVQ" plane design file: 1..4 from its type keyword, 0 when it cannot
// be read as one.
int GetPlaneDesignType(const std::string& path);

struct CLineworkSummary {
  bool m_bValid = false;
  bool m_b3D = false;
  uint8_t m_nMajor = 0;
  uint8_t m_nMinor = 0;
  bool m_bHasNamedAlignments = false;
};
// Opens the container without logging and reads its header; all zero on any failure.
CLineworkSummary GetLineworkSummary(const std::string& path);

// The name of the folder's design data file, by priority: a road design (when included), the
// first ".VQY", ".DTX", ".YVQ", ".JXD", then the first ".JXL" whose summary is valid, has 3D
// linework, a version at least minMajor.minMinor and, when required, named alignments. Empty
// when there is none.
std::string FindDesignFile(const std::string& folder, bool includeRoads, bool requireNamedAlignments, uint8_t minMajor,
                           uint8_t minMinor);

// Publishes an empty design for the slot and clears the named-alignment collection.
void DeselectDesign(int32_t slot);

// "%s:%s:%ld|" per file of the path's folder (name, last write UTC "%04d%02d%02d%02d%02d%02d",
// size), skipping folders, hidden and system files and the names given. False when the path has
// no folder part or the folder cannot be listed.
bool GetFolderSignature(const std::string& path, const std::vector<std::string>& skip, std::string& signature);

// The full path of the first "*.can" file in folder\subfolder\ (folder\ without a subfolder);
// empty when there is none.
std::string FindCANLogFile(const std::string& folder, const std::string& subfolder);
