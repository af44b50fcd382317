#pragma once
// The profile dialogs' drawn statics: the view draws the profile it is shown (nothing for none)
// with a 6-pixel margin, the description writes the profile's description line. Both are
// subclassed over the dialog's statics. The run screen's own profile view controls
// (Kelvor/runscreen/ProfileViewControl.h, drawn by its profile drawers) carry the same class names
// outside this namespace. UI thread only.

#include <memory>

#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "host/mfc/Ctrls.h"

namespace toolkit {

class CProfileViewControl : public CStatic {
 public:
  static constexpr int kMargin = 6;

  void ShowProfile(std::shared_ptr<const CProfileEditingModel> profile);
  const std::shared_ptr<const CProfileEditingModel>& GetProfile() const { return m_pProfile; }
  void Redraw();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void Draw(HDC dc, const RECT& client);

  std::shared_ptr<const CProfileEditingModel> m_pProfile;
};

class CProfileDescriptionControl : public CProfileViewControl {
 protected:
  void Draw(HDC dc, const RECT& client) override;
};

// A toolkit control as a dialog's profile display.
std::unique_ptr<CProfileDisplay> MakeToolkitProfileDisplay(CProfileDisplay::EKind kind);

}  // namespace toolkit
