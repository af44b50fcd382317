#pragma once
// The SDL2 presenter. Internal to the presenters: start it through StartPresenter.

namespace host {

// Opens the window on the presenter's own thread; false (with a log line) when SDL cannot.
bool StartSdlPresenter();
void StopSdlPresenter();

}  // namespace host
