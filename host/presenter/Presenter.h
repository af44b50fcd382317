#pragma once
// Presenters show the screen image to a person. Which one runs is a host setting taken from the
// environment, never a program switch:
//   QUENRIX_PRESENTER=sdl  an SDL2 window on a thread of its own that shows the damaged parts of
//                          the screen image (at most 60 times a second) and turns keys, clicks
//                          and the wheel into injected input;
//   anything else          headless: the screen image stays in memory (tests, CI).
// When the SDL window cannot be opened (no display), the presenter logs why and runs headless.
// The program's threads never call SDL themselves.

namespace host {

enum class EPresenter { Headless, Sdl };

// The presenter a value of QUENRIX_PRESENTER asks for (null: not set).
EPresenter ChoosePresenter(const char* setting);

// Starts the presenter the environment asks for, once; later calls return what runs. Returns
// the presenter that runs (Headless after a fallback).
EPresenter StartPresenter();
// Stops it (the SDL window closes); safe to call when none runs.
void StopPresenter();
EPresenter GetRunningPresenter();

}  // namespace host
