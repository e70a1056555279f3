#include "tests/dos/dosbox.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace dosbox {

namespace {

// xdotool on display, to its end; its output into out when given.
bool xdotool(const std::string& display, std::vector<std::string> args, std::string* out = nullptr) {
    args.insert(args.begin(), "xdotool");
    const testsupport::Result r = testsupport::run(args, {{"DISPLAY=" + display}, {}}, Seconds(20));
    if (out) *out = r.out;
    return r.status == 0;
}

}  // namespace

// ---- Xvfb ----------------------------------------------------------------

Xvfb::Xvfb() {
    if (ok()) xdotool(display(), {"mousemove", "799", "599"});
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

std::string Session::log() const { return testsupport::readText(root_ + "/dosbox.log"); }

bool Session::start(const Xvfb& x, const std::vector<std::string>& autoexec, const std::string& machine,
                    const std::string& config) {
    displayName_ = x.display();
    std::ostringstream conf;
    conf << "[dosbox]\ncaptures=" << captures_ << "\n";
    if (!machine.empty()) conf << "machine=" << machine << "\n";
    conf << config;
    conf << "[autoexec]\nmount c \"" << drive_ << "\"\nc:\n";
    for (const auto& line : autoexec) conf << line << "\n";
    conf << "exit\n";
    testsupport::writeText(root_ + "/session.conf", conf.str());
    pid_ = testsupport::spawn({"dosbox", "-conf", ZOL_DOSBOX_CONF, "-conf", root_ + "/session.conf"},
                              {{"HOME=" + home_, "DISPLAY=" + displayName_, "SDL_AUDIODRIVER=dummy"}, {}},
                              root_ + "/dosbox.log", root_ + "/dosbox.log");
    if (pid_ <= 0) {
        error_ = "cannot start dosbox";
        return false;
    }
    bool found = testsupport::waitUntil(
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
    return testsupport::waitUntil([&] { return !running(); }, timeout);
}

bool Session::xdotool(std::vector<std::string> args, std::string* out) {
    return dosbox::xdotool(displayName_, std::move(args), out);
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
        if (testsupport::waitUntil([&] { return captureCount() > before; }, Seconds(attempt < 2 ? 1.0 : 3.0))) {
            // The newest file, once DOSBox has finished writing it.
            fs::path newest;
            fs::file_time_type newestTime{};
            for (const auto& e : fs::directory_iterator(captures_)) {
                if (e.path().extension() == ".png" && (newest.empty() || e.last_write_time() > newestTime)) {
                    newest = e.path();
                    newestTime = e.last_write_time();
                }
            }
            const std::string path = newest.string();
            if (testsupport::waitUntil([&] { return testsupport::readPng(path).ok(); }, Seconds(5))) {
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
