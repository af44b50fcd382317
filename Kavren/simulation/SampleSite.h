#pragma once
// The paving sample site: a road of one paged surface design (".JXD") with its linework beside it
// (".JXL": the centreline as the master alignment and the two kerb lines), built into the program
// (written by Kavren/resources/sample-site/make_sample_site.py). On a simulated start whose data
// root holds no design anywhere the road's folder is written below the root, so that a new
// operator has something to pave over; a root that holds any design is left as it is, and no
// existing file is ever replaced.

#include <string>

// One embedded file: its name without a folder, its bytes and their count (cmake/EmbedFiles.cmake
// writes the table).
struct SEmbeddedFile {
  const char* m_pszName;
  const unsigned char* m_pBytes;
  unsigned m_nSize;
};

extern const SEmbeddedFile kPavingSampleSiteFiles[];
extern const unsigned kPavingSampleSiteFilesCount;

namespace kavren::simulation {

inline constexpr const char* kSampleRoadFolder = "Sample Road";
inline constexpr const char* kSampleRoadDesign = "sample-road.JXD";
inline constexpr const char* kSampleRoadLinework = "sample-road.JXL";

// Whether the folder or one of its sub-folders holds a design or linework file (".JXD", ".JXL";
// letter case ignored).
bool HoldsDesign(const std::string& root);

// Writes the road's folder below `root` (a program path) when the root holds no design; logs what
// it did. The program path of the road's ".JXD" when the site was placed, else empty.
std::string PlaceSampleSite(const std::string& root);

}  // namespace kavren::simulation
