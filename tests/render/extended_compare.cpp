// extended-compare: the software extended type against the x87, tens of
// millions of operands an operation (see extended_compare.h), every result
// bit for bit.
//
//   extended-compare [--operands N] [--seed S] [--threads T]
//
// N operands for each operation (20,000,000 unless told), from the seed S;
// the operations are shared among T threads (the cores this process may
// use). Prints a line per operation and the time taken; the status is 0 when
// nothing differed, 1 when something did, 2 for a wrong option.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/extended_compare.h"

namespace {

bool readNumber(const char* text, uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
        return false;
    }
    value = n;
    return true;
}

unsigned usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::thread::hardware_concurrency();
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t operands = 20000000;
    uint64_t seed = 1;
    uint64_t threads = usableCores();
    // Options come in pairs: the option, then its number.
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        uint64_t* target = option == "--operands" ? &operands
                           : option == "--seed"   ? &seed
                           : option == "--threads" ? &threads
                                                   : nullptr;
        if (target == nullptr || i + 1 >= argc || !readNumber(argv[i + 1], *target) ||
            (target == &threads && threads == 0)) {
            std::fprintf(stderr, "usage: extended-compare [--operands N] [--seed S] [--threads T]\n");
            return 2;
        }
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    constexpr std::size_t count = sizeof extcmp::allOperations / sizeof extcmp::allOperations[0];
    std::vector<extcmp::Outcome> outcomes(count);
    std::vector<double> seconds(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k; (k = next++) < count;) {
            const auto begin = Clock::now();
            outcomes[k] = extcmp::run(extcmp::allOperations[k], operands, seed);
            seconds[k] = std::chrono::duration<double>(Clock::now() - begin).count();
        }
    };
    std::vector<std::thread> pool;
    for (uint64_t t = 0; t < threads && t < count; ++t) {
        pool.emplace_back(work);
    }
    for (std::thread& t : pool) {
        t.join();
    }

    uint64_t compared = 0;
    uint64_t differing = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const extcmp::Outcome& o = outcomes[k];
        std::printf("%-30s %12llu compared, %llu differing (%.1f s)\n", extcmp::name(extcmp::allOperations[k]),
                    static_cast<unsigned long long>(o.compared), static_cast<unsigned long long>(o.differing),
                    seconds[k]);
        for (const std::string& example : o.examples) {
            std::printf("    %s\n", example.c_str());
        }
        compared += o.compared;
        differing += o.differing;
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%llu results compared with the x87's, %llu differing, in %.1f s on %llu threads (seed %llu)\n",
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(differing), total,
                static_cast<unsigned long long>(threads < count ? threads : count),
                static_cast<unsigned long long>(seed));
    return differing == 0 ? 0 : 1;
}
