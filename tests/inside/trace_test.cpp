// The trace's lines for single accesses: each register named by its index as
// the decoder follows it, each store placed in its page, row and columns,
// each service call with its arguments, and the notes of what is not modelled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inside/trace.h"
#include "platform/vga_registers.h"

namespace {

using emu::Event;
using emu::Unmodelled;
using namespace vgaregs;

// The program's layout: 90 bytes a line, pages of 360 lines.
const inside::PageLayout twoPages{90, 32400};

// One event and the text it must decode to. A table of these is a script, not a set of independent
// cases: what a step prints can depend on the index, mask or mode that an earlier step left
// behind, so moving, adding or removing a step can change the lines expected further down.
struct Step {
    // For a read, the event carries the value the port gave back, and it may also carry a count of
    // folded reads; a count of 1 must print like a plain read.
    Event event;
    // Points at a string literal, so nothing here owns memory. It holds the bare line, without the
    // leading spaces that the writer's output shows.
    const char* line;
};

// Runs the steps through one decoder, in order, from power-on.
void expectLines(const std::vector<Step>& steps, const inside::PageLayout& layout = twoPages,
                 const emu::MachineState& machine = {}) {
    // A single decoder serves the whole table, while each call to this helper starts a new one. A
    // second table in the same test therefore begins in text mode again and has to repeat the mode
    // set before its stores can land in a plane.
    inside::TraceDecoder decoder;
    // A mismatch is reported with the event's own description and the loop carries on. After a
    // failure, look at the first one reported: a decoder that went astray there may get the
    // following steps wrong too.
    for (const Step& s : steps) EXPECT_EQ(decoder.describe(s.event, layout, machine), s.line) << describe(s.event);
}

// Covers both ways to reach an indexed register: a word that brings index and value together, and
// a byte to the index port followed by bytes to the data port. Flag texts come from single bits:
// mask 55h has 0101 in its low four bits, so planes 0 and 2, while F0h has none of them set.
// Offset 2Dh is 45 words, hence 90 bytes a line.
TEST(TraceLines, SequencerAndCrtcByIndexAndByWord) {
    // The low half of the start address has to come before the high half, because the combined
    // address is printed on the high half's line: 90h is remembered, then 7Eh completes 7E90h,
    // which is 32400. In the other order that line would lack the 90h.
    expectLines({
        {Event::outWord(sequencerIndexPort, setting(seqMapMask, 0x0F)), "out 3C4h Sequencer 02h Map Mask = 0Fh (planes 0-3)"},
        {Event::outWord(sequencerIndexPort, setting(seqMapMask, 0x55)), "out 3C4h Sequencer 02h Map Mask = 55h (planes 0, 2)"},
        {Event::outWord(sequencerIndexPort, setting(seqMapMask, 0xF0)), "out 3C4h Sequencer 02h Map Mask = F0h (no plane)"},
        {Event::outWord(sequencerIndexPort, setting(seqMemoryMode, 0x06)),
         "out 3C4h Sequencer 04h Memory Mode = 06h (chain-4 off, odd/even off, extended memory)"},
        {Event::outWord(sequencerIndexPort, setting(seqMemoryMode, 0x0E)),
         "out 3C4h Sequencer 04h Memory Mode = 0Eh (chain-4 on, odd/even off, extended memory)"},
        {Event::outWord(sequencerIndexPort, setting(seqReset, 0x01)), "out 3C4h Sequencer 00h Reset = 01h (synchronous reset)"},
        {Event::outWord(sequencerIndexPort, setting(seqReset, 0x02)), "out 3C4h Sequencer 00h Reset = 02h (asynchronous reset)"},
        {Event::outWord(sequencerIndexPort, setting(seqReset, 0x03)), "out 3C4h Sequencer 00h Reset = 03h (running)"},
        // A byte write to the index port chooses what the data port reaches.
        {Event::outByte(sequencerIndexPort, seqMapMask), "out 3C4h Sequencer index = 02h Map Mask"},
        {Event::outByte(sequencerDataPort, 0x04), "out 3C5h Sequencer 02h Map Mask = 04h (plane 2)"},
        {Event::outByte(sequencerIndexPort, 0x07), "out 3C4h Sequencer index = 07h"},
        {Event::outByte(sequencerDataPort, 0x04), "out 3C5h Sequencer 07h = 04h"},
        {Event::outByte(crtcIndexPort, crtcVerticalRetraceEnd), "out 3D4h CRTC index = 11h Vertical Retrace End"},
        {Event::inByte(crtcDataPort, 0x8E), "in 3D5h CRTC 11h Vertical Retrace End = 8Eh (registers 00h-07h protected)"},
        {Event::outByte(crtcDataPort, 0x0E), "out 3D5h CRTC 11h Vertical Retrace End = 0Eh (registers 00h-07h writable)"},
        {Event::outWord(crtcIndexPort, setting(crtcUnderlineLocation, 0x40)),
         "out 3D4h CRTC 14h Underline Location = 40h (doubleword addressing on)"},
        {Event::outWord(crtcIndexPort, setting(crtcModeControl, 0xA3)), "out 3D4h CRTC 17h Mode Control = A3h (word addressing)"},
        {Event::outWord(crtcIndexPort, setting(crtcOffset, 0x2D)), "out 3D4h CRTC 13h Offset = 2Dh (90 bytes a line)"},
        // The start address as the two halves leave it.
        {Event::outWord(crtcIndexPort, setting(crtcStartAddressLow, 0x90)), "out 3D4h CRTC 0Dh Start Address Low = 90h"},
        {Event::outWord(crtcIndexPort, setting(crtcStartAddressHigh, 0x7E)),
         "out 3D4h CRTC 0Ch Start Address High = 7Eh (start address 7E90h)"},
        {Event::outWord(crtcIndexPort, setting(0x05, 0x81)), "out 3D4h CRTC 05h = 81h"},
        // The index stays where the word write left it.
        {Event::outByte(crtcDataPort, 0x80), "out 3D5h CRTC 05h = 80h"},
    });
}

// The registers of the text mode by their names, the indices as the VGA's
// documentation gives them.
TEST(TraceLines, TextModeRegistersByName) {
    // Ports and values are plain numbers, so these expectations do not lean on the constants in
    // the register header. In a word the low byte is the index and the high byte the value: 4F01h
    // puts 4Fh into register 01h. For the attribute port, 30h is register 10h in the low five bits
    // plus bit 5, display on; the write after it is that register's data. The cursor location's
    // halves are not joined, unlike the start address.
    expectLines({
        {Event::outWord(0x3D4, 0x4F01), "out 3D4h CRTC 01h Horizontal Display End = 4Fh"},
        {Event::outWord(0x3D4, 0x0D0A), "out 3D4h CRTC 0Ah Cursor Start = 0Dh"},
        {Event::outWord(0x3D4, 0x0E0B), "out 3D4h CRTC 0Bh Cursor End = 0Eh"},
        {Event::outWord(0x3D4, 0x070E), "out 3D4h CRTC 0Eh Cursor Location High = 07h"},
        {Event::outWord(0x3D4, 0x800F), "out 3D4h CRTC 0Fh Cursor Location Low = 80h"},
        {Event::outWord(0x3D4, 0x8F12), "out 3D4h CRTC 12h Vertical Display End = 8Fh"},
        {Event::outWord(0x3D4, 0xFF18), "out 3D4h CRTC 18h Line Compare = FFh"},
        {Event::outWord(0x3D4, 0x4F09), "out 3D4h CRTC 09h Maximum Scan Line = 4Fh"},
        {Event::outWord(0x3C4, 0x0001), "out 3C4h Sequencer 01h Clocking Mode = 00h"},
        {Event::outWord(0x3C4, 0x0003), "out 3C4h Sequencer 03h Character Map Select = 00h"},
        {Event::outByte(0x3C0, 0x30), "out 3C0h Attribute index = 30h: 10h Mode Control, display on"},
        {Event::outByte(0x3C0, 0x0C), "out 3C0h Attribute 10h Mode Control = 0Ch"},
        {Event::outByte(0x3C0, 0x34), "out 3C0h Attribute index = 34h: 14h Colour Select, display on"},
        {Event::outByte(0x3C0, 0x00), "out 3C0h Attribute 14h Colour Select = 00h"},
    });
}

// The decoder follows the adapter's own rules where a program strays from
// what this one does: the index bits the Sequencer and the CRTC ignore, a
// word write to a port that is not an index port, a mode call the BIOS
// does not model.
TEST(TraceLines, FollowsTheAdaptersRules) {
    // The line keeps the index as written and adds the register it reaches. With three bits, 0Ah
    // becomes 02h and 0Ch becomes 04h; with five, 2Ch becomes 0Ch and 33h becomes 13h. The start
    // address reads 1200h because nothing in this table has written its low half. The word 2A01h
    // uses up entry 1's red, so the next data byte is green.
    expectLines({
        {Event::setVideoMode(biosGraphicsMode), "int 10h set video mode 13h (320 x 200, 256 colours)"},
        // Sequencer indices use three bits, the CRTC's five.
        {Event::outByte(0x3C4, 0x0A), "out 3C4h Sequencer index = 0Ah: 02h Map Mask"},
        {Event::outByte(0x3C5, 0x01), "out 3C5h Sequencer 02h Map Mask = 01h (plane 0)"},
        {Event::outWord(0x3C4, 0x060C), "out 3C4h Sequencer 0Ch: 04h Memory Mode = 06h (chain-4 off, odd/even off, "
                                        "extended memory)"},
        {Event::storeByte(0x0001, 0x21), "store byte at 0001h = 21h: page 0 row 0, x 4 (plane 0)"},
        {Event::outWord(0x3D4, 0x122C), "out 3D4h CRTC 2Ch: 0Ch Start Address High = 12h (start address 1200h)"},
        {Event::inByte(0x3D5, 0x12), "in 3D5h CRTC 0Ch Start Address High = 12h (start address 1200h)"},
        {Event::outByte(0x3D4, 0x33), "out 3D4h CRTC index = 33h: 13h Offset"},
        // A word to the DAC's write index: the index, then red of that entry.
        {Event::outWord(0x3C8, 0x2A01), "out 3C8h word = 2A01h"},
        {Event::outByte(0x3C9, 0x3F), "out 3C9h DAC data = 3Fh (entry 1 green)"},
        // Every mode call leaves the attribute flip-flop at its index, one
        // the BIOS does not model too.
        {Event::outByte(0x3C0, 0x33), "out 3C0h Attribute index = 33h: 13h Horizontal PEL Panning, display on"},
        {Event::setVideoMode(0x12), "int 10h set video mode 12h"},
        {Event::outByte(0x3C0, 0x31), "out 3C0h Attribute index = 31h: 11h Overscan Colour, display on"},
        // Reads of 3C0h and 3C1h leave it where it is.
        {Event::inByte(0x3C1, 0x00), "in 3C1h = 00h"},
        {Event::outByte(0x3C0, 0x02), "out 3C0h Attribute 11h Overscan Colour = 02h"},
    });
}

// Index and data share port 3C0h, so the same kind of write means different things by turns. After
// index 11h the next write would be data; the status read in between is what makes 33h an index
// again. Of the status bits, bit 3 (retrace) takes precedence over bit 0 (blanking): 09h has both
// and is called vertical retrace.
TEST(TraceLines, AttributeFlipFlopDacAndOtherPorts) {
    // The DAC steps count through red, green and blue and then move on, wrapping from entry 255 to
    // entry 0. A note on something not modelled is an event of its own, placed after the access it
    // concerns; it says "this port" without a number, so it only makes sense next to that access.
    expectLines({
        {Event::outByte(attributePort, 0x33), "out 3C0h Attribute index = 33h: 13h Horizontal PEL Panning, display on"},
        {Event::outByte(attributePort, 0x04), "out 3C0h Attribute 13h Horizontal PEL Panning = 04h (pan 2 pixels)"},
        {Event::outByte(attributePort, 0x11), "out 3C0h Attribute index = 11h: 11h Overscan Colour, display off"},
        // A read of Input Status 1 puts the flip-flop back to its index.
        {Event::inByte(inputStatus1Port, 0x09), "in 3DAh Input Status 1 = 09h (vertical retrace)"},
        {Event::outByte(attributePort, 0x33), "out 3C0h Attribute index = 33h: 13h Horizontal PEL Panning, display on"},
        {Event::outByte(attributePort, 0x00), "out 3C0h Attribute 13h Horizontal PEL Panning = 00h (pan 0 pixels)"},
        {Event::inByte(inputStatus1Port, 0x01, 802), "in 3DAh Input Status 1, 802 reads, the last = 01h (blanking)"},
        {Event::inByte(inputStatus1Port, 0x00, 1), "in 3DAh Input Status 1 = 00h (display active)"},
        // The DAC: an entry's three components, then the next entry.
        {Event::outByte(dacWriteIndexPort, 0xFF), "out 3C8h DAC write index = FFh (entry 255)"},
        {Event::outByte(dacDataPort, 0x3F), "out 3C9h DAC data = 3Fh (entry 255 red)"},
        {Event::outByte(dacDataPort, 0x20), "out 3C9h DAC data = 20h (entry 255 green)"},
        {Event::outByte(dacDataPort, 0x00), "out 3C9h DAC data = 00h (entry 255 blue)"},
        {Event::outByte(dacDataPort, 0x01), "out 3C9h DAC data = 01h (entry 0 red)"},
        {Event::outByte(dacReadIndexPort, 0x05), "out 3C7h DAC read index = 05h (entry 5)"},
        {Event::outByte(miscOutputWritePort, 0x63), "out 3C2h Miscellaneous Output = 63h"},
        {Event::outWord(graphicsIndexPort, 0x0105), "out 3CEh Graphics 05h = 01h"},
        {Event::unmodelled(Unmodelled::GraphicsController, graphicsIndexPort, 0x05),
         "not modelled: the Graphics Controller is absent: write modes, bit mask and the rest have no effect"},
        {Event::outByte(0x0080, 0x12), "out 080h = 12h"},
        {Event::unmodelled(Unmodelled::PortWrite, 0x0080, 0x12),
         "not modelled: nothing is attached to this port: the write is dropped"},
        {Event::inByte(0x0060, 0xFF, 3), "in 060h, 3 reads, the last = FFh"},
        {Event::unmodelled(Unmodelled::PortRead, 0x0060, 0xFF),
         "not modelled: nothing is attached to this port: the read gives FFh"},
        {Event::outWord(0x03C8, 0x2A01), "out 3C8h word = 2A01h"},
        {Event::disableInterrupts(), "cli"},
        {Event::enableInterrupts(), "sti"},
        {Event::unmodelled(Unmodelled::LineCompare, crtcDataPort, 0x10),
         "not modelled: the line compare changed: the scan-out shows no split screen"},
        {Event::unmodelled(Unmodelled::DacDirection, dacDataPort, 0x00),
         "not modelled: 3C9h against the direction of the last index write: this DAC keeps a read and a write "
         "position where a VGA keeps one"},
        {Event::setVideoMode(0x12), "int 10h set video mode 12h"},
        {Event::unmodelled(Unmodelled::VideoMode, 0, 0x12),
         "not modelled: only BIOS modes 03h and 13h are modelled: the call changes nothing"},
    });
}

// Placement is plain division: 7E8Ch is 32396, or 359 x 90 + 86, so row 359, byte 86. Planes 1 and
// 2 of bytes 86 to 89 give x 345, 346 and so on to 358. The later tables vary the layout: with a
// page size of 0 everything counts as page 0, so 64800 is row 720 there, and with no line length
// only the offset and planes are given.
TEST(TraceLines, StoresArePlacedInPageRowAndColumns) {
    // A fill's end decides its wording. 8000 dwords are 32000 bytes, so from 7E90h the last is
    // FB8Fh, in row 355 of page 1. 32768 words are 65536 bytes and just fit the window; 65535
    // words are 131070 bytes, so they go round it and no end is named. Each Map Mask step governs
    // the stores after it until the next mask write or mode call.
    expectLines({
        // In the text mode of power-on, stores reach no plane.
        {Event::storeByte(0x0000, 0x21), "store byte at 0000h = 21h (text mode: reaches no plane)"},
        {Event::setVideoMode(biosGraphicsMode), "int 10h set video mode 13h (320 x 200, 256 colours)"},
        // The mode leaves the Map Mask at all planes: a byte is four pixels.
        {Event::storeByte(0x0000, 0x21), "store byte at 0000h = 21h: page 0 row 0, x 0-3 (planes 0-3)"},
        {Event::outWord(sequencerIndexPort, setting(seqMapMask, 0x88)), "out 3C4h Sequencer 02h Map Mask = 88h (plane 3)"},
        // 9366h = 32400 + 59 x 90 + 24: page 1, row 59, byte 24, plane 3.
        {Event::storeByte(0x9366, 0x21), "store byte at 9366h = 21h: page 1 row 59, x 99 (plane 3)"},
        {Event::storeWord(0x005A, 0x2121), "store word at 005Ah = 2121h: page 0 row 1, x 3, 7 (plane 3)"},
        {Event::outWord(sequencerIndexPort, setting(seqMapMask, 0x06)), "out 3C4h Sequencer 02h Map Mask = 06h (planes 1, 2)"},
        {Event::storeDword(0x7E8C, 0x01020304), "store dword at 7E8Ch = 01020304h: page 0 row 359, x 345, 346, 349, 350, 353, 354, 357, 358 (planes 1, 2)"},
        // 64800 is where the two pages end.
        {Event::storeByte(0xFD20, 0x05), "store byte at FD20h = 05h: row 0 after the pages, x 1-2 (planes 1, 2)"},
        {Event::outWord(sequencerIndexPort, setting(seqMapMask, 0x0F)), "out 3C4h Sequencer 02h Map Mask = 0Fh (planes 0-3)"},
        {Event::fillDwords(0x7E90, 0, 8000), "fill 8000 dwords of 00000000h from 7E90h to FB8Fh: page 1 rows 0-355 (planes 0-3)"},
        {Event::fillWords(0x0000, 0, 32768),
         "fill 32768 words of 0000h from 0000h to FFFFh: page 0 row 0 to row 8 after the pages (planes 0-3)"},
        {Event::fillWords(0x7E80, 0, 16), "fill 16 words of 0000h from 7E80h to 7E9Fh: page 0 row 359 to page 1 row 0 (planes 0-3)"},
        {Event::fillWords(0x0000, 0, 65535), "fill 65535 words of 0000h from 0000h: the whole window, wrapping at FFFFh (planes 0-3)"},
        {Event::fillDwords(0x1000, 0, 0), "fill 0 dwords of 00000000h from 1000h (nothing stored)"},
        {Event::setVideoMode(biosTextMode), "int 10h set video mode 03h (80 x 25 text)"},
        {Event::storeByte(0x0000, 0x21), "store byte at 0000h = 21h (text mode: reaches no plane)"},
    });

    // One page, as after the mode set and before double buffering.
    expectLines({
        {Event::setVideoMode(biosGraphicsMode), "int 10h set video mode 13h (320 x 200, 256 colours)"},
        {Event::storeByte(0xFD20, 0x05), "store byte at FD20h = 05h: page 0 row 720, x 0-3 (planes 0-3)"},
    }, inside::PageLayout{90, 0});
    // No logical screen yet: offsets only.
    expectLines({
        {Event::setVideoMode(biosGraphicsMode), "int 10h set video mode 13h (320 x 200, 256 colours)"},
        {Event::storeByte(0x1234, 0x05), "store byte at 1234h = 05h (planes 0-3)"},
    }, inside::PageLayout{});
}

// Events for program calls and writes carry only numbers; the names, tails, results and text are
// looked up in the machine state passed along. A number with no entry must still give a line:
// request 7 is shown by its number alone, and write 5 shows empty text.
TEST(TraceLines, ServiceCallsWithArgumentsAndResults) {
    // Stands in for the machine after a run. It is filled completely before the table starts, and
    // every step sees the same state.
    emu::MachineState dos;
    // Valid requests are 0 to 2. The table asks for 1, 2 and then 0, so an entry has to be found
    // by its number and not by its turn.
    dos.executions.resize(3);
    dos.executions[0].program = "C:\\NOWHERE.COM";
    // Printed because this entry never sets ran; the two that did run show a return code instead.
    dos.executions[0].error = emu::dosFileNotFound;
    dos.executions[1].program = "C:\\COMMAND.COM";
    dos.executions[1].commandTail = "/c ZOL.COM";
    // Kept apart from the tail and printed as it stands. Here it agrees with the text, since "/c
    // ZOL.COM" has 10 characters.
    dos.executions[1].lengthByte = 10;
    dos.executions[1].ran = true;
    dos.executions[1].exitCode = 0;
    dos.executions[2].program = "C:\\ZOL.COM";
    // A depth above zero puts "(run by the interpreter, level 1)" in front of the line; the
    // entries left at the default depth get no such prefix.
    dos.executions[2].depth = 1;
    dos.executions[2].ran = true;
    // Differs from zero, so a decoder that printed a default or the other entry's code would fail.
    dos.executions[2].exitCode = 3;
    // Holds one of each kind of character that needs escaping: carriage return, line feed, quote,
    // backslash and a control byte, which comes out as \x01.
    dos.writes = {"Bad command\r\n\"\\\x01"};
    // Mouse buttons are bits: 1 left, 2 right, 4 middle, so 7 names all three. The byte count of a
    // write is the event's own figure and is not measured from the text. A key is shown in hex,
    // with the character added when it is printable: 20h gets ' ', 0Dh gets nothing, and 00h has
    // its own explanation.
    expectLines({
        {Event::mouseReset(0xFFFF), "int 33h reset mouse: AX = FFFFh (driver present)"},
        {Event::mouseReset(0x0000), "int 33h reset mouse: AX = 0000h (no driver)"},
        {Event::mouseStatus(320, 100, 0), "int 33h mouse status: x 320, y 100, buttons 0 (none)"},
        {Event::mouseStatus(602, 19, 7), "int 33h mouse status: x 602, y 19, buttons 7 (left, right, middle)"},
        {Event::mouseStatus(0, 199, 2), "int 33h mouse status: x 0, y 199, buttons 2 (right)"},
        {Event::keyWaiting(false), "int 16h key waiting: no"},
        {Event::keyWaiting(true), "int 16h key waiting: yes"},
        {Event::setCursor(0, 23, 0), "int 10h set cursor: page 0, row 23, column 0"},
        {Event::switchChar('/'), "int 21h switch character: '/'"},
        {Event::environment(true), "environment look-up: set"},
        {Event::environment(false), "environment look-up: not set"},
        {Event::execute(1),
         "int 21h load and execute \"C:\\COMMAND.COM\" with \"/c ZOL.COM\" (length byte 10): ran, return code 0"},
        {Event::execute(2), "(run by the interpreter, level 1) int 21h load and execute \"C:\\ZOL.COM\" with \"\" "
                            "(length byte 0): ran, return code 3"},
        {Event::execute(0), "int 21h load and execute \"C:\\NOWHERE.COM\" with \"\" (length byte 0): could not run, "
                            "error 2 (file not found)"},
        {Event::execute(7), "int 21h load and execute: request 7"},
        {Event::write(1, 0, 14), "int 21h write to handle 1 (standard output), 14 bytes: \"Bad command\\r\\n\\\"\\\\\\x01\""},
        {Event::write(2, 5, 0), "int 21h write to handle 2 (standard error), 0 bytes: \"\""},
        {Event::teletype('k', 23, 1), "int 10h teletype \"k\", cursor at row 23, column 1"},
        {Event::flushAndReadKey(' '), "int 21h flush and read key: 20h ' '"},
        {Event::flushAndReadKey(0x0D), "int 21h flush and read key: 0Dh"},
        {Event::flushAndReadKey(0), "int 21h flush and read key: 00h (no key, or an extended one)"},
        {Event::terminate(0), "int 21h terminate: code 0"},
    }, twoPages, dos);
}

// A mode call has to clear four separate pieces of decoder state: the Sequencer index, the CRTC
// index, the attribute flip-flop and the DAC position.
TEST(TraceLines, AModeSetPutsTheIndicesBack) {
    // Each piece is first moved off its starting value, or the lines after the second mode call
    // would pass even with no reset. Without one, 3C5h would still reach Memory Mode, 3D5h would
    // reach Offset, 20h would be taken as panning data, and the DAC byte would be entry 16 green.
    expectLines({
        {Event::setVideoMode(biosGraphicsMode), "int 10h set video mode 13h (320 x 200, 256 colours)"},
        {Event::outByte(sequencerIndexPort, seqMemoryMode), "out 3C4h Sequencer index = 04h Memory Mode"},
        {Event::outByte(crtcIndexPort, crtcOffset), "out 3D4h CRTC index = 13h Offset"},
        {Event::outByte(attributePort, 0x33), "out 3C0h Attribute index = 33h: 13h Horizontal PEL Panning, display on"},
        {Event::outByte(dacWriteIndexPort, 0x10), "out 3C8h DAC write index = 10h (entry 16)"},
        {Event::outByte(dacDataPort, 0x01), "out 3C9h DAC data = 01h (entry 16 red)"},
        {Event::setVideoMode(biosGraphicsMode), "int 10h set video mode 13h (320 x 200, 256 colours)"},
        {Event::outByte(sequencerDataPort, 0x01), "out 3C5h Sequencer 00h Reset = 01h (synchronous reset)"},
        {Event::outByte(crtcDataPort, 0x5F), "out 3D5h CRTC 00h = 5Fh"},
        {Event::outByte(attributePort, 0x20), "out 3C0h Attribute index = 20h: 00h, display on"},
        {Event::outByte(dacDataPort, 0x01), "out 3C9h DAC data = 01h (entry 0 red)"},
    });
}

// Checks the layout of whole groups: a header, accesses indented by two spaces, notes by four.
// Only neighbours are folded, so any other access between two polls or two characters starts a new
// line.
TEST(TraceWriter, GroupsUnderHeadersWithPollsAndTeletypeRunsFolded) {
    // Both variables belong to the stream once it is open, and their values are dependable only
    // after a flush or close.
    char* text = nullptr;
    size_t size = 0;
    // Gives a FILE that writes into a growing block of memory, so the output can be compared
    // without a file on disk.
    std::FILE* out = open_memstream(&text, &size);
    // Has to stop the test here, since the writer and fclose below need a real stream.
    ASSERT_NE(out, nullptr);
    {
        // The block around the writer ends its life before the stream is closed, so it never holds
        // a FILE that is gone.
        inside::TraceWriter writer(out);
        // The first three polls return different values and still fold into one line that keeps
        // the last, 01h. The write to 080h ends that run, so the poll after the note stands alone
        // in the plain form, without a count.
        writer.group("frame 1: a header", {Event::inByte(inputStatus1Port, 0x00), Event::inByte(inputStatus1Port, 0x08),
                                           Event::inByte(inputStatus1Port, 0x01), Event::outByte(0x0080, 1),
                                           Event::unmodelled(Unmodelled::PortWrite, 0x0080, 1),
                                           Event::inByte(inputStatus1Port, 0x00)},
                     twoPages, {});
        // A group without events still prints its header, so a quiet frame stays visible in the
        // trace.
        writer.group("frame 2", {}, twoPages, {});
        // Four characters become one line with the cursor where the last of them left it, row 1,
        // column 0. The cursor call ends the run, and the single x that follows is printed without
        // a count.
        writer.group("frame 3", {Event::teletype('o', 0, 1), Event::teletype('k', 0, 2), Event::teletype('\r', 0, 0),
                                 Event::teletype('\n', 1, 0), Event::setCursor(0, 23, 0), Event::teletype('x', 23, 1)},
                     twoPages, {});
    }
    // Closing flushes the rest and settles text and size, so it must come before the comparison.
    // It does not release the memory.
    std::fclose(out);
    // Building the string from pointer and size compares every byte written, even past a zero
    // byte.
    EXPECT_EQ(std::string(text, size),
              "== frame 1: a header\n"
              "  in 3DAh Input Status 1, 3 reads, the last = 01h (blanking)\n"
              "  out 080h = 01h\n"
              "    not modelled: nothing is attached to this port: the write is dropped\n"
              "  in 3DAh Input Status 1 = 00h (display active)\n"
              "== frame 2\n"
              "== frame 3\n"
              "  int 10h teletype, 4 characters \"ok\\r\\n\", cursor at row 1, column 0\n"
              "  int 10h set cursor: page 0, row 23, column 0\n"
              "  int 10h teletype \"x\", cursor at row 23, column 1\n");
    // The block was allocated by the stream and is the caller's to free. EXPECT_EQ does not leave
    // the test on a mismatch, so this line is reached either way.
    std::free(text);
}

}  // namespace
