#pragma once
// Which 2D controller, with which gain categories and channel master gains, a blade machine
// definition creates for its sensor and control configuration.

#include <memory>
#include <string>
#include <vector>

#include "gnc/ApplicationParameters.h"
#include "gnc/Controller2D.h"
#include "gnc/MachineDescription.h"

namespace GNC {

struct CController2DRequest {
  int m_nSensorConfiguration = 0;   // 1..14
  int m_nControlConfiguration = 0;  // 1..5
  double m_dBladeWidth = 0.0;       // metres
  double m_dAFrameDistance = 0.0;   // metres, graders only
};

// The setting names of the channels' master gains, from the parameter block's six keys (lift,
// tilt, left, right, auxiliary, decoupling). elevationX is the lateral position of the grader's
// elevation sensor (metres, right positive), used with control configuration 3.
std::vector<std::string> SelectChannelMasterGains2D(bool grader, int controlConfiguration, double elevationX,
                                                    const CApplicationParameters& parameters);

// The categories, channel 0 first; empty when the configuration has no 2D controller.
std::vector<CGainCategory> GraderGainCategories(const CBladeLayout& layout, const CController2DRequest& request,
                                                store::CAppSettings& store = store::GetAppSettings());
std::vector<CGainCategory> DozerGainCategories(const CBladeLayout& layout, const CController2DRequest& request,
                                               store::CAppSettings& store = store::GetAppSettings());

// The controller for a 2D configuration; none for a sensor configuration outside 1..11 (12 to 14
// are the 3D controllers').
std::unique_ptr<CControllerBase> CreateGraderController2D(CEngine& engine, const CBladeLayout& layout,
                                                          const CController2DRequest& request,
                                                          const std::vector<std::string>& masterGainKeys,
                                                          store::CAppSettings& store = store::GetAppSettings());
std::unique_ptr<CControllerBase> CreateDozerController2D(CEngine& engine, const CBladeLayout& layout,
                                                         const CController2DRequest& request,
                                                         const std::vector<std::string>& masterGainKeys,
                                                         store::CAppSettings& store = store::GetAppSettings());

// The autotuning dozer controller for the run the autotune request asks for: the left elevation
// sensor's channel 0, else the right sensor's channel 1; none (logged) when the request names no
// channel or the blade lacks its sensor.
std::unique_ptr<CControllerBase> CreateDozerAutotuneController2D(CEngine& engine, const CBladeLayout& layout,
                                                                 const CController2DRequest& request,
                                                                 const std::vector<std::string>& masterGainKeys,
                                                                 store::CAppSettings& store = store::GetAppSettings());

// The larger lateral distance (metres) of the first two elevation sensors from the blade centre.
double ElevationSensorReach(const CBladeLayout& layout);

// The lateral distance (metres) of the blade's first two lift cylinders; 0 with fewer.
double LiftCylinderSpacing(const CBladeLayout& layout);

}  // namespace GNC
