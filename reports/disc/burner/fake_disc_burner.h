#pragma once
// A scripted disc burner for the dialogs' tests: drives with ready, status and root
// contents as a test sets them, an image built from the real burn folder, and a write
// job that ends when the test says so. Waits go through the given clock.
#include <map>
#include <string>
#include <vector>

#include "reports/disc/burner/disc_burner.h"

namespace tovk {

// Advances only when waited on.
class FakeBurnerClock final : public IBurnerClock {
public:
    std::int64_t NowMs() override { return now; }
    void SleepMs(int ms) override { now += ms; }
    std::int64_t now = 0;
};

struct FakeDiscFile {
    std::string name;
    bool isFile = true;
    std::string bytes;
};

struct FakeDrive {
    std::string text;
    std::string address;               // the system's address; the text when empty
    bool ready = true;                 // a disc is in and readable within any time-out
    bool infoReadable = true;          // the disc information can be read
    int status = kDiscStatusBlank;
    bool nwaError = false;             // no next writable address on an appendable disc
    std::vector<FakeDiscFile> root;    // what ReadRoot lists
};

class FakeDiscBurner final : public IDiscBurner {
public:
    explicit FakeDiscBurner(IBurnerClock* clock = nullptr) : clock_(clock ? clock : &ownClock_) {}

    // Script.
    bool initializeResult = true;
    std::vector<FakeDrive> drives;
    bool writeSucceeds = true;
    std::string writeError = "Cannot write desired amount of data";
    std::int64_t imageSectors = 100;

    // Ends the running write job: the next Poll raises write done.
    void FinishWrite() { finishRequested_ = true; }
    void SetBytesWritten(std::int64_t bytes) { bytesWritten_ = bytes; }

    // Record.
    std::vector<std::string> selections;      // every SelectDevice, in order
    DiscBurnSettings appliedSettings;
    int clearImageCalls = 0;
    int maxFiles = 0;
    int maxFolders = 0;
    std::map<std::string, std::string> image;  // name → bytes, as added
    struct Written {
        std::string device;
        DiscBurnSettings settings;
        std::map<std::string, std::string> files;
        bool appended = false;  // written as a further session of an appendable disc
    };
    std::vector<Written> written;  // jobs that started writing
    int ejects = 0;
    int closeAfterNextRequests = 0;
    std::vector<std::string> copied;  // CopyRootFile targets

    bool Initialize() override { return initialized_ = initializeResult; }
    std::vector<std::string> Devices() override;
    bool SelectDevice(const std::string& text) override;
    std::string SelectedAddress() override;
    bool UnitReady(int timeoutMs) override;
    bool ReadDiscInformation() override;
    int DiscStatus() override { return status_; }
    void ApplySettings(const DiscBurnSettings& settings) override { appliedSettings = settings; }
    void ClearImage(int files, int folders) override;
    int AddFolderFiles(const std::string& folder, const std::string& mask,
                       const std::string& imageFolder) override;
    void ArrangeTree() override {}
    int FolderCount() override { return 0; }
    int FileCount() override { return static_cast<int>(image.size()); }
    bool PrepareImage() override;
    std::int64_t ImageSectors() override { return prepared_ ? imageSectors : 0; }
    bool StartWriting() override;
    bool Writing() override { return writing_; }
    std::int64_t BytesWritten() override { return bytesWritten_; }
    void Eject() override { ++ejects; }
    void CloseAfterNextCommand() override { ++closeAfterNextRequests; }
    void Poll() override;
    std::vector<DiscRootEntry> ReadRoot() override;
    bool CopyRootFile(const std::string& name, const std::string& target,
                      std::string* error) override;

    const std::string& selected() const { return selected_; }

private:
    FakeDrive* SelectedDrive();

    FakeBurnerClock ownClock_;
    IBurnerClock* clock_;
    bool initialized_ = false;
    std::string selected_;
    int status_ = kDiscStatusUnknown;
    bool prepared_ = false;
    bool writing_ = false;
    bool finishRequested_ = false;
    bool failedJobPending_ = false;
    std::string failedJobError_;
    std::int64_t bytesWritten_ = 0;
    std::vector<FakeDiscFile> readRoot_;
};

}  // namespace tovk
