/*
 * Connects two owner-drawn statics to their drawers. Each constructor builds and configures a
 * drawer and stores it in m_pDrawer, and painting and the state description then go through that
 * pointer, with PaintFrom and DescribeWith doing the work for both classes.
 */
#include "Kelvor/runscreen/ProfileViewControl.h"

#include <memory>

#include "host/mfc/DC.h"

namespace {

void PaintFrom(CWnd* control, const std::shared_ptr<CProfileDrawer>& drawer) {
  // The paint DC validates the window whether or not there is a picture to copy.
  CPaintDC paint(control);
  // Without the paint DC above, a control with no drawer would stay invalid and Windows would keep
  // sending it WM_PAINT.
  if (drawer) drawer->Paint(paint.GetSafeHdc());
}

void DescribeWith(const std::shared_ptr<CProfileDrawer>& drawer, const char* name, std::string* className,
                  std::string* content) {
  // With anything missing, both strings stay untouched, so a caller never gets the name alone.
  if (!drawer || !className || !content) return;
  *className = name;
  drawer->WriteTestState(content);
}

}  // namespace

CProfileViewControl::CProfileViewControl(bool marksShown, bool labelsShown) {
  auto drawer = std::make_shared<C2DProfileDrawer>(this, nullptr);
  drawer->SetTitle(true, 0);
  drawer->SetMarksShown(marksShown);
  drawer->SetLabelsShown(labelsShown);
  m_pDrawer = std::move(drawer);
}

void CProfileViewControl::Describe(std::string* className, std::string* content) {
  DescribeWith(m_pDrawer, "CProfileViewControl", className, content);
}

void CProfileViewControl::OnPaint() { PaintFrom(this, m_pDrawer); }

CProfileDescriptionControl::CProfileDescriptionControl() {
  auto drawer = std::make_shared<C2DProfileDescriptionDrawer>(this, nullptr);
  drawer->SetTitle(false, 0);
  drawer->SetMarksShown(false);
  drawer->SetLabelsShown(false);
  m_pDrawer = std::move(drawer);
}

void CProfileDescriptionControl::Describe(std::string* className, std::string* content) {
  DescribeWith(m_pDrawer, "CProfileDescriptionControl", className, content);
}

void CProfileDescriptionControl::OnPaint() { PaintFrom(this, m_pDrawer); }
