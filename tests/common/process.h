// Child processes of the tests: started with a changed environment and
// redirected standard files, waited for with a limit, ended by their pid
// only. Also temporary folders and small text files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

using Seconds = std::chrono::duration<double>;

// The temporary folders of this test process, removed when it ends.
struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        for (const auto& p : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(p, ignored);
        }
    }
};
inline TempDirs tempDirs;

inline std::string makeTempDir(const std::string& tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp ? tmp : "/tmp") + "/zol3d-" + tag + "-XXXXXX";
    if (!mkdtemp(name.data())) return {};
    tempDirs.paths.push_back(name);
    return name;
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

// This process's environment with the changes, as NAME=value strings.
inline std::vector<std::string> environmentWith(const Environment& env) {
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
    return vars;
}

// Null-terminated pointers into strings, for exec.
inline std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// For spawn: standard input, or an output, left closed.
inline constexpr int closedInput = -2;
inline const std::string closedOutput = "<closed>";

// Starts argv[0] (searched in PATH) with the environment of this process
// changed as asked. Standard input comes from stdinFd (/dev/null when it is
// -1), standard output goes onto stdoutFd, or when that is -1 into the file
// out, standard error into the file err; out and err may name the same
// file (both go there, in order), an empty name is /dev/null, and
// closedInput and closedOutput leave a descriptor closed. The pid, or -1.
inline pid_t spawn(const std::vector<std::string>& argv, const Environment& env, const std::string& out,
                   const std::string& err, int stdinFd = -1, int stdoutFd = -1) {
    std::vector<std::string> vars = environmentWith(env);
    std::vector<std::string> argCopy = argv;
    const std::vector<char*> envp = pointersTo(vars);
    const std::vector<char*> args = pointersTo(argCopy);

    const std::string outPath = out.empty() ? "/dev/null" : out;
    const std::string errPath = err.empty() ? "/dev/null" : err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd == closedInput) posix_spawn_file_actions_addclose(&actions, 0);
    else if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else if (out == closedOutput) posix_spawn_file_actions_addclose(&actions, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err == closedOutput) posix_spawn_file_actions_addclose(&actions, 2);
    else if (err == out) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls condition every 20 ms until it holds or the limit passes.
inline bool waitUntil(const std::function<bool()>& condition, Seconds limit) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits up to limit for the child to end; true and its wait status if it did.
inline bool waitFor(pid_t pid, Seconds limit, int& status) {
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

// Ends a child we started: SIGTERM, up to 5 s to go, then SIGKILL. It is
// reaped either way; a child that has already ended is only reaped, and a
// pid that is no longer our child (already reaped) is left alone.
inline void endProcess(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != 0) return;
    kill(pid, SIGTERM);
    if (waitFor(pid, Seconds(5), status)) return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// endProcess, and the pid forgotten.
inline void stop(pid_t& pid) {
    endProcess(pid);
    pid = -1;
}

struct Result {
    int status = -1;  // exit status, or -1 if it did not exit normally in time
    std::string out, err;
};

// Runs argv to its end, ending it after limit; standard input /dev/null.
inline Result run(const std::vector<std::string>& argv, const Environment& env = {},
                  Seconds limit = Seconds(120)) {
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
