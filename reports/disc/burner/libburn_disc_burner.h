#pragma once
// The disc burner on libburn (drives, writing) and libisofs (the ISO 9660 image with
// Joliet names, reading a disc's root back).
#include <memory>
#include <string>

#include "reports/disc/burner/disc_burner.h"

namespace tovk {

class LibburnDiscBurner final : public IDiscBurner {
public:
    // extraAddress: a drive address that the bus scan does not list but that is offered
    // after the scanned drives, e.g. "stdio:/path/image.iso" (a file written as a disc).
    // Empty: none. clock: for waiting on a drive; the system clock when null.
    // extraText: the text the extra address is listed under; empty: the address.
    explicit LibburnDiscBurner(std::string extraAddress = {}, IBurnerClock* clock = nullptr,
                               std::string extraText = {});
    ~LibburnDiscBurner() override;

    bool Initialize() override;
    std::vector<std::string> Devices() override;
    bool SelectDevice(const std::string& text) override;
    std::string SelectedAddress() override;
    bool UnitReady(int timeoutMs) override;
    bool ReadDiscInformation() override;
    int DiscStatus() override;
    void ApplySettings(const DiscBurnSettings& settings) override;
    void ClearImage(int maxFiles, int maxFolders) override;
    int AddFolderFiles(const std::string& folder, const std::string& mask,
                       const std::string& imageFolder) override;
    void ArrangeTree() override;
    int FolderCount() override;
    int FileCount() override;
    bool PrepareImage() override;
    std::int64_t ImageSectors() override;
    bool StartWriting() override;
    bool Writing() override;
    std::int64_t BytesWritten() override;
    void Eject() override;
    void CloseAfterNextCommand() override;
    void Poll() override;
    std::vector<DiscRootEntry> ReadRoot() override;
    bool CopyRootFile(const std::string& name, const std::string& target,
                      std::string* error) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The drive text of the image target: a file written and read as a disc, for
// machines without a burner.
inline constexpr char kDiscImageDeviceText[] = "光盘映像文件";

// The image file that "Setting.ini" [Set] "DiscImageFile" in the program folder
// appPath names (a relative path is taken from that folder); empty when the key is
// missing or empty (the default), or the path does not fit a drive address.
std::string DiscImageFileSetting(const std::string& appPath);

// The program's burner: the drives on the bus and, when the image setting names a
// file, the image target listed as "光盘映像文件" at the address "stdio:" + the file.
std::unique_ptr<IDiscBurner> MakeProgramDiscBurner(const std::string& appPath);

}  // namespace tovk
