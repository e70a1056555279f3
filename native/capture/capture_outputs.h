// The files a capture run writes: frames.tsv, the trace, the animation and
// the pictures. Each is checked and opened before anything is written or
// removed; none is opened through a symbolic link at its own name, and none
// is written into unless the run created it or it is the user's own earlier
// file of that name, which the run replaces.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "native/capture/capture_options.h"

namespace native {

// frame-NNNN.png, frame-NNNN.pgm and memory-NNNN.png (four digits or more):
// the names the tool gives its pictures.
bool isPictureName(const std::string& name);

// Why the outputs cannot be used, with the tool's exit status for it: 2 when
// the command line names one file for two outputs (or for a file the run
// writes itself), 1 when an output cannot be written. Status 0: no error.
struct OutputError {
    int status = 0;
    std::string message;
};

// One of the files written as a stream: frames.tsv, the trace or the
// animation.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return fd_ >= 0 || stream_; }
    // The file in messages: "the trace PATH", or frames.tsv's path.
    const std::string& title() const { return title_; }
    // frames.tsv and the trace as stdio streams (the animation: null).
    std::FILE* stream() const { return stream_; }
    // The descriptor, for a writer that closes it itself (giflib's).
    int release();
    // False once a write to the stream failed; error() then says why.
    bool check();
    // Flushes and closes the stream: false, with error(), if any write failed.
    bool close();
    const std::string& error() const { return error_; }

private:
    friend class CaptureOutputs;
    bool fail(const std::string& reason);
    bool openStream();
    bool openDescriptor(int n);
    bool locate(const std::string& path);
    bool openAt();
    bool sameLocation(const OutputFile& other) const;

    std::string title_;
    std::string path_;
    bool byDescriptor_ = false;  // a name of the tool's own descriptor: /dev/stdout, /dev/fd/N
    int dir_ = -1;               // the folder that holds it, and its name there
    struct stat dirStat_{};
    std::string name_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    struct stat stat_{};         // of the file opened
    bool created_ = false;       // made by this run, and removed again if the run does not begin
    bool replaced_ = false;      // the user's earlier file, emptied when the run begins
    std::string error_;
};

class CaptureOutputs {
public:
    CaptureOutputs() = default;
    ~CaptureOutputs();
    CaptureOutputs(const CaptureOutputs&) = delete;
    CaptureOutputs& operator=(const CaptureOutputs&) = delete;

    // Makes DIR when it is missing, checks every output and opens frames.tsv
    // and the trace and animation asked for. Nothing that was there is
    // changed yet; on an error the files and folders made here are removed.
    OutputError open(const CaptureOptions& options);
    // Removes the pictures an earlier run left in DIR and empties the files
    // being replaced: from here on the run writes.
    OutputError begin();
    // The picture NAME in DIR, a file made for it (never one that was
    // there), written by write; false with the message in error.
    bool writePicture(const std::string& name, const std::function<bool(std::FILE*)>& write, std::string& error);
    // Closes frames.tsv and the trace: the first error, or empty.
    std::string close();

    OutputFile table;      // DIR/frames.tsv
    OutputFile trace;      // --trace, when given
    OutputFile animation;  // --animation, when given

private:
    OutputError refuse(int status, const std::string& message);
    OutputError openFolder(const std::string& path);
    OutputError checkCollisions() const;
    OutputError checkSameFiles() const;
    OutputError findStalePictures();

    std::string dirPath_;
    int dir_ = -1;
    struct stat dirStat_{};
    std::vector<std::string> madeFolders_;  // by open, the deepest first
    std::vector<std::string> stale_;        // the earlier pictures in DIR
};

}  // namespace native
