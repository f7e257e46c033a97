/*
 * Supplies the system clock, the lookup of the burner service, and the text helpers for drive
 * names and file masks.
 */
#include "reports/disc/burner/disc_burner.h"

#include <fnmatch.h>

#include <chrono>
#include <thread>

#include "data/services.h"

namespace tovk {

// Steady time has no fixed calendar origin, so only differences between two readings mean
// anything.
std::int64_t SystemBurnerClock::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemBurnerClock::SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::unique_ptr<IDiscBurner> MakeDiscBurner() {
    const ProgramServices& services = Services();
    return services.makeDiscBurner ? services.makeDiscBurner() : nullptr;
}

std::string DiscDeviceText(const std::string& vendor, const std::string& product,
                           const std::string& address) {
    std::string text;
    // Empty parts are skipped, so no double blank appears: " AB ", "" and "/dev/sr0" give "AB
    // /dev/sr0".
    for (const std::string& part : {Trimmed(vendor), Trimmed(product), Trimmed(address)}) {
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

bool DiscMaskMatches(const std::string& mask, const std::string& name) {
    // FNM_NOESCAPE makes a backslash in the mask an ordinary character.
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

}  // namespace tovk
