/*
 * Each setter stores one transform, and the derived classes then rebuild the products that depend
 * on it. Compose, Scale and Translate append a step that applies after those already held, so the
 * order of calls is the order in which a point meets them. The bounded class calls the setters of
 * its bases first, derives an integer-to-device transform from the result, and puts back a saved
 * state if the axis scales are out of bounds.
 */
#include "NavigationEngineLib/drawing/Projection.h"

#include <cmath>

#include "SharedLib/numeric/IntegerPoint.h"
#include "host/gdi/DeviceContext.h"

namespace Plimvar {

namespace {

constexpr double kInchesPerMetre = 39.37007874012;

// Zero would collapse an axis and is refused; NaN is refused too, since its comparisons are false.
bool InBound(double scale) { return std::fabs(scale) > 0 && std::fabs(scale) <= tBoundedProjection::kBound; }

}  // namespace

bool tFwdProjection::SetModel(const CTransform3D& model) {
  m_model = model;
  return true;
}

bool tFwdProjection::SetView(const CTransform3D& view) {
  m_view = view;
  return true;
}

bool tFwdProjection::SetDevice(const CTransform3D& device) {
  m_device = device;
  return true;
}

bool tFwdProjection::SetDeviceFromDC(HDC dc, const RECT& rect) {
  return SetDeviceFromResolution(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), rect);
}

bool tFwdProjection::SetDeviceFromResolution(int pixelsPerInchX, int pixelsPerInchY, const RECT& rect) {
  if (pixelsPerInchX != 0 && pixelsPerInchY != 0) {
    m_device.SetIdentity();
    m_device.Scale(pixelsPerInchX, -pixelsPerInchY, 1);
    m_device.Scale(kInchesPerMetre, kInchesPerMetre, 1);
  }
  // With y turned over, pixel rows would run negative from the origin; adding the height brings
  // them back, so a 480-high rectangle puts y = 0 at row 480. When the resolution was 0 there was
  // no reset above, and this move adds to the translation already held.
  const double dy = m_device.Get(1, 1) < 0 && rect.top < rect.bottom ? rect.bottom - rect.top : 0;
  const double dx = m_device.Get(0, 0) < 0 && rect.right < rect.left ? rect.right - rect.left : 0;
  m_device.Translate(dx, dy, 0);
  return true;
}

void tGDSProjection::UpdateModelView() {
  m_modelView = m_model;
  m_modelView.Compose(m_view);
}

// Reads m_modelView, so after a change of model or view UpdateModelView must run first.
void tGDSProjection::UpdateFull() {
  m_full = m_modelView;
  m_full.Compose(m_device);
}

void tGDSProjection::UpdateViewDevice() {
  m_viewDevice = m_view;
  m_viewDevice.Compose(m_device);
}

// The view-device product does not contain the model and stays valid.
bool tGDSProjection::SetModel(const CTransform3D& model) {
  tFwdProjection::SetModel(model);
  UpdateModelView();
  UpdateFull();
  return true;
}

bool tGDSProjection::SetView(const CTransform3D& view) {
  tFwdProjection::SetView(view);
  UpdateModelView();
  UpdateFull();
  UpdateViewDevice();
  return true;
}

bool tGDSProjection::SetDeviceFromDC(HDC dc, const RECT& rect) {
  tFwdProjection::SetDeviceFromDC(dc, rect);
  UpdateFull();
  UpdateViewDevice();
  return true;
}

bool tGDSProjection::SetDevice(const CTransform3D& device) {
  tFwdProjection::SetDevice(device);
  UpdateFull();
  UpdateViewDevice();
  return true;
}

// Everything a refused change must put back. Save fills it by position and most members share one
// type, so a changed order here would still compile and swap transforms; a new member needs a
// place here, in Save and in Restore.
struct tBoundedProjection::CState {
  CTransform3D m_model, m_view, m_device, m_modelView, m_full, m_viewDevice, m_integerSpace, m_integerToDevice;
  CIntegerAxisMapper m_xMapper, m_yMapper;
};

tBoundedProjection::CState tBoundedProjection::Save() const {
  return {m_model,      m_view,         m_device,          m_modelView, m_full,
          m_viewDevice, m_integerSpace, m_integerToDevice, m_xMapper,   m_yMapper};
}

void tBoundedProjection::Restore(const CState& s) {
  m_model = s.m_model;
  m_view = s.m_view;
  m_device = s.m_device;
  m_modelView = s.m_modelView;
  m_full = s.m_full;
  m_viewDevice = s.m_viewDevice;
  m_integerSpace = s.m_integerSpace;
  m_integerToDevice = s.m_integerToDevice;
  m_xMapper = s.m_xMapper;
  m_yMapper = s.m_yMapper;
}

// Tests both scales before it writes anything. Only the diagonal and the translation reach the
// mappers, because each axis is mapped on its own.
bool tBoundedProjection::Accept(const CTransform3D& integerToDevice) {
  if (!InBound(integerToDevice.Get(0, 0)) || !InBound(integerToDevice.Get(1, 1))) return false;
  m_integerToDevice = integerToDevice;
  m_xMapper.SetScale(integerToDevice.Get(0, 0));
  m_xMapper.SetOffset(CIntegerPoint::Truncate(integerToDevice.Get(0, 3)));
  m_yMapper.SetScale(integerToDevice.Get(1, 1));
  m_yMapper.SetOffset(CIntegerPoint::Truncate(integerToDevice.Get(1, 3)));
  return true;
}

// Needs m_full to be up to date. An integer space without an inverse is refused.
bool tBoundedProjection::Validate() {
  CTransform3D inverse;
  if (!m_integerSpace.Inverse(&inverse)) return false;
  inverse.Compose(m_full);  // the inverse first, then the full chain
  return Accept(inverse);
}

// The state is saved first because the base setter overwrites the model and its products before
// Validate can judge them.
bool tBoundedProjection::SetModel(const CTransform3D& model) {
  const CState before = Save();
  tGDSProjection::SetModel(model);
  if (Validate()) return true;
  Restore(before);
  return false;
}

bool tBoundedProjection::SetView(const CTransform3D& view) {
  const CState before = Save();
  tGDSProjection::SetView(view);
  if (Validate()) return true;
  Restore(before);
  return false;
}

bool tBoundedProjection::SetDevice(const CTransform3D& device) {
  const CState before = Save();
  tGDSProjection::SetDevice(device);
  if (Validate()) return true;
  Restore(before);
  return false;
}

bool tBoundedProjection::SetIntegerSpace(const CTransform3D& integerSpace) {
  const CState before = Save();
  m_integerSpace = integerSpace;
  if (Validate()) return true;
  Restore(before);
  return false;
}

// Does not go through Validate: the integer mapping is fitted to the rectangle and ignores
// m_integerSpace until a later setter derives it again.
bool tBoundedProjection::SetDeviceFromDC(HDC dc, const RECT& rect) {
  const CState before = Save();
  tFwdProjection::SetDeviceFromDC(dc, rect);
  UpdateFull();
  UpdateViewDevice();
  // The unsigned 32-bit range of each axis onto the rectangle, y turned over.
  const double width = rect.right - rect.left, height = rect.bottom - rect.top;
  CTransform3D integerToDevice;
  // A width of 640 gives about 1.5e-7 pixels a unit, far below the bound. An empty width or height
  // gives a scale of 0, which Accept refuses, and the old device transform comes back.
  integerToDevice.Scale(width / 4294967295.0, height / 4294967295.0, 1);
  integerToDevice.Scale(1, -1, 1);
  integerToDevice.Translate(0, height, 0);
  if (Accept(integerToDevice)) return true;
  Restore(before);
  return false;
}

}  // namespace Plimvar
