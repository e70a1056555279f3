// ZOL.COM, the logo program's sibling: its entry point, for the native
// build's emulated DOS, which runs it by name (C:\ZOL.COM).
#pragma once

[[noreturn]] void zolComMain(int argc, char** argv);
