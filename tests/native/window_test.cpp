// zol3d in a real window under Xvfb: the window opens with the logo, shows
// exactly the picture zol3d-capture makes of the same state, scaled by
// nearest neighbour and letterboxed, follows the pointer, does not burn a
// core; a key shows the exit sequence's text screen in the same window, a
// second key ends it with status 0, and closing the window ends it at once
// with status 0. Keys a DOS program never sees change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "native/geometry.h"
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

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
};

Screenshot grab(Display* d, Window w) {
    Screenshot s;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return s;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return s;
    s.width = a.width;
    s.height = a.height;
    s.rgb.resize(static_cast<size_t>(a.width) * a.height);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
        return static_cast<unsigned>(v * 255 / max);
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            s.rgb[static_cast<size_t>(y) * a.width + x] = (channel(p, image->red_mask) << 16) |
                                                          (channel(p, image->green_mask) << 8) |
                                                          channel(p, image->blue_mask);
        }
    XDestroyImage(image);
    return s;
}

// What a window of w x h must show of a picture (320 x 200, or the text
// screen's 720 x 400): the largest centred 4:3 rectangle, each window pixel
// the picture pixel at floor(offset * width / rectangle width), likewise
// for rows; black around.
std::vector<uint32_t> expectedWindow(const ts::RgbImage& picture, int w, int h) {
    const native::Rect r = native::pictureRect(w, h);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint8_t* p = picture.at(static_cast<int>(int64_t{x - r.x} * picture.width / r.w),
                                          static_cast<int>(int64_t{y - r.y} * picture.height / r.h));
            out[static_cast<size_t>(y) * w + x] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    return out;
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

// The exit sequence's text screen, ZOL.COM's note and the cursor on row 23,
// as the capture tool draws it: with the cursor in the first half of its
// blink (frame 1 of a refused step's run) and without it (frame 8).
std::vector<ts::RgbImage> textScreens() { return {capturePicture("", 1, "0.3"), capturePicture("", 8, "0.3")}; }

class ZolWindow : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(x_.start(why, screen(), missingExtension())) << why;
        d_ = x_.display();
        XSetErrorHandler(ignoreXError);
        // The pointer starts outside the window, so that the emulated mouse
        // keeps the position its reset gave it.
        XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, 2040, 1530);
        XSync(d_, False);
        dir_ = ts::makeTempDir("window");
    }

    virtual const char* screen() const { return "2048x1536x24"; }
    // An extension the server lacks, if any.
    virtual const char* missingExtension() const { return nullptr; }

    // Starts zol3d with the arguments and waits for its window; stdin from
    // /dev/null unless stdinFd is given.
    void launch(int stdinFd = -1, std::vector<std::string> args = {"0.05"}) {
        args.insert(args.begin(), zol3d);
        pid_ = ts::spawn(args, {{"DISPLAY=" + x_.name()}, {"COMSPEC", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
                         dir_ + "/out", dir_ + "/err", stdinFd);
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

    // Waits until the window shows what it must (one of the pictures), or
    // fails after a while with the number of pixels that differ.
    void expectWindowShows(const std::vector<ts::RgbImage>& pictures, int w, int h) {
        std::vector<std::vector<uint32_t>> expected;
        for (const ts::RgbImage& picture : pictures) {
            ASSERT_TRUE(picture.ok());
            expected.push_back(expectedWindow(picture, w, h));
        }
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        size_t differing = 0;
        int lastW = 0, lastH = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const Screenshot s = grab(d_, window_);
            lastW = s.width;
            lastH = s.height;
            if (s.width == w && s.height == h) {
                for (const std::vector<uint32_t>& e : expected) {
                    differing = 0;
                    for (size_t i = 0; i < e.size(); ++i) differing += s.rgb[i] != e[i];
                    if (differing == 0) return;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        FAIL() << "the window (" << lastW << " x " << lastH << ") never showed the picture at " << w << " x " << h
               << "; " << differing << " pixels differed last";
    }
    void expectWindowShows(const ts::RgbImage& picture, int w, int h) {
        expectWindowShows(std::vector<ts::RgbImage>{picture}, w, h);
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
        EXPECT_NE(ts::readText(dir_ + "/out").find("Any key ends it.\n"), std::string::npos);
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

    // The logo at the window's first size and at others, no core burnt, the end on a key.
    void showsTheLogoScaledAndLetterboxedAndEndsOnAKey() {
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

    // A window laid over the picture and taken away again.
    void drawsAnUnchangedPictureAgainWhereTheWindowWasCovered() {
        ASSERT_NO_FATAL_FAILURE(launch());
        const ts::RgbImage picture = capturePicture("", 2);
        expectWindowShows(picture, 640, 480);
        // With no input the picture stays the same and is not presented again,
        // but a window laid over it and taken away leaves it to be drawn anew.
        int left = 0, top = 0;
        Window child;
        ASSERT_TRUE(XTranslateCoordinates(d_, window_, DefaultRootWindow(d_), 0, 0, &left, &top, &child));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFFFFFF;
        const Window cover =
            XCreateWindow(d_, DefaultRootWindow(d_), left + 100, top + 100, 300, 200, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(d_, cover);
        XSync(d_, False);
        // The cover is on the screen: the root window shows white where it lies
        // over zol3d's window.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool covered = false;
        while (!covered && std::chrono::steady_clock::now() < deadline) {
            const Screenshot s = grab(d_, DefaultRootWindow(d_));
            covered = s.width > left + 200 && s.rgb[static_cast<size_t>(top + 150) * s.width + left + 200] == 0xFFFFFF;
            if (!covered) std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(covered);
        XDestroyWindow(d_, cover);
        XSync(d_, False);
        expectWindowShows(picture, 640, 480);
        endsWithTheNoteAndAKey(640, 480);
    }

    // Pointer moves in a letterboxed window and a button held.
    void turnsWithThePointerAndZoomsWithTheButtons() {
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
        pid_t press = ts::spawn({"xdotool", "mousedown", "1"}, {{"DISPLAY=" + x_.name()}, {}}, dir_ + "/press",
                                dir_ + "/press-err");
        int status = 0;
        ASSERT_TRUE(press > 0 && ts::waitFor(press, 20s, status));
        expectWindowShows(capturePicture("3 mouse 272 50\n5 mouse 680 150\n7 mouse 0 190\n9 mouse 0 190 left\n", 60),
                          800, 400);
        endsWithTheNoteAndAKey(800, 400);
    }

    XServer x_;
    Display* d_ = nullptr;
    std::string dir_;
    pid_t pid_ = -1;
    Window window_ = 0;
};

TEST_F(ZolWindow, ShowsTheLogoScaledAndLetterboxedAndEndsOnAKey) { showsTheLogoScaledAndLetterboxedAndEndsOnAKey(); }

TEST_F(ZolWindow, AnUnchangedPictureIsDrawnAgainWhereTheWindowWasCovered) {
    drawsAnUnchangedPictureAgainWhereTheWindowWasCovered();
}

TEST_F(ZolWindow, PointerTurnsAndButtonsZoomTheLogo) { turnsWithThePointerAndZoomsWithTheButtons(); }

// The window manager's close, in the logo and in the final key wait alike:
// the PC is switched off, the program ends at once with status 0.
TEST_F(ZolWindow, ClosingTheWindowEndsTheProgramAtOnce) {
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
}

// Keys that put nothing into the BIOS's keyboard buffer (the modifiers and
// locks alone, Alt+Tab, whose word only the enhanced keyboard's calls
// report) leave the logo turning: a pointer move after them is still shown.
// A refused step shows the note at once.
TEST_F(ZolWindow, OnlyKeysWithACodeEndTheLogo) {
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
    EXPECT_NE(ts::readText(dir_ + "/out").find("ZOL3D shows the word ZOL"), std::string::npos);
    sendKey("shift");
    sendKey("Return");
    EXPECT_EQ(waitForExit(), 0) << ts::readText(dir_ + "/err");
}

TEST_F(ZolWindow, ScaleSetsTheWindowSizeAndTheStepReachesTheProgramUntouched) {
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

// A server without MIT-SHM, where the window presents through SDL's window
// surface instead of a shared image of its own: the same pictures.
class ZolWindowWithoutSharedMemory : public ZolWindow {
protected:
    const char* missingExtension() const override { return "MIT-SHM"; }
};

TEST_F(ZolWindowWithoutSharedMemory, ShowsTheLogoScaledAndLetterboxedAndEndsOnAKey) {
    showsTheLogoScaledAndLetterboxedAndEndsOnAKey();
}
TEST_F(ZolWindowWithoutSharedMemory, AnUnchangedPictureIsDrawnAgainWhereTheWindowWasCovered) {
    drawsAnUnchangedPictureAgainWhereTheWindowWasCovered();
}
TEST_F(ZolWindowWithoutSharedMemory, PointerTurnsAndButtonsZoomTheLogo) { turnsWithThePointerAndZoomsWithTheButtons(); }

// A screen wider than 4:3, so that the full-screen picture has bars.
class ZolFullscreen : public ZolWindow {
protected:
    const char* screen() const override { return "1600x900x24"; }
};

TEST_F(ZolFullscreen, FillsTheScreenWithThePictureLetterboxed) {
    // The pointer is over the window from the start, where the picture's
    // middle (800, 450) gives the mouse driver's reset position (320, 100):
    // the picture is the same whenever the window sees it.
    XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, 800, 450);
    XSync(d_, False);
    ASSERT_NO_FATAL_FAILURE(launch(-1, {"--fullscreen", "0.05"}));
    expectWindowShows(capturePicture("", 2), 1600, 900);
    endsWithTheNoteAndAKey(1600, 900);
}

}  // namespace
