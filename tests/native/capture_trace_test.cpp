// The trace of a known run, read line by line: the mode set, the first
// entries of the palette, the first line's Map Mask writes and stores, a
// flip, a frame's header and the exit sequence; and its counts as frames.tsv
// gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/end_screen.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string capture = ZOL3D_CAPTURE;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Text as the trace quotes it: CR and LF as \r and \n, a quote and a
// backslash after a backslash.
std::string quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out;
}

// The block's lines follow one another in the trace, from the first place
// where its first line stands.
void expectBlock(const std::vector<std::string>& trace, const std::vector<std::string>& block) {
    const auto at = std::find(trace.begin(), trace.end(), block.front());
    ASSERT_NE(at, trace.end()) << "no line \"" << block.front() << "\"";
    const size_t from = static_cast<size_t>(at - trace.begin());
    const size_t n = std::min(block.size(), trace.size() - from);
    EXPECT_EQ(std::vector<std::string>(trace.begin() + from, trace.begin() + from + n), block);
}

struct TracedRun {
    ts::Result result;
    std::vector<std::string> trace;
    ts::Table table;
};

// Two frames: the pointer moves right and up before the second, and a key
// waits at the third poll; the final key comes at frame 4.
TracedRun tracedRun() {
    TracedRun r;
    const std::string dir = ts::makeTempDir("trace");
    ts::writeText(dir + "/script.txt", "2 mouse 600 20\n3 key\n4 key\n");
    r.result = ts::run({capture, "--frames", "5", "--input", dir + "/script.txt", "--trace", dir + "/run.trace",
                        "--out", dir, "0.05"},
                       {{}, {"COMSPEC"}});
    r.trace = lines(ts::readText(dir + "/run.trace"));
    r.table = ts::readTsv(dir + "/frames.tsv");
    return r;
}

TEST(CaptureTrace, GoldenLines) {
    const TracedRun r = tracedRun();
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_FALSE(r.trace.empty());

    {
        SCOPED_TRACE("the mode set");
        EXPECT_EQ(r.trace.front(), "== start-up");
        expectBlock(r.trace, {
            "== start-up",
            "  int 33h reset mouse: AX = FFFFh (driver present)",
            "  int 10h display combination: AL = 1Ah, active display 08h (VGA, colour)",
            "  out 3C4h Sequencer 02h Map Mask = 0Fh (planes 0-3)",
            "  in 3DAh Input Status 1, 802 reads, the last = 01h (blanking)",
            "  fill 65535 words of 0000h from 0000h (text mode: reaches no plane)",
            "  int 10h set video mode 13h (320 x 200, 256 colours)",
            "  out 3C4h Sequencer 04h Memory Mode = 06h (chain-4 off, odd/even off, extended memory)",
            "  out 3C4h Sequencer 00h Reset = 01h (synchronous reset)",
            "  out 3C4h Sequencer 00h Reset = 03h (running)",
            "  out 3D4h CRTC index = 11h Vertical Retrace End",
            "  in 3D5h CRTC 11h Vertical Retrace End = 8Eh (registers 00h-07h protected)",
            "  out 3D5h CRTC 11h Vertical Retrace End = 0Eh (registers 00h-07h writable)",
            "  out 3D4h CRTC 14h Underline Location = 00h (doubleword addressing off)",
            "  out 3D4h CRTC 17h Mode Control = E3h (byte addressing)",
            "  out 3C4h Sequencer 02h Map Mask = 0Fh (planes 0-3)",
            "  fill 32768 words of 0000h from 0000h to FFFFh: page 0 row 0 to row 8 after the pages (planes 0-3)",
            "  out 3D4h CRTC index = 13h Offset",
            "  out 3D5h CRTC 13h Offset = 2Dh (90 bytes a line)",
        });
    }
    {
        SCOPED_TRACE("the palette's first entries, counting down from 66");
        expectBlock(r.trace, {
            "  cli",
            "  out 3C8h DAC write index = 42h (entry 66)",
            "  out 3C9h DAC data = 42h (entry 66 red)",
            "  out 3C9h DAC data = 42h (entry 66 green)",
            "  out 3C9h DAC data = 42h (entry 66 blue)",
            "  out 3C8h DAC write index = 41h (entry 65)",
            "  out 3C9h DAC data = 41h (entry 65 red)",
            "  out 3C9h DAC data = 41h (entry 65 green)",
            "  out 3C9h DAC data = 41h (entry 65 blue)",
            "  out 3C8h DAC write index = 40h (entry 64)",
        });
        expectBlock(r.trace, {
            "  out 3C8h DAC write index = 01h (entry 1)",
            "  out 3C9h DAC data = 01h (entry 1 red)",
            "  out 3C9h DAC data = 01h (entry 1 green)",
            "  out 3C9h DAC data = 01h (entry 1 blue)",
            "  sti",
            "== frame 1: visible page 1 (7E90h), angles 5.733190 6.283190 5.797780, viewDistance 500",
        });
    }

    // The first segment, from (99, 59) to (132, 64) of page 1 in colour 33:
    // six runs of 4, 6, 7, 7, 6 and 4 pixels, each byte's planes set first.
    {
        SCOPED_TRACE("the first line of frame 1");
        expectBlock(r.trace, {
            "== frame 1: visible page 1 (7E90h), angles 5.733190 6.283190 5.797780, viewDistance 500",
            "  int 16h key waiting: no",
            "  int 33h mouse status: x 320, y 100, buttons 0 (none)",
            "  out 3C4h Sequencer 02h Map Mask = 0Fh (planes 0-3)",
            "  fill 8000 dwords of 00000000h from 7E90h to FB8Fh: page 1 rows 0-355 (planes 0-3)",
            "  out 3C4h Sequencer 02h Map Mask = 88h (plane 3)",
            "  store byte at 9366h = 21h: page 1 row 59, x 99 (plane 3)",
            "  out 3C4h Sequencer 02h Map Mask = 77h (planes 0, 1, 2)",
            "  store byte at 9367h = 21h: page 1 row 59, x 100-102 (planes 0, 1, 2)",
            "  out 3C4h Sequencer 02h Map Mask = 88h (plane 3)",
            "  store byte at 93C1h = 21h: page 1 row 60, x 103 (plane 3)",
            "  out 3C4h Sequencer 02h Map Mask = FFh (planes 0-3)",
            "  store byte at 93C2h = 21h: page 1 row 60, x 104-107 (planes 0-3)",
            "  out 3C4h Sequencer 02h Map Mask = 11h (plane 0)",
            "  store byte at 93C3h = 21h: page 1 row 60, x 108 (plane 0)",
            "  out 3C4h Sequencer 02h Map Mask = EEh (planes 1, 2, 3)",
            "  store byte at 941Dh = 21h: page 1 row 61, x 109-111 (planes 1, 2, 3)",
            "  out 3C4h Sequencer 02h Map Mask = FFh (planes 0-3)",
            "  store byte at 941Eh = 21h: page 1 row 61, x 112-115 (planes 0-3)",
            "  out 3C4h Sequencer 02h Map Mask = FFh (planes 0-3)",
            "  store byte at 9479h = 21h: page 1 row 62, x 116-119 (planes 0-3)",
            "  out 3C4h Sequencer 02h Map Mask = 77h (planes 0, 1, 2)",
            "  store byte at 947Ah = 21h: page 1 row 62, x 120-122 (planes 0, 1, 2)",
            "  out 3C4h Sequencer 02h Map Mask = 88h (plane 3)",
            "  store byte at 94D4h = 21h: page 1 row 63, x 123 (plane 3)",
            "  out 3C4h Sequencer 02h Map Mask = FFh (planes 0-3)",
            "  store byte at 94D5h = 21h: page 1 row 63, x 124-127 (planes 0-3)",
            "  out 3C4h Sequencer 02h Map Mask = 11h (plane 0)",
            "  store byte at 94D6h = 21h: page 1 row 63, x 128 (plane 0)",
            "  out 3C4h Sequencer 02h Map Mask = EEh (planes 1, 2, 3)",
            "  store byte at 9530h = 21h: page 1 row 64, x 129-131 (planes 1, 2, 3)",
            "  out 3C4h Sequencer 02h Map Mask = 11h (plane 0)",
            "  store byte at 9531h = 21h: page 1 row 64, x 132 (plane 0)",
        });
    }

    // Frame 1 shows page 1: its start address, the wait for the retrace and
    // the pel pan. Frame 2 is one step right and one up of frame 1.
    {
        SCOPED_TRACE("the flip of frame 1");
        expectBlock(r.trace, {
            "  out 3D4h CRTC 0Dh Start Address Low = 90h",
            "  out 3D4h CRTC 0Ch Start Address High = 7Eh (start address 7E90h)",
            "  sti",
            "  in 3DAh Input Status 1, 801 reads, the last = 01h (blanking)",
            "  cli",
            "  out 3C0h Attribute index = 33h: 13h Horizontal PEL Panning, display on",
            "  out 3C0h Attribute 13h Horizontal PEL Panning = 00h (pan 0 pixels)",
            "  sti",
            "== frame 2: visible page 0 (0000h), angles 5.783190 6.283190 5.847780, viewDistance 500",
            "  int 16h key waiting: no",
            "  int 33h mouse status: x 600, y 20, buttons 0 (none)",
        });
    }
    const auto flip = std::find(r.trace.begin(), r.trace.end(), "  out 3D4h CRTC 0Dh Start Address Low = 90h");
    ASSERT_GE(flip - r.trace.begin(), 2);
    EXPECT_EQ(*(flip - 2), "  in 3DAh Input Status 1 = 00h (display active)");
    EXPECT_EQ(*(flip - 1), "  cli");

    {
        SCOPED_TRACE("the exit sequence: the emulated DOS's interpreter runs ZOL.COM");
        // ZOL.COM's note, written and put on the screen from the top; the
        // cursor set where the end screen has the final key's echo, and
        // after the echo where the end screen has it.
        const ts::EndScreen& end = ts::EndScreen::expected();
        const ts::EndScreen::Rows screen = end.rows({{"key", " "}, {"then", ""}});
        ASSERT_EQ(screen.error, "");
        auto at = [](int row, int column) {
            return "row " + std::to_string(row) + ", column " + std::to_string(column);
        };
        const std::string note = end.written("note");
        const std::string bytes = std::to_string(note.size());
        const ts::EndScreen::Place key = screen.places.at("key");
        expectBlock(r.trace,
                    {
                        "== frame 3: a key is waiting, the exit sequence up to its key wait",
                        "  int 16h key waiting: yes",
                        "  int 10h set video mode 03h (80 x 25 text)",
                        "  environment look-up: set",
                        "  int 21h switch character: '/'",
                        "  int 21h load and execute \"C:\\COMMAND.COM\" with \"/c ZOL.COM\" (length byte 10): ran, "
                        "return code 0",
                        "  (run by the interpreter, level 1) int 21h load and execute \"C:\\ZOL.COM\" with \"\" "
                        "(length byte 0): ran, "
                        "return code 0",
                        "  int 21h write to handle 1 (standard output), " + bytes + " bytes: \"" + quoted(note) + "\"",
                        "  int 10h teletype, " + bytes + " characters \"" + quoted(note) + "\", cursor at " +
                            at(screen.places.at("note").row + static_cast<int>(end.lines("note").size()), 0),
                        "  int 21h terminate: code 0",
                        "  int 10h set cursor: page 0, " + at(key.row, key.column),
                        "== frame 3: text mode, the final key wait",
                        "== frame 4: text mode, the final key wait",
                        "== the final key, the end",
                        "  int 10h teletype \" \", cursor at " + at(end.cursorRow, end.cursorColumn),
                        "  int 21h flush and read key: 20h ' '",
                        "  int 21h terminate: code 0",
                    });
    }
    EXPECT_EQ(r.trace.back(), "  int 21h terminate: code 0");
}

TEST(CaptureTrace, EveryAccessOfAFrameOnALineOfItsOwn) {
    const TracedRun r = tracedRun();
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.table.rows.size(), 4u);
    // Each frame's port writes, stores and fills, as frames.tsv counts them.
    for (size_t k = 0; k < r.table.rows.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const std::string header = "== frame " + std::to_string(k + 1) + ":";
        auto at = std::find_if(r.trace.begin(), r.trace.end(), [&](const std::string& l) { return l.rfind(header, 0) == 0; });
        ASSERT_NE(at, r.trace.end());
        long outs = 0, stores = 0, fills = 0;
        for (++at; at != r.trace.end() && at->rfind("==", 0) != 0; ++at) {
            outs += at->rfind("  out ", 0) == 0;
            stores += at->rfind("  store ", 0) == 0;
            fills += at->rfind("  fill ", 0) == 0;
        }
        EXPECT_EQ(outs, std::stol(r.table.cell(k, "portWrites")));
        EXPECT_EQ(stores, std::stol(r.table.cell(k, "stores")));
        EXPECT_EQ(fills, std::stol(r.table.cell(k, "fills")));
    }
    // The same run gives the same trace, line for line.
    EXPECT_EQ(tracedRun().trace, r.trace);
}

TEST(CaptureTrace, AFileThatCannotBeWrittenIsAnError) {
    const std::string dir = ts::makeTempDir("notrace");
    const ts::Result r = ts::run({capture, "--trace", dir + "/missing/run.trace", "--out", dir, "0.05"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the trace"), std::string::npos) << r.err;
    // Writes that fail on the way are noticed too, not only at the end.
    const ts::Result full = ts::run({capture, "--frames", "20", "--trace", "/dev/full", "--out", dir, "0.05"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write the trace /dev/full"), std::string::npos) << full.err;
    const ts::Result noValue = ts::run({capture, "--out", dir, "--trace"});
    EXPECT_EQ(noValue.status, 2);
    EXPECT_NE(noValue.err.find("--trace needs a file"), std::string::npos) << noValue.err;
}

}  // namespace
