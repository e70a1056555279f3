// The arguments as getopt_long takes them: the program's name, then copies
// of the arguments, with getopt's state reset for a parse from the start and
// its own messages off (both programs say their refusals in their words).
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

namespace host {

class GetoptWords {
public:
    GetoptWords(const char* program, const std::vector<std::string>& args) : words_{program} {
        words_.insert(words_.end(), args.begin(), args.end());
        for (std::string& w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        optind = 0;
        opterr = 0;
    }
    GetoptWords(const GetoptWords&) = delete;  // argv points into words_
    GetoptWords& operator=(const GetoptWords&) = delete;

    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return argv_.data(); }
    const std::string& operator[](int i) const { return words_[static_cast<size_t>(i)]; }

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

}  // namespace host
