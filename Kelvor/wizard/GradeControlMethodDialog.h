#pragma once
// The set-up menu's "Grade Control Method" dialog: a list of the grade control methods the
// machine controller offers, with the caption and description of the selected one on a floating
// page beside it. The list index is the stored Machine.GradeControlMethod; OK stores the
// selection, Esc leaves it.

#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/ImageCaptionFloatingPage.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

// The latest machine-controller software identification offers the dozer's blade-load method.
bool HasK7W3DozerFeature();

class CGradeControlMethodDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5206;
  static constexpr int kLabel = 20545;
  static constexpr int kPicture = 728;
  static constexpr int kList = 20547;
  static constexpr UINT kCaption = 5199;
  static constexpr UINT kPagePicture = 5287;

  // dozerFeature: the second method is offered.
  explicit CGradeControlMethodDialog(bool dozerFeature = HasK7W3DozerFeature());

  UI::CFreeListBoxEntry& GetList() { return *m_pList; }
  UI::CImageCaptionFloatingPage& GetPage() { return *m_pPage; }

 private:
  UI::CFreeListBoxEntry* m_pList = nullptr;
  UI::CImageCaptionFloatingPage* m_pPage = nullptr;
};
