/*
 * Builds the machine identity string from a software code and what a probe reports, and reads the
 * code back out of such a string. Each hardware getter catches the probe's standard exceptions and
 * puts its own failure value in place, so one failed query never spoils the other parts.
 */
#include "data/machineid.h"

#include <exception>
#include <utility>

#include "data/globals.h"
#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {

std::string SerialFromIdentifyBlock(std::string_view block) {
    constexpr size_t kOffset = 20, kLength = 20;
    if (block.size() < kOffset + kLength) return {};
    std::string s(block.substr(kOffset, kLength));
    // The words hold their two characters in reverse order: the bytes "BA1C" become "ABC1".
    for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
    return GbkToUtf8(TrimBlanks(s));
}

std::string GetProcessorId(IMachineProbe& probe) {
    try {
        return probe.ProcessorId();
    } catch (const std::exception&) {
        return {};
    }
}

std::string GetBoardSerial(IMachineProbe& probe) {
    try {
        return probe.BoardSerial();
    } catch (const std::exception&) {
        return {};
    }
}

std::string GetDiskSerial(IMachineProbe& probe) {
    try {
        DiskSerialSource d = probe.DiskSerial();
        switch (d.kind) {
            case DiskSerialSource::Kind::Text:
                return std::string(TrimBlanks(d.bytes));
            case DiskSerialSource::Kind::IdentifyBlock:
                // The serial field ends at byte 39, so 40 bytes are enough. A shorter block counts
                // as an unreadable disk.
                if (d.bytes.size() >= 40) return SerialFromIdentifyBlock(d.bytes);
                return " ";
            case DiskSerialSource::Kind::None:
                return " ";
        }
    } catch (const std::exception&) {
    }
    return " ";
}

std::string GetMacAddress(IMachineProbe& probe, int index) {
    try {
        for (const NetAdapter& a : probe.Adapters()) {
            if (!a.hasIpAddress) continue;
            if (index == 0) return a.macAddress;
            // Only adapters with an IP address count down: index 1 over adapters without, with and
            // with an address gives the third.
            --index;
        }
    } catch (const std::exception&) {
    }
    return {};
}

std::string BuildMachineIdentity(std::string_view softCode, bool hdOnly, bool tenderSide, IMachineProbe& probe) {
    if (tenderSide) return {};
    std::string s(softCode);
    // The blanks keep all four separators, so SoftCodeFromIdentity still finds five parts.
    if (hdOnly) return s + "; ; ;" + GetDiskSerial(probe) + "; ";
    s += ';';
    s += GetProcessorId(probe);
    s += ';';
    s += GetBoardSerial(probe);
    s += ';';
    s += GetDiskSerial(probe);
    s += ';';
    s += GetMacAddress(probe, 0);
    return s;
}

std::string MachineIdentity(IMachineProbe& probe) {
    std::string id = BuildMachineIdentity(g_PrjAttri.SoftCode, g_HDOnly, g_SetInfo.TenderSide, probe);
    if (g_MaintenanceMode) AppendLog(id);
    return id;
}

std::string SoftCodeFromIdentity(std::string_view identity) {
    size_t parts = 1;
    for (char c : identity)
        if (c == ';') ++parts;
    // A code that itself holds a ";" raises the count above five and gives an empty result.
    if (parts != 5) return {};
    return std::string(identity.substr(0, identity.find(';')));
}

}  // namespace tovk
