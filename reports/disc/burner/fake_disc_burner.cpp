/*
 * Plays a disc burner in memory: answers come from the scripted drives, calls are recorded, and no
 * hardware is touched. The selected drive is looked up by its text at each use, so a change to the
 * script takes effect at once. A job goes through ClearImage, AddFolderFiles, PrepareImage and
 * StartWriting, and ends in the Poll that follows FinishWrite. ReadRoot takes a snapshot of the
 * drive's root, and CopyRootFile serves files from that snapshot.
 */
#include "reports/disc/burner/fake_disc_burner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/base/atomic_file.h"

namespace tovk {

namespace fs = std::filesystem;

std::vector<std::string> FakeDiscBurner::Devices() {
    std::vector<std::string> texts;
    if (!initialized_) return texts;
    for (const FakeDrive& d : drives) texts.push_back(d.text);
    return texts;
}

// Refused attempts are recorded too, and they leave the earlier selection in place.
bool FakeDiscBurner::SelectDevice(const std::string& text) {
    selections.push_back(text);
    if (writing_) return false;
    for (const FakeDrive& d : drives) {
        if (d.text == text) {
            selected_ = text;
            return true;
        }
    }
    return false;
}

std::string FakeDiscBurner::SelectedAddress() {
    const FakeDrive* d = SelectedDrive();
    if (!d) return {};
    return d->address.empty() ? d->text : d->address;
}

// The pointer goes into drives, so it must not be kept across a change to that vector.
FakeDrive* FakeDiscBurner::SelectedDrive() {
    for (FakeDrive& d : drives) {
        if (d.text == selected_) return &d;
    }
    return nullptr;
}

bool FakeDiscBurner::UnitReady(int timeoutMs) {
    const FakeDrive* d = SelectedDrive();
    if (d && d->ready) return true;
    // A drive that is not ready costs the whole time-out: the 5000 used by ReadDiscInformation
    // moves a FakeBurnerClock from 0 to 5000 with no real wait.
    clock_->SleepMs(timeoutMs);
    return false;
}

bool FakeDiscBurner::ReadDiscInformation() {
    status_ = kDiscStatusUnknown;
    const FakeDrive* d = SelectedDrive();
    if (!d || !UnitReady(5000) || !d->infoReadable) return false;
    status_ = d->status;
    return true;
}

void FakeDiscBurner::ClearImage(int files, int folders) {
    ++clearImageCalls;
    maxFiles = files;
    maxFolders = folders;
    image.clear();
    prepared_ = false;
    failedJobPending_ = false;
}

int FakeDiscBurner::AddFolderFiles(const std::string& folder, const std::string& mask,
                                   const std::string&) {
    int added = 0;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(typeEc) || !DiscMaskMatches(mask, name)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // A name already in the image has its bytes replaced but still counts as added, so the sum
        // of the returned counts can exceed FileCount.
        image[name] = std::string(std::istreambuf_iterator<char>(in), {});
        ++added;
    }
    return added;
}

bool FakeDiscBurner::PrepareImage() {
    const FakeDrive* d = SelectedDrive();
    if (d && d->status == kDiscStatusAppendable && d->nwaError) {
        RaiseDebugMessage(">>> ERROR GETTING NEXT WRITABLE ADDRESS");
        // The failure reaches the caller twice: as false here and as a write-done event from the
        // next Poll.
        failedJobPending_ = true;
        failedJobError_ = "无法获取光盘的下一个可写地址";
        return false;
    }
    prepared_ = true;
    return true;
}

bool FakeDiscBurner::StartWriting() {
    if (!prepared_ || writing_) return false;
    const FakeDrive* d = SelectedDrive();
    Written w;
    w.device = selected_;
    w.settings = appliedSettings;
    w.files = image;
    w.appended = d && d->status == kDiscStatusAppendable;
    written.push_back(std::move(w));
    writing_ = true;
    // Drops a FinishWrite made before the job started; the test has to call it after this point.
    finishRequested_ = false;
    bytesWritten_ = 0;
    return true;
}

void FakeDiscBurner::Poll() {
    if (failedJobPending_) {
        failedJobPending_ = false;
        RaiseWriteDone(failedJobError_, false);
        return;
    }
    if (!writing_ || !finishRequested_) return;
    writing_ = false;
    finishRequested_ = false;
    prepared_ = false;
    if (writeSucceeds) {
        // With the default 100 sectors this gives 204800 bytes.
        bytesWritten_ = imageSectors * 2048;
        RaiseWriteDone({}, true);
    } else {
        RaiseWriteDone(writeError, false);
    }
}

std::vector<DiscRootEntry> FakeDiscBurner::ReadRoot() {
    readRoot_.clear();
    std::vector<DiscRootEntry> entries;
    const FakeDrive* d = SelectedDrive();
    if (!d || !UnitReady(5000)) return entries;
    readRoot_ = d->root;
    for (const FakeDiscFile& f : readRoot_) {
        entries.push_back({f.name, f.isFile, f.bytes.size()});
    }
    return entries;
}

bool FakeDiscBurner::CopyRootFile(const std::string& name, const std::string& target,
                                  std::string* error) {
    // Searches the snapshot, so without an earlier successful ReadRoot no file is found.
    const auto it = std::find_if(readRoot_.begin(), readRoot_.end(),
                                 [&](const FakeDiscFile& f) { return f.name == name && f.isFile; });
    if (it == readRoot_.end()) {
        if (error) *error = "光盘上没有文件：" + name;
        return false;
    }
    copied.push_back(target);
    return WriteFileAtomic(fs::path(target), it->bytes, error);
}

}  // namespace tovk
