/*
 * Turns the emulated PC's log of port accesses, stores, BIOS and DOS calls into lines of text,
 * while replaying the port accesses and mode sets on a copy of the registers. TraceWriter folds
 * polls, joins runs of teletype output and hands the other events to TraceDecoder::describe(),
 * which passes them to port(), store() or a small formatter. port() and the mode set change
 * registers_, and store() reads the Map Mask there to name the planes, so events have to come once
 * each, in logged order. follow() makes the same changes without the text.
 */
#include "inside/trace.h"


#include "driver/driver.h"
#include "inside/words.h"
#include "platform/emu/bios_video.h"
#include "platform/emu/vga_ports.h"
#include "platform/vga_registers.h"

namespace inside {

using namespace vgaregs;
using emu::Event;
using emu::Op;
using emu::vga::Access;
using emu::vga::Reached;

namespace {

// "02h Map Mask", or "05h" for a register without a name (vga_registers.h).
template <size_t N>
std::string named(const RegisterName (&names)[N], uint8_t index) {
    const char* name = registerName(names, index);
    return name != nullptr ? format("%02Xh %s", index, name) : format("%02Xh", index);
}

// An index byte and the register it chose: "02h Map Mask", or "0Ah: 02h Map
// Mask" where the adapter takes only some of its bits.
template <size_t N>
std::string chosen(const RegisterName (&names)[N], uint8_t written, uint8_t index) {
    return written == index ? named(names, index) : format("%02Xh: ", written) + named(names, index);
}

std::string inputStatus(uint8_t v) {
    // The order matters when both bits are set: during vertical retrace the display is disabled
    // too, and testing that bit first would hide the retrace.
    if (v & statusVerticalRetrace) return "vertical retrace";
    if (v & statusDisplayDisabled) return "blanking";
    return "display active";
}

const char* unmodelledNote(emu::Unmodelled what) {
    switch (what) {
    case emu::Unmodelled::PortWrite: return "nothing is attached to this port: the write is dropped";
    case emu::Unmodelled::PortRead: return "nothing is attached to this port: the read gives FFh";
    case emu::Unmodelled::GraphicsController:
        return "the Graphics Controller is absent: write modes, bit mask and the rest have no effect";
    case emu::Unmodelled::VideoMode: return "only BIOS modes 03h and 13h are modelled: the call changes nothing";
    case emu::Unmodelled::LineCompare: return "the line compare changed: the scan-out shows no split screen";
    case emu::Unmodelled::DacDirection:
        return "3C9h against the direction of the last index write: this DAC keeps a read and a write "
               "position where a VGA keeps one";
    }
    return "?";
}

}  // namespace

// The PC at power-on: the BIOS's text mode.
TraceDecoder::TraceDecoder() { emu::bios::setModeRegisters(registers_, biosTextMode); }

// A value written into (or read from) a Sequencer register, after the
// write; chosen by the index byte `written`.
std::string TraceDecoder::sequencerSetting(uint8_t written, uint8_t index, uint8_t value) const {
    std::string text = "Sequencer " + chosen(sequencerNames, written, index) + format(" = %02Xh", value);
    switch (index) {
    case seqReset:
        // Unless the value is resetRunning, bit 1 decides: 01h has it clear and reads as a
        // synchronous reset, 02h has it set and reads as an asynchronous one.
        if (value == resetRunning) text += " (running)";
        else if (!(value & 0x02)) text += " (synchronous reset)";
        else text += " (asynchronous reset)";
        break;
    case seqMapMask: text += " (" + planeList(value) + ")"; break;
    case seqMemoryMode:
        // The odd/even bit works the other way round from its neighbours: set means off, so its
        // two words are swapped.
        text += format(" (chain-4 %s, odd/even %s, %s memory)", value & memoryModeChain4 ? "on" : "off",
                       value & memoryModeOddEvenOff ? "off" : "on",
                       value & memoryModeExtended ? "extended" : "64 KB");
        break;
    default: break;
    }
    return text;
}

// A value written into (or read from) a CRTC register, after the write;
// chosen by the index byte `written`.
std::string TraceDecoder::crtcSetting(uint8_t written, uint8_t index, uint8_t value) const {
    std::string text = "CRTC " + chosen(crtcNames, written, index) + format(" = %02Xh", value);
    switch (index) {
    // The address is made of two registers, so it is taken from registers_, where the caller has
    // already put this value; the value alone is just the high byte.
    case crtcStartAddressHigh: text += format(" (start address %04Xh)", emu::vga::startAddress(registers_)); break;
    case crtcVerticalRetraceEnd:
        text += value & retraceEndProtect ? " (registers 00h-07h protected)" : " (registers 00h-07h writable)";
        break;
    case crtcOffset: text += format(" (%u bytes a line)", emu::vga::lineStep(value)); break;
    case crtcUnderlineLocation:
        text += value & underlineDoubleword ? " (doubleword addressing on)" : " (doubleword addressing off)";
        break;
    case crtcModeControl: text += value & modeControlByteMode ? " (byte addressing)" : " (word addressing)"; break;
    default: break;
    }
    return text;
}

// Makes the same register changes as describe(), so a caller may use either for an event, but not
// both: a second pass would apply its port accesses twice.
void TraceDecoder::follow(const Event& e) {
    switch (e.op) {
    case Op::OutByte: emu::vga::writeRegister(registers_, e.address, static_cast<uint8_t>(e.value)); break;
    case Op::OutWord:
        // Low byte first: it selects the register that the high byte is then meant for. The word
        // 0F02h to 3C4h puts 02h, the Map Mask, in the index and then 0Fh in 3C5h.
        emu::vga::writeRegister(registers_, e.address, static_cast<uint8_t>(e.value));
        emu::vga::writeRegister(registers_, static_cast<uint16_t>(e.address + 1), static_cast<uint8_t>(e.value >> 8));
        break;
    case Op::InByte:
        // Reads count because they have effects: on a VGA, reading Input Status 1 resets the
        // Attribute Controller's flip-flop and reading 3C9h advances the DAC position. An event
        // with a count of 0 or 1 is one read.
        for (uint32_t n = 0; n < (e.count > 1 ? e.count : 1); ++n) emu::vga::readRegister(registers_, e.address);
        break;
    case Op::SetVideoMode: emu::bios::setModeRegisters(registers_, static_cast<uint8_t>(e.value)); break;
    // The rest leave the registers as they are; a new kind of event is a
    // case the compiler asks for here too.
    case Op::StoreByte:
    case Op::StoreWord:
    case Op::StoreDword:
    case Op::FillWords:
    case Op::FillDwords:
    case Op::DisableInterrupts:
    case Op::EnableInterrupts:
    case Op::SetCursor:
    case Op::DisplayCombination:
    case Op::KeyWaiting:
    case Op::MouseReset:
    case Op::MouseStatus:
    case Op::SwitchChar:
    case Op::Environment:
    case Op::Execute:
    case Op::Write:
    case Op::Teletype:
    case Op::FlushAndReadKey:
    case Op::Terminate:
    case Op::Unmodelled: break;
    }
}

// A 16-bit port write, as the adapter takes it: the low byte to the port,
// the high byte to the next one.
std::string TraceDecoder::portWord(const Event& e) {
    const uint16_t p = e.address;
    const uint8_t low = static_cast<uint8_t>(e.value);
    const uint8_t high = static_cast<uint8_t>(e.value >> 8);
    emu::vga::writeRegister(registers_, p, low);
    // The answer of the first write is dropped; the second one's index tells which register the
    // low byte selected, as the adapter took it.
    const Access a = emu::vga::writeRegister(registers_, static_cast<uint16_t>(p + 1), high);
    const std::string head = format("out %03Xh ", p);
    switch (p) {
    case sequencerIndexPort: return head + sequencerSetting(low, a.index, high);
    case crtcIndexPort: return head + crtcSetting(low, a.index, high);
    case graphicsIndexPort: return head + format("Graphics %02Xh = %02Xh", low, high);
    default: return head + format("word = %04Xh", static_cast<unsigned>(e.value));
    }
}

std::string TraceDecoder::port(const Event& e) {
    const uint16_t p = e.address;
    const uint8_t v = static_cast<uint8_t>(e.value);
    if (e.op == Op::InByte) {
        // A folded poll stands for its count of reads, each with its effect.
        Access a;
        for (uint32_t n = 0; n < (e.count > 1 ? e.count : 1); ++n) a = emu::vga::readRegister(registers_, p);
        std::string text = format("in %03Xh", p);
        std::string reads = e.count > 1 ? format(", %u reads, the last", static_cast<unsigned>(e.count)) : "";
        switch (a.reached) {
        case Reached::InputStatus:
            return text + " Input Status 1" + reads + format(" = %02Xh (", v) + inputStatus(v) + ")";
        case Reached::Crtc:
            // "in 3D5h CRTC 11h Vertical Retrace End = 8Eh (...)", the reads
            // counted before the value.
            text += " " + crtcSetting(a.index, a.index, v);
            // crtcSetting() puts " = " after the register in each case, so the search succeeds:
            // five reads become "CRTC 11h Vertical Retrace End, 5 reads, the last = 8Eh".
            if (!reads.empty()) text.insert(text.find(" = "), reads);
            return text;
        default: return text + reads + format(" = %02Xh", v);
        }
    }
    // portWord() writes both bytes itself, so a word has to leave here before the byte write
    // below; otherwise its low byte would reach the registers twice.
    if (e.op == Op::OutWord) return portWord(e);

    const Access a = emu::vga::writeRegister(registers_, p, v);
    const std::string head = format("out %03Xh ", p);
    // The choice goes by what the write reached and not by the port, because 3C0h takes the
    // Attribute Controller's index and data in turn: its flip-flop, kept in registers_, tells them
    // apart.
    switch (a.reached) {
    case Reached::SequencerIndex: return head + "Sequencer index = " + chosen(sequencerNames, v, a.index);
    case Reached::Sequencer: return head + sequencerSetting(a.index, a.index, v);
    case Reached::CrtcIndex: return head + "CRTC index = " + chosen(crtcNames, v, a.index);
    case Reached::Crtc: return head + crtcSetting(a.index, a.index, v);
    case Reached::MiscOutput: return head + format("Miscellaneous Output = %02Xh", v);
    case Reached::AttributeIndex:
        // v is printed whole beside the name, because one of its bits is the display switch and
        // not part of the register number.
        return head + format("Attribute index = %02Xh: ", v) + named(attributeNames, a.index) +
               (v & attrDisplayOn ? ", display on" : ", display off");
    case Reached::Attribute: {
        std::string text = head + "Attribute " + named(attributeNames, a.index) + format(" = %02Xh", v);
        if (a.index == attrPelPanning) text += format(" (pan %u pixels)", emu::vga::panPixels(v));
        return text;
    }
    case Reached::DacWriteIndex: return head + format("DAC write index = %02Xh (entry %u)", v, v);
    case Reached::DacReadIndex: return head + format("DAC read index = %02Xh (entry %u)", v, v);
    case Reached::DacData: {
        static const char* const components[] = {"red", "green", "blue"};
        // An entry takes three writes, counted by component from 0: the third, component 2, is its
        // blue.
        return head + format("DAC data = %02Xh (entry %u %s)", v, a.index, components[a.component]);
    }
    default: break;
    }
    switch (p) {
    case graphicsIndexPort: return head + format("Graphics index = %02Xh", v);
    case graphicsDataPort: return head + format("Graphics data = %02Xh", v);
    default: return head + format("= %02Xh", v);
    }
}

// A store of `size` bytes count times from e.address, described by `text`
// and where it lands; `fill` for the block fills, which name their end.
std::string TraceDecoder::store(const Event& e, const PageLayout& layout, unsigned size, uint32_t count, bool fill,
                                std::string text) const {
    if (registers_.textMode) return text + " (text mode: reaches no plane)";
    const uint8_t mapMask = registers_.sequencer[seqMapMask];

    // In 64 bits, because count alone may fill 32: 40000000h dwords would come to 0 in 32 bits and
    // pass for an empty fill.
    const uint64_t bytes = uint64_t{size} * count;
    if (bytes == 0) return text + " (nothing stored)";
    if (bytes > 65536) return text + format(": the whole window, wrapping at FFFFh (%s)", planeList(mapMask).c_str());
    const uint32_t first = e.address;
    // A fill of one dword at FFFEh gives 10001h. The unwrapped value is kept so that the test
    // further down can see the wrap; the text shows the end as 0001h.
    const uint32_t last = first + static_cast<uint32_t>(bytes) - 1;  // may pass FFFFh
    if (fill) text += format(" to %04Xh", last & 0xFFFFu);

    // Where in the pages: page, row and pixel columns of the first and the
    // last byte.
    const unsigned bpl = layout.bytesPerLine;
    // With no line length place() would divide by zero, and a store that wraps has no single
    // stretch of rows, so both cases end with the planes alone.
    if (bpl == 0 || last > 0xFFFF) return text + " (" + planeList(mapMask) + ")";
    struct Place {
        int page;  // -1: after the pages
        unsigned row, column;
    };
    // Turns an offset into page, row and byte column, knowing two pages, 0 and 1. With 80 bytes a
    // line and pages of 16000, offset 16085 is page 1, row 1, column 5. Offset 32160 is past both,
    // so its row counts from 32000: row 2 after the pages. A pageSize of 0 puts each offset on
    // page 0.
    auto place = [&](uint32_t offset) {
        Place at{0, 0, 0};
        uint32_t relative = offset;
        if (layout.pageSize != 0) {
            at.page = static_cast<int>(offset / layout.pageSize);
            if (at.page > 1) {
                at.page = -1;
                relative = offset - 2u * layout.pageSize;
            } else {
                relative = offset % layout.pageSize;
            }
        }
        at.row = relative / bpl;
        at.column = relative % bpl;
        return at;
    };
    const Place a = place(first), b = place(last);
    auto where = [](const Place& at) {
        return at.page < 0 ? format("row %u after the pages", at.row) : format("page %d row %u", at.page, at.row);
    };
    if (a.page == b.page && a.row == b.row) {
        // The pixels reached: a run of columns, or a short list of them.
        std::vector<unsigned> xs;
        // A byte column holds four pixels, one a plane, so plane p of column c is x = 4c + p. A
        // word at column 5 with mask 05h covers columns 5 and 6 and gives 20, 22, 24, 26.
        for (unsigned c = a.column; c <= b.column; ++c)
            for (unsigned p = 0; p < 4; ++p)
                if (mapMask & (1u << p)) xs.push_back(c * 4 + p);
        text += ": " + where(a);
        if (!xs.empty()) {
            // xs rises without repeats, so its span equals its size just when it has no gaps: 20
            // to 27 spans 8 for 8 pixels, while 20, 22, 24, 26 spans 7 for 4.
            const bool run = xs.back() - xs.front() + 1 == xs.size();
            if (xs.size() == 1) {
                text += format(", x %u", xs.front());
            } else if (run || xs.size() > 8) {
                // Over eight pixels, a list with gaps is also cut to its ends: five bytes from
                // column 5 with mask 05h read "x 20-38", and the planes at the end of the line
                // tell which of them were stored.
                text += format(", x %u-%u", xs.front(), xs.back());
            } else {
                text += ", x ";
                for (size_t i = 0; i < xs.size(); ++i) text += (i ? ", " : "") + std::to_string(xs[i]);
            }
        }
    } else if (a.page == b.page && a.page >= 0) {
        text += format(": page %d rows %u-%u", a.page, a.row, b.row);
    } else {
        // The ends lie on different pages, or on different rows after the pages, where there is no
        // page number for the short form.
        text += ": " + where(a) + " to " + where(b);
    }
    return text + " (" + planeList(mapMask) + ")";
}

namespace {

// Text the program wrote, as the trace shows it: in double quotes, printable
// characters as they are, CR, LF and tab as \r, \n, \t, a quote and a
// backslash escaped, others in hex.
std::string textLiteral(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        // char may be signed: without this, E9h could be negative and print as \xFFFFFFE9 in place
        // of \xE9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '"' || c == '\\') out += std::string("\\") + ch;
        else if (c >= 0x20 && c < 0x7F) out += ch;
        else out += format("\\x%02X", c);
    }
    return out + "\"";
}

std::string videoMode(const Event& e) {
    const char* what = e.value == biosGraphicsMode ? " (320 x 200, 256 colours)"
                       : e.value == biosTextMode   ? " (80 x 25 text)"
                                                   : "";
    return format("int 10h set video mode %02Xh%s", static_cast<unsigned>(e.value), what);
}

std::string displayCombination(const Event& e) {
    const DisplayCombination display = displayCombinationOf(e);
    // AL = 1Ah is the BIOS's sign that it knows the call; with another AL the display code has no
    // meaning and is left out.
    if (display.al != 0x1A) return format("int 10h display combination: AL = %02Xh (not supported)", display.al);
    const char* what = isVga(display)           ? (display.active == 0x07 ? "VGA, monochrome" : "VGA, colour")
                       : display.active == 0x00 ? "no display"
                                                : "not a VGA";
    return format("int 10h display combination: AL = 1Ah, active display %02Xh (%s)", display.active, what);
}

// Here the event's fields have other meanings than for a store: address is x, count is y and value
// holds the button bits. A value of 5 has bits 0 and 2 and reads "left, middle".
std::string mouseStatus(const Event& e) {
    std::string buttons;
    static const char* const names[] = {"left", "right", "middle"};
    for (int b = 0; b < 3; ++b)
        if (e.value & (1u << b)) buttons += (buttons.empty() ? "" : ", ") + std::string(names[b]);
    return format("int 33h mouse status: x %u, y %u, buttons %u (%s)", e.address, static_cast<unsigned>(e.count),
                  static_cast<unsigned>(e.value), buttons.empty() ? "none" : buttons.c_str());
}

// e.value is a position in machine.executions, which holds the strings and the result, so the
// machine has to be the one that logged the event. A position past the end yields just its number.
std::string execute(const Event& e, const emu::MachineState& machine) {
    const std::vector<emu::Execution>& executions = machine.executions;
    if (e.value >= executions.size()) return format("int 21h load and execute: request %u", e.value);
    const emu::Execution& x = executions[e.value];
    // The strings are joined on and not passed through format(), which would cut the line at 255
    // characters.
    std::string text = "int 21h load and execute \"" + x.program + "\" with \"" + x.commandTail + "\"" +
                       format(" (length byte %u): ", x.lengthByte);
    if (x.depth > 0) text.insert(0, format("(run by the interpreter, level %d) ", x.depth));
    if (x.ran) return text + format("ran, return code %d", x.exitCode);
    return text + format("could not run, error %u%s", unsigned{x.error},
                         x.error == emu::dosFileNotFound ? " (file not found)" : "");
}

std::string write(const Event& e, const emu::MachineState& machine) {
    // A write whose bytes the machine does not hold is shown as "", while the count still comes
    // from the event.
    const std::string bytes = e.value < machine.writes.size() ? machine.writes[e.value] : std::string();
    const char* handle = e.address == 1 ? " (standard output)" : e.address == 2 ? " (standard error)" : "";
    return format("int 21h write to handle %u%s, %u bytes: ", e.address, handle, static_cast<unsigned>(e.count)) +
           textLiteral(bytes);
}

std::string flushAndReadKey(const Event& e) {
    const uint8_t c = static_cast<uint8_t>(e.value);
    if (c == 0) return "int 21h flush and read key: 00h (no key, or an extended one)";
    if (c >= 0x20 && c < 0x7F) return format("int 21h flush and read key: %02Xh '%c'", c, c);
    return format("int 21h flush and read key: %02Xh", c);
}

}  // namespace

// Every kind of event, named here: a new call of the machine interface is
// a case the compiler asks for.
std::string TraceDecoder::describe(const Event& e, const PageLayout& layout, const emu::MachineState& machine) {
    const auto value = static_cast<unsigned>(e.value);
    switch (e.op) {
    case Op::OutByte:
    case Op::OutWord:
    case Op::InByte: return port(e);
    case Op::StoreByte: return store(e, layout, 1, 1, false, format("store byte at %04Xh = %02Xh", e.address, value));
    case Op::StoreWord: return store(e, layout, 2, 1, false, format("store word at %04Xh = %04Xh", e.address, value));
    case Op::StoreDword:
        return store(e, layout, 4, 1, false, format("store dword at %04Xh = %08Xh", e.address, value));
    case Op::FillWords:
        return store(e, layout, 2, e.count, true,
                     format("fill %u words of %04Xh from %04Xh", static_cast<unsigned>(e.count), value, e.address));
    case Op::FillDwords:
        return store(e, layout, 4, e.count, true,
                     format("fill %u dwords of %08Xh from %04Xh", static_cast<unsigned>(e.count), value, e.address));
    case Op::DisableInterrupts: return "cli";
    case Op::EnableInterrupts: return "sti";
    case Op::SetVideoMode:
        // The same call as in follow(); the two have to stay alike, or a decoder moved by follow()
        // would describe later events from other registers.
        emu::bios::setModeRegisters(registers_, static_cast<uint8_t>(e.value));
        return videoMode(e);
    case Op::SetCursor:
        return format("int 10h set cursor: page %u, row %u, column %u", static_cast<unsigned>(e.count), e.address,
                      value);
    case Op::DisplayCombination: return displayCombination(e);
    case Op::KeyWaiting: return std::string("int 16h key waiting: ") + (e.value ? "yes" : "no");
    case Op::MouseReset:
        return format("int 33h reset mouse: AX = %04Xh (%s)", value, e.value ? "driver present" : "no driver");
    case Op::MouseStatus: return mouseStatus(e);
    case Op::SwitchChar: return format("int 21h switch character: '%c'", static_cast<char>(e.value));
    case Op::Environment: return std::string("environment look-up: ") + (e.value ? "set" : "not set");
    case Op::Execute: return execute(e, machine);
    case Op::Write: return write(e, machine);
    // address packs the cursor, row in the high byte and column in the low one: 0518h is row 5,
    // column 24.
    case Op::Teletype:
        return "int 10h teletype " + textLiteral(std::string(1, static_cast<char>(e.value))) +
               format(", cursor at row %u, column %u", e.address >> 8, e.address & 0xFFu);
    case Op::FlushAndReadKey: return flushAndReadKey(e);
    case Op::Terminate: return format("int 21h terminate: code %u", value);
    case Op::Unmodelled: return std::string("not modelled: ") + unmodelledNote(e.unmodelledKind());
    }
    return emu::describe(e);  // not an Op
}

// decoder_ lives on between calls, so a group starts from the registers the previous one left, and
// groups have to be written in the order they were logged.
void TraceWriter::group(const std::string& header, const std::vector<Event>& log, const PageLayout& layout,
                        const emu::MachineState& machine) {
    std::fprintf(out_, "== %s\n", header.c_str());
    const std::vector<Event> events = emu::foldPolls(log);
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // A character on its own goes to describe() instead. A run may pass the decoder by because
        // teletype output leaves the registers as they are.
        if (e.op == Op::Teletype && i + 1 < events.size() && events[i + 1].op == Op::Teletype) {
            // A run of characters: one line with the text and where the
            // cursor ended.
            std::string text;
            size_t j = i;
            for (; j < events.size() && events[j].op == Op::Teletype; ++j)
                text.push_back(static_cast<char>(events[j].value));
            const Event& last = events[j - 1];
            std::fprintf(out_, "  int 10h teletype, %zu characters %s, cursor at row %u, column %u\n", j - i,
                         textLiteral(text).c_str(), last.address >> 8u, last.address & 0xFFu);
            // Stops on the run's last event, since the loop's ++i moves past it: a run at 4, 5 and
            // 6 ends with j = 7 and i = 6.
            i = j - 1;
            continue;
        }
        const char* indent = e.op == Op::Unmodelled ? "    " : "  ";
        std::fprintf(out_, "%s%s\n", indent, decoder_.describe(e, layout, machine).c_str());
    }
}

}  // namespace inside
