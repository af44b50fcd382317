#pragma once
// The entities of a loaded design for the views: kind 0 the design's linework, kind 1 the
// background linework of the card's root folder. The main store holds the merged entities (empty
// when nothing is loaded), the alignment stores one store per named-alignment stream, newest
// first, and the named-alignment list of the last linework file read. The stores are finished
// before the message goes out and are never changed afterwards.

#include <cstdint>
#include <list>
#include <memory>

class CGraphicalEntityStore;
class CNamedAlignmentNameList;

class CGraphicalEntityStoreMessage {
 public:
  enum EKind : int32_t { eDesignLinework = 0, eRootLinework = 1 };

  explicit CGraphicalEntityStoreMessage(int32_t kind, std::shared_ptr<CGraphicalEntityStore> main = nullptr)
      : m_nKind(kind), m_pMainStore(std::move(main)) {}
  virtual ~CGraphicalEntityStoreMessage() = default;

  int32_t m_nKind;
  std::shared_ptr<CGraphicalEntityStore> m_pMainStore;
  std::list<std::shared_ptr<CGraphicalEntityStore>> m_listAlignmentStores;
  std::shared_ptr<const CNamedAlignmentNameList> m_pNamedAlignments;
};
