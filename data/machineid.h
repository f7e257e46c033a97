#pragma once
// Machine identity of a bid: the pricing software's code and four hardware
// identifiers, joined by ";":
//   SoftCode;processor;board;disk;adapter address
// The hardware is read through IMachineProbe (the Linux probe below, fakes in
// tests). A failed query gives an empty part, an unreadable disk one blank.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

// Where the first disk's serial number came from.
struct DiskSerialSource {
    enum class Kind {
        None,           // no disk, or nothing could be read
        Text,           // plain text (sysfs, udev): used as it is, trimmed
        IdentifyBlock,  // the raw 512-byte ATA IDENTIFY DEVICE block
    };
    Kind kind = Kind::None;
    std::string bytes;
};

struct NetAdapter {
    std::string name;
    bool hasIpAddress = false;
    std::string macAddress;  // as the system writes it ("AA:BB:..")
};

class IMachineProbe {
public:
    virtual ~IMachineProbe() = default;
    // Each may throw; the identity then takes the part's failure value.
    virtual std::string ProcessorId() = 0;
    virtual std::string BoardSerial() = 0;
    virtual DiskSerialSource DiskSerial() = 0;
    // Network adapters in interface order, loopback excluded.
    virtual std::vector<NetAdapter> Adapters() = 0;
};

// The serial number field of an IDENTIFY DEVICE block: bytes 20..39, two characters
// per 16-bit word with the high byte first, so every byte pair is swapped; blanks
// and NULs trimmed. Empty when the block is too short.
std::string SerialFromIdentifyBlock(std::string_view block);

std::string GetProcessorId(IMachineProbe& probe);  // "" on failure
std::string GetBoardSerial(IMachineProbe& probe);  // "" on failure
std::string GetDiskSerial(IMachineProbe& probe);   // " " on failure
// Address of the (index+1)-th adapter that has an IP address; "" when there is none.
std::string GetMacAddress(IMachineProbe& probe, int index);

// The identity string. On the tendering side it is empty; with hdOnly the
// processor, board and adapter parts are one blank each.
std::string BuildMachineIdentity(std::string_view softCode, bool hdOnly, bool tenderSide, IMachineProbe& probe);

// The identity of the open bid project as saved: from g_PrjAttri.SoftCode, g_HDOnly
// and the side; in maintenance mode the string also goes to Log.txt (AppendLog, whose
// file errors reach the caller).
std::string MachineIdentity(IMachineProbe& probe);

// The SoftCode read back from an identity string: its first part, only when the
// string has exactly five parts; else empty.
std::string SoftCodeFromIdentity(std::string_view identity);

// The probe of this machine: CPUID leaf 1, the DMI board serial, the first disk's
// serial from sysfs, udev or the drive itself, the adapters from getifaddrs.
std::unique_ptr<IMachineProbe> MakeLinuxMachineProbe();

// The probe the program reads the machine through when it saves a bid: the one the
// installed maker gives (tests put a fake in), else MakeLinuxMachineProbe. An empty
// maker removes it; the one installed before is returned.
using MachineProbeMaker = std::function<std::unique_ptr<IMachineProbe>()>;
MachineProbeMaker SetMachineProbeMaker(MachineProbeMaker maker);
std::unique_ptr<IMachineProbe> MakeMachineProbe();

}  // namespace tovk
