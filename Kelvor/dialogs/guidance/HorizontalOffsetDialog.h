#pragma once
// "Horizontal Offset": the offset of guidance from the guided line (Common\Options\OnlineGuidance
// HOffset, metres, positive to the right). The dialog says what the offset refers to and which
// side it lies on, and offers half the blade width, side swapping, fixed steps and zero. OK writes
// a changed offset and announces it with configuration change 2. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/runscreen/IncDecSoftkeyDialog.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace guidance {

using CHorizontalOffsetMessages =
    MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>, MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>>;

class CHorizontalSetupDialog : public UI::CSubscribingDialog<CHorizontalOffsetMessages, CIncDecSoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 34;
  static constexpr int kEdit = 121;
  static constexpr int kUnit = 123;
  static constexpr int kSide = 127;
  static constexpr int kReference = 297;

  explicit CHorizontalSetupDialog(CWnd* parent);

  CQM_Edit& GetEdit() { return m_edit; }
  std::string GetSideText() const;
  std::string GetReferenceText() const;

  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;

 private:
  void LabelAlignmentKey();
  void LoadTexts();
  void LoadOffset();
  void UpdateSide();
  // True while the edit shows the text the stored offset was loaded as.
  bool ShowsLoadedOffset() const;

  CQM_Edit m_edit;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dIncrement = 0.01;
  UINT m_nRightText = 4265;
  UINT m_nLeftText = 4264;
  std::string m_strLoaded;  // the edit's text when the stored offset was last loaded
};

}  // namespace guidance
