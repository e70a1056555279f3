// Helpers of the native front ends' tests: child processes started and
// ended by pid, temporary folders, text and picture files.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/xvfb.h"

extern char** environ;

namespace testsupport {

// The temporary folders of this test process, removed when it ends.
struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        for (const auto& p : paths) {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    }
};
inline TempDirs tempDirs;

inline std::string makeTempDir(const std::string& tag) {
    std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zol3d-" + tag + "-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    tempDirs.paths.push_back(buf.data());
    return buf.data();
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

struct Environment {
    std::vector<std::string> set;    // NAME=value
    std::vector<std::string> unset;  // NAME
};

// Starts argv[0] (searched in PATH) with stdin from /dev/null (or from
// stdinFd) and stdout and stderr into the given files; the environment is
// ours with the changes.
inline pid_t spawn(const std::vector<std::string>& argv, const Environment& env, const std::string& out,
                   const std::string& err, int stdinFd = -1) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        bool drop = false;
        for (const auto& u : env.unset) drop = drop || u == name;
        for (const auto& s : env.set) drop = drop || s.substr(0, s.find('=')) == name;
        if (!drop) vars.push_back(v);
    }
    for (const auto& s : env.set) vars.push_back(s);
    std::vector<char*> envp, args;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `limit` for the child to end; true and its wait status if it did.
inline bool waitFor(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Ends a child this test started, by its pid, and reaps it.
inline void stop(pid_t& pid) {
    testsupport::endProcess(pid);
    pid = -1;
}

struct Result {
    int status = -1;  // exit status, or -1 if it did not exit normally in time
    std::string out, err;
};

inline Result run(const std::vector<std::string>& argv, const Environment& env = {},
                  std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const std::string dir = makeTempDir("run");
    Result r;
    pid_t pid = spawn(argv, env, dir + "/out", dir + "/err");
    if (pid <= 0) return r;
    int status = 0;
    if (waitFor(pid, limit, status)) {
        if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    } else {
        stop(pid);
    }
    r.out = readText(dir + "/out");
    r.err = readText(dir + "/err");
    std::remove((dir + "/out").c_str());
    std::remove((dir + "/err").c_str());
    rmdir(dir.c_str());
    return r;
}

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
    bool ok() const { return width > 0 && height > 0; }
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

inline RgbImage readPng(const std::string& path) {
    RgbImage img;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return img;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return img;
    }
    img.width = static_cast<int>(image.width);
    img.height = static_cast<int>(image.height);
    img.rgb = std::move(buffer);
    return img;
}

// A binary PGM (P5, maxval 255).
struct GreyImage {
    int width = 0, height = 0;
    std::vector<uint8_t> value;
    bool ok() const { return width > 0 && height > 0; }
};

inline GreyImage readPgm(const std::string& path) {
    GreyImage img;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P5" || maxval != 255 || w <= 0 || h <= 0) return img;
    in.get();  // the single white space after maxval
    std::vector<uint8_t> data(static_cast<size_t>(w) * h);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) return img;
    img.width = w;
    img.height = h;
    img.value = std::move(data);
    return img;
}

// frames.tsv: the header's names and the rows' fields.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    int column(const std::string& name) const {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        return -1;
    }
    const std::string& cell(size_t row, const std::string& name) const { return rows.at(row).at(column(name)); }
};

inline Table readTsv(const std::string& path) {
    Table t;
    std::istringstream in(readText(path));
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string f;
        std::istringstream ls(line);
        while (std::getline(ls, f, '\t')) fields.push_back(f);
        if (first) t.header = fields;
        else t.rows.push_back(fields);
        first = false;
    }
    return t;
}

}  // namespace testsupport
