// Child processes of the tests: started with a changed environment and
// redirected standard files, waited for with a limit, ended by their pid
// only. Also temporary folders and small text files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

using Seconds = std::chrono::duration<double>;

// The temporary folders of this test process, removed when it ends.
std::string makeTempDir(const std::string& tag);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

struct Environment {
    std::vector<std::string> set;    // NAME=value
    std::vector<std::string> unset;  // NAME
};

// Starts argv[0] (searched in PATH) with the environment of this process
// changed as asked, standard input from stdinFd (or /dev/null when it is
// -1), standard output into the file out and standard error into err (out
// and err may name the same file: then both go there, in order; an empty
// name is /dev/null). The pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const Environment& env, const std::string& out,
            const std::string& err, int stdinFd = -1);

// Waits up to limit for the child to end; true and its wait status if it did.
bool waitFor(pid_t pid, Seconds limit, int& status);

// Polls condition every 20 ms until it holds or the limit passes.
bool waitUntil(const std::function<bool()>& condition, Seconds limit);

// Ends a child we started: SIGTERM, up to 5 s to go, then SIGKILL. It is
// reaped either way; a child that has already ended is only reaped, and a
// pid that is no longer our child (already reaped) is left alone.
void endProcess(pid_t pid);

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
Result run(const std::vector<std::string>& argv, const Environment& env = {}, Seconds limit = Seconds(120));

}  // namespace testsupport
