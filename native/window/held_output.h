// What a library writes to standard error while it starts, held back until
// the program knows whether it will report the same failure itself.
#pragma once

namespace native {

// From construction on, descriptor 2 writes into memory of its own (a
// memfd); release() puts the real standard error back and, when passOn is
// true, writes what was held to it. Where no memfd can be made, nothing is
// held and standard error stays as it was.
class HeldStandardError {
public:
    HeldStandardError();
    ~HeldStandardError() { release(true); }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;

    void release(bool passOn);

private:
    int saved_ = -1;  // the real standard error, while held
    int held_ = -1;   // the memory it writes into
};

}  // namespace native
