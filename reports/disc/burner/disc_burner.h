#pragma once
// The disc burner as the burn and batch-print dialogs see it: the drives, the state of
// the disc in the selected drive, an ISO 9660 image with Joliet names built from the
// files of a folder, writing it as a new session, and reading the root of a disc back.
// Plain C++: events are raised from Poll() (and from RaiseDebugMessage), which the
// dialogs call on their own thread, never from the burner's writing thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovk {

// Waiting for a drive goes through this clock, so that tests pass a time-out without
// waiting it out.
class IBurnerClock {
public:
    virtual ~IBurnerClock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

// The steady clock and a real sleep.
class SystemBurnerClock final : public IBurnerClock {
public:
    std::int64_t NowMs() override;
    void SleepMs(int ms) override;
};

// What the dialog sets before every burn.
struct DiscBurnSettings {
    int writeSpeed = 0;  // 0: the drive's fastest
    bool joliet = true;
    bool underrunProtection = true;
    bool performOpc = true;
    bool finalizeDisc = false;  // off: the disc stays appendable where the medium allows
    bool testWrite = false;
    std::string volumeLabel;  // UTF-8
};

// One entry of a disc's root folder, in directory order.
struct DiscRootEntry {
    std::string name;  // UTF-8
    bool isFile = false;
    std::uint64_t size = 0;
};

struct DiscBurnerEvents {
    std::function<void(const std::string& text)> debugMessage;
    std::function<void()> finalizingTrack;
    // Once per write job: after writing ended, or after a job failed before writing
    // started (then delivered by the next Poll). error is empty on success.
    std::function<void(const std::string& error, bool success)> writeDone;
};

// Disc states as the dialogs use them.
enum : int {
    kDiscStatusUnknown = -1,
    kDiscStatusBlank = 0,
    kDiscStatusAppendable = 1,
    kDiscStatusFull = 2,
};

class IDiscBurner {
public:
    virtual ~IDiscBurner() = default;

    void SetEvents(DiscBurnerEvents events) { events_ = std::move(events); }

    // Prepares drive access; false when it could not be initialised.
    virtual bool Initialize() = 0;
    // The device texts, in the order they are listed.
    virtual std::vector<std::string> Devices() = 0;
    // Selects the device with this text; false for an unknown text.
    virtual bool SelectDevice(const std::string& text) = 0;
    // The system's address of the selected device ("/dev/sr0"); empty when none is
    // selected.
    virtual std::string SelectedAddress() = 0;
    // True when the selected drive holds a usable disc within timeoutMs.
    virtual bool UnitReady(int timeoutMs) = 0;
    // Reads the disc information of the selected drive; false when it is unreadable.
    virtual bool ReadDiscInformation() = 0;
    // Status from the last disc information: kDiscStatus*.
    virtual int DiscStatus() = 0;
    virtual void ApplySettings(const DiscBurnSettings& settings) = 0;

    // Starts a new, empty image with room for this many files and folders.
    virtual void ClearImage(int maxFiles, int maxFolders) = 0;
    // Adds the regular files of folder whose names match mask (case-insensitive, "*"
    // and "?") to the image folder ("\" or "/": the root). The number added.
    virtual int AddFolderFiles(const std::string& folder, const std::string& mask,
                               const std::string& imageFolder) = 0;
    // Sorts the image's folder tree.
    virtual void ArrangeTree() = 0;
    // Folders besides the root, and files, in the image.
    virtual int FolderCount() = 0;
    virtual int FileCount() = 0;
    // Lays the image out for the selected drive; false (and a failed write job) on error.
    virtual bool PrepareImage() = 0;
    virtual std::int64_t ImageSectors() = 0;
    // Starts writing the prepared image; false (and a failed write job) on error.
    virtual bool StartWriting() = 0;
    virtual bool Writing() = 0;
    virtual std::int64_t BytesWritten() = 0;

    virtual void Eject() = 0;
    // Lets go of the drive after the next command that uses it.
    virtual void CloseAfterNextCommand() = 0;
    // Raises the debug-message event with text.
    void RaiseDebugMessage(const std::string& text) {
        if (events_.debugMessage) events_.debugMessage(text);
    }
    // Raises the pending events: messages, the finalizing phase, write done.
    virtual void Poll() = 0;

    // The root of the disc in the selected drive (its last session); empty when there
    // is no readable disc.
    virtual std::vector<DiscRootEntry> ReadRoot() = 0;
    // Copies a file of the root read last to target (through a temporary name).
    // False with error on failure.
    virtual bool CopyRootFile(const std::string& name, const std::string& target,
                              std::string* error) = 0;

protected:
    void RaiseFinalizingTrack() {
        if (events_.finalizingTrack) events_.finalizingTrack();
    }
    void RaiseWriteDone(const std::string& error, bool success) {
        if (events_.writeDone) events_.writeDone(error, success);
    }

    DiscBurnerEvents events_;
};

// A new burner for the burn and batch-print dialogs, made by the services in place
// (ProgramServices::makeDiscBurner, data/services.h: the program's on libburn, a
// scripted one in tests); null when there is none.
std::unique_ptr<IDiscBurner> MakeDiscBurner();

// The text a drive is listed under: vendor, product and address, blanks trimmed.
std::string DiscDeviceText(const std::string& vendor, const std::string& product,
                           const std::string& address);

// Case-insensitive match of a file name against a mask with "*" and "?".
bool DiscMaskMatches(const std::string& mask, const std::string& name);

}  // namespace tovk
