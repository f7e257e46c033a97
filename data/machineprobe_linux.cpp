// The machine probe of a Linux machine. Every query answers from files an ordinary
// user can read where the system offers them; what needs root (the board serial,
// the drive's own identify block) simply comes back empty otherwise.
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if __has_include(<linux/hdreg.h>)
#include <linux/hdreg.h>
#endif

#include "data/machineid.h"
#include "data/base/number.h"

namespace tovk {

namespace {

namespace fs = std::filesystem;

// Whole content of a small file, or nothing when it cannot be read.
std::string ReadSmallFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return {};
    std::string s;
    char buf[4096];
    // The last read usually comes up short and sets the fail state although it delivered bytes.
    // The gcount test keeps that tail, and the next read then delivers nothing and ends the loop.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        s.append(buf, static_cast<size_t>(f.gcount()));
        // Stops once 1 MiB is passed, so the result is at most one buffer longer than that.
        if (s.size() > (1 << 20)) break;
    }
    return s;
}

std::string TrimmedFile(const fs::path& p) { return std::string(TrimBlanks(ReadSmallFile(p))); }

std::string Hex8(uint32_t v) {
    char buf[8];
    // A 32-bit value has at most eight hex digits, so the buffer always suffices. The missing
    // digits are put in front as zeros: 0x6A9 becomes "000006A9".
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(static_cast<size_t>(8 - (r.ptr - buf)), '0');
    s.append(buf, r.ptr);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsPhysicalDiskName(const std::string& n) {
    // Compares only the start of the name: "loop0", "sr0" and "md127" are refused, "sda" and
    // "nvme0n1" pass.
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "sr", "md"})
        if (n.rfind(prefix, 0) == 0) return false;
    return true;
}

// "E:ID_SERIAL_SHORT=..." of the udev database entry of a block device.
std::string UdevSerial(const std::string& majorMinor) {
    // The entry is named after the device number: disk 8:0 has the file "b8:0". When it cannot be
    // read the stream is empty and so is the result.
    std::istringstream in(ReadSmallFile(fs::path("/run/udev/data") / ("b" + majorMinor)));
    const std::string key = "E:ID_SERIAL_SHORT=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::string(TrimBlanks(std::string_view(line).substr(key.size())));
    return {};
}

std::string IdentifyBlock(const std::string& disk) {
#ifdef HDIO_GET_IDENTITY
    // O_NONBLOCK keeps the open from waiting on the device. An ordinary user is usually refused
    // here, which ends in an empty result, not an error.
    int fd = ::open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    unsigned char id[512] = {};
    int rc = ::ioctl(fd, HDIO_GET_IDENTITY, id);
    ::close(fd);
    if (rc != 0) return {};
    // The length is passed explicitly because the block holds NUL bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(id), sizeof id);
#else
    (void)disk;
    return {};
#endif
}

class LinuxMachineProbe final : public IMachineProbe {
public:
    std::string ProcessorId() override {
#if defined(__x86_64__) || defined(__i386__)
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // Returns zero when the processor does not offer leaf 1.
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return {};
        // The feature bits in EDX come first, then the signature in EAX, always 16 digits: EDX
        // BFEBFBFF and EAX 906EA give "BFEBFBFF000906EA". Changing the order or the padding would
        // change the identity of every machine.
        return Hex8(edx) + Hex8(eax);
#else
        return {};
#endif
    }

    std::string BoardSerial() override { return TrimmedFile("/sys/class/dmi/id/board_serial"); }

    // Picks one disk and tries its sources from the cheapest to the one that needs the device
    // itself; the first that is not empty wins. Other disks are not tried when this one gives no
    // serial.
    DiskSerialSource DiskSerial() override {
        std::error_code ec;
        std::vector<std::string> disks;
        // With the error code a missing or unreadable folder ends the loop instead of throwing,
        // and the names found until then are kept.
        for (fs::directory_iterator it("/sys/block", ec), end; !ec && it != end; it.increment(ec)) {
            std::string n = it->path().filename().string();
            if (IsPhysicalDiskName(n)) disks.push_back(n);
        }
        if (disks.empty()) return {};
        // The folder is listed in no fixed order; sorting makes the same disk come first on each
        // run. The order is that of the text, so "nvme0n1" comes before "sda".
        std::sort(disks.begin(), disks.end());
        const std::string& disk = disks.front();
        const fs::path dir = fs::path("/sys/block") / disk;

        for (const fs::path& p : {dir / "device" / "serial", dir / "serial"}) {
            std::string s = TrimmedFile(p);
            if (!s.empty()) return {DiskSerialSource::Kind::Text, s};
        }
        // The "dev" file holds the major:minor number under which udev files the disk.
        std::string majorMinor = TrimmedFile(dir / "dev");
        if (!majorMinor.empty()) {
            std::string s = UdevSerial(majorMinor);
            if (!s.empty()) return {DiskSerialSource::Kind::Text, s};
        }
        std::string block = IdentifyBlock(disk);
        if (!block.empty()) return {DiskSerialSource::Kind::IdentifyBlock, block};
        return {};
    }

    std::vector<NetAdapter> Adapters() override {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) return {};
        // Interface index -> adapter, so the result comes in interface order.
        std::map<unsigned, NetAdapter> byIndex;
        // getifaddrs lists one entry per address, so an interface can turn up several times. The
        // entries meet in one adapter by index, and hasIpAddress, once set, stays set whatever
        // entries follow.
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_name || (a->ifa_flags & IFF_LOOPBACK)) continue;
            unsigned index = ::if_nametoindex(a->ifa_name);
            // Zero is no valid index: the interface has gone since the list was taken.
            if (index == 0) continue;
            NetAdapter& n = byIndex[index];
            n.name = a->ifa_name;
            if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
                n.hasIpAddress = true;
        }
        ::freeifaddrs(list);
        std::vector<NetAdapter> out;
        for (auto& [index, n] : byIndex) {
            // The name comes from the kernel; keep it from reaching outside /sys/class/net.
            if (n.name.find('/') == std::string::npos && n.name != "." && n.name != "..") {
                n.macAddress = TrimmedFile(fs::path("/sys/class/net") / n.name / "address");
                for (char& c : n.macAddress) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            // Adapters without an IP address are passed on too; GetMacAddress skips them.
            out.push_back(std::move(n));
        }
        return out;
    }
};

}  // namespace

std::unique_ptr<IMachineProbe> MakeLinuxMachineProbe() { return std::make_unique<LinuxMachineProbe>(); }

namespace {
MachineProbeMaker& InstalledMaker() {
    // Made on first use, so a maker can be installed even while other static objects are still
    // being set up.
    static MachineProbeMaker maker;
    return maker;
}
}  // namespace

MachineProbeMaker SetMachineProbeMaker(MachineProbeMaker maker) {
    // The former maker is handed back so that a caller can install it again afterwards.
    MachineProbeMaker old = std::move(InstalledMaker());
    InstalledMaker() = std::move(maker);
    return old;
}

std::unique_ptr<IMachineProbe> MakeMachineProbe() {
    // An empty std::function tests false and leads to the real probe.
    if (const MachineProbeMaker& maker = InstalledMaker()) return maker();
    return MakeLinuxMachineProbe();
}

}  // namespace tovk
