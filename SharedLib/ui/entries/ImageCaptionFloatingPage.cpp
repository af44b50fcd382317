/*
 * Loads the captions and descriptions once at construction and copies the chosen pair to the
 * floating page on request. The data exchange attaches that page to the dialog's control.
 */
#include "SharedLib/ui/entries/ImageCaptionFloatingPage.h"

#include "SharedLib/platform/ResourceString.h"
#include "host/mfc/Wnd.h"

namespace UI {

namespace {

std::vector<std::string> LoadStrings(const std::vector<UINT>& ids) {
  std::vector<std::string> texts;
  texts.reserve(ids.size());
  for (UINT id : ids) texts.push_back(LoadResourceString(id));
  return texts;
}

}  // namespace

CImageCaptionFloatingPage::CImageCaptionFloatingPage(int controlId, UINT pictureId, const std::vector<UINT>& captionIds,
                                                     const std::vector<UINT>& descriptionIds)
    : m_nControlId(controlId),
      m_nPictureId(pictureId),
      m_captions(LoadStrings(captionIds)),
      m_descriptions(LoadStrings(descriptionIds)) {}

void CImageCaptionFloatingPage::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_page); }

// The captions decide which indexes are valid. With three captions and two descriptions, index 2
// shows its caption with an empty description, while 3 or -1 clears both texts and records -1; the
// picture is passed in each case.
void CImageCaptionFloatingPage::ShowIndex(int index) {
  const bool known = index >= 0 && static_cast<size_t>(index) < m_captions.size();
  m_nShown = known ? index : -1;
  const std::string description =
      known && static_cast<size_t>(index) < m_descriptions.size() ? m_descriptions[index] : std::string();
  m_page.SetContent(known ? m_captions[index] : std::string(), description, static_cast<int>(m_nPictureId));
}

}  // namespace UI
