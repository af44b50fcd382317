#pragma once
// What the 2D excavator profile dialogs use of a profile: the drawable, editable profile of the
// operator's set-up dialogs over the guidance engine's profile and its file. Both live above the
// toolkit; the program registers a factory for them, and until it does no profile loads and none
// can be made. Heights and offsets are metres in the machine's vertical plane.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "host/gdi/GdiTypes.h"
#include "host/win/WinTypes.h"

class CProfileEditingModel {
 public:
  virtual ~CProfileEditingModel() = default;

  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string& name) = 0;
  // False when the file cannot be read as a profile.
  virtual bool Load(const std::string& path) = 0;
  // False on failure, which the profile reports itself.
  virtual bool Save(const std::string& path) = 0;
  virtual int GetPointCount() const = 0;
  virtual bool CanMirror() const = 0;
  virtual void Mirror() = 0;
  // The neighbouring point towards one side or the other (the profile's orientation decides
  // which way is which).
  virtual void SelectNextPoint() = 0;
  virtual void SelectPreviousPoint() = 0;
  virtual void InsertPoint() = 0;
  virtual bool CanDeleteSelectedPoint() const = 0;
  virtual void DeleteSelectedPoint() = 0;
  // False, adding nothing, while no origin is set.
  virtual bool AddPointAtBucket() = 0;
  virtual void MoveSelectedPoint(double dx, double dy) = 0;
  // The bucket point that becomes the profile's origin; later ones are the current bucket
  // position in profile coordinates.
  virtual void SetOrigin(const C3DCoord& bucket) = 0;
  virtual void SetBucketPosition(const C3DCoord& bucket) = 0;
  // A copy to edit, and taking an accepted edit back.
  virtual std::shared_ptr<CProfileEditingModel> Clone() const = 0;
  virtual void CopyFrom(const CProfileEditingModel& other) = 0;
  // Draws the profile into the area (the profile view), and its description line.
  virtual void Draw(HDC dc, const RECT& area) const = 0;
  virtual std::string Describe() const = 0;
};

class CWnd;

// A control of the profile dialogs that shows a profile, subclassed over a static of the
// dialog's template. The program supplies its drawn controls; without them the toolkit's plain
// ones stand in.
class CProfileDisplay {
 public:
  enum EKind {
    eSelectionView,     // the selection dialog's picture of the selected profile
    eEditorView,        // the editor's picture, with its vertices
    eEditorDescription  // the editor's description of the active point and segment
  };
  virtual ~CProfileDisplay() = default;
  virtual CWnd& GetWindow() = 0;
  // Shows the profile (none: an empty picture) and draws it at the control's present size.
  virtual void ShowProfile(std::shared_ptr<const CProfileEditingModel> profile) = 0;
  // Draws the shown profile again after it changed.
  virtual void Redraw() = 0;
};

// What only the program knows; each absent function gives the safe answer.
struct CProfileDialogServices {
  // The control of that kind; null (or no function) gives the toolkit's control.
  std::function<std::unique_ptr<CProfileDisplay>(CProfileDisplay::EKind)> m_createDisplay;
  // A new, empty profile with that name; null when profiles are not available.
  std::function<std::shared_ptr<CProfileEditingModel>(const std::string&)> m_createProfile;
  // The setting "2DHEXActiveProfile" (empty: none).
  std::function<std::string()> m_getActiveProfile;
  std::function<void(const std::string&)> m_setActiveProfile;
  // Writes the settings backup after the active profile changed.
  std::function<void()> m_backupSettings;
  // The setting "BladeFocus": 0 left, 1 right, 2 centre of the bucket edge.
  std::function<int()> m_getBucketFocus;
};

// Installs the services (start-up; tests put the previous ones back); returns those it replaces.
CProfileDialogServices SetProfileDialogServices(CProfileDialogServices services);
CProfileDialogServices GetProfileDialogServices();
