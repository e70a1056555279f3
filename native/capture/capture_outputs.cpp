#include "native/capture/capture_outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace native {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// /dev/stdout, /dev/stderr and /dev/fd/N name the tool's own descriptors
// (a pipe, a shell's redirection or process substitution): N, or -1 for
// any other path.
int descriptorNamed(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const std::string_view prefix = "/dev/fd/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return -1;
    const char* first = path.data() + prefix.size();
    const char* last = path.data() + path.size();
    int n = -1;
    const auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last ? n : -1;
}

}  // namespace

bool isPictureName(const std::string& name) {
    auto numbered = [&](const std::string& prefix, const char* extension) {
        if (name.size() < prefix.size() + 4 + 4 || name.compare(0, prefix.size(), prefix) != 0) return false;
        const size_t dot = name.size() - 4;
        if (name.compare(dot, 4, extension) != 0) return false;
        for (size_t i = prefix.size(); i < dot; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    return numbered("frame-", ".png") || numbered("frame-", ".pgm") || numbered("memory-", ".png") ||
           numbered("inside-", ".png") || numbered("inside-planes-", ".png");
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    if (dir_ >= 0) ::close(dir_);
}

bool OutputFile::fail(const std::string& reason) {
    if (error_.empty()) error_ = "cannot write " + title_ + ": " + reason;
    return false;
}

bool OutputFile::openStream() {
    stream_ = fdopen(fd_, "w");
    return stream_ || fail(std::strerror(errno));
}

int OutputFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool OutputFile::check() {
    // The failed write's errno: the check comes right after the writes.
    if (stream_ && std::ferror(stream_)) fail(std::strerror(errno != 0 ? errno : EIO));
    return error_.empty();
}

bool OutputFile::close() {
    if (!stream_) return error_.empty();
    const bool flushed = std::fflush(stream_) == 0;
    check();
    if (std::fclose(stream_) != 0 && flushed) fail(std::strerror(errno));
    stream_ = nullptr;
    fd_ = -1;
    return error_.empty();
}

// A descriptor the tool was given, written as it stands: no name is looked
// up, so there is no link to follow.
bool OutputFile::openDescriptor(int n) {
    byDescriptor_ = true;
    const int flags = fcntl(n, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return fail(std::strerror(EBADF));
    fd_ = fcntl(n, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0 || fstat(fd_, &stat_) != 0) return fail(std::strerror(errno));
    return true;
}

// The folder that holds path and the name there, without opening the file.
bool OutputFile::locate(const std::string& path) {
    const std::filesystem::path p(path);
    name_ = p.filename().string();
    if (name_.empty() || name_ == "." || name_ == "..") return fail(std::strerror(EISDIR));
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    dir_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0 || fstat(dir_, &dirStat_) != 0) return fail(std::strerror(errno));
    return true;
}

// Opens the file at its name: made new when there is none (and never over
// one that appears meanwhile), otherwise opened as it is, never through a
// symbolic link. A regular file that is there must be the user's own with
// no other name, for it is emptied when the run begins; a pipe or a device
// is written as it is.
bool OutputFile::openAt() {
    struct stat there{};
    const bool exists = fstatat(dir_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return fail(std::strerror(errno));
    const char* const symlink = "a symbolic link, which is not followed";
    if (exists && S_ISLNK(there.st_mode)) return fail(symlink);
    if (exists && S_ISDIR(there.st_mode)) return fail(std::strerror(EISDIR));
    const int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL);
    fd_ = openat(dir_, name_.c_str(), flags, 0666);
    if (fd_ < 0) return fail(errno == ELOOP ? symlink : std::strerror(errno));
    created_ = !exists;
    if (fstat(fd_, &stat_) != 0) return fail(std::strerror(errno));
    if (S_ISREG(stat_.st_mode) && !created_) {
        if (stat_.st_uid != geteuid()) return fail("the file there is another user's");
        if (stat_.st_nlink != 1)
            return fail("the file there has other names (hard links), which would change with it");
        replaced_ = true;
    }
    return true;
}

bool OutputFile::sameLocation(const OutputFile& other) const {
    return dir_ >= 0 && other.dir_ >= 0 && sameFile(dirStat_, other.dirStat_) && name_ == other.name_;
}

CaptureOutputs::~CaptureOutputs() {
    if (dir_ >= 0) ::close(dir_);
}

// Gives back what open made: the files it created (while they are still the
// ones it created) and the folders.
OutputError CaptureOutputs::refuse(int status, const std::string& message) {
    for (OutputFile* f : {&table, &trace, &animation}) {
        struct stat now{};
        if (f->created_ && fstatat(f->dir_, f->name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(now, f->stat_))
            unlinkat(f->dir_, f->name_.c_str(), 0);
        f->created_ = false;
    }
    for (const std::string& folder : madeFolders_) rmdir(folder.c_str());
    madeFolders_.clear();
    return {status, message};
}

// DIR, made when missing (its missing parents too), and open.
OutputError CaptureOutputs::openFolder(const std::string& path) {
    dirPath_ = path;
    std::error_code ec;
    struct stat s{};
    for (std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
         !ec && p.has_relative_path() && lstat(p.c_str(), &s) != 0 && errno == ENOENT; p = p.parent_path())
        madeFolders_.push_back(p.string());
    std::filesystem::create_directories(path, ec);
    if (ec) return refuse(1, "cannot make the directory " + path + ": " + ec.message());
    dir_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0 || fstat(dir_, &dirStat_) != 0)
        return refuse(1, "cannot open the directory " + path + ": " + std::strerror(errno));
    // The pictures are made there, and frames.tsv may be.
    if (faccessat(dir_, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return refuse(1, "cannot write in the directory " + path + ": " + std::strerror(errno));
    return {};
}

// Two outputs at one name, or one at a name the run writes in DIR. A
// device is no file to overwrite: /dev/null may take them all.
OutputError CaptureOutputs::checkCollisions() const {
    const OutputFile* files[] = {&trace, &animation, &table};
    auto device = [](const OutputFile& f) {
        struct stat s{};
        return fstatat(f.dir_, f.name_.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
               (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode));
    };
    for (size_t i = 0; i < std::size(files); ++i) {
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (files[i]->sameLocation(*files[j]) && !device(*files[i]))
                return {2, files[i]->title() + " and " + files[j]->title() + " are the same file"};
        if (files[i] != &table && files[i]->dir_ >= 0 && sameFile(files[i]->dirStat_, dirStat_) &&
            isPictureName(files[i]->name_))
            return {2, files[i]->title() + " has the name of a picture of the run in " + dirPath_ +
                           " (frame-, memory-, inside- and inside-planes-NNNN.png and frame-NNNN.pgm are the run's own there)"};
    }
    return {};
}

// The same, seen from the files opened: names that differ but reach one
// file (a second name of a descriptor, a folder of another spelling), and
// a file named that is also where standard output or error goes, at an
// offset of its own.
OutputError CaptureOutputs::checkSameFiles() const {
    const OutputFile* files[] = {&trace, &animation, &table};
    for (size_t i = 0; i < std::size(files); ++i) {
        const OutputFile& a = *files[i];
        if (a.fd_ < 0 || S_ISCHR(a.stat_.st_mode) || S_ISBLK(a.stat_.st_mode)) continue;
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (files[j]->fd_ >= 0 && sameFile(a.stat_, files[j]->stat_))
                return {2, a.title() + " and " + files[j]->title() + " are the same file"};
        if (a.byDescriptor_ || !S_ISREG(a.stat_.st_mode)) continue;
        for (const auto& [fd, what, name] : {std::tuple{1, "standard output", "/dev/stdout"},
                                              std::tuple{2, "standard error", "/dev/stderr"}}) {
            struct stat s{};
            if (fstat(fd, &s) == 0 && sameFile(s, a.stat_))
                return {2, a.title() + " and " + what + " are the same file" +
                               (&a != &table ? std::string(" (name it ") + name + " to write it there)" : "")};
        }
    }
    return {};
}

// The pictures an earlier run left in DIR, each one that this user may
// remove: in a folder with the sticky bit only one's own files (or any in
// one's own folder) can go.
OutputError CaptureOutputs::findStalePictures() {
    const int listing = fcntl(dir_, F_DUPFD_CLOEXEC, 0);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        return {1, "cannot read the directory " + dirPath_ + ": " + std::strerror(errno)};
    }
    const bool sticky = (dirStat_.st_mode & S_ISVTX) != 0;
    const uid_t user = geteuid();
    OutputError error;
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        struct stat s{};
        if (!isPictureName(name) || fstatat(dir_, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(s.st_mode))
            continue;
        if (sticky && user != 0 && user != dirStat_.st_uid && user != s.st_uid) {
            error = {1, "cannot remove the earlier picture " + (std::filesystem::path(dirPath_) / name).string() +
                            ": another user's, in a folder with the sticky bit"};
            break;
        }
        stale_.push_back(name);
        errno = 0;
    }
    if (!error.status && errno != 0)
        error = {1, "cannot read the directory " + dirPath_ + ": " + std::strerror(errno)};
    closedir(d);
    return error;
}

OutputError CaptureOutputs::open(const CaptureOptions& options) {
    table.title_ = (std::filesystem::path(options.outDir) / "frames.tsv").string();
    trace.title_ = "the trace " + options.tracePath;
    animation.title_ = "the animation " + options.animationPath;
    trace.path_ = options.tracePath;
    animation.path_ = options.animationPath;
    OutputFile* const named[] = {&trace, &animation};
    // The descriptors first, before this opens any of its own.
    for (OutputFile* f : named)
        if (const int n = descriptorNamed(f->path_); n >= 0 && !f->openDescriptor(n)) return {1, f->error()};
    if (OutputError e = openFolder(options.outDir); e.status) return e;
    table.name_ = "frames.tsv";
    table.dir_ = fcntl(dir_, F_DUPFD_CLOEXEC, 0);
    table.dirStat_ = dirStat_;
    if (table.dir_ < 0) return refuse(1, "cannot open the directory " + dirPath_ + ": " + std::strerror(errno));
    for (OutputFile* f : named)
        if (!f->path_.empty() && !f->byDescriptor_ && !f->locate(f->path_)) return refuse(1, f->error());
    if (OutputError e = checkCollisions(); e.status) return refuse(e.status, e.message);
    for (OutputFile* f : {&table, &trace, &animation})
        if (f->dir_ >= 0 && !f->openAt()) return refuse(1, f->error());
    if (OutputError e = checkSameFiles(); e.status) return refuse(e.status, e.message);
    if (OutputError e = findStalePictures(); e.status) return refuse(e.status, e.message);
    for (OutputFile* f : {&table, &trace})
        if (f->fd_ >= 0 && !f->openStream()) return refuse(1, f->error());
    return {};
}

OutputError CaptureOutputs::begin() {
    madeFolders_.clear();  // the run's now, whatever comes
    for (OutputFile* f : {&table, &trace, &animation}) f->created_ = false;
    for (const std::string& name : stale_)
        if (unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT)
            return {1, "cannot remove the earlier picture " + (std::filesystem::path(dirPath_) / name).string() +
                           ": " + std::strerror(errno)};
    for (OutputFile* f : {&table, &trace, &animation})
        if (f->replaced_ && ftruncate(f->fd_, 0) != 0)
            return {1, "cannot empty " + f->title() + ": " + std::strerror(errno)};
    return {};
}

bool CaptureOutputs::writePicture(const std::string& name, const std::function<bool(std::FILE*)>& write,
                                  std::string& error) {
    const std::string path = (std::filesystem::path(dirPath_) / name).string();
    const int fd = openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    std::FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    errno = 0;
    const bool written = write(f);
    const int writeError = errno;
    if (std::fclose(f) != 0 || !written) {
        error = "cannot write " + path + ": " + std::strerror(writeError != 0 ? writeError : EIO);
        return false;
    }
    return true;
}

std::string CaptureOutputs::close() {
    std::string failure;
    for (OutputFile* f : {&table, &trace})
        if (!f->close() && failure.empty()) failure = f->error();
    return failure;
}

}  // namespace native
