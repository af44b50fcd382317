// The diagnostic description of the vertical guidance settings.

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"

namespace {

// Formats one line into a fixed buffer and appends it. vsnprintf cuts text longer than 511
// characters and still terminates it, so a long surface name shortens its line instead of
// overrunning the buffer. The format attribute lets the compiler check the arguments against the
// format string.
__attribute__((format(printf, 2, 3))) void AddLine(std::vector<std::string>* lines, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  lines->emplace_back(buffer);
}

// Methods 0 to 5 index the table directly, so its order must follow the method numbers; the others
// are matched by enumerator. The slope wording is passed in because it depends on the machine.
std::string MethodName(int method, const std::string& slope) {
  static const char* const kNames[] = {"3D, One Point Centre", "3D, One Point Focus",   "3D, Two Points Tips",
                                       "3D, One Point Custom", "3D, Two Points Custom", "3D + Lift"};
  if (method >= 0 && method <= 5) return kNames[method];
  switch (method) {
    case eVGM3DCrossSlope: return "3D + " + slope;
    case eVGMCrossSlope: return slope;
    case eVGMLiftCrossSlope: return "Lift + " + slope;
    case eVGMLiftLiftIndependent: return "Lift + Lift, Independent";
    case eVGMLiftLiftLinked: return "Lift + Lift, Linked";
    case eVGMLift: return "Lift";
    case eVGMDepth: return "Depth";
    case eVGMDepthSlope: return "Depth and Slope";
    case eVGMDepthDualSlope: return "Depth and Dual Slope";
    case eVGMProfile: return "Profile";
    default: return "Unknown";
  }
}

}  // namespace

// Appends to the caller's list without clearing it. The settings come from this object's revision,
// but the machine and the latest values are fetched without one, so a pinned object is still
// described against the machine as it is now.
void CVerticalGuidanceSettings::DescribeVerticalGuidanceSettings(std::vector<std::string>* lines) const {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  const CVerticalGuidanceLatestValues* latest = GetVerticalGuidanceLatestValues();
  const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
  const std::string slope = machine->UsesCrossSlopeWording() ? "Cross Slope" : "Blade Slope";
  const int method = GetVerticalGuidanceMethod();
  const int left = GetLeftSensorType();
  const int right = GetRightSensorType();
  auto either = [&](int source) { return left == source || right == source; };

  AddLine(lines, "Vertical Guidance Method = %s", MethodName(method, slope).c_str());
  AddLine(lines, "Left Guidance Source = %s", GetSourceName(left));
  AddLine(lines, "Right Guidance Source = %s", GetSourceName(right));
  AddLine(lines, "Overcut Protection = %s", IsOverCutProtectionActive() ? "Enabled" : "Disabled");

  double first = kNoValue, second = kNoValue;
  // The returned count is not needed: the outputs are written only when a guidance point exists,
  // so their kNoValue start values suppress the lines otherwise. With the centre method on a 4 m
  // blade only the left line appears, as 2.000m.
  GetGuidancePointInsets(kNoValue, &first, &second);
  if (first != kNoValue) AddLine(lines, "Left Inset Distance = %.3fm", first);
  if (second != kNoValue) AddLine(lines, "Right Inset Distance = %.3fm", second);

  if (either(eGuidanceSourceCrossSlope)) {
    const double target = GetEffectiveTargetCrossSlope();
    // The stored target is an angle in radians and is shown as a percentage: 0.02 gives 100 *
    // tan(0.02), printed as 2.000%.
    if (target != kNoValue) AddLine(lines, "Target %s = %.3f%%", slope.c_str(), 100 * std::tan(target));
    AddLine(lines, "Auto Reverse %s = %s", slope.c_str(), IsAutoReverseCrossSlopeEnabled() ? "Enabled" : "Disabled");
    const double adjustment =
        (machine->IsDozerStyleMachine() ? k.TargetCrossSlopeAdjustmentDozer : k.TargetCrossSlopeAdjustmentGrader)
            .GetValue(GetRevision());
    if (adjustment != kNoValue)
      AddLine(lines, "%s Increment Switch Adjustment = %.3f%%", slope.c_str(), 100 * std::tan(adjustment));
  }

  const bool design = !latest->GetDesignFolderName().empty();
  // Three outcomes for an offset that applies: a note when no design is loaded, the value when one
  // is set, and no line at all when a design is loaded but the value is kNoValue.
  auto offsetLine = [&](const char* label, bool applies, double value) {
    if (!applies) return;
    if (!design)
      AddLine(lines, "%s = No Design Loaded", label);
    else if (value != kNoValue)
      AddLine(lines, "%s = %.3fm", label, value);
  };
  offsetLine("Sonic Lift Vertical Offset", either(eGuidanceSourceSonic), GetLeftSonicLiftVerticalOffset());
  offsetLine("Laser Lift Vertical Offset", either(eGuidanceSourceLaser), GetLeftLaserLiftVerticalOffset());
  offsetLine("Laser Lift Vertical Offset (right)", method == eVGMLiftLiftIndependent,
             GetRightLaserLiftVerticalOffset());
  offsetLine("3D Vertical Offset", either(eGuidanceSource3D), Get3DVerticalOffset());

  if (const double increment = GetVerticalOffsetIncrement(); increment != kNoValue)
    AddLine(lines, "Vertical Offset Increment Switch Adjustment = %.3fm", increment);
  if (const double bench = GetBenchHeightAdjustment(); bench != kNoValue && Is3DGuidanceMethod())
    AddLine(lines, "3D Bench Adjustment = %.3fm", bench);

  if (!design) return;
  const int surface = GetVerticalOffsetAppliedTo();
  AddLine(lines, "Working Surface = %s", GetWorkingSurfaceName(surface));
  switch (surface) {
    case eSurfaceReference:
      // The shared pointer stays in scope for the whole branch, so the list cannot go away while
      // the entry found in it is being printed.
      if (const std::shared_ptr<const CReferenceSurfaceList> list = latest->GetLatestReferenceSurfaceList()) {
        // An ID that is not in the list gives a null entry, and the line is left out.
        if (const CReferenceSurfaceEntry* entry = GetReferenceSurfaceEntry(*list))
          AddLine(lines, "Reference Surface = %s, %.3fm", entry->m_strName.c_str(), entry->m_dOffset);
      }
      break;
    case eSurfaceLayeredLift: AddLine(lines, "Layered Lift = %.3fm", GetLayeredLiftValue()); break;
    case eSurfacePerpendicularOffset: AddLine(lines, "Perpendicular Lift = %.3fm", GetPerpendicularLift()); break;
    case eSurfaceVerticalOffset: AddLine(lines, "Vertical Lift = %.3fm", GetVerticalLift()); break;
    default: break;
  }
}
