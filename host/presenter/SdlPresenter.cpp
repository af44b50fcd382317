#include "host/presenter/SdlPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>  // with Xlib.h: the window's X display
#include <cairo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "host/gdi/Screen.h"
#include "host/kernel/HostLog.h"
#include "host/presenter/LightbarLeds.h"
#include "host/user/UserHost.h"

namespace host {
namespace {

std::thread g_thread;
std::atomic<bool> g_stop{false};
std::atomic<bool> g_displayLost{false};
// The presenter's thread waits in OnDisplayError for the process to end: it is never joined.
std::atomic<bool> g_parked{false};
// The window's connection to its X server, watched for the server going (-1 when not on X).
int g_nDisplayFd = -1;
// The display whose loss OnDisplayLost takes (it is that display's exit handler); null until the
// window has one.
std::atomic<Display*> g_pCaughtDisplay{nullptr};
// The start's answer while the window is being opened (presenter's thread only).
std::shared_ptr<std::promise<bool>> g_pOpening;
// Tests: run once SDL has connected to the display, before the window opens.
std::function<void()> g_openingHook;

// Other threads wake the presenter's loop here, never through SDL: an SDL event pushed while the
// loop waits in SDL makes the pushing thread write to the X server, and a thread that finds the
// server gone there would be ended by Xlib. Only the presenter's thread talks to the display.
std::mutex g_wakeLock;
std::condition_variable g_wakeUp;
bool g_bWoken = false;

void WakeUp() {
  {
    std::lock_guard<std::mutex> guard(g_wakeLock);
    g_bWoken = true;
  }
  g_wakeUp.notify_one();
}

void WaitForWork(Uint32 ms) {
  std::unique_lock<std::mutex> lock(g_wakeLock);
  g_wakeUp.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_bWoken; });
  g_bWoken = false;
}

// A pixel read of the window asked for by another thread, served by the presenter's loop.
std::mutex g_readLock;
std::shared_ptr<std::promise<CWindowPixels>> g_pRead;

// The built-in lightbar's strip below the screen image: 24 LEDs across the window's width, on a
// control box that has a lightbar of its own.
constexpr int kStripHeight = 16;
int StripHeight(bool fitted) { return fitted ? kStripHeight : 0; }

// The colour of a lit LED (1 to 24): red at the ends, amber beside them, green in the centre.
SDL_Color LitColourOf(int led) {
  if (led >= 10 && led <= 15) return {0x20, 0xE0, 0x20, 0xFF};
  if (led <= 3 || led >= 22) return {0xF0, 0x20, 0x20, 0xFF};
  return {0xF0, 0xA0, 0x10, 0xFF};
}

// The keys of the control box keypad and what a desktop keyboard offers for them. 0: ignored.
BYTE VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<BYTE>(VK_F1 + (key - SDLK_F1));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<BYTE>('0' + (key - SDLK_0));
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<BYTE>('A' + (key - SDLK_a));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<BYTE>(VK_NUMPAD1 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_EQUALS: case SDLK_PLUS: return VK_OEM_PLUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    default: return 0;
  }
}

DWORD ButtonsOf(Uint32 state) {
  DWORD buttons = 0;
  if (state & SDL_BUTTON_LMASK) buttons |= MK_LBUTTON;
  if (state & SDL_BUTTON_RMASK) buttons |= MK_RBUTTON;
  if (state & SDL_BUTTON_MMASK) buttons |= MK_MBUTTON;
  return buttons;
}

// Xlib ends the process with exit() when it loses its server, on whichever thread made the call:
// static destructors would then run under the other threads' feet. Instead the presenter stops
// drawing and asks the program to stop, as for a closed window. Once this returns Xlib treats the
// connection as dead, and every later call on it returns at once.
void OnDisplayLost(Display*, void*) {
  if (g_displayLost.exchange(true)) return;
  Log(ELogLevel::Warning, "Presenter: the display has gone, asking the program to stop");
  kill(getpid(), SIGTERM);
}

// Xlib's default handler of a lost connection may end the process itself; this one leaves it to
// the display's exit handler, which Xlib calls next (it chose that handler before calling this).
// It is in place before SDL first connects. A display lost before the window has set its exit
// handler (while SDL connects or makes the window) would meet Xlib's default exit handler, which
// ends the process from this thread: the thread goes back into Xlib no more. It asks for the
// orderly stop, lets the start answer that there is no window, and waits for the process to end.
int OnDisplayError(Display* display) {
  if (display && display == g_pCaughtDisplay.load()) return 0;
  OnDisplayLost(display, nullptr);
  g_parked.store(true);
  if (std::shared_ptr<std::promise<bool>> opening = std::exchange(g_pOpening, nullptr)) opening->set_value(false);
  for (;;) pause();
}

void CatchLostDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(OnDisplayError);
    XSetIOErrorExitHandler(info.info.x11.display, OnDisplayLost, nullptr);
    g_pCaughtDisplay.store(info.info.x11.display);
    g_nDisplayFd = ConnectionNumber(info.info.x11.display);
  }
}

// Whether the display has gone, from the connection itself before SDL next reads or writes it:
// SDL's X11 code does not expect the connection to fail under it and may crash when it does, so
// the presenter looks first and calls SDL no more once the server has closed its end.
bool DisplayGone() {
  if (g_displayLost.load()) return true;
  if (g_nDisplayFd < 0) return false;
  pollfd watch{g_nDisplayFd, POLLRDHUP, 0};
  if (poll(&watch, 1, 0) == 1 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
    OnDisplayLost(nullptr, nullptr);
  return g_displayLost.load();
}

class CSdlWindow {
 public:
  // Without its display the window cannot be destroyed (SDL would wait for the server to confirm
  // it): the window is left as it is, for the process to end with.
  void Abandon() {
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
    m_pWindow = nullptr;
  }

  ~CSdlWindow() {
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow) SDL_DestroyWindow(m_pWindow);
  }

  bool Open() {
    CScreen& screen = GetScreen();
    m_nGeneration = screen.GetGeneration();
    m_bStrip = IsBuiltInLightbarFitted();
    const int w = screen.GetWidth(), h = screen.GetHeight();
    m_pWindow = SDL_CreateWindow("Quenrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                 h + StripHeight(m_bStrip), SDL_WINDOW_RESIZABLE);
    if (!m_pWindow) return false;
    CatchLostDisplay(m_pWindow);
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
    if (!m_pRenderer) return false;
    return MakeTexture(w, h);
  }

  // Copies what changed on the screen image, and the lightbar's LEDs, to the window.
  void Present(bool everything) {
    CScreen& screen = GetScreen();
    if (screen.GetGeneration() != m_nGeneration || IsBuiltInLightbarFitted() != m_bStrip) {
      m_nGeneration = screen.GetGeneration();
      m_bStrip = IsBuiltInLightbarFitted();
      SDL_SetWindowSize(m_pWindow, screen.GetWidth(), screen.GetHeight() + StripHeight(m_bStrip));
      if (g_displayLost.load()) return;
      if (!MakeTexture(screen.GetWidth(), screen.GetHeight())) return;
      everything = true;
    }
    std::vector<RECT> damage = screen.TakeDamage();
    if (everything) damage.assign(1, screen.GetRect());
    const CLightbarLeds leds = GetBuiltInLightbarLeds();
    if (damage.empty() && leds == m_shownLeds) return;
    m_shownLeds = leds;
    {
      std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
      cairo_surface_t* surface = screen.GetSurface();
      cairo_surface_flush(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const int width = cairo_image_surface_get_width(surface);
      const int height = cairo_image_surface_get_height(surface);
      for (RECT r : damage) {
        r.left = std::max(0, static_cast<int>(r.left));
        r.top = std::max(0, static_cast<int>(r.top));
        r.right = std::min(width, static_cast<int>(r.right));
        r.bottom = std::min(height, static_cast<int>(r.bottom));
        if (r.right <= r.left || r.bottom <= r.top) continue;
        SDL_Rect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_UpdateTexture(m_pTexture, &rect, data + r.top * stride + r.left * 4, stride);
      }
    }
    Render();
    SDL_RenderPresent(m_pRenderer);
  }

  // The window's pixels as the last frame drew them, 0x00RRGGBB, row by row.
  CWindowPixels ReadPixels() {
    CWindowPixels pixels;
    SDL_GetRendererOutputSize(m_pRenderer, &pixels.m_nWidth, &pixels.m_nHeight);
    pixels.m_pixels.resize(static_cast<size_t>(pixels.m_nWidth) * pixels.m_nHeight);
    Render();
    if (SDL_RenderReadPixels(m_pRenderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.m_pixels.data(),
                             pixels.m_nWidth * 4) != 0) {
      pixels = CWindowPixels();
    }
    SDL_RenderPresent(m_pRenderer);
    return pixels;
  }

 private:
  // The screen image at the top, the lightbar's strip below it.
  void Render() {
    SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 0xFF);
    SDL_RenderClear(m_pRenderer);
    SDL_Rect image{0, 0, m_nWidth, m_nHeight};
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, &image);
    for (int led = 1; m_bStrip && led <= kLightbarLedCount; ++led) {
      const bool lit = (m_shownLeds.m_mask >> (led - 1)) & 1;
      const SDL_Color c = lit ? LitColourOf(led) : SDL_Color{0x30, 0x30, 0x30, 0xFF};
      SDL_SetRenderDrawColor(m_pRenderer, c.r, c.g, c.b, c.a);
      const int left = (led - 1) * m_nWidth / kLightbarLedCount, right = led * m_nWidth / kLightbarLedCount;
      SDL_Rect cell{left + 1, m_nHeight + 3, std::max(1, right - left - 2), kStripHeight - 6};
      SDL_RenderFillRect(m_pRenderer, &cell);
    }
  }

  bool MakeTexture(int w, int h) {
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    m_nWidth = w;
    m_nHeight = h;
    // The screen image is 0x00RRGGBB in native order, which is SDL's RGB888.
    m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    // Scales the picture (and the pointer's coordinates) when the window is resized.
    SDL_RenderSetLogicalSize(m_pRenderer, w, h + StripHeight(m_bStrip));
    return m_pTexture != nullptr;
  }

  SDL_Window* m_pWindow = nullptr;
  SDL_Renderer* m_pRenderer = nullptr;
  SDL_Texture* m_pTexture = nullptr;
  unsigned m_nGeneration = 0;
  bool m_bStrip = false;            // the lightbar's strip is drawn
  int m_nWidth = 0, m_nHeight = 0;  // of the screen image
  CLightbarLeds m_shownLeds;
};

void HandleEvent(const SDL_Event& e, bool* redraw) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window is the operator asking the program to stop: the orderly shutdown.
      Log(ELogLevel::Info, "Presenter: window closed, asking the program to stop");
      kill(getpid(), SIGTERM);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) *redraw = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (BYTE vk = VirtualKeyOf(e.key.keysym.sym)) InjectKey(vk, e.type == SDL_KEYDOWN);
      break;
    // The lightbar's strip below the screen image takes no pointer input.
    case SDL_MOUSEMOTION:
      if (e.motion.y < GetScreen().GetHeight()) InjectMouse(e.motion.x, e.motion.y, ButtonsOf(e.motion.state));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = 0, y = 0;
      Uint32 state = SDL_GetMouseState(&x, &y);
      if (e.button.y < GetScreen().GetHeight()) InjectMouse(e.button.x, e.button.y, ButtonsOf(state));
      break;
    }
    case SDL_MOUSEWHEEL: {
      // The wheel steps like the keypad's F7 (up) and F8 (down).
      int steps = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      BYTE vk = steps > 0 ? VK_F7 : VK_F8;
      for (int i = 0; i < std::abs(steps); ++i) {
        InjectKey(vk, true);
        InjectKey(vk, false);
      }
      break;
    }
    default: break;
  }
}

void Run(std::shared_ptr<std::promise<bool>> opened) {
  pthread_setname_np(pthread_self(), "Presenter");
  // A write to a server that has gone raises SIGPIPE on the writing thread, which would end the
  // process: blocked here, the write fails and Xlib reports the lost connection instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  g_nDisplayFd = -1;
  g_pCaughtDisplay.store(nullptr);
  g_pOpening = opened;
  XSetIOErrorHandler(OnDisplayError);
  // The window shows one ready-made image: SDL's own software renderer copies it as fast as the
  // screen changes, where a GL renderer would load a GL stack (on a machine without a GPU,
  // llvmpipe: about 90 MB resident). The software renderer draws into the window's own
  // framebuffer, which SDL would otherwise back with a GL texture too. SDL_RENDER_DRIVER and
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still choose otherwise.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log(ELogLevel::Warning, "Presenter: SDL cannot start (%s); running headless", SDL_GetError());
    g_pOpening = nullptr;
    opened->set_value(false);
    return;
  }
  if (g_openingHook) g_openingHook();
  {
    CSdlWindow window;
    if (!window.Open()) {
      Log(ELogLevel::Warning, "Presenter: cannot open the SDL window (%s); running headless", SDL_GetError());
      g_pOpening = nullptr;
      opened->set_value(false);
    } else {
      GetScreen().SetDamageListener(WakeUp);
      SetBuiltInLightbarListener(WakeUp);
      g_pOpening = nullptr;
      opened->set_value(true);
      bool redraw = true;
      Uint32 lastFrame = 0;
      // Once the display has gone SDL is called no more: its X11 code reads what the lost
      // connection left behind and may crash.
      while (!g_stop.load() && !DisplayGone()) {
        // Input is read at least once a frame time.
        SDL_Event e;
        while (!DisplayGone() && SDL_PollEvent(&e)) HandleEvent(e, &redraw);
        if (DisplayGone()) break;
        // At most 60 frames a second; damage waits in the screen meanwhile.
        const Uint32 sinceFrame = SDL_GetTicks() - lastFrame;
        if (sinceFrame < 16) {
          WaitForWork(16 - sinceFrame);
          continue;
        }
        lastFrame += sinceFrame;
        if (DisplayGone()) break;
        window.Present(redraw);
        redraw = false;
        std::shared_ptr<std::promise<CWindowPixels>> read;
        {
          std::lock_guard<std::mutex> guard(g_readLock);
          read.swap(g_pRead);
        }
        if (read) read->set_value(g_displayLost.load() ? CWindowPixels{} : window.ReadPixels());
        WaitForWork(16);
      }
      SetBuiltInLightbarListener(nullptr);
      GetScreen().SetDamageListener(nullptr);
    }
    if (g_displayLost.load()) window.Abandon();
  }
  if (!g_displayLost.load()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

bool StartSdlPresenter() {
  g_stop.store(false);
  g_displayLost.store(false);
  g_parked.store(false);
  auto opened = std::make_shared<std::promise<bool>>();
  std::future<bool> result = opened->get_future();
  g_thread = std::thread(Run, opened);
  if (result.get()) return true;
  // A thread that lost its display while it opened the window waits for the process to end.
  if (g_parked.load())
    g_thread.detach();
  else
    g_thread.join();
  return false;
}

void SetSdlPresenterOpeningHook(std::function<void()> hook) { g_openingHook = std::move(hook); }

CWindowPixels ReadSdlWindowPixels() {
  if (!g_thread.joinable()) return CWindowPixels();
  auto read = std::make_shared<std::promise<CWindowPixels>>();
  std::future<CWindowPixels> result = read->get_future();
  {
    std::lock_guard<std::mutex> guard(g_readLock);
    g_pRead = read;
  }
  WakeUp();
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return CWindowPixels();
  return result.get();
}

void StopSdlPresenter() {
  if (!g_thread.joinable()) return;
  g_stop.store(true);
  WakeUp();
  if (g_parked.load())
    g_thread.detach();
  else
    g_thread.join();
}

}  // namespace host
