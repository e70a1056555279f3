// zol3d-capture: runs the program on the emulated PC with the virtual clock
// and no window, feeds it a scripted mouse and keyboard, and writes what the
// screen showed after each page flip (capture_run.h), then the summary.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "native/capture/capture_options.h"
#include "native/capture/capture_outputs.h"
#include "native/capture/capture_run.h"
#include "native/capture/capture_summary.h"
#include "native/host/process.h"
#include "native/script/script_reader.h"

namespace {

// A line on standard error; the status to end with.
int complain(int status, const std::string& message) {
    std::fprintf(stderr, "zol3d-capture: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    native::ensureStandardDescriptors();
    // A pipe whose reader has gone (standard output, the trace, the
    // animation) fails the write, which ends the tool with a message.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const native::ParsedCommandLine cl = native::parseCaptureCommandLine(args);
    if (!cl.ok) {
        std::fprintf(stderr, "zol3d-capture: %s\nTry 'zol3d-capture --help' for more information.\n", cl.error.c_str());
        return 2;
    }
    if (cl.help) return native::printOnStandardOutput("zol3d-capture", native::captureUsage());
    if (cl.version)
        return native::printOnStandardOutput("zol3d-capture", "zol3d-capture " ZOL_VERSION "\n" ZOL_LICENCE "\n");
    const native::CaptureOptions& options = cl.options;

    native::ParsedScript parsed;
    if (std::string error; !options.inputScript.empty() && !native::readScriptFile(options.inputScript, parsed, error))
        return complain(2, options.inputScript + ": " + error);

    native::CaptureOutputs outputs;
    if (const native::OutputError e = outputs.open(options); e.status) return complain(e.status, e.message);
    if (const native::OutputError e = outputs.begin(); e.status) return complain(e.status, e.message);

    native::Capture capture(options, native::ScriptSchedule(std::move(parsed.commands), std::move(parsed.keys)),
                            outputs);
    if (!capture.run()) return complain(1, capture.failure());
    if (!native::printSummary(capture.outcome(), emu::machine()))
        return complain(1, std::string("cannot write the summary to standard output: ") + std::strerror(errno));
    return 0;
}
