/*
 * Checks which presenter each setting asks for and that a start without one stays headless.
 */
#include "host/presenter/Presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// The SDL presenter is never started here: tests run without a display.
TEST(Presenter, OnlyTheSdlSettingAsksForAWindow) {
  EXPECT_EQ(host::ChoosePresenter(nullptr), host::EPresenter::Headless);
  EXPECT_EQ(host::ChoosePresenter(""), host::EPresenter::Headless);
  EXPECT_EQ(host::ChoosePresenter("headless"), host::EPresenter::Headless);
  EXPECT_EQ(host::ChoosePresenter("window"), host::EPresenter::Headless);
  EXPECT_EQ(host::ChoosePresenter("sdl"), host::EPresenter::Sdl);
  // The comparison ignores case.
  EXPECT_EQ(host::ChoosePresenter("SDL"), host::EPresenter::Sdl);
}

TEST(Presenter, WithoutTheSettingRunsHeadless) {
  // Removes a value inherited from the shell, which could open a window.
  unsetenv("QUENRIX_PRESENTER");
  EXPECT_EQ(host::StartPresenter(), host::EPresenter::Headless);
  EXPECT_EQ(host::GetRunningPresenter(), host::EPresenter::Headless);
  // The state belongs to the process, so it is reset here.
  host::StopPresenter();
}

}  // namespace
