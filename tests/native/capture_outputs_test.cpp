// The capture tool's outputs: never written through a link or into a file
// the run neither made nor replaces, all checked before the previous run's
// files are touched, a pipe that closes reported instead of dying of
// SIGPIPE, and two outputs on one file refused before anything is written.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/native/support.h"

namespace ts = testsupport;
namespace fs = std::filesystem;

namespace {

const std::string capture = ZOL3D_CAPTURE;

// Every file under dir (links as links) with its contents: what a run
// leaves there, to compare with what was there before.
std::map<std::string, std::string> filesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        if (e.is_symlink()) files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) files[name] = ts::readText(e.path().string());
        else files[name] = "(" + std::to_string(static_cast<int>(e.status().type())) + ")";
    }
    return files;
}

struct Ended {
    bool exited = false;
    int status = -1;  // the exit status, or the signal it died of
    std::string err;
    std::string describe() const {
        return (exited ? "status " : "died of signal ") + std::to_string(status) + ", stderr: " + err;
    }
};

Ended waitEnded(pid_t pid, const std::string& errPath) {
    Ended e;
    int status = 0;
    if (!ts::waitFor(pid, ts::Seconds(120), status)) {
        ts::endProcess(pid);
        return e;
    }
    e.exited = WIFEXITED(status);
    e.status = e.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    e.err = ts::readText(errPath);
    return e;
}

// A run that wrote DIR's frames.tsv and pictures 1 to 3.
std::string earlierRun() {
    const std::string dir = ts::makeTempDir("earlier");
    const ts::Result r = ts::run({capture, "--frames", "3", "--out", dir, "0.05"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ts::fileExists(dir + "/frame-0003.png"));
    return dir;
}

// A planted link or second name at an output's place: the file it leads to
// stays as it is, and the run ends with status 1 before it writes anything.
TEST(CaptureOutputs, NoOutputIsWrittenThroughALinkOrASecondName) {
    struct Case {
        const char* what;
        std::vector<std::string> options;  // PLACE: the planted name
        const char* place;                 // in the output folder
        bool hardLink;
        const char* inError;
    };
    const Case cases[] = {
        {"frames.tsv a symbolic link", {}, "frames.tsv", false, "frames.tsv: a symbolic link, which is not followed"},
        {"the trace a symbolic link", {"--trace", "PLACE"}, "run.trace", false,
         "the trace DIR/run.trace: a symbolic link"},
        {"the animation a symbolic link", {"--animation", "PLACE"}, "run.gif", false,
         "the animation DIR/run.gif: a symbolic link"},
        {"frames.tsv a hard link", {}, "frames.tsv", true, "other names (hard links)"},
        {"the trace a hard link", {"--trace", "PLACE"}, "run.trace", true, "other names (hard links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = ts::makeTempDir("planted");
        const std::string other = ts::makeTempDir("other") + "/precious";
        ts::writeText(other, "precious\n");
        const std::string place = dir + "/" + c.place;
        if (c.hardLink) fs::create_hard_link(other, place);
        else fs::create_symlink(other, place);
        std::vector<std::string> argv{capture, "--frames", "3"};
        for (const std::string& o : c.options) argv.push_back(o == "PLACE" ? place : o);
        argv.insert(argv.end(), {"--out", dir, "0.05"});
        const ts::Result r = ts::run(argv);
        EXPECT_EQ(r.status, 1) << r.err;
        std::string inError = c.inError;
        if (const size_t at = inError.find("DIR"); at != std::string::npos) inError.replace(at, 3, dir);
        EXPECT_NE(r.err.find(inError), std::string::npos) << r.err;
        EXPECT_EQ(ts::readText(other), "precious\n");
        // Nothing of the run: no picture, no frames.tsv made beside the link.
        std::map<std::string, std::string> left = filesIn(dir);
        EXPECT_EQ(left.size(), 1u) << left.begin()->first;
        EXPECT_EQ(left.count(c.place), 1u);
    }

    // A link with a picture's name is an earlier picture: the link goes,
    // its file stays, and the picture is a file of the run's own.
    const std::string dir = ts::makeTempDir("planted");
    const std::string other = ts::makeTempDir("other") + "/precious";
    ts::writeText(other, "precious\n");
    fs::create_symlink(other, dir + "/frame-0001.png");
    const ts::Result r = ts::run({capture, "--out", dir, "0.05"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ts::readText(other), "precious\n");
    EXPECT_FALSE(fs::is_symlink(dir + "/frame-0001.png"));
    EXPECT_TRUE(ts::readPng(dir + "/frame-0001.png").ok());
}

// The same as a user without privileges in a folder that everybody may
// write to, with the sticky bit (as /tmp): another user (root here) plants
// a link to the user's own file, a second name of it, a file of its own
// and a picture of its own. Runs only as root, which can be both users.
TEST(CaptureOutputs, ASharedStickyFolderAsAnUnprivilegedUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string base = ts::makeTempDir("shared");
    for (fs::path p = base; p != p.root_path(); p = p.parent_path())
        if (p != base && (fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << p << " cannot be searched by other users";
    chmod(base.c_str(), 0755);
    // The tool where the user may run it, the user's own folder and file.
    const std::string tool = base + "/zol3d-capture";
    fs::copy_file(capture, tool);
    const std::string home = base + "/home";
    fs::create_directory(home);
    const std::string precious = home + "/precious";
    ts::writeText(precious, "precious\n");
    ASSERT_EQ(chown(home.c_str(), uid, gid), 0);
    ASSERT_EQ(chown(precious.c_str(), uid, gid), 0);

    // The tool as the user, its standard files in files of root's.
    auto runAsUser = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = base + "/out", err = base + "/err";
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(120);
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(121);
            std::vector<char*> pointers = ts::pointersTo(argv);
            execv(pointers[0], pointers.data());
            _exit(122);
        }
        return waitEnded(pid, err);
    };
    // Where the tool is an emulator's wrapper of a build in a folder the user
    // cannot reach (the ARM64 build in a clone under a private temporary
    // folder), the copy cannot run as the user either.
    if (const Ended probe = runAsUser({"--version"}); !probe.exited || probe.status != 0)
        GTEST_SKIP() << tool << " cannot be run as the user nobody: " << probe.describe();

    struct Case {
        const char* what;
        std::vector<std::string> options;  // SHARED: the shared folder
        const char* planted;               // the name root plants there
        enum { Link, HardLink, File, Picture } kind;
        const char* inError;
    };
    const Case cases[] = {
        {"frames.tsv a link to the user's file", {}, "frames.tsv", Case::Link,
         "a symbolic link, which is not followed"},
        {"the trace a second name of the user's file", {"--trace", "SHARED/run.trace"}, "run.trace", Case::HardLink,
         "other names (hard links)"},
        {"the animation root's file", {"--animation", "SHARED/run.gif"}, "run.gif", Case::File,
         "the file there is another user's"},
        {"an earlier picture of root's beside the user's", {}, "frame-0002.png", Case::Picture,
         "cannot remove the earlier picture SHARED/frame-0002.png: another user's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = ts::makeTempDir("sticky");
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        const std::string planted = shared + "/" + c.planted;
        switch (c.kind) {
        case Case::Link: fs::create_symlink(precious, planted); break;
        case Case::HardLink: fs::create_hard_link(precious, planted); break;
        case Case::File:
            ts::writeText(planted, "root's\n");
            chmod(planted.c_str(), 0666);
            break;
        case Case::Picture:
            ts::writeText(planted, "root's\n");
            // and one of the user's own, which must stay too
            ts::writeText(shared + "/frame-0001.png", "the user's\n");
            ASSERT_EQ(chown((shared + "/frame-0001.png").c_str(), uid, gid), 0);
            break;
        }
        const std::map<std::string, std::string> before = filesIn(shared);
        std::vector<std::string> args{"--frames", "3"};
        for (const std::string& o : c.options) args.push_back(o.substr(0, 6) == "SHARED" ? shared + o.substr(6) : o);
        args.insert(args.end(), {"--out", shared, "0.05"});
        const Ended e = runAsUser(args);
        EXPECT_TRUE(e.exited && e.status == 1) << e.describe();
        std::string inError = c.inError;
        if (const size_t at = inError.find("SHARED"); at != std::string::npos) inError.replace(at, 6, shared);
        EXPECT_NE(e.err.find(inError), std::string::npos) << e.err;
        EXPECT_EQ(ts::readText(precious), "precious\n");
        EXPECT_EQ(filesIn(shared), before);
    }

    // The user's own earlier run in the shared folder is replaced as usual.
    const std::string shared = ts::makeTempDir("sticky");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const Ended first = runAsUser({"--frames", "3", "--trace", shared + "/run.trace", "--out", shared, "0.05"});
    ASSERT_TRUE(first.exited && first.status == 0) << first.describe();
    const Ended second = runAsUser({"--frames", "2", "--trace", shared + "/run.trace", "--out", shared, "0.05"});
    ASSERT_TRUE(second.exited && second.status == 0) << second.describe();
    EXPECT_EQ(ts::readTsv(shared + "/frames.tsv").rows.size(), 2u);
    EXPECT_FALSE(ts::fileExists(shared + "/frame-0003.png"));
    struct stat s{};
    ASSERT_EQ(stat((shared + "/run.trace").c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, uid);
    EXPECT_EQ(s.st_mode & 0777, 0644u);  // 0666 through the user's umask (022 here)
}

// A trace or animation that cannot be written is found before the earlier
// run's pictures are removed and its frames.tsv emptied.
TEST(CaptureOutputs, AMistypedOutputLeavesTheEarlierRunAsItWas) {
    const std::string dir = earlierRun();
    const std::string elsewhere = ts::makeTempDir("elsewhere");
    const std::string notFolder = ts::makeTempDir("file") + "/file";
    ts::writeText(notFolder, "a file\n");
    const std::map<std::string, std::string> before = filesIn(dir);
    struct Case {
        std::vector<std::string> options;
        const char* inError;
    };
    const Case cases[] = {
        {{"--trace", elsewhere + "/missing/run.trace"}, "cannot write the trace"},
        {{"--animation", elsewhere + "/missing/run.gif"}, "cannot write the animation"},
        {{"--trace", elsewhere}, "Is a directory"},
        {{"--animation", elsewhere + "/"}, "Is a directory"},
        {{"--trace", elsewhere + "/run.trace", "--animation", notFolder + "/run.gif"}, "Not a directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{capture, "--frames", "5", "--every", "1"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"--out", dir, "0.05"});
        const ts::Result r = ts::run(argv);
        SCOPED_TRACE(c.options.back());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
        EXPECT_EQ(filesIn(dir), before);
        EXPECT_TRUE(filesIn(elsewhere).empty());  // the trace made on the way is gone again
    }
}

// A pipe whose reader has gone, at standard output, the trace or the
// animation: status 1 and a message, frames.tsv closed with what it has.
TEST(CaptureOutputs, APipeThatClosesIsAFailedWriteNotSigpipe) {
    struct Case {
        const char* what;
        std::vector<std::string> options;  // FIFO: a named pipe whose reader closes after its first bytes
        const char* inError;
        size_t rows;  // frames.tsv's rows at least
    };
    const Case cases[] = {
        {"the summary", {}, "cannot write the summary to standard output: Broken pipe", 30},
        {"the trace to standard output", {"--trace", "/dev/stdout"}, "cannot write the trace /dev/stdout: Broken pipe",
         0},
        {"the animation to standard output", {"--animation", "/dev/fd/1"},
         "cannot write the animation /dev/fd/1: Broken pipe", 0},
        // 300 frames of a turning logo: more of a trace or a GIF than the
        // named pipe holds once its reader has gone
        {"the trace to a named pipe", {"--frames", "300", "--trace", "FIFO"}, "/t.fifo: Broken pipe", 0},
        {"the animation to a named pipe", {"--frames", "300", "--animation", "FIFO"}, "/t.fifo: Broken pipe", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = ts::makeTempDir("pipe");
        const std::string fifo = dir + "/t.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string turning;
        for (int f = 2; f <= 300; ++f)
            turning += std::to_string(f) + " mouse " + std::to_string(320 + 4 * f % 300) + " 100\n";
        ts::writeText(dir + "/script", turning);
        std::vector<std::string> argv{capture, "--frames", "30", "--last", "--input", dir + "/script"};
        const bool named = std::find(c.options.begin(), c.options.end(), "FIFO") != c.options.end();
        for (const std::string& o : c.options) argv.push_back(o == "FIFO" ? fifo : o);
        argv.insert(argv.end(), {"--out", dir + "/out", "0.05"});
        // Standard output a pipe whose reader has gone, or with a named pipe a file.
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        close(output[0]);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const pid_t pid = ts::spawn(argv, {}, dir + "/stdout", dir + "/err", -1, named ? -1 : output[1]);
        close(output[1]);
        ASSERT_GT(pid, 0);
        if (named) {
            // The named pipe's reader takes the first bytes and goes.
            char bytes[256];
            EXPECT_TRUE(ts::waitUntil([&] { return read(reader, bytes, sizeof bytes) > 0; }, ts::Seconds(60)));
        }
        close(reader);
        const Ended e = waitEnded(pid, dir + "/err");
        EXPECT_TRUE(e.exited && e.status == 1) << e.describe();
        EXPECT_NE(e.err.find(c.inError), std::string::npos) << e.err;
        const ts::Table t = ts::readTsv(dir + "/out/frames.tsv");
        EXPECT_EQ(t.header.size(), 15u);
        EXPECT_GE(t.rows.size(), c.rows);
    }
}

// Two outputs on one file, or an output on a file the run itself writes:
// status 2, and nothing written, made or removed.
TEST(CaptureOutputs, CollidingOutputsAreRefusedBeforeAnythingIsWritten) {
    const std::string dir = earlierRun();
    const std::string elsewhere = ts::makeTempDir("elsewhere");
    fs::create_directory(elsewhere + "/sub");
    fs::create_directory_symlink(elsewhere + "/sub", elsewhere + "/link");
    fs::create_directory_symlink(dir, elsewhere + "/out");
    const std::string e = elsewhere;
    struct Case {
        std::vector<std::string> options;
        std::string stdoutFile;  // standard output redirected there; empty: a file of its own
        std::string inError;
    };
    const Case cases[] = {
        {{"--trace", dir + "/frames.tsv"}, "",
         "the trace " + dir + "/frames.tsv and " + dir + "/frames.tsv are the same file"},
        {{"--trace", dir + "/./frames.tsv"}, "", "are the same file"},
        {{"--animation", e + "/out/frames.tsv"}, "", "are the same file"},
        {{"--trace", e + "/x.gif", "--animation", e + "/x.gif"}, "",
         "the trace " + e + "/x.gif and the animation " + e + "/x.gif are the same file"},
        {{"--trace", e + "/sub/x", "--animation", e + "/link/x"}, "", "are the same file"},
        {{"--animation", dir + "/frame-0005.png"}, "", "has the name of a picture of the run in " + dir},
        {{"--trace", e + "/out/memory-0001.png"}, "", "has the name of a picture of the run"},
        {{"--trace", dir + "/frame-0001.png"}, "", "has the name of a picture of the run"},
        {{"--trace", "/dev/stdout", "--animation", "/dev/fd/1"}, "", "are the same file"},
        {{}, dir + "/frames.tsv", dir + "/frames.tsv and standard output are the same file"},
        {{"--trace", e + "/t"}, e + "/t",
         "the trace " + e + "/t and standard output are the same file (name it /dev/stdout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inError);
        std::vector<std::string> argv{capture, "--frames", "8"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"--out", dir, "0.05"});
        // Standard output to a file, as a shell's redirection opens it.
        const std::string standard = ts::makeTempDir("standard");
        const std::string out = c.stdoutFile.empty() ? standard + "/out" : c.stdoutFile;
        const std::string errFile = standard + "/err";
        const std::map<std::string, std::string> before = filesIn(dir);
        const std::map<std::string, std::string> beforeElsewhere = filesIn(e);
        const pid_t pid = ts::spawn(argv, {}, out, errFile);
        ASSERT_GT(pid, 0);
        const Ended ended = waitEnded(pid, errFile);
        EXPECT_TRUE(ended.exited && ended.status == 2) << ended.describe();
        EXPECT_NE(ended.err.find(c.inError), std::string::npos) << ended.err;
        std::map<std::string, std::string> expected = before, expectedElsewhere = beforeElsewhere;
        EXPECT_EQ(ts::readText(out), "");
        // The redirection's file was emptied by the "shell", not by the tool.
        if (c.stdoutFile == dir + "/frames.tsv") expected["frames.tsv"] = "";
        if (!c.stdoutFile.empty() && c.stdoutFile.rfind(e, 0) == 0) expectedElsewhere["t"] = "";
        EXPECT_EQ(filesIn(dir), expected);
        EXPECT_EQ(filesIn(e), expectedElsewhere);
        if (c.stdoutFile == dir + "/frames.tsv") ts::writeText(dir + "/frames.tsv", before.at("frames.tsv"));
    }

    // A folder the run made for a refused command is gone again.
    const std::string fresh = e + "/new/out";
    const ts::Result r = ts::run({capture, "--trace", fresh + "/frames.tsv", "--out", fresh, "0.05"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(ts::fileExists(e + "/new"));

    // Devices are no files to overwrite: one may take several outputs.
    const ts::Result devices = ts::run({capture, "--frames", "3", "--trace", "/dev/null", "--animation", "/dev/null",
                                        "--out", e + "/devices", "0.05"});
    EXPECT_EQ(devices.status, 0) << devices.err;
    EXPECT_EQ(ts::readTsv(e + "/devices/frames.tsv").rows.size(), 3u);
}

}  // namespace
