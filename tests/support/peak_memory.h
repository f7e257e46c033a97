#pragma once
// The process's peak memory around one operation, from /proc/self: the peak is reset
// (clear_refs) before, and the growth of the peak over what was in use before is what
// the operation needed at most. Works alike in the sanitizer build.
#include <fstream>
#include <string>

namespace tovk::testing {

// The sanitizer build keeps freed blocks in a quarantine of up to 256 MiB before it
// reuses them (and pads every block), which raises the peak of anything that
// allocates and frees a lot; memory bounds of such operations allow for it there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long long kSanitizerHeldMemory = 256ll << 20;
#else
inline constexpr long long kSanitizerHeldMemory = 0;
#endif

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when missing.
inline long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Resets the peak on construction; Growth() is how far the peak rose above the memory
// in use then, in bytes (-1 when the system cannot tell).
class PeakMemory {
public:
    PeakMemory() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        ok_ = static_cast<bool>(reset);
        before_ = StatusKb("VmRSS:");
    }
    long long Growth() const {
        const long peak = StatusKb("VmHWM:");
        if (!ok_ || before_ < 0 || peak < 0) return -1;
        return (static_cast<long long>(peak) - before_) * 1024;
    }

private:
    bool ok_ = false;
    long before_ = -1;
};

}  // namespace tovk::testing
