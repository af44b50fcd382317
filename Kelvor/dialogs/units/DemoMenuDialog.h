#pragma once
// "Demonstration": the demonstration slides of the data storage's Demonstration folder, listed
// by their number and shown full screen one at a time, stepped by the keys or every 5 s by the
// automatic show; and the switch of the program's playback mode, which takes effect after the
// control box is turned off and on again. UI thread only.
//
// A slide is a .bmp file (any case) whose title (file name without folder and extension)
// contains "_" and starts with a non-zero number: "3_Site overview" is slide 3, listed as "Site
// overview". Of two files with one number the first found stays.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"

namespace units {

// The text after the last "\" (from the start when there is none) up to the last "." after it
// (to the end when there is none).
std::string GetFileTitle(const std::string& path);

struct SSlide {
  std::string m_strTitle;
  std::string m_strPath;
};
// The slide number and list title of a file path; false when the file is not a slide.
bool ParseSlideName(const std::string& path, int* number, std::string* title);
// The slides of a folder by number.
std::map<int, SSlide> ListSlides(const std::string& folder);

// What the playback key does once the operator agreed: the program's shutdown (no restart).
void SetDemoShutdownAction(std::function<void()> action);

class CDemoMenuDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1004;
  static constexpr int kList = 626;
  static constexpr DWORD kTimerMs = 200;
  static constexpr DWORD kSlideMs = 5000;
  static constexpr const char* kViewerClass = "BitmapViewer";

  CDemoMenuDialog(CWnd* parent, bool autoPlay);
  ~CDemoMenuDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The viewer without its loop (the loop runs it until Esc): open on the selected slide, keys,
  // close. Open is false when the slide does not load.
  bool OpenViewer();
  void ViewerKey(UINT key);
  void CloseViewer();
  // The automatic show's 200 ms tick: the next slide once the shown one has stood 5 s.
  void OnSlideTimer();
  HWND GetViewer() const { return m_hViewer; }
  bool IsQuitPosted() const { return m_bQuit; }

  const std::map<int, SSlide>& GetSlides() const { return m_slides; }
  CListBox& GetList() { return m_list; }
  int GetSelectedNumber() const;

 private:
  static LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunShow(bool automatic);
  bool LoadSlide(int number);
  void Step(bool forward);
  void Paint(HWND window);
  void LabelKeys();
  void ChangePlayback();

  bool m_bAutoPlay;
  bool m_bAutomatic = false;
  bool m_bQuit = false;
  std::map<int, SSlide> m_slides;
  CListBox m_list;
  HDC m_hMemory = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hPrevious = nullptr;
  HWND m_hViewer = nullptr;
  DWORD m_dwLastChange = 0;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

}  // namespace units
