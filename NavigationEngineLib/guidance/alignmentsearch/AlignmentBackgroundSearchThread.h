#pragma once
// The background alignment searches: best-element searches of the guidance lines the operator
// follows, and the automatic selection of a named alignment.
//
// CAlignmentBackgroundSearchThread runs the pass: it searches its line for the element nearest
// the machine's blade point and publishes the answer (a CBestElementResult, also when nothing was
// found). When nothing is found and the machine is farther than the release distance from the
// line (a position outside the line's extent counts as farther), an automatic selection is let go:
// "ElementID" becomes "no element", configuration change 7 goes out and the lines are dropped.
// While there is no line to search, the idle step selects the nearest named alignment when the
// subclass wants that.
//
// CNormalAlignmentBackgroundSearchThread ("NormalAlignmentBackgroundSearchThread") searches the
// line of type 3 when it holds one, else the line of type 0. With automatic selection on it selects
// the named alignment nearest the machine within "AutoSelectDistance" (the earlier one of equal
// distances), writes it as "ElementID" (its id + 0x8000) and announces change 7; it selects or
// releases nothing more until a line of type 0 or 3 arrives. "AutoSelectDistance" is read once,
// at construction; the release distance is 1.05 times it.
//
// CMasterAlignmentBackgroundSearchThread ("MasterAlignmentBackgroundSearchThread") searches the
// line of type 2 and never selects or releases anything.
//
// Distances are integer units of 0.0001 m. Threads: lines and settings are the module thread's
// own; the named alignments are read under the collection's read lock for one whole search.

#include <functional>
#include <memory>

#include "NavigationEngineLib/guidance/search/BackgroundSearchThread.h"

class CNamedAlignmentCollection;

// The guidance settings the searches read and write.
struct CAlignmentSearchSettings {
  // "HOffset" (metres), "AutoSelectElement", "AutoSelectDistance" (metres).
  std::function<double()> m_horizontalOffset;
  std::function<bool()> m_autoSelect;
  std::function<double()> m_autoSelectDistance;
  // Writes "ElementID" as it stands.
  std::function<void(LONG id)> m_setElementID;
  std::function<void(int change, unsigned int value)> m_publishConfigurationChange;
  // The named alignments; null: the process's collection.
  CNamedAlignmentCollection* m_pNamedAlignments = nullptr;
};

class CAlignmentBackgroundSearchThread : public CBackgroundSearchThread {
 public:
  static constexpr LONG kNoElement = 2147483647;
  static constexpr LONG kNamedAlignmentBase = 0x8000;
  static constexpr int kSelectedElementChange = 7;

  CAlignmentBackgroundSearchThread(HANDLE startEvent, std::string threadName, PositionSource positionSource,
                                   CAlignmentSearchSettings settings);

 protected:
  bool RunSearchPass() override;
  void OnIdle() override;
  virtual bool SelectNearestNamedAlignment() { return false; }
  // `distance`: how far the machine is from the line searched (integer units).
  virtual bool ShouldAutoSelect(int32_t) const { return false; }
  virtual std::shared_ptr<const CGuidableLine> GetSearchLine() const = 0;
  virtual void ReleaseSearchLines() = 0;

  void PublishSelectionChange() const;

  const CAlignmentSearchSettings m_settings;
};

class CNormalAlignmentBackgroundSearchThread : public CAlignmentBackgroundSearchThread {
 public:
  static constexpr DWORD kThreadNumber = 19;
  static constexpr int32_t kSearchHalfSize = 200000;  // 20 m
  static constexpr int kHorizontalOffsetChange = 2;

  CNormalAlignmentBackgroundSearchThread(HANDLE startEvent, PositionSource positionSource,
                                         CAlignmentSearchSettings settings);
  ~CNormalAlignmentBackgroundSearchThread() override;

  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CAlignmentBackgroundSearchThread::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;

  // The id of the named alignment nearest the machine within the automatic-selection distance.
  bool FindNearestNamedAlignment(uint16_t& id) const;

  int32_t GetAutoSelectDistance() const { return m_nAutoSelectDistance; }
  int32_t GetReleaseDistance() const { return m_nReleaseDistance; }
  bool IsAlignmentFound() const { return m_bAlignmentFound; }

 protected:
  bool SelectNearestNamedAlignment() override;
  bool ShouldAutoSelect(int32_t distance) const override;
  std::shared_ptr<const CGuidableLine> GetSearchLine() const override;
  void ReleaseSearchLines() override;

 private:
  std::shared_ptr<const CGuidableLine> m_pLine0;
  std::shared_ptr<const CGuidableLine> m_pLine3;
  int32_t m_nHorizontalOffset = 0;
  int32_t m_nAutoSelectDistance = 0;
  int32_t m_nReleaseDistance = 0;
  bool m_bAutoSelect = false;
  bool m_bAlignmentFound = false;
};

class CMasterAlignmentBackgroundSearchThread : public CAlignmentBackgroundSearchThread {
 public:
  static constexpr DWORD kThreadNumber = 20;

  CMasterAlignmentBackgroundSearchThread(HANDLE startEvent, PositionSource positionSource,
                                         CAlignmentSearchSettings settings);
  ~CMasterAlignmentBackgroundSearchThread() override;

  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CAlignmentBackgroundSearchThread::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override;

 protected:
  std::shared_ptr<const CGuidableLine> GetSearchLine() const override { return m_pLine; }
  void ReleaseSearchLines() override { m_pLine.reset(); }

 private:
  std::shared_ptr<const CGuidableLine> m_pLine;
};
