// zol3d in a real window under Xvfb: the window opens with the logo, shows
// exactly the picture zol3d-capture makes of the same state, scaled by
// nearest neighbour and letterboxed, follows the pointer, does not burn a
// core; a key shows the exit sequence's text screen in the same window, a
// second key ends it with status 0, and closing the window ends it at once
// with status 0. Keys a DOS program never sees change nothing. Each of these
// holds on every path by which the window gets its picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "native/window/geometry.h"
#include "tests/common/end_screen.h"
#include "tests/native/support.h"

// After the others: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ts = testsupport;
using namespace std::chrono_literals;

namespace {

const std::string zol3d = ZOL3D_WINDOW;
const std::string capture = ZOL3D_CAPTURE;

// An Xvfb of our own (it picks a free display itself), with our connection
// to it for the screenshots; the server is ended by its pid.
class XServer {
public:
    bool start(std::string& why, const char* screen, const char* without) {
        server_ = std::make_unique<testsupport::Xvfb>(screen, without);
        if (!server_->ok()) {
            why = server_->error();
            return false;
        }
        display_ = XOpenDisplay(server_->display().c_str());
        if (!display_) {
            why = "Xvfb " + server_->display() + " accepted no client";
            return false;
        }
        return true;
    }
    ~XServer() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }
    const std::string& name() const { return server_->display(); }

private:
    std::unique_ptr<testsupport::Xvfb> server_;
    Display* display_ = nullptr;
};

// X errors (a window gone or not yet mapped) make a grab fail, not the test.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// What a part of a window shows, as RGB, whatever the visual: through the
// masks of true and direct colour (each component rounded to 8 bits), or
// through the window's colour map. `tolerance`: how far a component may be
// from the colour asked for on a display of fewer than 8 bits a component.
struct Screenshot {
    native::Rect part;          // in window pixels
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    int tolerance = 0;
    int width() const { return part.w; }
    int height() const { return part.h; }
};

Screenshot grab(Display* d, Window w, native::Rect part = {}) {
    Screenshot s;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return s;
    if (part.w == 0) part = {0, 0, a.width, a.height};
    XImage* image = XGetImage(d, w, part.x, part.y, static_cast<unsigned>(part.w), static_cast<unsigned>(part.h),
                              AllPlanes, ZPixmap);
    if (!image) return s;
    s.part = part;
    s.rgb.resize(static_cast<size_t>(part.w) * part.h);
    const int c = a.visual->c_class;
    if (c == TrueColor || c == DirectColor) {
        auto shiftOf = [](unsigned long mask) {
            int shift = 0;
            while (mask && !((mask >> shift) & 1)) ++shift;
            return shift;
        };
        auto channel = [&](unsigned long pixel, unsigned long mask) {
            if (!mask) return 0u;
            const int shift = shiftOf(mask);
            const unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
            return static_cast<unsigned>((v * 255 + max / 2) / max);
        };
        for (unsigned long mask : {a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask}) {
            const unsigned long max = mask >> shiftOf(mask);
            if (max && max < 255) s.tolerance = std::max(s.tolerance, static_cast<int>((255 / max + 1) / 2 + 1));
        }
        for (int y = 0; y < part.h; ++y)
            for (int x = 0; x < part.w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                s.rgb[static_cast<size_t>(y) * part.w + x] = (channel(p, image->red_mask) << 16) |
                                                             (channel(p, image->green_mask) << 8) |
                                                             channel(p, image->blue_mask);
            }
    } else {
        std::vector<XColor> cells(static_cast<size_t>(a.visual->map_entries));
        for (size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
        XQueryColors(d, a.colormap, cells.data(), static_cast<int>(cells.size()));
        for (int y = 0; y < part.h; ++y)
            for (int x = 0; x < part.w; ++x) {
                const XColor& cell = cells.at(XGetPixel(image, x, y));
                const uint32_t r = cell.red >> 8u, g = cell.green >> 8u, b = cell.blue >> 8u;
                s.rgb[static_cast<size_t>(y) * part.w + x] = (r << 16) | (g << 8) | b;
            }
    }
    XDestroyImage(image);
    return s;
}

// Which source pixel each window column (or row) of a span shows: the one
// under its middle, floor((d + 1/2) * source / span), and where that middle
// lies within 1/16 of a source pixel of the edge between two, either of
// them, as a renderer's arithmetic may take the other (SDL's in 16.16
// fixed point, a GPU's in floating point).
struct Samples {
    std::vector<int> first, second;
};
Samples samples(int from, int count, int span, int source) {
    Samples s;
    for (int d = from; d < from + count; ++d) {
        const int64_t n = (2 * int64_t{d} + 1) * source, q = 2 * int64_t{span};
        const int k = n < 0 ? -1 : static_cast<int>(n / q);
        const int64_t rest = n < 0 ? 0 : n % q;
        s.first.push_back(k);
        s.second.push_back(rest * 16 < q && k > 0 ? k - 1 : rest * 16 > 15 * q && k + 1 < source ? k + 1 : k);
    }
    return s;
}

// The number of pixels of the shot of a window of w x h that differ from
// what it must show of a picture (320 x 200, or the text screen's 720 x
// 400): the largest centred 4:3 rectangle, each pixel of it the source
// pixel under its middle, black around.
size_t differingPixels(const Screenshot& shot, const ts::RgbImage& picture, const native::Rect& r) {
    const native::Rect& p = shot.part;
    const Samples columns = samples(p.x - r.x, p.w, r.w, picture.width);
    const Samples rows = samples(p.y - r.y, p.h, r.h, picture.height);
    auto near = [&](uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
                shot.tolerance)
                return false;
        return true;
    };
    auto at = [&](int x, int y) {
        const uint8_t* c = picture.at(x, y);
        return (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
    };
    size_t differing = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint32_t got = shot.rgb[static_cast<size_t>(y) * p.w + x];
            const int wx = p.x + x, wy = p.y + y;
            if (wx < r.x || wx >= r.x + r.w || wy < r.y || wy >= r.y + r.h) {
                differing += !near(got, 0);
                continue;
            }
            bool matches = false;
            for (int sy : {rows.first[y], rows.second[y]})
                for (int sx : {columns.first[x], columns.second[x]}) matches = matches || near(got, at(sx, sy));
            differing += !matches;
        }
    return differing;
}
size_t differingPixels(const Screenshot& shot, const ts::RgbImage& picture, int w, int h) {
    return differingPixels(shot, picture, native::pictureRect(w, h));
}

// A capture of the same program state, after `frames` frames of `script`.
ts::RgbImage capturePicture(const std::string& script, int frames, const std::string& step = "0.05") {
    const std::string dir = ts::makeTempDir("expected");
    std::vector<std::string> argv{capture, "--frames", std::to_string(frames), "--out", dir};
    if (!script.empty()) {
        ts::writeText(dir + "/script.txt", script);
        argv.insert(argv.end(), {"--input", dir + "/script.txt"});
    }
    argv.insert(argv.end(), {"--", step});
    const ts::Result r = ts::run(argv, {{}, {"COMSPEC"}});
    if (r.status != 0) return {};
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frames);
    return ts::readPng(dir + name);
}

// The exit sequence's text screen, ZOL.COM's note and the cursor where the
// final key's echo goes, as the capture tool draws it (its cells are the end
// screen's: tests/native/capture_run_test.cpp): with the cursor in the first half of its
// blink (frame 1 of a refused step's run) and without it (frame 8).
std::vector<ts::RgbImage> textScreens() { return {capturePicture("", 1, "0.3"), capturePicture("", 8, "0.3")}; }

// The paths by which the window gets its picture (docs/window.md, "Which
// present"): zol3d's own present on X, through MIT-SHM; SDL's software
// renderer, where the server has no MIT-SHM; SDL's OpenGL renderer, where
// SDL_RENDER_DRIVER names it. Every behaviour below is checked on each;
// where what a path shows differs, its row says what it must show.
enum class LargerThanTheScreen {
    // Drawn where the screen shows it, from an image no larger than the
    // screen: the window keeps its size.
    DrawnWhereTheScreenShows,
    // A renderer draws all of the window in a buffer of its size: the
    // window is made the screen's size again.
    MadeTheScreensSize,
};

struct PresentPath {
    const char* name;
    const char* missingExtension;  // what the server lacks, so that zol3d takes this path
    const char* renderDriver;      // SDL_RENDER_DRIVER, when not SDL's software renderer
    LargerThanTheScreen largerThanTheScreen;
    bool drawsThroughAColourMap;  // on an 8-bit display; where it cannot, zol3d ends with status 1 and says why
};

void PrintTo(const PresentPath& p, std::ostream* os) { *os << p.name; }

const PresentPath presentPaths[] = {
    {"OwnPresent", nullptr, nullptr, LargerThanTheScreen::DrawnWhereTheScreenShows, true},
    {"SdlSoftwareRenderer", "MIT-SHM", nullptr, LargerThanTheScreen::MadeTheScreensSize, false},
    {"SdlOpenGlRenderer", "MIT-SHM", "opengl", LargerThanTheScreen::MadeTheScreensSize, false},
};

std::string pathName(const testing::TestParamInfo<PresentPath>& p) { return p.param.name; }

// zol3d on its own Xvfb, through the path that path() gives.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(x_.start(why, screen(), path().missingExtension)) << why;
        d_ = x_.display();
        XSetErrorHandler(ignoreXError);
        // The pointer starts outside the window, so that the emulated mouse
        // keeps the position its reset gave it.
        XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, 2040, 1530);
        XSync(d_, False);
        dir_ = ts::makeTempDir("window");
    }

    virtual const PresentPath& path() const = 0;
    virtual const char* screen() const { return "2048x1536x24"; }

    ts::Environment environment() const {
        ts::Environment env{{"DISPLAY=" + x_.name()}, {"COMSPEC", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
        if (path().renderDriver) env.set.push_back(std::string("SDL_RENDER_DRIVER=") + path().renderDriver);
        else env.unset.push_back("SDL_RENDER_DRIVER");
        return env;
    }

    // Starts zol3d with the arguments, in the folder cwd_ when there is one
    // (after the shell's commands inFolder_ there), as runAs_ says; stdin
    // from /dev/null unless stdinFd is given.
    void start(int stdinFd = -1, std::vector<std::string> args = {"0.05"}) {
        args.insert(args.begin(), program_);
        if (!cwd_.empty())
            args.insert(args.begin(), {"/bin/sh", "-c", "cd \"$0\" && " + inFolder_ + "exec \"$@\"", cwd_});
        args.insert(args.begin(), runAs_.begin(), runAs_.end());
        pid_ = ts::spawn(args, environment(), dir_ + "/out", dir_ + "/err", stdinFd);
    }

    // Starts zol3d and waits for its window.
    void launch(int stdinFd = -1, std::vector<std::string> args = {"0.05"}) {
        start(stdinFd, std::move(args));
        ASSERT_GT(pid_, 0);
        window_ = findWindow();
        ASSERT_NE(window_, 0u) << "no window of zol3d appeared: " << ts::readText(dir_ + "/err");
    }
    void TearDown() override { ts::stop(pid_); }

    Window findWindow() {
        const std::string out = dir_ + "/search";
        pid_t search = ts::spawn({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid_)},
                                 {{"DISPLAY=" + x_.name()}, {}}, out, dir_ + "/search-err");
        int status = 0;
        if (search <= 0 || !ts::waitFor(search, 30s, status)) {
            ts::stop(search);
            return 0;
        }
        return static_cast<Window>(std::strtoul(ts::readText(out).c_str(), nullptr, 10));
    }

    // Waits until the window, at w x h, shows what it must (one of the
    // pictures) in `part` (all of it if none), or fails after a while with
    // the number of pixels that differ. `check` runs between the tries.
    void expectWindowShows(const std::vector<ts::RgbImage>& pictures, int w, int h, native::Rect part = {},
                           const std::function<void()>& check = {}) {
        for (const ts::RgbImage& picture : pictures) ASSERT_TRUE(picture.ok());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        size_t differing = 0;
        int lastW = 0, lastH = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (check) {
                check();
                if (testing::Test::HasFatalFailure()) return;
            }
            XWindowAttributes a;
            if (XGetWindowAttributes(d_, window_, &a)) {
                lastW = a.width;
                lastH = a.height;
            }
            if (lastW == w && lastH == h) {
                const Screenshot s = grab(d_, window_, part);
                if (s.width() > 0) {
                    for (const ts::RgbImage& picture : pictures) {
                        differing = differingPixels(s, picture, w, h);
                        if (differing == 0) return;
                    }
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        FAIL() << "the window (" << lastW << " x " << lastH << ") never showed the picture at " << w << " x " << h
               << "; " << differing << " pixels differed last";
    }
    void expectWindowShows(const ts::RgbImage& picture, int w, int h, native::Rect part = {},
                           const std::function<void()>& check = {}) {
        expectWindowShows(std::vector<ts::RgbImage>{picture}, w, h, part, check);
    }

    // The window gone, within a while.
    bool windowGone() {
        return ts::waitUntil(
            [&] {
                XWindowAttributes a;
                return !XGetWindowAttributes(d_, window_, &a) || a.map_state != IsViewable;
            },
            ts::Seconds(20));
    }

    // The key that ends the logo, the text screen in the same window, ZOL.COM's
    // note on standard output too, then the final key: status 0, the window gone.
    void endsWithTheNoteAndAKey(int w, int h) {
        sendKey();
        expectWindowShows(textScreens(), w, h);
        EXPECT_EQ(ts::readText(dir_ + "/out"), ts::EndScreen::expected().written("note", "\n"));
        int status = 0;
        EXPECT_FALSE(ts::waitFor(pid_, 200ms, status)) << "ended without its final key";
        sendKey();
        EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
        EXPECT_TRUE(windowGone());
    }

    int waitForExit() {
        int status = 0;
        if (!ts::waitFor(pid_, 20s, status)) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void sendKey(const std::string& key = "space") {
        pid_t typist = ts::spawn({"xdotool", "windowfocus", "--sync", std::to_string(window_), "key", key},
                                 {{"DISPLAY=" + x_.name()}, {}}, dir_ + "/key", dir_ + "/key-err");
        int status = 0;
        ASSERT_GT(typist, 0);
        if (!ts::waitFor(typist, 20s, status)) ts::stop(typist);
    }

    // The most memory zol3d has held (VmHWM), in KiB.
    long peakMemoryKiB() const {
        std::istringstream status(ts::readText("/proc/" + std::to_string(pid_) + "/status"));
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }

    double cpuSeconds() {
        std::string stat = ts::readText("/proc/" + std::to_string(pid_) + "/stat");
        std::istringstream in(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // The pointer held by the test's own client, so that a window that comes
    // to lie under it gets no crossing or motion event (the logo would turn).
    void keepThePointer() {
        ASSERT_EQ(XGrabPointer(d_, DefaultRootWindow(d_), False, PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
                  GrabSuccess);
        XSync(d_, False);
    }

    std::function<void()> memoryStaysBounded() {
        return [this] {
            const long peak = peakMemoryKiB();
            if (peak > 512 * 1024) kill(pid_, SIGKILL);  // before it takes the machine's memory
            ASSERT_LT(peak, 128 * 1024) << "KiB at the most (VmHWM)";
        };
    }
    void endsByTerm() {
        ASSERT_EQ(kill(pid_, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(ts::waitFor(pid_, 5s, status)) << "still running 5 s after SIGTERM";
        pid_ = -1;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }

    // xdotool on our display, to its end.
    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t tool = ts::spawn(argv, {{"DISPLAY=" + x_.name()}, {}}, dir_ + "/xdotool", dir_ + "/xdotool-err");
        int status = 0;
        ASSERT_GT(tool, 0);
        if (!ts::waitFor(tool, 20s, status)) ts::stop(tool);
    }

    // The window's size, once it is w x h; false when it does not get there.
    bool windowBecomes(int w, int h) {
        return ts::waitUntil(
            [&] {
                XWindowAttributes a;
                return XGetWindowAttributes(d_, window_, &a) && a.width == w && a.height == h;
            },
            ts::Seconds(20));
    }

    // What zol3d said of the n-th picture of its screen (Ctrl+F5), once it
    // said it: the file, the frame, and the program's state.
    struct Shot {
        std::string file;
        int frame = -1;
        std::string angles[3];
        int viewDistance = 0;
        int lines = -1;      // paused: after how many of the frame's lines
        std::string inside;  // with the inside view shown: its picture's file
    };
    Shot awaitShot(int n) {
        Shot shot;
        char name[32];
        std::snprintf(name, sizeof name, "zol3d-%04d.png", n);
        const std::string prefix = std::string("zol3d: ") + name + ": frame ";
        ts::waitUntil([&] { return ts::readText(dir_ + "/err").find(prefix) != std::string::npos; }, ts::Seconds(20));
        const std::string err = ts::readText(dir_ + "/err");
        const size_t at = err.find(prefix);
        if (at == std::string::npos) return shot;
        // "zol3d: NAME: frame 12, 320 x 200 (angles A0 A1 A2, viewDistance 500)"
        const std::string line = err.substr(at + prefix.size(), err.find('\n', at) - at - prefix.size());
        char a0[64] = "", a1[64] = "", a2[64] = "";
        int width = 0, height = 0;
        if (std::sscanf(line.c_str(), "%d, %d x %d (angles %63s %63s %63[^,], viewDistance %d)", &shot.frame, &width,
                        &height, a0, a1, a2, &shot.viewDistance) != 7)
            shot.frame = -1;
        shot.angles[0] = a0;
        shot.angles[1] = a1;
        shot.angles[2] = a2;
        shot.file = cwd_ + "/" + name;
        // "..., paused after 5 lines; zol3d-0003-inside.png: the inside view, plane by plane"
        if (const size_t paused = line.find(", paused after "); paused != std::string::npos)
            shot.lines = std::stoi(line.substr(paused + 15));
        if (const size_t inside = line.find("; zol3d-"); inside != std::string::npos)
            shot.inside = cwd_ + "/" + line.substr(inside + 2, line.find(':', inside) - inside - 2);
        return shot;
    }

    void coverAndUncover();

    std::string title() const {
        XTextProperty name{};
        std::string text;
        if (XGetWMName(d_, window_, &name) && name.value) {
            text.assign(reinterpret_cast<const char*>(name.value), name.nitems);
            XFree(name.value);
        }
        return text;
    }
    // The title, once it begins with `prefix`; empty when it does not come.
    std::string titleBecomes(const std::string& prefix) {
        std::string now;
        ts::waitUntil(
            [&] {
                now = title();
                return now.rfind(prefix, 0) == 0;
            },
            ts::Seconds(20));
        return now.rfind(prefix, 0) == 0 ? now : std::string();
    }

    // Waits until the window shows at `place` the picture of the PNG, 1:1.
    void expectPlaceShows(const std::string& png, const native::Rect& place) {
        const ts::RgbImage picture = ts::readPng(png);
        ASSERT_TRUE(picture.ok()) << png;
        ASSERT_EQ(picture.width, place.w);
        ASSERT_EQ(picture.height, place.h);
        size_t differing = 0;
        const bool shows = ts::waitUntil(
            [&] {
                const Screenshot shot = grab(d_, window_, place);
                if (shot.width() != place.w) return false;
                differing = 0;
                for (int y = 0; y < place.h; ++y)
                    for (int x = 0; x < place.w; ++x) {
                        const uint8_t* c = picture.at(x, y);
                        const uint32_t got = shot.rgb[static_cast<size_t>(y) * place.w + x];
                        for (int k = 0; k < 3; ++k)
                            if (std::abs(static_cast<int>((got >> (16 - 8 * k)) & 0xFF) - c[k]) > shot.tolerance) {
                                ++differing;
                                break;
                            }
                    }
                return differing == 0;
            },
            ts::Seconds(20));
        EXPECT_TRUE(shows) << png << ": " << differing << " pixels differed last";
    }

    // The capture tool's replay of the session recorded in `script`, with
    // `more` lines after it (a stop), to frame `frame`: that frame's
    // pictures and the inside view's, and frames.tsv, in the folder.
    std::string replay(const std::string& script, int frame, const std::string& more = "") {
        const std::string dir = ts::makeTempDir("replay");
        ts::writeText(dir + "/script.txt", ts::readText(script) + more);
        const ts::Result r = ts::run({capture, "--input", dir + "/script.txt", "--frames", std::to_string(frame),
                                      "--last", "--inside", "--out", dir, "0.05"});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir;
    }
    static std::string numbered(const std::string& dir, const char* prefix, int frame) {
        char name[48];
        std::snprintf(name, sizeof name, "/%s-%04d.png", prefix, frame);
        return dir + name;
    }

    // Ctrl+F5's next picture, by its number: sent, then awaited.
    Shot shoot(int n) {
        sendKey("ctrl+F5");
        return awaitShot(n);
    }

    // The key, once the title says what it did.
    void sendKeyUntil(const std::string& key, const std::string& title) {
        sendKey(key);
        ASSERT_FALSE(titleBecomes(title).empty()) << key << ": the title is \"" << this->title() << "\"";
    }

    XServer x_;
    Display* d_ = nullptr;
    std::string dir_;
    std::string cwd_;  // where zol3d runs, when not here
    std::string inFolder_;  // shell commands run there first, each followed by "&& "
    std::vector<std::string> runAs_;  // a command that runs zol3d as another user
    std::string program_ = zol3d;     // the zol3d that runs
    pid_t pid_ = -1;
    Window window_ = 0;
};

// The behaviours, each on every path.
class ZolWindow : public WindowTest, public testing::WithParamInterface<PresentPath> {
protected:
    const PresentPath& path() const override { return GetParam(); }
};

// The logo at the window's first size and at others, no core burnt, the end on a key.
TEST_P(ZolWindow, ShowsTheLogoScaledAndLetterboxedAndEndsOnAKey) {
    ASSERT_NO_FATAL_FAILURE(launch());
    // The pointer never entered: frame 1 takes one horizontal step (reset
    // position 320 against the reference 150), later frames none.
    const ts::RgbImage picture = capturePicture("", 2);
    expectWindowShows(picture, 640, 480);

    // It idles in the retrace waits instead of spinning.
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(cpu / wall, 0.6) << cpu << " s of CPU in " << wall << " s";
    RecordProperty("cpuShare", std::to_string(cpu / wall));

    for (auto [w, h] : {std::pair{800, 400}, std::pair{500, 600}, std::pair{1000, 750}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        XMoveResizeWindow(d_, window_, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(d_, False);
        expectWindowShows(picture, w, h);
    }
    endsWithTheNoteAndAKey(1000, 750);
}

// A window laid over the picture and taken away again, while the program
// runs and while the PC is paused.
TEST_P(ZolWindow, AnUnchangedPictureIsDrawnAgainWhereTheWindowWasCovered) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const ts::RgbImage picture = capturePicture("", 2);
    expectWindowShows(picture, 640, 480);
    ASSERT_NO_FATAL_FAILURE(coverAndUncover());
    expectWindowShows(picture, 640, 480);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    ASSERT_NO_FATAL_FAILURE(coverAndUncover());
    expectWindowShows(picture, 640, 480);
    sendKey("Pause");
    endsWithTheNoteAndAKey(640, 480);
}

// With no input the picture stays the same and is not presented again, but
// a window laid over it and taken away leaves it to be drawn anew.
void WindowTest::coverAndUncover() {
    int left = 0, top = 0;
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(d_, window_, DefaultRootWindow(d_), 0, 0, &left, &top, &child));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFFF;
    const Window cover = XCreateWindow(d_, DefaultRootWindow(d_), left + 100, top + 100, 300, 200, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d_, cover);
    XSync(d_, False);
    // The cover is on the screen: the root window shows white where it lies
    // over zol3d's window.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool covered = false;
    while (!covered && std::chrono::steady_clock::now() < deadline) {
        const Screenshot s = grab(d_, DefaultRootWindow(d_));
        covered = s.width() > left + 200 && s.rgb[static_cast<size_t>(top + 150) * s.width() + left + 200] == 0xFFFFFF;
        if (!covered) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(covered);
    XDestroyWindow(d_, cover);
    XSync(d_, False);
}

// Pointer moves in a letterboxed window and a button held.
TEST_P(ZolWindow, PointerTurnsAndButtonsZoomTheLogo) {
    ASSERT_NO_FATAL_FAILURE(launch());
    // A letterboxed window: the picture is 533 x 400 from column 133, so the
    // pointer's window position differs from the driver position it gives.
    XMoveResizeWindow(d_, window_, 0, 0, 800, 400);
    XSync(d_, False);
    expectWindowShows(capturePicture("", 2), 800, 400);
    struct Move {
        int x, y;            // window pixel
        const char* script;  // the same driver positions in capture, one frame apart
        int frames;
    };
    const Move moves[] = {
        // (360 - 133) * 640 / 533 = 272, 100 * 200 / 400 = 50: left of 320
        // and above 100, although the window column is right of 320.
        {360, 100, "3 mouse 272 50\n", 4},
        // Right of the picture's middle and below: one step back on angles[0]
        // and one down on angles[2]; 680 clamps to 639 (read as 638).
        {700, 300, "3 mouse 272 50\n5 mouse 680 150\n", 6},
        // On the left bar: column 0.
        {50, 380, "3 mouse 272 50\n5 mouse 680 150\n7 mouse 0 190\n", 8},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.script);
        XWarpPointer(d_, None, window_, 0, 0, 0, 0, m.x, m.y);
        XSync(d_, False);
        expectWindowShows(capturePicture(m.script, m.frames), 800, 400);
    }
    // The left button held zooms in up to 707, where the picture stays.
    pid_t press =
        ts::spawn({"xdotool", "mousedown", "1"}, {{"DISPLAY=" + x_.name()}, {}}, dir_ + "/press", dir_ + "/press-err");
    int status = 0;
    ASSERT_TRUE(press > 0 && ts::waitFor(press, 20s, status));
    expectWindowShows(capturePicture("3 mouse 272 50\n5 mouse 680 150\n7 mouse 0 190\n9 mouse 0 190 left\n", 60), 800,
                      400);
    endsWithTheNoteAndAKey(800, 400);
}

// The window manager's close, in the logo and in the final key wait alike:
// the PC is switched off, the program ends at once with status 0.
TEST_P(ZolWindow, ClosingTheWindowEndsTheProgramAtOnce) {
    auto close = [&] {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, window_, False, NoEventMask, &e);
        XSync(d_, False);
    };
    ASSERT_NO_FATAL_FAILURE(launch());
    expectWindowShows(capturePicture("", 2), 640, 480);
    close();
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
    EXPECT_EQ(ts::readText(dir_ + "/out"), "") << "the exit sequence ran";

    ASSERT_NO_FATAL_FAILURE(launch(-1, {"0.3"}));
    expectWindowShows(textScreens(), 640, 480);
    close();
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");

    // Paused, the program waits in its key poll: closed, it ends at once.
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    close();
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
    EXPECT_EQ(ts::readText(dir_ + "/out"), "") << "the exit sequence ran";
}

// Keys that put nothing into the BIOS's keyboard buffer (the modifiers and
// locks alone, Alt+Tab, whose word only the enhanced keyboard's calls
// report) leave the logo turning: a pointer move after them is still shown.
// A refused step shows the note at once.
TEST_P(ZolWindow, OnlyKeysWithACodeEndTheLogo) {
    ASSERT_NO_FATAL_FAILURE(launch());
    expectWindowShows(capturePicture("", 2), 640, 480);
    for (const char* key : {"shift", "ctrl", "alt", "Caps_Lock", "Caps_Lock", "Num_Lock", "Num_Lock", "alt+Tab",
                            "ISO_Level3_Shift", "super"})
        sendKey(key);
    // (360 - 0) * 640 / 640 = 360 and 100 * 200 / 480 = 41: right of the
    // reference and up, one step on each axis.
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 360, 100);
    XSync(d_, False);
    expectWindowShows(capturePicture("3 mouse 360 41\n", 4), 640, 480);
    EXPECT_EQ(ts::readText(dir_ + "/out"), "");
    endsWithTheNoteAndAKey(640, 480);

    ASSERT_NO_FATAL_FAILURE(launch(-1, {"abc"}));
    expectWindowShows(textScreens(), 640, 480);
    EXPECT_EQ(ts::readText(dir_ + "/out"), ts::EndScreen::expected().written("note", "\n"));
    sendKey("shift");
    sendKey("Return");
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
}

TEST_P(ZolWindow, ScaleSetsTheWindowSizeAndTheStepReachesTheProgramUntouched) {
    struct Case {
        std::vector<std::string> args;
        int w, h;
        const char* step;  // what the program must have been given
    };
    const Case cases[] = {
        {{"--scale", "1", "0.05"}, 320, 240, "0.05"},
        {{"--scale", "3", "-1"}, 960, 720, "-1"},
        {{"-1"}, 640, 480, "-1"},
        {{"--", "-0.05"}, 640, 480, "-0.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ASSERT_NO_FATAL_FAILURE(launch(-1, c.args));
        expectWindowShows(capturePicture("", 2, c.step), c.w, c.h);
        endsWithTheNoteAndAKey(c.w, c.h);
    }
}

// Another client destroys the window (as `xdotool windowclose` does), in
// the logo and in the final key wait: that is the window closed, status
// 0 at once, no X error.
TEST_P(ZolWindow, EndsAtOnceWhenAnotherClientDestroysTheWindow) {
    for (const char* step : {"0.05", "0.3"}) {
        SCOPED_TRACE(step);
        ASSERT_NO_FATAL_FAILURE(launch(-1, {step}));
        if (std::string(step) == "0.3") expectWindowShows(textScreens(), 640, 480);
        else expectWindowShows(capturePicture("", 2), 640, 480);
        pid_t closer = ts::spawn({"xdotool", "windowclose", std::to_string(window_)}, {{"DISPLAY=" + x_.name()}, {}},
                                 dir_ + "/close", dir_ + "/close-err");
        int status = 0;
        ASSERT_TRUE(closer > 0 && ts::waitFor(closer, 20s, status));
        EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
        EXPECT_EQ(ts::readText(dir_ + "/err"), "");
    }
}

// A window made far larger than the screen (65535 x 65535, the largest X
// has, as `xdotool windowsize` makes it): zol3d's memory stays bounded while
// it draws, and a signal still ends it. What the window shows depends on the
// path. zol3d's own present draws the part the screen shows, from an image
// no larger than the screen, and draws it again as the window moves: the
// window of 65535 x 65535 with the top edge of the picture on the middle of
// the screen, then one of 65535 x 40000 with the left edge there (X places a
// window no further than 32768 pixels left of or above the screen). Through
// SDL's renderers the window is made the screen's size.
TEST_P(ZolWindow, AWindowLargerThanTheScreenIsDrawnInBoundedMemory) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const ts::RgbImage picture = capturePicture("", 2);
    expectWindowShows(picture, 640, 480);
    ASSERT_NO_FATAL_FAILURE(keepThePointer());
    switch (path().largerThanTheScreen) {
    case LargerThanTheScreen::DrawnWhereTheScreenShows: {
        struct Place {
            const char* what;
            int w, h;
            int x, y;  // the window pixel on the screen's top left one
        };
        const native::Rect square = native::pictureRect(65535, 65535);  // 65535 x 49151 from row 8192
        const native::Rect wide = native::pictureRect(65535, 40000);    // 53333 x 40000 from column 6101
        for (const Place& p : {Place{"top edge", 65535, 65535, square.x + square.w / 2 - 1024, square.y - 768},
                               Place{"left edge", 65535, 40000, wide.x - 1024, wide.y + wide.h / 2 - 768}}) {
            SCOPED_TRACE(p.what);
            XMoveResizeWindow(d_, window_, -p.x, -p.y, static_cast<unsigned>(p.w), static_cast<unsigned>(p.h));
            XSync(d_, False);
            expectWindowShows(picture, p.w, p.h, native::Rect{p.x, p.y, 2048, 1536}, memoryStaysBounded());
        }
        break;
    }
    case LargerThanTheScreen::MadeTheScreensSize:
        XMoveResizeWindow(d_, window_, 0, 0, 65535, 65535);
        XSync(d_, False);
        expectWindowShows(picture, 2048, 1536, {}, memoryStaysBounded());
        break;
    }
    RecordProperty("peakKiB", std::to_string(peakMemoryKiB()));
    endsByTerm();
}

// The window's own keys: Alt+Enter full screen and back, Ctrl+F5 a picture
// of the screen equal to the capture tool's of that frame; the program sees
// neither (a pointer move after them still turns the logo), and both work
// in the final key wait too.
TEST_P(ZolWindow, WindowKeysStayWithTheWindow) {
    cwd_ = ts::makeTempDir("shots");
    // The pointer at the screen's middle: in the middle of the window (which
    // opens in the middle of the screen) and of the full screen alike, where
    // it gives the mouse driver's reset position, so that going full screen
    // and back turns nothing.
    XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, 1024, 768);
    XSync(d_, False);
    ASSERT_NO_FATAL_FAILURE(launch());
    expectWindowShows(capturePicture("", 2), 640, 480);
    sendKey("alt+Return");
    ASSERT_TRUE(windowBecomes(2048, 1536));
    expectWindowShows(capturePicture("", 2), 2048, 1536);
    sendKey("alt+Return");
    ASSERT_TRUE(windowBecomes(640, 480));
    expectWindowShows(capturePicture("", 2), 640, 480);
    sendKey("ctrl+F5");
    const Shot logo = awaitShot(1);
    ASSERT_GT(logo.frame, 0) << ts::readText(dir_ + "/err");
    // The same PNG as the capture tool writes of that frame, byte for byte.
    const std::string dir = ts::makeTempDir("expected");
    ASSERT_EQ(ts::run({capture, "--frames", std::to_string(logo.frame), "--last", "--out", dir, "0.05"}).status, 0);
    char expected[32];
    std::snprintf(expected, sizeof expected, "/frame-%04d.png", logo.frame);
    EXPECT_EQ(ts::readText(logo.file), ts::readText(dir + expected));
    // Ctrl+Shift+F5 (Ctrl+Alt+F5, which an X server keeps for itself)
    // twice: the session so far, in a script of the next free name, closed
    // with the frame it reached.
    sendKey("ctrl+shift+F5");
    sendKey("ctrl+shift+F5");
    ASSERT_TRUE(ts::waitUntil(
        [&] { return ts::readText(dir_ + "/err").find("zol3d-0001.txt: the session up to frame ") != std::string::npos; },
        ts::Seconds(20)))
        << ts::readText(dir_ + "/err");
    const std::string session = ts::readText(cwd_ + "/zol3d-0001.txt");
    EXPECT_EQ(session.rfind("# zol3d ", 0), 0u) << session;
    EXPECT_NE(session.find("\n1 mouse 320 100\n"), std::string::npos) << session;
    EXPECT_NE(session.find("\n# up to frame "), std::string::npos) << session;
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 360, 100);
    XSync(d_, False);
    expectWindowShows(capturePicture("3 mouse 360 41\n", 4), 640, 480);
    sendKey();
    expectWindowShows(textScreens(), 640, 480);
    sendKey("ctrl+F5");
    const Shot text = awaitShot(2);
    const ts::RgbImage textShot = ts::readPng(text.file);
    EXPECT_EQ(textShot.width, 720);
    EXPECT_EQ(textShot.height, 400);
    int status = 0;
    EXPECT_FALSE(ts::waitFor(pid_, 200ms, status)) << "a window key ended the final wait";
    sendKey();
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
}

// Started full screen, Alt+Enter leaves it for the window that --scale (or
// its default) asks for, on the screen, and goes back and forth between
// the two; with the inside view shown from the start, the window has the
// view's room beside that picture (1:1 on this screen).
TEST_P(ZolWindow, AltEnterFromAFullScreenStartGivesTheWindowOfTheScale) {
    struct Case {
        std::vector<std::string> args;
        int w, h;  // the window Alt+Enter gives
    };
    const Case cases[] = {
        {{"--fullscreen", "--scale", "1", "0.05"}, 320, 240},
        {{"--fullscreen", "0.05"}, 640, 480},
        {{"--scale", "3", "--fullscreen", "--inside", "0.05"}, 960 + native::insideWidth, native::insideHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ASSERT_NO_FATAL_FAILURE(launch(-1, c.args));
        ASSERT_TRUE(windowBecomes(2048, 1536));
        for (int press = 0; press < 3; ++press) {
            sendKey("alt+Return");
            const bool windowed = press % 2 == 0;
            EXPECT_TRUE(windowed ? windowBecomes(c.w, c.h) : windowBecomes(2048, 1536)) << "press " << press + 1;
            // All of it on the screen.
            XWindowAttributes a{};
            int left = -1, top = -1;
            Window child;
            ASSERT_TRUE(XGetWindowAttributes(d_, window_, &a));
            XTranslateCoordinates(d_, window_, DefaultRootWindow(d_), 0, 0, &left, &top, &child);
            EXPECT_TRUE(left >= 0 && top >= 0 && left + a.width <= 2048 && top + a.height <= 1536)
                << "press " << press + 1 << ": " << a.width << " x " << a.height << " at " << left << ", " << top;
        }
        ASSERT_NO_FATAL_FAILURE(endsByTerm());
    }
}

// A session recorded with --record (moves, a button held, the key that ends
// the logo, the final key), replayed by the capture tool: its pictures are
// the window's at the frames of its screenshots, byte for byte, with the
// same angles and zoom; and a session ended by SIGTERM leaves a script that
// replays up to where it ended.
TEST_P(ZolWindow, ARecordedSessionReplaysFrameForFrame) {
    cwd_ = ts::makeTempDir("session");
    const std::string script = cwd_ + "/session.txt";
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--record", script, "0.05"}));
    expectWindowShows(capturePicture("", 2), 640, 480);
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 400, 100);
    XSync(d_, False);
    sendKey("ctrl+F5");
    ASSERT_GT(awaitShot(1).frame, 0) << ts::readText(dir_ + "/err");
    xdotool({"mousedown", "1"});
    ts::waitUntil([&] { return ts::readText(script).find(" left\n") != std::string::npos; }, ts::Seconds(20));
    sendKey("ctrl+F5");
    ASSERT_GT(awaitShot(2).frame, 0) << ts::readText(dir_ + "/err");
    xdotool({"mouseup", "1"});
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 100, 300);
    XSync(d_, False);
    sendKey("ctrl+F5");
    ASSERT_GT(awaitShot(3).frame, 0) << ts::readText(dir_ + "/err");
    sendKey("a");
    expectWindowShows(textScreens(), 640, 480);
    sendKey("ctrl+F5");
    std::vector<Shot> shots;
    for (int n = 1; n <= 4; ++n) shots.push_back(awaitShot(n));
    sendKey("Return");
    ASSERT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");

    const std::string recorded = ts::readText(script);
    const size_t end = recorded.rfind("# up to frame ");
    ASSERT_NE(end, std::string::npos) << recorded;
    const int last = std::stoi(recorded.substr(end + 14));
    EXPECT_NE(recorded.find(" key a\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(" key Enter\n"), std::string::npos) << recorded;
    const std::string replay = ts::makeTempDir("replay");
    const ts::Result r =
        ts::run({capture, "--input", script, "--frames", std::to_string(last + 5), "--out", replay, "0.05"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("final key: in frame " + std::to_string(last) + "\nexit code: 0\n"), std::string::npos)
        << r.out;
    const ts::Table table = ts::readTsv(replay + "/frames.tsv");
    for (const Shot& shot : shots) {
        SCOPED_TRACE("frame " + std::to_string(shot.frame));
        ASSERT_GT(shot.frame, 0);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", shot.frame);
        EXPECT_EQ(ts::readText(replay + name), ts::readText(shot.file));
        const size_t row = static_cast<size_t>(shot.frame - 1);
        ASSERT_LT(row, table.rows.size());
        for (int a = 0; a < 3; ++a) EXPECT_EQ(table.cell(row, "angle" + std::to_string(a)), shot.angles[a]);
        EXPECT_EQ(table.cell(row, "viewDistance"), std::to_string(shot.viewDistance));
    }
    // The button held in between zoomed the logo: the second shot is nearer.
    EXPECT_GT(shots[1].viewDistance, shots[0].viewDistance);

    // Ended by a signal: what was recorded is in the file and replays.
    const std::string cut = cwd_ + "/cut.txt";
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--record", cut, "0.05"}));
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 200, 300);
    XSync(d_, False);
    ASSERT_TRUE(ts::waitUntil([&] { return ts::readText(cut).find(" mouse 200 125\n") != std::string::npos; },
                              ts::Seconds(20)))
        << ts::readText(cut);
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(ts::waitFor(pid_, 20s, status));
    pid_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const std::string kept = ts::readText(cut);
    const size_t moved = kept.find(" mouse 200 125\n");
    const int frame = std::stoi(kept.substr(kept.rfind('\n', moved) + 1));
    const ts::Result again = ts::run({capture, "--input", cut, "--frames", std::to_string(frame), "--out",
                                      ts::makeTempDir("replay"), "0.05"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("ended: stopped after " + std::to_string(frame) + " frames"), std::string::npos)
        << again.out;
}

// Two keys typed a few milliseconds apart, however the retraces fall
// between them: the first ends the logo; the second ends the final wait
// when it comes after the exit sequence emptied the buffer (the wait's
// first retrace or later), or is emptied unread and a third key ends it.
// The capture tool's replay of the recording ends at the frame the window
// ended at.
TEST_P(ZolWindow, KeysCloseTogetherReplayToTheSameEnd) {
    cwd_ = ts::makeTempDir("keys");
    for (const char* delay : {"2", "12", "20"}) {
        SCOPED_TRACE(std::string("xdotool key --delay ") + delay);
        const std::string script = cwd_ + "/keys-" + delay + ".txt";
        ASSERT_NO_FATAL_FAILURE(launch(-1, {"--record", script, "0.05"}));
        ASSERT_TRUE(ts::waitUntil([&] { return ts::readText(script).find("\n1 mouse ") != std::string::npos; },
                                  ts::Seconds(20)));
        xdotool({"windowfocus", "--sync", std::to_string(window_), "key", "--delay", delay, "x", "y"});
        ASSERT_TRUE(
            ts::waitUntil([&] { return ts::readText(script).find(" key y") != std::string::npos; }, ts::Seconds(20)))
            << ts::readText(script);
        if (ts::readText(script).find(" key y: emptied") != std::string::npos) sendKey("z");
        ASSERT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
        const std::string recorded = ts::readText(script);
        const size_t end = recorded.rfind("# up to frame ");
        ASSERT_NE(end, std::string::npos) << recorded;
        const int last = std::stoi(recorded.substr(end + 14));
        const ts::Result r = ts::run({capture, "--input", script, "--frames", std::to_string(last + 20), "--out",
                                      ts::makeTempDir("replay"), "0.05"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("final key: in frame " + std::to_string(last) + "\nexit code: 0\n"), std::string::npos)
            << r.out << recorded;
    }
}

// Ctrl+Shift+F5 where the session cannot be written (files larger than
// 2 KB refused, as a full disk refuses them, and a header longer than that):
// each press says why, leaves no file and records nothing, so that the next
// press tries the same name again; the session ends with status 0.
TEST_P(ZolWindow, ARecordingThatCannotStartSaysWhyAndLeavesNothing) {
    cwd_ = ts::makeTempDir("full");
    inFolder_ = "trap '' XFSZ && ulimit -f 4 && ";  // 512-byte blocks: EFBIG beyond 2 KB
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"0.05", std::string(3000, 'x')}));
    const std::string refused = "zol3d: cannot record the session to zol3d-0001.txt: File too large\n";
    for (const std::string& said : {refused, refused + refused}) {
        sendKey("ctrl+shift+F5");
        EXPECT_TRUE(ts::waitUntil([&] { return ts::readText(dir_ + "/err") == said; }, ts::Seconds(20)))
            << ts::readText(dir_ + "/err");
        EXPECT_FALSE(ts::fileExists(cwd_ + "/zol3d-0001.txt"));
    }
    endsWithTheNoteAndAKey(640, 480);
}

// The inside view (F12) beside the picture, which keeps its place: its
// picture is the capture tool's of the same frame, byte for byte, in both
// forms, running and paused; paused and stepped five lines, the capture's
// picture of the frame stopped after five lines (`F stop 5`), which the
// window shows 1:1 at its right; hidden again, the window is as it was.
// The session is recorded, so that the capture tool replays its input.
TEST_P(ZolWindow, TheInsideViewIsTheCapturesPictureOfTheSameMoment) {
    cwd_ = ts::makeTempDir("inside");
    const std::string script = cwd_ + "/session.txt";
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--record", script, "0.05"}));
    expectWindowShows(capturePicture("", 2), 640, 480);
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 400, 100);
    XSync(d_, False);
    sendKey("F12");
    ASSERT_TRUE(windowBecomes(1280, 1024));
    const Shot running = shoot(1);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    const Shot paused = shoot(2);
    constexpr int lines = 5;
    const std::string frame = std::to_string(paused.frame + 1);
    for (int k = 1; k <= lines; ++k)
        ASSERT_NO_FATAL_FAILURE(sendKeyUntil(
            "F10", "zol3d - paused in frame " + frame + " after " + std::to_string(k) + (k == 1 ? " line" : " lines")));
    const Shot stepped = shoot(3);
    ASSERT_FALSE(stepped.inside.empty()) << ts::readText(dir_ + "/err");
    // The window: the picture where it was, the view 1:1 at its top right.
    expectPlaceShows(stepped.inside, native::Rect{640, 0, 640, 1024});
    {
        const ts::RgbImage screen = ts::readPng(stepped.file);
        ASSERT_TRUE(screen.ok());
        const Screenshot shot = grab(d_, window_, native::Rect{0, 0, 640, 480});
        EXPECT_EQ(differingPixels(shot, screen, native::Rect{0, 0, 640, 480}), 0u);
    }
    sendKey("F12");  // plane by plane
    const Shot steppedPlanes = shoot(4);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("F9", "zol3d - paused after frame " + frame));
    const Shot pausedPlanes = shoot(5);
    sendKey("Pause");
    const Shot runningPlanes = shoot(6);
    sendKey("F12");  // hidden
    ASSERT_TRUE(windowBecomes(640, 480));
    sendKey();
    expectWindowShows(textScreens(), 640, 480);
    sendKey("Return");
    ASSERT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");

    struct Expected {
        const char* what;
        const Shot& shot;
        const char* form;  // the capture's picture of the form shown
        int stoppedAfter;  // the capture's stop, or -1
        int linesSaid;     // what the message says, or -1
    };
    const Expected expected[] = {
        {"running, the logical screen", running, "inside", -1, -1},
        {"paused, the logical screen", paused, "inside", -1, 84},
        {"stepped, the logical screen", stepped, "inside", lines, lines},
        {"stepped, plane by plane", steppedPlanes, "inside-planes", lines, lines},
        {"paused again, plane by plane", pausedPlanes, "inside-planes", -1, 84},
        {"running, plane by plane", runningPlanes, "inside-planes", -1, -1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.what);
        ASSERT_GT(e.shot.frame, 0);
        ASSERT_FALSE(e.shot.inside.empty());
        EXPECT_EQ(e.shot.lines, e.linesSaid);
        const std::string more =
            e.stoppedAfter < 0 ? "" : std::to_string(e.shot.frame) + " stop " + std::to_string(e.stoppedAfter) + "\n";
        const std::string dir = replay(script, e.shot.frame, more);
        EXPECT_EQ(ts::readText(numbered(dir, e.form, e.shot.frame)), ts::readText(e.shot.inside));
        EXPECT_EQ(ts::readText(numbered(dir, "frame", e.shot.frame)), ts::readText(e.shot.file));
    }
    EXPECT_EQ(stepped.frame, paused.frame + 1);
    EXPECT_EQ(steppedPlanes.frame, paused.frame + 1);
    EXPECT_EQ(pausedPlanes.frame, paused.frame + 1);
}

// Paused, no frame passes: over a second of pointer moves the picture, the
// frame and the program's angles stay as they were; the mouse driver has
// the last place at the next poll, the first frame after the pause (the
// recording says so). A step of a frame is one frame, two are two.
TEST_P(ZolWindow, PausedNoFramePassesAndAStepIsOneFrame) {
    cwd_ = ts::makeTempDir("paused");
    const std::string script = cwd_ + "/session.txt";
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--record", script, "0.05"}));
    expectWindowShows(capturePicture("", 2), 640, 480);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    const Shot before = shoot(1);
    ASSERT_GT(before.frame, 0) << ts::readText(dir_ + "/err");
    for (int i = 0; i < 10; ++i) {
        XWarpPointer(d_, None, window_, 0, 0, 0, 0, 100 + 40 * i, 60 + 36 * i);
        XSync(d_, False);
        std::this_thread::sleep_for(100ms);
    }
    const Shot after = shoot(2);
    EXPECT_EQ(after.frame, before.frame);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(after.angles[a], before.angles[a]);
    EXPECT_EQ(ts::readText(after.file), ts::readText(before.file));
    EXPECT_EQ(title(), "zol3d - paused after frame " + std::to_string(before.frame));
    // Full screen and back while paused: the window answers, no frame passes.
    sendKey("alt+Return");
    EXPECT_TRUE(windowBecomes(2048, 1536));
    sendKey("alt+Return");
    EXPECT_TRUE(windowBecomes(640, 480));
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 460, 384);
    XSync(d_, False);
    EXPECT_EQ(title(), "zol3d - paused after frame " + std::to_string(before.frame));
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("F9", "zol3d - paused after frame " + std::to_string(before.frame + 1)));
    const Shot stepped = shoot(3);
    EXPECT_EQ(stepped.frame, before.frame + 1);
    EXPECT_NE(stepped.angles[0], before.angles[0]) << "the move turned the logo in the frame after the pause";
    sendKey("F9");
    sendKey("F9");
    EXPECT_FALSE(titleBecomes("zol3d - paused after frame " + std::to_string(before.frame + 3)).empty()) << title();
    sendKey("Pause");
    EXPECT_EQ(titleBecomes("zol3d"), "zol3d");
    endsWithTheNoteAndAKey(640, 480);
    // The last place, (460, 384) of the window: (460, 160) of the driver's
    // range, at the poll of the first frame after the pause.
    const std::string recorded = ts::readText(script);
    EXPECT_NE(recorded.find("\n" + std::to_string(before.frame + 1) + " mouse 460 160\n"), std::string::npos)
        << recorded;
}

// Slow motion: at an eighth of the speed (Ctrl+F11 three times) the program
// gets through about an eighth of the frames it does in real time, within
// a wide margin for a loaded machine; Ctrl+F12 three times is real time again.
TEST_P(ZolWindow, SlowMotionAtAnEighthShowsAboutAnEighthOfTheFrames) {
    cwd_ = ts::makeTempDir("slow");
    ASSERT_NO_FATAL_FAILURE(launch());
    expectWindowShows(capturePicture("", 2), 640, 480);
    int shots = 0;
    auto framesPerSecond = [&] {
        const Shot first = shoot(++shots);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(3s);
        const Shot second = shoot(++shots);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return (second.frame - first.frame) / seconds;
    };
    const double realTime = framesPerSecond();
    for (const char* speed : {"zol3d - 1/2 speed", "zol3d - 1/4 speed", "zol3d - 1/8 speed"})
        ASSERT_NO_FATAL_FAILURE(sendKeyUntil("ctrl+F11", speed));
    const double eighth = framesPerSecond();
    RecordProperty("framesPerSecond", std::to_string(realTime) + " and " + std::to_string(eighth));
    EXPECT_GT(eighth, realTime / 16) << realTime << " frames a second in real time";
    EXPECT_LT(eighth, realTime / 5) << realTime << " frames a second in real time";
    for (const char* speed : {"zol3d - 1/4 speed", "zol3d - 1/2 speed", "zol3d"})
        ASSERT_NO_FATAL_FAILURE(sendKeyUntil("ctrl+F12", speed));
    endsWithTheNoteAndAKey(640, 480);
}

// A session watched with pauses, steps of a frame, a line and an access,
// moves while paused, slow motion and the final key typed while paused: the
// capture tool's replay of its recording has the window's pictures at the
// same frames (stopped where the window stopped), with the same angles; the
// window's keys are not in it.
TEST_P(ZolWindow, ASessionWatchedWithPausesAndStepsReplaysToTheSamePictures) {
    cwd_ = ts::makeTempDir("watched");
    const std::string script = cwd_ + "/session.txt";
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--record", script, "0.05"}));
    expectWindowShows(capturePicture("", 2), 640, 480);
    enum Taken { Running, Paused, InFrame };
    std::vector<std::pair<Shot, Taken>> shots;
    auto shot = [&](Taken when) { shots.emplace_back(shoot(static_cast<int>(shots.size()) + 1), when); };
    auto move = [&](int x, int y) {
        XWarpPointer(d_, None, window_, 0, 0, 0, 0, x, y);
        XSync(d_, False);
        std::this_thread::sleep_for(100ms);
    };
    move(200, 100);
    shot(Running);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    move(300, 300);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("F9", "zol3d - paused after frame "));
    shot(Paused);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("F11", "zol3d - paused in frame "));
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("F10", "zol3d - paused in frame "));
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("F10", "zol3d - paused in frame "));
    shot(InFrame);
    move(500, 400);
    sendKey("Pause");
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("ctrl+F11", "zol3d - 1/2 speed"));
    move(100, 450);
    shot(Running);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("ctrl+F12", "zol3d"));
    sendKey("a");
    expectWindowShows(textScreens(), 640, 480);
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    sendKey("Return");
    int status = 0;
    EXPECT_FALSE(ts::waitFor(pid_, 300ms, status)) << "the final key ended the program while it was paused";
    shot(Paused);
    sendKey("Pause");
    ASSERT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");

    const std::string recorded = ts::readText(script);
    EXPECT_NE(recorded.find(" key a\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(" key Enter\n"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find(" key F"), std::string::npos) << recorded;
    for (const auto& [s, when] : shots) {
        SCOPED_TRACE("frame " + std::to_string(s.frame) + (when == InFrame ? ", in the middle" : ""));
        ASSERT_GT(s.frame, 0) << ts::readText(dir_ + "/err");
        EXPECT_EQ(s.lines >= 0, when != Running) << s.lines;
        if (when == InFrame) {
            EXPECT_LT(s.lines, 84);
        }
        const std::string dir = replay(
            script, s.frame, when == InFrame ? std::to_string(s.frame) + " stop " + std::to_string(s.lines) + "\n" : "");
        EXPECT_EQ(ts::readText(numbered(dir, "frame", s.frame)), ts::readText(s.file));
        const ts::Table table = ts::readTsv(dir + "/frames.tsv");
        const size_t row = static_cast<size_t>(s.frame - 1);
        ASSERT_LT(row, table.rows.size());
        for (int a = 0; a < 3; ++a) EXPECT_EQ(table.cell(row, "angle" + std::to_string(a)), s.angles[a]);
    }
}

INSTANTIATE_TEST_SUITE_P(Presents, ZolWindow, testing::ValuesIn(presentPaths), pathName);

// A screen wider than 4:3, so that the full-screen picture has bars.
class ZolWindowOnAWideScreen : public ZolWindow {
protected:
    const char* screen() const override { return "1600x900x24"; }
};

TEST_P(ZolWindowOnAWideScreen, FillsTheScreenWithThePictureLetterboxed) {
    // The pointer is over the window from the start, where the picture's
    // middle (800, 450) gives the mouse driver's reset position (320, 100):
    // the picture is the same whenever the window sees it.
    XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, 800, 450);
    XSync(d_, False);
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--fullscreen", "0.05"}));
    expectWindowShows(capturePicture("", 2), 1600, 900);
    endsWithTheNoteAndAKey(1600, 900);
}

// A screen too low for the inside view 1:1 (900 rows): --inside opens the
// window with room for it at half size, the picture at the window's left as
// in a window of 640 x 480 of its own, the view the capture tool's picture
// scaled down by nearest neighbour.
TEST_P(ZolWindowOnAWideScreen, TheInsideViewAtHalfSizeWhereTheScreenIsTooLow) {
    cwd_ = ts::makeTempDir("half");
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--inside", "0.05"}));
    ASSERT_TRUE(windowBecomes(960, 512));
    ASSERT_NO_FATAL_FAILURE(sendKeyUntil("Pause", "zol3d - paused after frame "));
    const Shot shot = shoot(1);
    ASSERT_FALSE(shot.inside.empty()) << ts::readText(dir_ + "/err");
    for (const auto& [file, place] : {std::pair{shot.inside, native::Rect{640, 0, 320, 512}},
                                      std::pair{shot.file, native::Rect{0, 0, 640, 480}}}) {
        SCOPED_TRACE(file);
        const ts::RgbImage picture = ts::readPng(file);
        ASSERT_TRUE(picture.ok());
        size_t differing = 0;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                differing = differingPixels(grab(d_, window_, place), picture, place);
                return differing == 0;
            },
            ts::Seconds(20)))
            << differing << " pixels differed last";
    }
    sendKey("Pause");
    sendKey();
    sendKey("Return");
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
}

INSTANTIATE_TEST_SUITE_P(Presents, ZolWindowOnAWideScreen, testing::ValuesIn(presentPaths), pathName);

// Ctrl+F5 and Ctrl+Shift+F5 where the folder or the file system keeps them
// from writing: one line says why, nothing is left, and the next try takes
// the same name. The keys write the same way on every path: one is enough.
class ZolWindowFiles : public WindowTest {
protected:
    const PresentPath& path() const override { return presentPaths[0]; }

    // The lines of standard error with `text`, once there are `count`.
    std::vector<std::string> linesWith(const std::string& text, size_t count) {
        std::vector<std::string> lines;
        ts::waitUntil(
            [&] {
                lines.clear();
                std::istringstream err(ts::readText(dir_ + "/err"));
                for (std::string line; std::getline(err, line);)
                    if (line.find(text) != std::string::npos) lines.push_back(line);
                return lines.size() >= count;
            },
            ts::Seconds(20));
        return lines;
    }
    std::vector<std::string> filesOf(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A file size limit (as a full disk does, but for root too): a picture
// that cannot be written whole is removed again, so that the next one
// takes its name; with the inside view shown, the screen's picture (small
// enough) is kept and the view's is removed.
TEST_F(ZolWindowFiles, APictureThatCannotBeWrittenLeavesNoFile) {
    cwd_ = ts::makeTempDir("limit");
    // SIGXFSZ ignored, so that a write past the limit fails with EFBIG.
    // One block (512 bytes in dash, 1024 in bash): less than the screen's
    // picture of about 2 KB, more than the lines on standard error, a file.
    inFolder_ = "ulimit -f 1 && trap '' XFSZ && ";
    ASSERT_NO_FATAL_FAILURE(launch());
    sendKey("ctrl+F5");
    sendKey("ctrl+F5");
    const std::vector<std::string> failed =
        linesWith("zol3d: cannot write the picture of the screen to zol3d-0001.png: ", 2);
    ASSERT_EQ(failed.size(), 2u) << ts::readText(dir_ + "/err");
    EXPECT_EQ(failed[1], "zol3d: cannot write the picture of the screen to zol3d-0001.png: " +
                             std::string(std::strerror(EFBIG)));
    EXPECT_EQ(filesOf(cwd_), std::vector<std::string>{});
    endsByTerm();

    // 8 blocks (of 512 bytes in dash, 1024 in bash): the screen's picture of
    // about 2 KB fits, the inside view's of about 30 KB does not.
    inFolder_ = "ulimit -f 8 && trap '' XFSZ && ";
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--inside", "0.05"}));
    sendKey("ctrl+F5");
    ASSERT_EQ(linesWith("zol3d-0001-inside.png: ", 1).size(), 1u) << ts::readText(dir_ + "/err");
    sendKey("ctrl+F5");
    const std::vector<std::string> halves = linesWith("-inside.png: " + std::string(std::strerror(EFBIG)), 2);
    ASSERT_EQ(halves.size(), 2u) << ts::readText(dir_ + "/err");
    EXPECT_EQ(halves[1], "zol3d: cannot write the picture of the screen to zol3d-0002-inside.png: " +
                             std::string(std::strerror(EFBIG)));
    EXPECT_EQ(filesOf(cwd_), (std::vector<std::string>{"zol3d-0001.png", "zol3d-0002.png"}));
    endsByTerm();
}

// In a folder without search permission no name can be looked at: the
// keys say so with the system's words, not that every name is taken. Root
// searches any folder, so as root zol3d runs as the user nobody.
TEST_F(ZolWindowFiles, AFolderThatCannotBeSearchedIsSaidSo) {
    cwd_ = ts::makeTempDir("unsearchable");
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root, and no setpriv to run as nobody";
        runAs_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(chown(cwd_.c_str(), 65534, 65534), 0);
        // The build's folder may be one that nobody cannot reach (a clone
        // in a private temporary folder): a copy of zol3d that anyone can run.
        const std::string copies = ts::makeTempDir("program");
        program_ = copies + "/zol3d";
        std::error_code error;
        std::filesystem::copy_file(zol3d, program_, error);
        ASSERT_FALSE(error) << program_ << ": " << error.message();
        ASSERT_EQ(chmod(copies.c_str(), 0755), 0);
        ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    }
    inFolder_ = "chmod a-x . && ";
    ASSERT_NO_FATAL_FAILURE(launch());
    sendKey("ctrl+F5");
    sendKey("ctrl+shift+F5");
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(linesWith("zol3d: cannot write the picture of the screen", 1),
              std::vector<std::string>{"zol3d: cannot write the picture of the screen: " + denied});
    const std::vector<std::string> recording = linesWith("zol3d: cannot record the session", 1);
    ASSERT_EQ(recording.size(), 1u) << ts::readText(dir_ + "/err");
    EXPECT_NE(recording[0].find(": " + denied), std::string::npos) << recording[0];
    EXPECT_EQ(recording[0].find("no free"), std::string::npos) << recording[0];
    endsByTerm();
    ASSERT_EQ(chmod(cwd_.c_str(), 0700), 0);
    EXPECT_EQ(filesOf(cwd_), std::vector<std::string>{});
}

// Displays of other depths: 8 bits a pixel through a colour map, 15 and 16
// bits, 30 bits of true colour, through each path. Every path draws on the
// true-colour ones; on the colour map a path that cannot draw there ends
// at once with status 1 and says why.
struct Depth {
    const char* screen;
    bool colourMap;
};

void PrintTo(const Depth& d, std::ostream* os) { *os << d.screen; }

const Depth depths[] = {{"800x600x8", true}, {"800x600x15", false}, {"800x600x16", false}, {"800x600x30", false}};

class ZolWindowOnDepth : public WindowTest, public testing::WithParamInterface<std::tuple<Depth, PresentPath>> {
protected:
    const PresentPath& path() const override { return std::get<1>(GetParam()); }
    const char* screen() const override { return std::get<0>(GetParam()).screen; }
};

TEST_P(ZolWindowOnDepth, ShowsThePictureOrEndsSayingWhy) {
    if (std::get<0>(GetParam()).colourMap && !path().drawsThroughAColourMap) {
        start();
        ASSERT_GT(pid_, 0);
        EXPECT_EQ(waitForExit(), 1);
        EXPECT_NE(ts::readText(dir_ + "/err").find("zol3d: cannot show the picture on this display: "),
                  std::string::npos)
            << ts::readText(dir_ + "/err");
        return;
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    expectWindowShows(capturePicture("", 2), 640, 480);
    // The pointer at the bottom left corner, the left button held: one step
    // about each axis, then nearer and brighter (the palette changes).
    XWarpPointer(d_, None, window_, 0, 0, 0, 0, 0, 479);
    XSync(d_, False);
    pid_t press = ts::spawn({"xdotool", "mousedown", "1"}, {{"DISPLAY=" + x_.name()}, {}}, dir_ + "/press",
                            dir_ + "/press-err");
    int status = 0;
    ASSERT_TRUE(press > 0 && ts::waitFor(press, 20s, status));
    expectWindowShows(capturePicture("3 mouse 0 199\n5 mouse 0 199 left\n", 60), 640, 480);
    pid_t release = ts::spawn({"xdotool", "mouseup", "1"}, {{"DISPLAY=" + x_.name()}, {}}, dir_ + "/release",
                              dir_ + "/release-err");
    ASSERT_TRUE(release > 0 && ts::waitFor(release, 20s, status));
    endsWithTheNoteAndAKey(640, 480);
}

INSTANTIATE_TEST_SUITE_P(Displays, ZolWindowOnDepth,
                         testing::Combine(testing::ValuesIn(depths), testing::ValuesIn(presentPaths)),
                         [](const testing::TestParamInfo<std::tuple<Depth, PresentPath>>& p) {
                             const std::string screen = std::get<0>(p.param).screen;
                             return screen.substr(screen.rfind('x') + 1) + "Bits" + std::get<1>(p.param).name;
                         });

}  // namespace
