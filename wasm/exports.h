// The WebAssembly build's functions that the page's engine calls, and the
// engine's functions that the build calls.
#pragma once

#define ZOL_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define ZOL_IMPORT(name) __attribute__((import_module("zol"), import_name(#name)))
