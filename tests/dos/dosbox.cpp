#include "tests/dos/dosbox.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace dosbox {

namespace {

// Starts argv with extra environment entries, its output into logPath (or
// /dev/null); returns the pid or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& logPath) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const auto& e : environment) putenv(const_cast<char*>(e.c_str()));
    int out = open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (in >= 0) dup2(in, 0);
    execvp(args[0], args.data());
    _exit(127);
}

bool readPng(const std::string& path, png_structp& png, png_infop& info, FILE*& file, std::string& error) {
    file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        error = "not a readable PNG: " + path;
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_PACKING | PNG_TRANSFORM_STRIP_16, nullptr);
    return true;
}

void closePng(png_structp& png, png_infop& info, FILE* file) {
    if (png) png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
}

}  // namespace

bool readIndexedPng(const std::string& path, Indexed& out, std::string& error) {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    bool ok = readPng(path, png, info, file, error);
    if (ok && png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        error = path + " is not an indexed PNG";
        ok = false;
    }
    if (ok) {
        out.width = int(png_get_image_width(png, info));
        out.height = int(png_get_image_height(png, info));
        png_bytepp rows = png_get_rows(png, info);
        out.index.resize(size_t(out.width) * size_t(out.height));
        for (int y = 0; y < out.height; ++y) {
            std::memcpy(&out.index[size_t(y) * size_t(out.width)], rows[y], size_t(out.width));
        }
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        out.palette.assign(256, {0, 0, 0});
        for (int i = 0; i < count && i < 256; ++i) {
            out.palette[size_t(i)] = {colours[i].red, colours[i].green, colours[i].blue};
        }
    }
    closePng(png, info, file);
    return ok;
}

bool readRgbPng(const std::string& path, Rgb& out, std::string& error) {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    bool ok = readPng(path, png, info, file, error);
    const int type = ok ? png_get_color_type(png, info) : -1;
    png_colorp colours = nullptr;
    int count = 0;
    if (type == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &colours, &count);
    if (ok && type != PNG_COLOR_TYPE_RGB && (type != PNG_COLOR_TYPE_PALETTE || count != 256)) {
        error = path + " is neither an RGB PNG nor one of 256 colours";
        ok = false;
    }
    if (ok) {
        out.width = int(png_get_image_width(png, info));
        out.height = int(png_get_image_height(png, info));
        png_bytepp rows = png_get_rows(png, info);
        out.pixel.resize(size_t(out.width) * size_t(out.height));
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                std::array<uint8_t, 3>& pixel = out.pixel[size_t(y) * size_t(out.width) + size_t(x)];
                if (type == PNG_COLOR_TYPE_PALETTE) {
                    const png_color& c = colours[rows[y][x]];
                    pixel = {c.red, c.green, c.blue};
                } else {
                    const png_byte* p = rows[y] + 3 * x;
                    pixel = {p[0], p[1], p[2]};
                }
            }
        }
    }
    closePng(png, info, file);
    return ok;
}

bool readPgm(const std::string& path, Indexed& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> out.width >> out.height >> maxValue;
    in.get();
    if (!in || magic != "P5" || maxValue != 255 || out.width <= 0 || out.height <= 0) {
        error = path + " is not an 8-bit binary PGM";
        return false;
    }
    out.index.resize(size_t(out.width) * size_t(out.height));
    in.read(reinterpret_cast<char*>(out.index.data()), std::streamsize(out.index.size()));
    if (!in) {
        error = path + " is cut short";
        return false;
    }
    out.palette.clear();
    return true;
}

int runCommand(const std::vector<std::string>& argv, std::string& output, Seconds timeout) {
    char name[] = "/tmp/zol-dos-cmd-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return -1;
    close(fd);
    pid_t pid = spawn(argv, {}, name);
    int status = -1;
    bool done = pid > 0 && waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (pid > 0 && !done) {
        testsupport::endProcess(pid);
        status = -1;
    }
    output = readText(name);
    unlink(name);
    if (!done || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool waitFor(const std::function<bool()>& condition, Seconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---- Xvfb ----------------------------------------------------------------

Xvfb::Xvfb() {
    if (!ok()) return;
    std::string out;
    runCommand({"env", "DISPLAY=" + display(), "xdotool", "mousemove", "799", "599"}, out, Seconds(10));
}

// ---- Session ---------------------------------------------------------------

Session::Session() {
    char name[] = "/tmp/zol-dosbox-XXXXXX";
    if (!mkdtemp(name)) {
        error_ = "mkdtemp failed";
        return;
    }
    root_ = name;
    drive_ = root_ + "/c";
    captures_ = root_ + "/captures";
    home_ = root_ + "/home";
    fs::create_directories(drive_);
    fs::create_directories(captures_);
    fs::create_directories(home_);
}

Session::~Session() {
    testsupport::endProcess(pid_);
    if (std::getenv("ZOL_KEEP_DOSBOX_FILES") == nullptr && !root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

void Session::copyIn(const std::string& from, const std::string& name) {
    fs::copy_file(from, path(name), fs::copy_options::overwrite_existing);
}

void Session::writeFile(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
}

std::string Session::log() const { return readText(root_ + "/dosbox.log"); }

bool Session::start(const Xvfb& x, const std::vector<std::string>& autoexec) {
    displayName_ = x.display();
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\nautolock=false\nwaitonerror=false\nfullscreen=false\n"
         << "[dosbox]\nmachine=svga_s3\ncaptures=" << captures_ << "\nmemsize=16\n"
         << "[render]\nframeskip=0\naspect=false\nscaler=none\n"
         << "[cpu]\ncore=normal\ncycles=fixed 20000\n"
         << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
         << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
         << "[autoexec]\nmount c \"" << drive_ << "\"\nc:\n";
    for (const auto& line : autoexec) conf << line << "\n";
    conf << "exit\n";
    std::ofstream(root_ + "/dosbox.conf") << conf.str();
    pid_ = spawn({"dosbox", "-conf", root_ + "/dosbox.conf"},
                 {"HOME=" + home_, "DISPLAY=" + displayName_, "SDL_AUDIODRIVER=dummy"}, root_ + "/dosbox.log");
    if (pid_ <= 0) {
        error_ = "cannot start dosbox";
        return false;
    }
    bool found = waitFor(
        [&] {
            std::string out;
            if (!running()) return true;
            if (!xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid_), "--name", "DOSBox"}, &out)) {
                return false;
            }
            std::istringstream lines(out);
            return bool(std::getline(lines, window_)) && !window_.empty();
        },
        Seconds(30));
    if (!found || window_.empty()) {
        error_ = running() ? "the DOSBox window did not appear" : "DOSBox ended before its window appeared";
        return false;
    }
    return true;
}

bool Session::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool Session::waitExit(Seconds timeout) {
    return waitFor([&] { return !running(); }, timeout);
}

bool Session::xdotool(std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), {"env", "DISPLAY=" + displayName_, "xdotool"});
    std::string text;
    int code = runCommand(args, text, Seconds(20));
    if (out) *out = text;
    return code == 0;
}

bool Session::focus() {
    return xdotool({"windowfocus", "--sync", window_});
}

size_t Session::captureCount() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(captures_)) {
        if (e.path().extension() == ".png") ++n;
    }
    return n;
}

std::string Session::screenshot() {
    size_t before = captureCount();
    for (int attempt = 0; attempt < 20 && running(); ++attempt) {
        focus();
        xdotool({"key", "ctrl+F5"});
        if (waitFor([&] { return captureCount() > before; }, Seconds(attempt < 2 ? 1.0 : 3.0))) {
            // The newest file, once DOSBox has finished writing it.
            fs::path newest;
            fs::file_time_type newestTime{};
            for (const auto& e : fs::directory_iterator(captures_)) {
                if (e.path().extension() == ".png" && (newest.empty() || e.last_write_time() > newestTime)) {
                    newest = e.path();
                    newestTime = e.last_write_time();
                }
            }
            std::string path = newest.string();
            Indexed probe;
            std::string ignored;
            Rgb rgbProbe;
            if (waitFor([&] { return readIndexedPng(path, probe, ignored) || readRgbPng(path, rgbProbe, ignored); },
                        Seconds(5))) {
                return path;
            }
        }
    }
    error_ = running() ? "no screenshot appeared" : "DOSBox ended";
    return "";
}

bool Session::key(const std::string& keys) {
    return focus() && xdotool({"key", "--delay", "40", keys});
}

bool Session::mouseMove(int windowX, int windowY) {
    return xdotool({"mousemove", "--window", window_, std::to_string(windowX), std::to_string(windowY)});
}

bool Session::mouseDown(int button) { return xdotool({"mousedown", std::to_string(button)}); }
bool Session::mouseUp(int button) { return xdotool({"mouseup", std::to_string(button)}); }

bool Session::windowSize(int& width, int& height) {
    std::string out;
    if (!xdotool({"getwindowgeometry", "--shell", window_}, &out)) return false;
    std::istringstream lines(out);
    std::string line;
    width = height = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
    }
    return width > 0 && height > 0;
}

}  // namespace dosbox
