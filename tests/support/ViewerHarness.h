// Drives the real viewer binary in a private Xvfb server: starts it, reads its console lines,
// sends X input events through XTest and captures its window. Used by the end-to-end tests.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace harness {

// An RGB screenshot, top row first.
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes per pixel

    const uint8_t* pixel(int x, int y) const { return &rgb[3 * (size_t(y) * width + x)]; }
    bool operator==(const Image& o) const
    {
        return width == o.width && height == o.height && rgb == o.rgb;
    }
    bool operator!=(const Image& o) const { return !(*this == o); }
    // Writes a binary PPM, for looking at a failing test's screen.
    bool savePpm(const std::string& path) const;
    // Writes an uncompressed 24-bit BMP (bottom row first, rows padded to 4 bytes), for giving
    // the viewer input images.
    bool saveBmp(const std::string& path) const;
};

// A private X server for one test, so that windows of parallel tests never overlap.
class XvfbServer
{
public:
    explicit XvfbServer(int width = 1024, int height = 1024);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return name; } // e.g. ":12"
    bool ok() const { return !name.empty(); }

private:
    pid_t pid = -1;
    std::string name;
};

// Makes a fresh temporary directory (removed with its files in the destructor).
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }

private:
    std::string dir;
};

class Viewer
{
public:
    // Starts `binary` with `args` in `workDir` with DISPLAY set to `display`. An empty display
    // leaves DISPLAY unset.
    Viewer(const std::string& binary, const std::string& workDir, const std::string& display,
           const std::vector<std::string>& args = {});
    ~Viewer(); // kills the process if it still runs
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Console output (standard output only), split into lines.
    std::vector<std::string> lines() const;
    std::string output() const;
    size_t countLines(const std::string& line) const;
    // Waits until `line` has been printed `times` times; false on time-out.
    bool waitForLine(const std::string& line, double timeoutSec = 10, size_t times = 1);
    // Waits for the process to end; returns its exit status, or -1 on time-out or a signal.
    int waitForExit(double timeoutSec = 10);
    bool running();

    // X side. waitForWindow must succeed before any of the others is used.
    bool waitForWindow(double timeoutSec = 10);
    Image capture();
    // Waits until the viewer has put `frames` whole frames on the window after every request
    // sent so far (input included) has reached the X server; false on time-out. Frames are
    // counted by the window's damage, so a slow viewer is waited for, a fast one is not. Three
    // by default: the frame being drawn may have missed the input, the next may be drawn by a
    // poll that came just before the input arrived, and the third shows it.
    bool waitForFrames(int frames = 3, double timeoutSec = 10);
    // Captures the window once it shows every input sent so far (waitForFrames); on a
    // time-out the picture is captured all the same.
    Image captureDrawn(double timeoutSec = 10);
    void pressKey(const char* keysymName); // press and release
    void keyDown(const char* keysymName);
    void keyUp(const char* keysymName);
    void moveMouse(int x, int y); // window coordinates
    void buttonDown(int button);  // X buttons: 1 left, 2 middle, 3 right
    void buttonUp(int button);
    void requestClose(); // what a window manager's close button sends
    // Drops files onto the window as a file manager does (XDND, offering text/uri-list). True
    // once the viewer says it has taken them in, which it does after its drop callback.
    bool dropFiles(const std::vector<std::string>& paths, double timeoutSec = 20);
    void resize(int width, int height);
    Window windowId() const { return win; }
    int displayFd() const;

private:
    void readOutput(int fd);
    void watchFrames();
    void key(const char* keysymName, bool down);

    pid_t pid = -1;
    int status = -1;
    bool exited = false;
    std::thread reader;
    mutable std::mutex mutex;
    std::string out;
    Display* dpy = nullptr;
    Window win = 0;
    unsigned long damage = 0; // XDamage object on win, 0 without the extension
    int damageEventBase = 0;
};

void sleepSeconds(double seconds);

} // namespace harness
