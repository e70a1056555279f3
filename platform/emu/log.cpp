// The access log's helpers: names, readable events and folded polls.

#include <cstdio>

#include "platform/emu/emu.h"

namespace emu {

const char* opName(Op op) {
    switch (op) {
    case Op::OutByte: return "OutByte";
    case Op::OutWord: return "OutWord";
    case Op::InByte: return "InByte";
    case Op::StoreByte: return "StoreByte";
    case Op::StoreWord: return "StoreWord";
    case Op::StoreDword: return "StoreDword";
    case Op::FillWords: return "FillWords";
    case Op::FillDwords: return "FillDwords";
    case Op::DisableInterrupts: return "DisableInterrupts";
    case Op::EnableInterrupts: return "EnableInterrupts";
    case Op::SetVideoMode: return "SetVideoMode";
    case Op::SetCursor: return "SetCursor";
    case Op::DisplayCombination: return "DisplayCombination";
    case Op::KeyWaiting: return "KeyWaiting";
    case Op::MouseReset: return "MouseReset";
    case Op::MouseStatus: return "MouseStatus";
    case Op::SwitchChar: return "SwitchChar";
    case Op::Environment: return "Environment";
    case Op::Execute: return "Execute";
    case Op::Write: return "Write";
    case Op::Teletype: return "Teletype";
    case Op::FlushAndReadKey: return "FlushAndReadKey";
    case Op::Terminate: return "Terminate";
    case Op::Unmodelled: return "Unmodelled";
    }
    return "?";
}

std::string describe(const Event& event) {
    char text[96];
    std::snprintf(text, sizeof text, "%s address=%04Xh value=%Xh count=%u", opName(event.op),
                  static_cast<unsigned>(event.address), static_cast<unsigned>(event.value),
                  static_cast<unsigned>(event.count));
    return text;
}

std::vector<Event> foldPolls(const std::vector<Event>& log) {
    std::vector<Event> folded;
    for (const Event& e : log) {
        if (e.op == Op::InByte) {
            if (!folded.empty() && folded.back().op == Op::InByte &&
                folded.back().address == e.address) {
                folded.back().value = e.value;
                ++folded.back().count;
                continue;
            }
            folded.push_back(Event::inByte(e.address, static_cast<uint8_t>(e.value), 1));
            continue;
        }
        folded.push_back(e);
    }
    return folded;
}

}  // namespace emu
