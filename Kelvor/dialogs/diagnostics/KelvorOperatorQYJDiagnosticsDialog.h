#pragma once
// The grade program's total-station diagnostics for a QYJ instrument: the shared sheet with its
// pages' texts filled from the instrument's own status record.

#include <memory>
#include <string>

#include "ShellLib/dialogs/OperatorQYJDiagnosticsDialog.h"
#include "devices/handlers/QYJInfo.h"

namespace diagnostics {

// The pages' texts from the tracking instrument's status record; without one every text is "N/A".
class CKelvorOperatorQYJDiagnosticsDialog : public COperatorQYJDiagnosticsDialog {
 public:
  static constexpr UINT kCaption = 20183;
  static constexpr size_t kNameLength = 17;
  CKelvorOperatorQYJDiagnosticsDialog(UINT captionId, int flag, const CDistanceUnitsDescriptor& distance,
                                      CWnd* parent = nullptr);

  using COperatorQYJDiagnosticsDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CQYJInfo> info) override;
  // Fills the pages' texts and titles from the record (null: none yet).
  void Update(const CQYJInfo* info);

  // The text of the tracking flags.
  static std::string TrackingText(DWORD flags);

 protected:
  void OnPagesInitialised() override { Update(nullptr); }
  void SubscribeRecords() override;
  void UnsubscribeRecords() override;
};

}  // namespace diagnostics
