// The inside view's account of a frame, held against the capture tool's
// trace of the same run: the accesses it lists are the last lines of the
// trace's group for the frame, its counts those of frames.tsv, its lines
// the line probe's.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/probe.h"
#include "inside/frame_watch.h"
#include "inside/line_probe.h"
#include "inside/trace.h"
#include "platform/emu/emu.h"
#include "render/render.h"

namespace {

// A trace's groups: the lines under each header, without their indentation.
std::vector<std::vector<std::string>> groupsOf(std::FILE* file) {
    std::rewind(file);
    std::vector<std::vector<std::string>> groups;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.rfind("== ", 0) == 0) groups.emplace_back();
        else if (!groups.empty()) groups.back().push_back(text.substr(text.find_first_not_of(' ')));
    }
    return groups;
}

struct Stop {};

TEST(FrameWatch, ListsTheFramesLastAccessesAsTheTraceWritesThemAndCountsItsLines) {
    const emu::Session session({.logging = true});
    emu::Machine& m = session.machine();
    std::optional<inside::FrameWatch> watch;
    watch.emplace(m);
    std::FILE* traced = std::tmpfile();
    ASSERT_NE(traced, nullptr);
    inside::TraceWriter trace(traced);
    int polls = 0;
    std::vector<inside::Moment> moments;
    std::vector<emu::AccessCounts> counts;
    m.onKeyPoll = [&] {
        ++polls;
        m.setMouse(330 + 7 * polls, 100 - polls, 0);
        if (polls >= 2) moments.push_back(watch->moment(m));
        // The trace's group of the same log.
        const ProgramState program = readProgramState();
        trace.group("frame", m.log, inside::PageLayout{program.bytesPerLine, program.pageBytes}, m);
        counts.push_back(emu::countAccesses(m.log));
        if (polls == 4) throw Stop{};
        watch->begin(m, polls);
        m.clearLog();
    };
    static char name[] = "zol3d", step[] = "0.05";
    char* argv[] = {name, step, nullptr};
    EXPECT_THROW(programMain(2, argv), Stop);
    m.onKeyPoll = nullptr;
    std::fflush(traced);
    const std::vector<std::vector<std::string>> groups = groupsOf(traced);
    std::fclose(traced);

    ASSERT_EQ(moments.size(), 3u);
    ASSERT_EQ(groups.size(), 4u);
    for (size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(i);
        const inside::Moment& moment = moments[i];
        const std::vector<std::string>& group = groups[i + 1];
        EXPECT_EQ(moment.frame, static_cast<int>(i + 1));
        EXPECT_EQ(moment.linesDrawn, logoSegmentCount);
        EXPECT_EQ(moment.retraces, 1u);
        EXPECT_EQ(moment.counts, counts[i + 1]);
        ASSERT_EQ(moment.trace.size(), inside::traceLines);
        ASSERT_GE(group.size(), inside::traceLines);
        EXPECT_EQ(moment.trace, std::vector<std::string>(group.end() - inside::traceLines, group.end()));
    }
}

}  // namespace
