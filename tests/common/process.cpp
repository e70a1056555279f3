#include "tests/common/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        for (const auto& p : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(p, ignored);
        }
    }
};
TempDirs tempDirs;

}  // namespace

std::string makeTempDir(const std::string& tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp ? tmp : "/tmp") + "/zol3d-" + tag + "-XXXXXX";
    if (!mkdtemp(name.data())) return {};
    tempDirs.paths.push_back(name);
    return name;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

pid_t spawn(const std::vector<std::string>& argv, const Environment& env, const std::string& out,
            const std::string& err, int stdinFd) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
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

    const auto target = [](const std::string& path) { return path.empty() ? std::string("/dev/null") : path; };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, target(out).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err == out) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, target(err).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool waitFor(pid_t pid, Seconds limit, int& status) {
    bool ended = false;
    waitUntil(
        [&] {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            ended = r == pid;
            return r != 0;  // ended, or not (or no longer) our child
        },
        limit);
    return ended;
}

bool waitUntil(const std::function<bool()>& condition, Seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void endProcess(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != 0) return;
    kill(pid, SIGTERM);
    if (waitFor(pid, Seconds(5), status)) return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

Result run(const std::vector<std::string>& argv, const Environment& env, Seconds limit) {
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
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return r;
}

}  // namespace testsupport
