#pragma once
// Paging schemes: how a paged design is cut into square tiles on a fixed grid, which container
// holds its pages, which tiles to hold around a position and in which order, and how a key
// becomes a paged entry. CPagingScheme is the interface; CGriddedPagingScheme implements what
// follows from the grid; the linework and paged-surface schemes add the loading of their pages.
//
// Every scheme takes a distinct non-zero id at construction. A scheme is shared by reference
// count between the design that made it and the paging manager; the grid is fixed after
// construction, and only the paging manager's thread opens and closes the container.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/storage/SimpleStorage.h"

class CPagingScheme {
 public:
  CPagingScheme();
  virtual ~CPagingScheme() = default;
  CPagingScheme(const CPagingScheme&) = delete;
  CPagingScheme& operator=(const CPagingScheme&) = delete;

  uint32_t GetId() const { return m_nId; }

  virtual uint32_t GetEntryTag() const = 0;
  // 0 opened (or already open), 1 not found, 2 sharing violation, 3 other failure, 5 out of memory.
  virtual int OpenStorage(bool log) = 0;
  virtual void CloseStorage() = 0;
  virtual bool IsStorageOpen() const = 0;
  // The surface-tile key of the cell holding the point; false when the cell lies beyond the
  // 16-bit tile numbers (or the point is not a number), so that no other tile is named.
  virtual bool KeyAt(double x, double y, uint16_t id, CPageKey& key) const = 0;
  virtual bool IsInsideKeyArea(const CPageKey& key, double x, double y) const = 0;
  // The tiles to hold around a position, each with its load priority; heading in radians
  // clockwise from grid north, or 1e308.
  virtual void CollectWantedKeys(const CPageKey& current, double x, double y, double heading,
                                 std::set<CPageKey>& keys) const = 0;
  // The key's data in a load entry, its result code set (0 loaded, 1 no data, 2 and above
  // failures); null when it cannot be made yet (the paging manager tries again). `stop` is the
  // paging thread's stop request, polled while the data is read.
  virtual std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey& key, const std::atomic<bool>& stop,
                                                       bool verbose) = 0;
  virtual std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey& key) = 0;
  // Null when memory runs out.
  virtual std::shared_ptr<CPagedEntry> CreateUnloadAllEntry();
  virtual int32_t GetOriginY() const = 0;
  virtual int32_t GetOriginX() const = 0;
  virtual std::string DescribeKey(const CPageKey& key) const = 0;
  virtual bool IsOnGridLine(double x, double y) const = 0;
  virtual void CollectLineworkKeysAt(double x, double y, std::vector<CPageKey>& keys,
                                     const CPageKey* excluded) const = 0;
  // Keys held whatever the position; none in the base (returns the count).
  virtual int CollectFixedKeys(double x, double y, std::vector<CPageKey>& keys) const;
  virtual CSimpleStream* OpenBoundaryStream(uint16_t surface) = 0;
  virtual bool HasBoundary() const = 0;

 private:
  const uint32_t m_nId;
};

class CGriddedPagingScheme : public CPagingScheme {
 public:
  // `storage`: a container already open (its reference passes to the scheme), or null.
  CGriddedPagingScheme(int32_t originX, int32_t originY, int32_t cellSize, std::string path, int ringSize,
                       CSimpleStorage* storage);
  ~CGriddedPagingScheme() override;

  // A cell size of 0 or less makes a scheme that pages nothing; its maker refuses it.
  bool IsUsable() const { return m_nCellSize > 0; }

  int OpenStorage(bool log) override;
  void CloseStorage() override;
  bool IsStorageOpen() const override { return m_pStorage != nullptr; }
  bool KeyAt(double x, double y, uint16_t id, CPageKey& key) const override;
  bool IsInsideKeyArea(const CPageKey& key, double x, double y) const override;
  void CollectWantedKeys(const CPageKey& current, double x, double y, double heading,
                         std::set<CPageKey>& keys) const override;
  int32_t GetOriginY() const override { return m_nOriginY; }
  int32_t GetOriginX() const override { return m_nOriginX; }
  std::string DescribeKey(const CPageKey& key) const override;
  bool IsOnGridLine(double x, double y) const override;
  void CollectLineworkKeysAt(double x, double y, std::vector<CPageKey>& keys, const CPageKey* excluded) const override;

  int32_t GetCellSize() const { return m_nCellSize; }
  int GetRingSize() const { return m_nRingSize; }
  const std::string& GetPath() const { return m_strPath; }
  CSimpleStorage* GetStorage() const { return m_pStorage; }

 private:
  int32_t m_nOriginX;
  int32_t m_nOriginY;
  int32_t m_nCellSize;
  std::string m_strPath;
  CSimpleStorage* m_pStorage;
  int m_nRingSize;
};
