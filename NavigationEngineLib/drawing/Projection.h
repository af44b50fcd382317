#pragma once
// Chains of 3 x 4 transforms from model coordinates to device pixels. tFwdProjection holds the
// model, view and device transforms; tGDSProjection keeps their products as well (model-view =
// view x model, full = device x model-view, view-device = device x view; the right-hand
// transform applies first); tBoundedProjection adds a 32-bit integer world space mapped onto
// the device per axis by integer arithmetic, and refuses any change that would make an integer
// unit larger than 1/16 of a pixel (a refused change leaves every transform as it was).

#include "NavigationEngineLib/drawing/IntegerAxisMapper.h"
#include "SharedLib/numeric/Transform3D.h"
#include "host/gdi/GdiTypes.h"

namespace Plimvar {

class tFwdProjection {
 public:
  tFwdProjection() = default;
  virtual ~tFwdProjection() = default;

  virtual const CTransform3D* GetModel() const { return &m_model; }
  virtual bool SetModel(const CTransform3D& model);
  virtual const CTransform3D* GetView() const { return &m_view; }
  virtual bool SetView(const CTransform3D& view);
  virtual const CTransform3D* GetDevice() const { return &m_device; }
  // Metres to pixels of the DC's resolution, y down, and the origin moved to the rectangle's
  // far edge of an axis that the device scale turns over.
  virtual bool SetDeviceFromDC(HDC dc, const RECT& rect);
  virtual bool SetDevice(const CTransform3D& device);

  // SetDeviceFromDC with the resolution given: a resolution of 0 on either axis leaves the
  // device transform as it was, apart from the move of the origin.
  bool SetDeviceFromResolution(int pixelsPerInchX, int pixelsPerInchY, const RECT& rect);

 protected:
  CTransform3D m_model;
  CTransform3D m_view;
  CTransform3D m_device;
};

class tGDSProjection : public tFwdProjection {
 public:
  bool SetModel(const CTransform3D& model) override;
  bool SetView(const CTransform3D& view) override;
  bool SetDeviceFromDC(HDC dc, const RECT& rect) override;
  bool SetDevice(const CTransform3D& device) override;

  const CTransform3D& GetModelView() const { return m_modelView; }
  const CTransform3D& GetFull() const { return m_full; }
  const CTransform3D& GetViewDevice() const { return m_viewDevice; }

 protected:
  void UpdateModelView();
  void UpdateFull();
  void UpdateViewDevice();

  CTransform3D m_modelView;
  CTransform3D m_full;
  CTransform3D m_viewDevice;
};

class tBoundedProjection : public tGDSProjection {
 public:
  static constexpr double kBound = 1.0 / 16;

  bool SetModel(const CTransform3D& model) override;
  bool SetView(const CTransform3D& view) override;
  bool SetDeviceFromDC(HDC dc, const RECT& rect) override;
  bool SetDevice(const CTransform3D& device) override;
  // World to integer space.
  bool SetIntegerSpace(const CTransform3D& integerSpace);

  const CTransform3D& GetIntegerToDevice() const { return m_integerToDevice; }
  const CIntegerAxisMapper& GetXMapper() const { return m_xMapper; }
  const CIntegerAxisMapper& GetYMapper() const { return m_yMapper; }

 private:
  struct CState;
  CState Save() const;
  void Restore(const CState& state);
  // integer-to-device := full x inverse(integer space), accepted when both axis scales lie in
  // (0, 1/16] in magnitude; then the axis mappers take them.
  bool Validate();
  bool Accept(const CTransform3D& integerToDevice);

  CTransform3D m_integerSpace;
  CTransform3D m_integerToDevice;
  CIntegerAxisMapper m_xMapper;
  CIntegerAxisMapper m_yMapper;
};

}  // namespace Plimvar
