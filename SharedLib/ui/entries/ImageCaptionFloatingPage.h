#pragma once
// An entry that shows one of a list of captions with its description on a floating page of the
// dialog (a picture above the description). The owner calls Show with the index to display, for
// instance whenever a list's selection changes; an index outside the lists clears the page.

#include <string>
#include <vector>

#include "SharedLib/ui/BitmapCaptionFloatingPage.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

class CImageCaptionFloatingPage : public CEntry {
 public:
  // controlId: the dialog's static control the page takes over; pictureId: the bitmap resource
  // the page shows; captionIds and descriptionIds: string resources, one pair per index.
  CImageCaptionFloatingPage(int controlId, UINT pictureId, const std::vector<UINT>& captionIds,
                            const std::vector<UINT>& descriptionIds);

  void DoDataExchange(CDataExchange* exchange) override;
  using CEntry::Show;
  void ShowIndex(int index);

  const std::vector<std::string>& GetCaptions() const { return m_captions; }
  const std::vector<std::string>& GetDescriptions() const { return m_descriptions; }
  // The index shown last; -1 before any or after one outside the lists.
  int GetShownIndex() const { return m_nShown; }
  CBitmapCaptionFloatingPage& GetPage() { return m_page; }

 private:
  CBitmapCaptionFloatingPage m_page;
  int m_nControlId;
  UINT m_nPictureId;
  std::vector<std::string> m_captions;
  std::vector<std::string> m_descriptions;
  int m_nShown = -1;
};

}  // namespace UI
