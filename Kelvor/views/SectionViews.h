#pragma once
// The grade program's four section views: the stand-alone cross-section and profile views, each
// on a screen of its own, and the split pair that shares one screen (profile left, cross-section
// right). They differ only in the answers of their variant (KelvorGraphicalDisplayWindow.h): the
// thread, the section kind and the settings entry that keeps the view window.

#include "Kelvor/views/KelvorGraphicalDisplayWindow.h"
#include "Kelvor/views/SectionView.h"

class CKelvorSectionView : public CSectionView {
 public:
  CKelvorSectionView(HANDLE startEvent, bool lowAccuracyFollow, ESectionViewVariant variant);

  bool IsCrossSectionView() const override { return m_eVariant >= eStandaloneCrossSectionView; }
  bool IsSplitView() const override { return m_eVariant == eSplitProfileView || m_eVariant == eSplitCrossSectionView; }
  std::string GetThreadName() const override { return GetSectionViewVariant(m_eVariant).m_pszThreadName; }
  DWORD GetThreadNumber() const override { return GetSectionViewVariant(m_eVariant).m_dwCpuUsageNumber; }
  // Writes the view window to the variant's entry unless the design model keeps none.
  void SaveWorldRect() override;
  // Passes every change to the view, then restores the kept view window after a design change.
  void ProcessMessage(std::shared_ptr<const CChange> message) override;
  using CSectionView::ProcessMessage;

 private:
  const ESectionViewVariant m_eVariant;
};

class CCrossSectionView : public CKelvorSectionView {
 public:
  using CKelvorSectionView::CKelvorSectionView;
};
class CProfileView : public CKelvorSectionView {
 public:
  using CKelvorSectionView::CKelvorSectionView;
};

class CStandaloneCrossSectionView : public CCrossSectionView {
 public:
  CStandaloneCrossSectionView(HANDLE startEvent, bool lowAccuracyFollow)
      : CCrossSectionView(startEvent, lowAccuracyFollow, eStandaloneCrossSectionView) {}
};
class CSplitCrossSectionView : public CCrossSectionView {
 public:
  CSplitCrossSectionView(HANDLE startEvent, bool lowAccuracyFollow)
      : CCrossSectionView(startEvent, lowAccuracyFollow, eSplitCrossSectionView) {}
};
class CStandaloneProfileView : public CProfileView {
 public:
  CStandaloneProfileView(HANDLE startEvent, bool lowAccuracyFollow)
      : CProfileView(startEvent, lowAccuracyFollow, eStandaloneProfileView) {}
};
class CSplitProfileView : public CProfileView {
 public:
  CSplitProfileView(HANDLE startEvent, bool lowAccuracyFollow)
      : CProfileView(startEvent, lowAccuracyFollow, eSplitProfileView) {}
};
