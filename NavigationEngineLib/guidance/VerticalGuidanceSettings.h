#pragma once
// CVerticalGuidanceSettings: the view on the vertical guidance settings that the position
// calculation reads (the method, the guidance source of each side and what follows from them).
// The settings node behind it is the guidance engine's; the calculators hold the view, re-bind it
// when the settings change and compare two views to see what changed.

#include <memory>

class CVerticalGuidanceSettings {
 public:
  virtual ~CVerticalGuidanceSettings() = default;

  // 0 to 15; 0 to 6 are the 3D methods.
  virtual int GetVerticalGuidanceMethod() const = 0;
  // 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic.
  virtual int GetLeftSensorType() const = 0;
  virtual int GetRightSensorType() const = 0;
  // The machine has laser augmentation, the settings select it and the method is a 3D method.
  virtual bool IsLaserAugmentationSelected() const = 0;
  // The target cross slope in radians (0 under method 11; 1e308 when it has no value).
  virtual double GetEffectiveTargetCrossSlope() const = 0;
  // A copy that keeps the values in force now, to compare later settings with.
  virtual std::shared_ptr<CVerticalGuidanceSettings> Snapshot() const = 0;
  // Reads the current settings node again.
  virtual void Rebind() = 0;
  // A device connected: with method 8 a side without a source takes sonic when its lift sensor
  // connects (76 or 78 left, 77 or 79 right).
  virtual void OnDeviceConnected(int deviceId) = 0;

  // What the run screen's lines read besides; the defaults stand for settings without them.
  // The vertical offset: whether it is in use, its 3D value (metres, 1e308 none) and what it is
  // applied to (0 the reference surface, 1 layered, 2 perpendicular, 4 vertical lift).
  virtual bool IsVerticalOffsetInUse() const { return false; }
  virtual double Get3DVerticalOffset() const { return 1e308; }
  virtual int GetVerticalOffsetAppliedTo() const { return 1; }
  // The entry of the reference surface list that guidance follows.
  virtual int GetReferenceSurfaceID() const { return 0; }
  // The number of decimals of cut/fill follows the position accuracy (3D guidance).
  virtual bool UsesPositionAccuracy() const { return Is3DGuidanceMethod(); }

  bool HasLeftSensor() const { return GetLeftSensorType() != 0; }
  bool HasRightSensor() const { return GetRightSensorType() != 0; }
  bool Is3DGuidanceMethod() const {
    const int method = GetVerticalGuidanceMethod();
    return method >= 0 && method <= 6;
  }
  bool UsesCrossSlopeSensor() const { return GetLeftSensorType() == 1 || GetRightSensorType() == 1; }
};
