#pragma once
// CNamedAlignmentArtist: the named alignments of the loaded designs, which live in the
// program-wide named-alignment collection (read and written by other threads under its lock), and
// the guidable list of the one the operator marked for guidance, which the artist owns.
//
// The alignments are shared payloads: the artist never converts them. Each stays in the space its
// reader built it in and is drawn and searched through the offset into the artist's space
// (ForeignSpace.h); an alignment that does not fit the artist's space is neither drawn nor found.
// All calls come from the plan view's display thread; every visit of the collection holds its
// read lock for the whole operation.

#include <cstdint>
#include <memory>

#include "SharedLib/numeric/IntegerSpace.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"

class CGuidableGraphicalEntityList;
class CNamedAlignmentCollection;
class CNamedAlignmentEntities;

// A guidable list of one alignment, in that alignment's own integer space.
struct CNamedAlignmentGuidable {
  std::unique_ptr<CGuidableGraphicalEntityList> m_pList;
  CIntegerSpace m_space;
  bool m_bForGuidance = false;
};

class CNamedAlignmentArtist : public CNonThreadedBackgroundArtist {
 public:
  // The display kind of a named alignment in nearest-entity answers and guidable lines.
  static constexpr int kSourceKind = 6;
  // The role of the published line of the alignment marked for guidance.
  static constexpr int32_t kGuidanceRole = 2;

  // Without a collection the process's own is used.
  CNamedAlignmentArtist(CCanvasUnion* canvas, TraceCategory* trace, CNamedAlignmentCollection* collection = nullptr);
  ~CNamedAlignmentArtist() override;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override;
  bool SetIntegerSpace(const CIntegerSpace& space) override;
  void Draw(CDC& dc) override;
  // Integer units of the artist's space; 1e308 when no alignment is near.
  virtual double FindNearest(const CIntegerPoint& point, int* kind, int32_t* alignment, int32_t radius);
  // The whole alignment with that id; when none has it yet the id is remembered as pending and
  // the list is null.
  virtual CNamedAlignmentGuidable GetGuidableList(int32_t alignment);

  void SetPendingAlignment(uint16_t id);
  // A complete alignment has arrived: the bounds grow, an alignment marked for guidance is kept
  // and published, and one that was pending is handed to the caller (true).
  bool AlignmentArrived(const std::shared_ptr<CNamedAlignmentEntities>& alignment, CNamedAlignmentGuidable* pending);
  void Reset();

  const CGuidableGraphicalEntityList* GetGuidanceList() const { return m_kept.m_pList.get(); }
  bool IsPending() const { return m_bPending; }

 private:
  void UpdateBounds();
  CNamedAlignmentGuidable BuildGuidable(const CNamedAlignmentEntities& alignment) const;

  CNamedAlignmentCollection& m_collection;
  CNamedAlignmentGuidable m_kept;
  uint16_t m_nPendingID = 0;
  bool m_bPending = false;
  CIntegerRect m_bounds;
};
