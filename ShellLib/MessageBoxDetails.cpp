/*
 * Builds message box requests as pooled objects and publishes them on the bus. The formatted
 * variant first loads its texts from string resources and fills in the arguments, then goes
 * through the plain one, so both kinds of request leave the same way.
 */
#include "ShellLib/MessageBoxDetails.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"

void PublishMessageBoxDetails(const std::string& title, const std::string& text, const std::string& whatToDo,
                              LONG identifier, bool storageCardBox, bool replyWanted) {
  auto details = MakePooled<CMessageBoxDetails>();
  details->m_strTitle = title;
  details->m_strText = text;
  details->m_strWhatToDo = whatToDo;
  details->m_lIdentifier = identifier;
  details->m_bStorageCardBox = storageCardBox;
  details->m_bReplyWanted = replyWanted;
  (new CMessage<CMessageBoxDetails>(std::shared_ptr<const CMessageBoxDetails>(std::move(details))))->Publish();
}

void ShowFormattedMessageBox(UINT titleId, UINT textId, UINT whatToDoId, LONG identifier, const char* first,
                             const char* second, bool storageCardBox, bool replyWanted) {
  std::string text = LoadResourceString(textId);
  // The second argument counts only together with the first: with first null and second "B", the
  // loaded text goes out unformatted.
  if (first && second)
    text = FormatString2(text, first, second);
  else if (first)
    text = FormatString1(text, first);
  PublishMessageBoxDetails(LoadResourceString(titleId), text, LoadResourceString(whatToDoId), identifier,
                           storageCardBox, replyWanted);
}
