// Process, X server and X input plumbing for the end-to-end tests.
#include "ViewerHarness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

using Clock = std::chrono::steady_clock;

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The steady clock never jumps when the system time is set, so a deadline is neither cut short nor
// stretched by it.
static bool timedOut(Clock::time_point start, double timeoutSec)
{
    return std::chrono::duration<double>(Clock::now() - start).count() > timeoutSec;
}

bool Image::savePpm(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary);
    // The pixels follow the text header directly, three bytes each and top row first, as rgb holds
    // them, so no flip or padding is needed. If the open failed, the writes do nothing and the
    // final check reports it.
    file << "P6\n" << width << " " << height << "\n255\n";
    file.write(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    return bool(file);
}

// Lowest byte first, whatever the byte order of the machine: 2835 (0x0B13) in 4 bytes becomes 13
// 0B 00 00 in hex.
static void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

bool Image::saveBmp(const std::string& path) const
{
    // BMP rows are padded to a multiple of 4 bytes. A width of 5 has 15 bytes of pixels, and (15 +
    // 3) & ~3 gives 16; a width of 4 has 12 and stays at 12.
    const uint32_t rowSize = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowSize * uint32_t(height);
    std::vector<uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    putLittleEndian(bmp, 54 + dataSize, 4); // file size
    putLittleEndian(bmp, 0, 4);             // reserved
    putLittleEndian(bmp, 54, 4);            // offset of the pixels
    putLittleEndian(bmp, 40, 4);            // info header size
    putLittleEndian(bmp, uint32_t(width), 4);
    putLittleEndian(bmp, uint32_t(height), 4); // positive: bottom row first
    putLittleEndian(bmp, 1, 2);                // planes
    putLittleEndian(bmp, 24, 2);               // bits per pixel
    putLittleEndian(bmp, 0, 4);                // no compression
    putLittleEndian(bmp, dataSize, 4);
    putLittleEndian(bmp, 2835, 4); // 72 dpi
    putLittleEndian(bmp, 2835, 4);
    putLittleEndian(bmp, 0, 4); // colours used
    putLittleEndian(bmp, 0, 4); // important colours
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixel(x, y);
            // BMP stores blue, green, red, so the RGB triple is turned round.
            bmp.insert(bmp.end(), {p[2], p[1], p[0]});
        }
        // Zero bytes up to rowSize: one for a width of 5, none for a width of 4. Without them
        // every later row would be read shifted.
        bmp.resize(bmp.size() + (rowSize - uint32_t(width) * 3), 0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    return bool(file);
}

// In a forked child: a test that crashes must not leave its server or viewer running (and a
// viewer spinning on the CPU), so the child is killed when the test process ends.
static void dieWithParent(pid_t parent)
{
    // The signal request survives the exec, so it also holds for the program started next. It must
    // come before the parent check: a parent that died earlier sends no signal, and only the
    // changed parent id shows it. Linux ties the signal to the thread that forked, so that thread
    // has to outlive the child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) // the parent was already gone
        _exit(1);
}

// XvfbServer ////////////////////////////////////////////////////////////////
XvfbServer::XvfbServer(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // A size of 640 by 480 gives "640x480x24". Depth 24 fits the 8 bits per colour that
    // Viewer::capture unpacks.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Taken before the fork, because the child compares it with getppid() to notice a parent that
    // has already ended.
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        dieWithParent(parent);
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        // The write end stays open across the exec, and Xvfb gets its number as text to report the
        // display on.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", (char*)nullptr);
        // Reached only when the exec failed. _exit leaves out the exit handlers and the buffered
        // output the child inherited from the test; closing the pipe this way ends the parent's
        // read.
        _exit(127);
    }
    // The parent has to drop its own write end, or the read below would never see the end of the
    // pipe if Xvfb quits without writing a number.
    close(fds[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    char c;
    // Blocks until the server is ready or gone. The bytes "99" and a newline give the name ":99";
    // an early end of the pipe gives no name.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty())
        name = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        // Reaps the server, so that no zombie stays behind, and returns only once it has really
        // ended.
        waitpid(pid, nullptr, 0);
    }
}

// TempDir ///////////////////////////////////////////////////////////////////
TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in the string itself, so pattern holds the real path
    // afterwards. On failure dir stays empty, which the destructor checks before removing
    // anything.
    std::string pattern = (std::filesystem::temp_directory_path() / "cubesphere-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        dir = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ignored);
}

// Viewer ////////////////////////////////////////////////////////////////////
// Xlib's default handler ends the process on any error, such as a request on the window of a
// viewer that has already gone; the request's own result (a failed attribute query, an empty
// capture) says enough, and the test reports it.
static int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Viewer::Viewer(const std::string& binary, const std::string& workDir, const std::string& display,
               const std::vector<std::string>& args)
{
    // Built before the fork: the child only execs.
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        dieWithParent(parent);
        close(fds[0]);
        // Only standard output goes through the pipe; standard error still reaches the test's own.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        // The directory changes before the exec, so a relative binary path is looked up from
        // workDir. Exit status 126 means this step failed, 127 that the program could not be
        // started.
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        // An empty display takes the variable away altogether, to run the viewer with no X server;
        // the parent then opens no connection either, and dpy stays null.
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    // A thread of its own drains the pipe all the time; otherwise the viewer would block in a
    // write once the pipe was full.
    reader = std::thread(&Viewer::readOutput, this, fds[0]);
    if (!display.empty()) {
        // The handler applies to the whole test process, not just to this connection.
        XSetErrorHandler(ignoreXError);
        dpy = XOpenDisplay(display.c_str());
    }
}

// The process has to end first: readOutput returns only when the pipe closes, so joining before
// the kill would hang. The join is still needed for a viewer that exited earlier, because
// destroying a joinable thread ends the program.
Viewer::~Viewer()
{
    if (running()) {
        kill(pid, SIGKILL);
        waitForExit(5);
    }
    if (reader.joinable())
        reader.join();
    if (dpy)
        XCloseDisplay(dpy);
}

void Viewer::readOutput(int fd)
{
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        // Locked only for the append, not during the blocking read, so output() can copy the text
        // while the viewer is silent.
        std::lock_guard<std::mutex> lock(mutex);
        out.append(buffer, size_t(n));
    }
    close(fd);
}

std::string Viewer::output() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return out;
}

// Only finished lines count: "a\nb" yields just "a". A line still being written is therefore never
// compared half complete.
std::vector<std::string> Viewer::lines() const
{
    std::vector<std::string> result;
    const std::string text = output();
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

size_t Viewer::countLines(const std::string& line) const
{
    size_t count = 0;
    for (const std::string& l : lines())
        count += l == line;
    return count;
}

// Counts from the start of the viewer, not from this call: a line already printed satisfies it at
// once, and waiting for a second one takes times = 2.
bool Viewer::waitForLine(const std::string& line, double timeoutSec, size_t times)
{
    const auto start = Clock::now();
    while (countLines(line) < times) {
        if (timedOut(start, timeoutSec))
            return false;
        sleepSeconds(0.02);
    }
    return true;
}

bool Viewer::running()
{
    if (pid <= 0 || exited)
        return false;
    // A child can be reaped only once, so the result is kept in exited and status. Later calls
    // must not wait for or signal this pid again, as the system may have given it to another
    // process.
    if (waitpid(pid, &status, WNOHANG) == pid)
        exited = true;
    return !exited;
}

int Viewer::waitForExit(double timeoutSec)
{
    const auto start = Clock::now();
    while (running()) {
        if (timedOut(start, timeoutSec))
            return -1;
        sleepSeconds(0.02);
    }
    if (reader.joinable())
        reader.join(); // the pipe closes with the process; all output is in now
    // The result is -1 for a process that never started or that a signal killed, as well as for
    // the timeout above.
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Viewer::displayFd() const
{
    return dpy ? ConnectionNumber(dpy) : -1;
}

bool Viewer::waitForWindow(double timeoutSec)
{
    if (!dpy)
        return false;
    const auto start = Clock::now();
    while (!timedOut(start, timeoutSec)) {
        // children starts as null because a failed query may leave it unset, and the check before
        // XFree relies on that.
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !win; ++i) {
            XWindowAttributes attributes;
            // Hidden windows and those one pixel wide are passed over. Only direct children of the
            // root are looked at, so under a window manager that adds frames this would find the
            // frame.
            if (XGetWindowAttributes(dpy, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 1)
                win = children[i];
        }
        if (children)
            XFree(children);
        if (win) {
            watchFrames();
            return true;
        }
        sleepSeconds(0.05);
    }
    return false;
}

Image Viewer::capture()
{
    Image image;
    XWindowAttributes attributes;
    // Lets the server finish the requests sent so far; False keeps the waiting events in the
    // queue.
    XSync(dpy, False);
    if (!XGetWindowAttributes(dpy, win, &attributes))
        return image;
    // Fails, giving an empty image, when the window is not viewable or lies partly off the screen.
    XImage* x = XGetImage(dpy, win, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!x)
        return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(size_t(image.width) * image.height * 3);
    uint8_t* p = image.rgb.data();
    for (int y = 0; y < image.height; ++y)
        for (int xx = 0; xx < image.width; ++xx) {
            // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0x336699 becomes the bytes 33, 66, 99 in hex.
            const unsigned long v = XGetPixel(x, xx, y);
            *p++ = uint8_t((v & x->red_mask) >> 16);
            *p++ = uint8_t((v & x->green_mask) >> 8);
            *p++ = uint8_t(v & x->blue_mask);
        }
    XDestroyImage(x);
    return image;
}

// Every frame the viewer swaps is one put of the whole window, reported as one damage
// rectangle. The damage object goes with the window or with the connection, so it is never
// destroyed by hand: the window may be gone by then, and the error would end the test.
void Viewer::watchFrames()
{
    if (damage)
        return; // a second waitForWindow must not count every frame twice
    int errorBase = 0;
    // Raw rectangles report each drawing operation, with no need to clear the damage between
    // events. Without the extension, damage stays unset and waitForFrames returns false at once.
    if (XDamageQueryExtension(dpy, &damageEventBase, &errorBase))
        damage = XDamageCreate(dpy, win, XDamageReportRawRectangles);
}

bool Viewer::waitForFrames(int frames, double timeoutSec)
{
    if (!damage)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, win, &attributes))
        return false;
    // Areas rather than events: a frame put in parts still counts once. A window that has
    // just grown while the old frame size is still being drawn only makes the wait longer.
    const long long needed = (long long)frames * attributes.width * attributes.height;
    // Three frames of 640 x 480 need 921600 pixels, reached by three whole puts or by six halves.
    long long damaged = 0;
    XSync(dpy, True); // the input has reached the server; older damage is dropped
    const auto start = Clock::now();
    while (damaged < needed) {
        // The queue is emptied before the poll below, which sees only the socket and not events
        // Xlib has already read from it.
        while (XPending(dpy) > 0 && damaged < needed) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == damageEventBase + XDamageNotify) {
                const XRectangle& area = reinterpret_cast<XDamageNotifyEvent&>(event).area;
                damaged += (long long)area.width * area.height;
            }
        }
        if (damaged >= needed)
            break;
        if (timedOut(start, timeoutSec))
            return false;
        pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
        // Sleeps until the server sends something, but at most 20 ms, so that the timeout is still
        // checked when nothing is drawn.
        poll(&connection, 1, 20);
    }
    return true;
}

Image Viewer::captureDrawn(double timeoutSec)
{
    // The first frame counted may have been begun before the latest input arrived, so one would
    // not be enough. The result is ignored: after a timeout the capture shows whatever the window
    // holds.
    waitForFrames(3, timeoutSec);
    return capture();
}

void Viewer::key(const char* keysymName, bool down)
{
    // The keycode names a physical key, so "A" and "a" press the same one; Shift has to be held
    // down separately. The event goes to the window with the input focus, not to win in
    // particular.
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(dpy, code, down, CurrentTime);
    XFlush(dpy);
}

void Viewer::keyDown(const char* keysymName)
{
    key(keysymName, true);
}
void Viewer::keyUp(const char* keysymName)
{
    key(keysymName, false);
}

void Viewer::pressKey(const char* keysymName)
{
    keyDown(keysymName);
    keyUp(keysymName);
}

void Viewer::moveMouse(int x, int y)
{
    int rootX, rootY;
    Window child;
    // XTest moves the pointer in root coordinates. With the window at (100, 50), the point (10,
    // 20) becomes (110, 70).
    XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    XFlush(dpy);
}

// X numbers the buttons 1 left, 2 middle, 3 right; 4 and 5 are the wheel, one press and release
// per step. The event lands where the pointer is, so moveMouse comes first.
void Viewer::buttonDown(int button)
{
    XTestFakeButtonEvent(dpy, unsigned(button), True, CurrentTime);
    XFlush(dpy);
}

void Viewer::buttonUp(int button)
{
    XTestFakeButtonEvent(dpy, unsigned(button), False, CurrentTime);
    XFlush(dpy);
}

// Sends the message a window manager sends for the close button, so the viewer can shut down by
// itself; waitForExit then gives its status.
void Viewer::requestClose()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = win;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &event);
    XFlush(dpy);
}

namespace {

// Takes the first event `matches` accepts out of the queue, leaving the others in it.
template <class Match> bool takeEvent(Display* dpy, XEvent& event, double timeoutSec, Match matches)
{
    // Xlib takes a plain function pointer, so the lambda captures nothing and gets the matcher
    // through the untyped argument.
    auto predicate = [](Display*, XEvent* candidate, XPointer match) -> Bool {
        return (*reinterpret_cast<Match*>(match))(*candidate) ? True : False;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
    while (std::chrono::steady_clock::now() < end) {
        if (XCheckIfEvent(dpy, &event, predicate, reinterpret_cast<XPointer>(&matches)))
            return true;
        sleepSeconds(0.01);
    }
    return false;
}

} // namespace

// Plays the source side of an XDND drag: enter, position, wait for the status, drop, hand over the
// list when asked, wait for the finish. It is false as soon as a reply fails to come; each of the
// three waits has the full timeoutSec.
bool Viewer::dropFiles(const std::vector<std::string>& paths, double timeoutSec)
{
    const Window root = DefaultRootWindow(dpy);
    // Never mapped: it only serves as the address for the viewer's replies and as the owner of the
    // selection.
    const Window source = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(dpy, "XdndSelection", False);
    const Atom uriList = XInternAtom(dpy, "text/uri-list", False);
    // Ownership must be in place before the drop, because the request for the data goes to the
    // selection's owner.
    XSetSelectionOwner(dpy, selection, source, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = win;
        event.xclient.message_type = XInternAtom(dpy, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(dpy, win, False, NoEventMask, &event);
        XFlush(dpy);
    };
    auto messageToSource = [&](const char* type) {
        const Atom atom = XInternAtom(dpy, type, False);
        // Copies the atom, which is gone once messageToSource returns.
        return [=](const XEvent& e) {
            return e.type == ClientMessage && e.xclient.window == source &&
                   e.xclient.message_type == atom;
        };
    };

    // Protocol version 5, at most three types in the message itself: the one list offered.
    send("XdndEnter", 5L << 24, long(uriList), 0, 0);
    int rootX = 0, rootY = 0;
    Window child;
    // The position travels in root coordinates, x in the upper 16 bits: (110, 60) is sent as 110 *
    // 65536 + 60 = 7209020.
    XTranslateCoordinates(dpy, win, root, 10, 10, &rootX, &rootY, &child);
    send("XdndPosition", 0, (long(rootX) << 16) | rootY, CurrentTime,
         long(XInternAtom(dpy, "XdndActionCopy", False)));
    XEvent event;
    bool done = takeEvent(dpy, event, timeoutSec, messageToSource("XdndStatus"));
    if (done) {
        send("XdndDrop", 0, CurrentTime, 0, 0);
        done = takeEvent(dpy, event, timeoutSec, [&](const XEvent& e) {
            return e.type == SelectionRequest && e.xselectionrequest.owner == source;
        });
    }
    if (done) {
        std::string uris;
        for (const std::string& path : paths)
            uris += "file://" + std::filesystem::absolute(path).string() + "\r\n";
        const XSelectionRequestEvent request = event.xselectionrequest;
        // The data has to be in the property before the notify goes out, since the viewer reads it
        // on receiving that event. The 8 is the number of bits per element.
        XChangeProperty(dpy, request.requestor, request.property, request.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(uris.data()),
                        int(uris.size()));
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = request.property;
        notify.xselection.time = request.time;
        XSendEvent(dpy, request.requestor, False, NoEventMask, &notify);
        XFlush(dpy);
        done = takeEvent(dpy, event, timeoutSec, messageToSource("XdndFinished"));
    }
    // Runs after a failed step too; it also gives up the selection, so a later drop starts afresh.
    XDestroyWindow(dpy, source);
    XFlush(dpy);
    return done;
}

// Returns before the viewer has reacted; wait for frames before comparing what it draws at the new
// size.
void Viewer::resize(int width, int height)
{
    XResizeWindow(dpy, win, unsigned(width), unsigned(height));
    XFlush(dpy);
}

} // namespace harness
