#pragma once
// The design memory estimate: started with "memtest=" and a design file, the program loads the
// design the way it would for guidance, measures with the counting allocator how many bytes
// that took, prints the answer on standard output and ends. The answer is either "-1\n" (no such
// file) or two lines: "Required: %d\n" (-1 when reading failed) and "Available: %d\n" with the
// fixed figure kAvailableDesignMemory.
//
// The readers and design models belong to the design subsystem; it provides them through
// CDesignMemoryReaders. Everything a reader builds stays alive in the object it returns, so the
// estimate measures the count while the design is loaded and frees it all before it answers.
//
// Run it before any other thread starts: the count is process-wide.

#include <cstdint>
#include <memory>
#include <string>

constexpr int32_t kAvailableDesignMemory = 19840032;
// The answer when loading allocated nothing measurable (or freed more than it allocated).
constexpr uint32_t kMinimumDesignMemory = 4096;

class CDesignMemoryReaders {
 public:
  // What a reader built for one file; destroying it frees all of it.
  class CLoaded {
   public:
    virtual ~CLoaded() = default;
  };

  virtual ~CDesignMemoryReaders() = default;

  // Each returns null when reading fails.
  // A drawing read into an entity store with the program's DXF reader (4096-byte buffer, the
  // distance-unit code set before reading).
  virtual std::unique_ptr<CLoaded> ReadDrawing(const std::string& path, int distanceUnits) = 0;
  // An avoidance drawing read with the avoidance-zone reader, and the avoidance zones built from
  // the store with scale 1.0 over the reader's drawing extent.
  virtual std::unique_ptr<CLoaded> ReadAvoidanceDrawing(const std::string& path, int distanceUnits) = 0;
  // Every linework entry of a linework container read into an entity store of its own; null when
  // the container does not open, an entry has no stream or a read answers other than 0 or 1.
  virtual std::unique_ptr<CLoaded> ReadLinework(const std::string& path) = 0;
  // The first stream of an avoidance linework file (a structured-storage container) read into an
  // entity store, and the avoidance zones built from it.
  virtual std::unique_ptr<CLoaded> ReadAvoidanceLinework(const std::string& path) = 0;
  // The design kind of a file from its folder and name: 0 and 1 road, 2 gridded terrain, 3
  // dual-slope plane, 4 constant elevation, 5 triangulated surface, 6 paged surface, 8 empty
  // design; anything else is not a design the estimate knows.
  virtual int ResolveDesignKind(const std::string& folder, const std::string& name) = 0;
  // The navigation engine of the kind with the file loaded into it, and the linework its design
  // carries read as ReadLinework does; null when the load fails, the design has no linework entry
  // where it carries linework, or a linework read fails.
  virtual std::unique_ptr<CLoaded> LoadDesignModel(int kind, const std::string& path) = 0;
};

// The readers the two-argument estimate uses (null: every read fails); the pointer is not owned.
// For tests: the program sets none, and its start-up's estimate then takes the design subsystem's.
void SetDesignMemoryReaders(CDesignMemoryReaders* readers);
CDesignMemoryReaders* GetDesignMemoryReaders();

// Prints the answer for the file (a Windows path whose last component may be a pattern: its
// first match is estimated) on standard output.
void EstimateDesignMemory(const std::string& path, int distanceUnits);
// The answer as text, with the given readers (null: every read fails).
std::string EstimateDesignMemoryText(const std::string& path, int distanceUnits, CDesignMemoryReaders* readers);

// The estimators: bytes, 0 when reading fails.
uint32_t EstimateDxfMemory(const std::string& path, int distanceUnits, CDesignMemoryReaders* readers);
uint32_t EstimateLineworkMemory(const std::string& path, CDesignMemoryReaders* readers);
uint32_t EstimateAvoidanceLineworkMemory(const std::string& path, CDesignMemoryReaders* readers);
uint32_t EstimateDesignModelMemory(const std::string& path, CDesignMemoryReaders* readers);
