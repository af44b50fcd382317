#pragma once
// The "Profile Name" dialog: the operator types the name of a new 2D excavator profile, starting
// from a proposed one. OK takes the text trimmed at both ends; an empty name, a name that could
// leave the profile folder or one whose file already exists is refused with a box. UI thread
// only.

#include <string>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CVGS_ProfileNameDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kTemplate = 4314;
  static constexpr UINT kEdit = 3469;

  explicit CVGS_ProfileNameDialog(std::string proposed);

  void OnOK() override;
  const std::string& GetEnteredName() const { return m_strName; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;

 private:
  std::string m_strProposed;
  std::string m_strName;
  CQM_Edit m_edit;
};
