// The access log's helpers: names, readable events and folded polls.

#include <cstdio>

#include "platform/emu/emu.h"

namespace emu {

const char* opName(Op op) {
    switch (op) {
#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) \
    case Op::event: return #event;
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments)
#include "platform/machine_calls.def"
    case Op::Teletype: return "Teletype";
    case Op::Unmodelled: return "Unmodelled";
    }
    return "?";  // not an Op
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

AccessCounts countAccesses(const std::vector<Event>& log) {
    AccessCounts c;
    for (const Event& e : log) {
        switch (groupOf(e.op)) {
        case CallGroup::Port: c.portWrites += e.op != Op::InByte; break;
        case CallGroup::Window: ++(e.op == Op::FillWords || e.op == Op::FillDwords ? c.fills : c.stores); break;
        default: break;
        }
    }
    return c;
}

}  // namespace emu
