#pragma once
// Screen snapshots: the screen image saved as a GIF whose comment is a plain-text description of
// the screen (the dialog that is open and what its controls show, the soft-key captions, the
// flashing message, the machine type and the build), so that a support engineer or a test tool
// can read the screen without looking at the picture. With the system-snapshot option the same
// operation starts a system snapshot.
//
// The description is gathered with the toolkit's window messages:
//   UWM_QUERY_PAGE, sent to the top window of the window stack: wParam is a CWnd** that receives
//     the page to describe (null for none), lParam a CSoftkeyButtonArray** that receives the soft
//     keys it shows (null for none).
//   UWM_QUERY_DIALOG_ID, sent to that page: wParam is an int* that receives its dialog template
//     number, -1 for a message box.
//   WM_DESCRIBE_CONTROL, sent to each child control: wParam is a std::string* that receives the
//     control's class name, lParam a std::string* that receives its value text.
// Each returns non-zero when answered.

#include <string>

#include "SharedLib/bitmap/GifSaver.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/user/WinUser.h"

struct CFlashingMessageDescription {
  std::string m_strPrimary;
  std::string m_strSecondary;
  UINT m_nIconId = 0;
  int m_nMode = 0;  // 2: shown over the application window
};

// The flashing message window shown now (the toolkit's current one) as the description reads
// it; false when no flashing message window exists.
bool DescribeCurrentFlashingMessage(CFlashingMessageDescription* message);

// What the description needs of the run screen; the display manager provides it.
class CScreenDescriptionOwner {
 public:
  static constexpr int kApplicationWindow = 3;
  static constexpr int kNoWindow = 4;

  virtual ~CScreenDescriptionOwner() = default;
  // The top window of the window stack and its kind (kApplicationWindow for the main window,
  // kNoWindow when the stack is empty).
  virtual HWND GetTopManagedWindow(int* kind) = 0;
  // False when no flashing message window exists.
  virtual bool GetFlashingMessage(CFlashingMessageDescription* message) = 0;
  // The newest transient message shown; false when none is shown.
  virtual bool GetNewestTransientMessage(std::string* primary, std::string* secondary) = 0;
  // Appends the run screen's own lines: every element when the main window is on top, else only
  // the floating pages that are shown.
  virtual void AppendScreenDescription(std::string* text, bool mainWindowOnTop) = 0;
};

// The class tag of a control's reported class name: the short form of a known name, the name
// itself otherwise.
std::string GetClassTag(const std::string& className);
// The text in double quotes: characters from 256 up as "\x<decimal>#", line feeds as \n, tabs as
// \t and double quotes as \".
std::string QuoteDescriptionText(const std::string& text);
// The lines of one child control of a dialog page.
std::string DescribeControl(HWND control);

class CScreenSnapSaver {
 public:
  // Results of Save and CheckSpace.
  static constexpr int kSaved = 0;
  static constexpr int kNotEnoughSpace = 2;
  static constexpr int kWriteFailed = 3;
  // Modes of Save.
  static constexpr int kAutomaticSnap = 1;    // into "\AUTO-SNAPS" below the base folder
  static constexpr int kKeepDescription = 2;  // the image with the previous description
  static constexpr int kImageOnly = 4;        // into the given folder under the given name

  static constexpr ULONGLONG kScreenSnapSpaceBytes = 409600;

  CScreenSnapSaver(HWND parent, std::string sourceBranch, std::string sourceRevision, std::string manufacturer);
  virtual ~CScreenSnapSaver() = default;

  // kSaved when the storage holding the folder has room for a snapshot, else kNotEnoughSpace.
  int CheckSpace(const std::string& folder);
  std::string BuildScreenDescription(CScreenDescriptionOwner& owner, const std::string& machineTypeName) const;
  // kSaved or kWriteFailed. In kImageOnly mode the folder and name come from outside (the web
  // interface) and must lie below the base folder.
  int Save(CScreenDescriptionOwner& owner, const std::string& folder, const std::string& name,
           const std::string& machineTypeName, const std::string& baseFolder, bool systemSnap, int mode);

  const std::string& GetDescription() const { return m_strDescription; }
  // The file name (no folder, no extension) of the last snapshot that Save named.
  const std::string& GetLastName() const { return m_strLastName; }
  // The window the snapshots are taken for (the main window).
  HWND GetParentWindow() const { return m_hParent; }

 protected:
  virtual bool HasFreeSpace(const std::string& folder, ULONGLONG bytes);
  virtual SYSTEMTIME GetUtcTime();
  // Fills the image from the screen.
  virtual bool CaptureScreen();

  CQM_GifSaver m_gif;

 private:
  bool WriteImage(const std::string& path);

  HWND m_hParent;
  std::string m_strDescription;
  std::string m_strLastName;
  const std::string m_strSourceBranch;
  const std::string m_strSourceRevision;
  const std::string m_strManufacturer;
};
