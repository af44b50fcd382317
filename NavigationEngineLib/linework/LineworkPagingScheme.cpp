/*
 * Turns the contents of a linework container into page requests. OpenJXLLinework checks the header
 * and gathers the keys, from the storage index for tiles and 3D linework and from the name list
 * for alignments. CollectWantedKeys gives those keys their priorities and hands them out once,
 * after which the list is gone. CreateLoadEntry then opens the stream of a key and packs it into
 * an entry, whose lifetime counts towards the limit on live entries.
 */
#include "NavigationEngineLib/linework/LineworkPagingScheme.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/trace/Trace.h"

// Constructor and destructor keep this in step for load and unload entries alike, so pending
// unloads also use up room under the limit.
std::atomic<int> CLineworkPagedEntry::s_nLive{0};

CLineworkPagedEntry::CLineworkPagedEntry(std::string name, uint32_t schemeId, EPagedEntryAction action,
                                         const CPageKey& key, uint32_t channel, std::unique_ptr<CSimpleStream> stream)
    : CPagedEntry(std::move(name), schemeId, action, key, channel), m_pStream(std::move(stream)) {
  s_nLive.fetch_add(1);
}

CLineworkPagedEntry::~CLineworkPagedEntry() { s_nLive.fetch_sub(1); }

CLineworkPagingScheme::CLineworkPagingScheme(const CLineworkContainerHeader& header, std::string path, uint32_t channel,
                                             std::vector<CPageKey> keys,
                                             std::shared_ptr<const CNamedAlignmentNameList> names,
                                             CSimpleStorage* storage)
    : CGriddedPagingScheme(header.m_nGridOriginX, header.m_nGridOriginY, header.m_nCellSize, std::move(path), kRingSize,
                           storage),
      m_header(header),
      m_nChannel(channel),
      m_pKeys(std::make_unique<std::vector<CPageKey>>(std::move(keys))),
      m_pNames(std::move(names)) {}

void CLineworkPagingScheme::CollectWantedKeys(const CPageKey&, double x, double y, double,
                                              std::set<CPageKey>& keys) const {
  // The list was freed by an earlier call, so nothing more is requested.
  if (!m_pKeys) return;
  const int32_t cell = GetCellSize();
  const int32_t half = cell / 2;
  const double quarter = cell / 4.0;
  // Works on a copy of the key, because the priority and the channel 2 rewrite belong to the
  // request.
  for (CPageKey key : *m_pKeys) {
    if (key.kind == ePageAlignment) {
      // Channel 2 requests no named alignments from this container.
      if (m_nChannel == 2) continue;
      key.priority = 1;
    } else if (key.kind == ePage3DLinework) {
      key.priority = 0;
      if (m_nChannel == 2) {
        key.kind = ePageLineworkTile;
        key.x = 0;
        key.y = 0;
        key.id = k3DLineworkTileId;
      }
    } else {
      const double cx = GetOriginX() + double(cell) * key.x + half;
      const double cy = GetOriginY() + double(cell) * key.y + half;
      // Distance from the position to the tile's centre in quarter cells. With origin 0, cell 100
      // and position (50, 50), tile (1, 0) has its centre at (150, 50), so 100 / 25 gives priority
      // 4. A cell size of 0 gives 255 instead of a division by zero.
      const double priority = quarter > 0 ? std::hypot(x - cx, y - cy) / quarter : 255;
      // The value must be brought into 0 to 255 before the cast, since converting a NaN or a
      // larger double to uint8_t is undefined.
      key.priority = static_cast<uint8_t>(std::isnan(priority) ? 255 : std::min(priority, 255.0));
    }
    keys.insert(key);
  }
  m_pKeys.reset();
}

std::shared_ptr<CPagedEntry> CLineworkPagingScheme::CreateLoadEntry(const CPageKey& key, const std::atomic<bool>&,
                                                                    bool force) {
  // Null here means that no entry was made. Destroying a live entry makes room for a later
  // request.
  if (!force && CLineworkPagedEntry::GetLiveCount() >= kMaximumLiveEntries) return nullptr;
  if (!IsStorageOpen()) OpenStorage(false);
  CPageKey streamKey = key;
  // The priority came from the position, so it is cleared before the key is used to find a stream.
  streamKey.priority = 0;
  // Maps the channel 2 tile key back to the key of the 3D stream. The entry itself keeps the tile
  // key it was asked for.
  if (key.kind == ePageLineworkTile && key.id == k3DLineworkTileId) streamKey = CPageKey{0, 0, 0, ePage3DLinework, 0};
  int code = eStorageOpened;
  std::unique_ptr<CSimpleStream> stream(OpenStorageStream(streamKey, GetStorage(), &code));
  try {
    // Must be noted before the move below, which leaves the pointer null even when the stream was
    // opened.
    const bool found = stream != nullptr;
    auto entry = std::make_shared<CLineworkPagedEntry>(DescribeKey(key), GetId(), ePagedEntryLoad, key, m_nChannel,
                                                       std::move(stream));
    entry->m_nResult = found ? 0 : 1;
    return entry;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<CPagedEntry> CLineworkPagingScheme::CreateUnloadEntry(const CPageKey& key) {
  try {
    // Unloads need no stream and are not held back by the limit.
    return std::make_shared<CLineworkPagedEntry>(DescribeKey(key), GetId(), ePagedEntryUnload, key, m_nChannel,
                                                 nullptr);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int CLineworkPagingScheme::CollectFixedKeys(double, double, std::vector<CPageKey>& keys) const {
  keys.clear();
  if (m_pKeys) keys = *m_pKeys;
  return 0;
}

std::shared_ptr<CLineworkPagingScheme> OpenJXLLinework(const std::string& path, uint32_t channel, bool keepNames) {
  int code = eStorageOpened;
  CStoragePtr storage(OpenStorageFile(path, &code, true));
  if (!storage) return nullptr;
  CLineworkContainerHeader header;
  // Needed even when the names are not kept, since the alignment keys are made from it.
  auto names = std::make_shared<CNamedAlignmentNameList>();
  {
    HRESULT hr = S_OK;
    // The inner block closes the header stream before the index is walked.
    std::unique_ptr<CSimpleStream> stream(storage->OpenHeaderStream(&hr));
    if (!stream || !ReadLineworkHeader(*stream, &header)) return nullptr;
    if (header.HasNameList() && !ReadNamedAlignmentList(*stream, names.get())) return nullptr;
  }
  std::vector<CPageKey> keys;
  if (!storage->BeginIndex()) return nullptr;
  CPageKey key;
  // Other kinds in the index are passed over: an alignment stream that the name list does not
  // mention gets no key.
  while (storage->NextIndexEntry(&key)) {
    if (key.kind == ePageLineworkTile) {
      keys.push_back(key);
    } else if (key.kind == ePage3DLinework) {
      if ((header.m_nFlags & CLineworkContainerHeader::kHas3DLinework) != 0)
        keys.push_back(key);
      else
        WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                   "JXL file header indicates no 3D linework, ignoring possible 3D linework stream...");
    }
  }
  storage->EndIndex();
  for (const CNamedAlignmentNameList::CEntry& entry : names->m_vecEntries)
    keys.push_back(CPageKey{0, 0, entry.m_nIdentifier, ePageAlignment, 0});
  // Until this point an early return closes the storage through its owner; release hands it to the
  // scheme. The names may be moved now that their keys have been made.
  auto scheme = std::make_shared<CLineworkPagingScheme>(header, path, channel, std::move(keys),
                                                        keepNames ? std::move(names) : nullptr, storage.release());
  if (!scheme->IsUsable()) return nullptr;
  return scheme;
}
