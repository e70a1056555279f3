// The machine interface's functions, each forwarding to the function of the
// same name in ZOL_MACHINE_IMPLEMENTATION (a namespace or a class with
// static members), which the includer defines first. Included once, in the
// one file of an implementation that defines the interface; an
// implementation without one of the calls fails to compile there, with the
// call's name in the message.
//
//   namespace emu::calls { void outByte(uint16_t port, uint8_t value) { ... } ... }
//   #define ZOL_MACHINE_IMPLEMENTATION emu::calls
//   #include "platform/define_machine_calls.h"

#include "platform/platform.h"

#if !defined(ZOL_MACHINE_IMPLEMENTATION)
#error "define ZOL_MACHINE_IMPLEMENTATION as the namespace or class whose functions the calls forward to"
#endif

#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) \
    ZOL_CALL_ENDS_##ends result name parameters { ZOL_CALL_FORWARD_##ends ZOL_MACHINE_IMPLEMENTATION::name arguments; }
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments) \
    ZOL_CALL_ENDS_##ends result name parameters { ZOL_CALL_FORWARD_##ends ZOL_MACHINE_IMPLEMENTATION::name arguments; }
#include "platform/machine_calls.def"

#undef ZOL_MACHINE_IMPLEMENTATION
