/*
 * Burns a folder's files to a disc through libisofs, which builds the image, and libburn, which
 * drives the hardware. A device is listed, then selected by its text, and opened when a command
 * first needs it. A job goes from ClearImage through AddFolderFiles and PrepareImage to
 * StartWriting; libburn then writes on its own thread, and the caller must keep calling Poll to
 * learn of progress and the end. Impl holds the drive, image and job shared by these steps, and
 * its writing flag makes other calls leave them alone meanwhile. Reading back works in two steps:
 * ReadRoot imports the disc's directory, and CopyRootFile reads through that import.
 */
#include "reports/disc/burner/libburn_disc_burner.h"

// libisofs needs the fixed-width types first. libburn declares its API inside
// namespace burn in C++, while libisofs declares its own global struct burn_source;
// the two are the same layout, so a source from libisofs is handed to libburn by a
// pointer cast.
#include <cstdint>
#include <libisofs/libisofs.h>
#include <libburn/libburn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "data/base/atomic_file.h"
#include "data/base/ini_file.h"

namespace tovk {

namespace {

namespace fs = std::filesystem;

constexpr int kSectorBytes = 2048;
constexpr int kPollStepMs = 100;

// libburn and libisofs are set up once per process; their messages are queued for
// Poll(), never printed.
bool InitLibraries() {
    // The static initializer runs at the first call and its result is kept, so a failed set-up is
    // not tried again by a later Initialize.
    static bool ok = [] {
        if (burn::burn_initialize() != 1) return false;
        if (iso_init() < 0) return false;
        // The library calls take non-const char pointers, hence the local arrays instead of string
        // literals.
        char charset[] = "UTF-8";
        iso_set_local_charset(charset, 0);
        char all[] = "ALL";
        char never[] = "NEVER";
        char empty[] = "";
        burn::burn_msgs_set_severities(all, never, empty);
        iso_set_msgs_severities(all, never, empty);
        return true;
    }();
    return ok;
}

// Other severities, such as NOTE and WARNING, are still raised as debug messages but do not enter
// the write-done text.
bool IsErrorSeverity(const char* severity) {
    const std::string s(severity);
    return s == "SORRY" || s == "FAILURE" || s == "FATAL" || s == "ABORT";
}

// Block reads of an imported image go to the drive.
int ReadSourceOpen(IsoDataSource*) { return 1; }
int ReadSourceClose(IsoDataSource*) { return 1; }
int ReadSourceBlock(IsoDataSource* src, uint32_t lba, uint8_t* buffer) {
    auto* drive = static_cast<burn::burn_drive*>(src->data);
    off_t count = 0;
    // The cast comes before the multiplication because block 2097152 times 2048 is 2^32, which no
    // longer fits in 32 bits.
    const int r = burn::burn_read_data(drive, static_cast<off_t>(lba) * kSectorBytes,
                                       reinterpret_cast<char*>(buffer), kSectorBytes, &count,
                                       2);
    // A short read counts as a failure, so libisofs does not parse a partly filled block.
    return r == 1 && count == kSectorBytes ? 1 : ISO_DATA_SOURCE_SORRY;
}
// Nothing is freed here: the drive behind data belongs to Impl and is given back by Release.
void ReadSourceFree(IsoDataSource*) {}

}  // namespace

// Owns every library object of the burner. The pointers are null when nothing is held, and the
// free methods reset them, so those methods can be called in any state and more than once.
struct LibburnDiscBurner::Impl {
    // Members are initialized in declaration order, so extraText can fall back on extraAddress,
    // which is already set by then. A null clock selects the built-in systemClock.
    explicit Impl(LibburnDiscBurner& owner, std::string extra, IBurnerClock* c, std::string text)
        : self(owner),
          extraAddress(std::move(extra)),
          extraText(text.empty() ? extraAddress : std::move(text)),
          clock(c ? c : &systemClock) {}

    LibburnDiscBurner& self;
    std::string extraAddress;
    std::string extraText;
    SystemBurnerClock systemClock;
    IBurnerClock* clock;
    bool initialized = false;

    // Listed devices: text → address.
    std::vector<std::pair<std::string, std::string>> devices;
    // Stays as it is when the device list is rebuilt; SelectDevice is what changes it.
    std::string address;  // selected

    // Set together by Grab and cleared together by Release; drive is taken from the first entry of
    // driveInfo.
    burn::burn_drive_info* driveInfo = nullptr;
    burn::burn_drive* drive = nullptr;
    // A one-time request: the next CommandDone clears it and releases the drive.
    bool closeAfterNext = false;

    int status = kDiscStatusUnknown;
    DiscBurnSettings settings;

    // The image and what writing it holds on to until the write thread has ended.
    IsoImage* image = nullptr;
    int maxFiles = 0;
    int maxFolders = 0;
    int files = 0;
    int folders = 0;
    burn::burn_source* isoSource = nullptr;
    burn::burn_source* fifo = nullptr;
    // Set by PrepareImage and kept when the image is freed, so ImageSectors still answers after
    // the write; ClearImage resets it.
    std::int64_t sectors = 0;
    burn::burn_write_opts* writeOpts = nullptr;
    burn::burn_disc* disc = nullptr;
    burn::burn_session* session = nullptr;
    burn::burn_track* track = nullptr;

    // True from StartWriting until Poll sees the drive idle or the destructor has waited for it.
    // In between, the library's thread uses the drive, the image and the sources, so none of them
    // may be freed.
    bool writing = false;
    bool finalizingRaised = false;
    std::int64_t bytesWritten = 0;
    std::string writeErrors;
    // failedJobPending lasts until Poll has reported the failure, while jobFailed lasts until
    // ClearImage and blocks PrepareImage and StartWriting until then.
    bool failedJobPending = false;
    bool jobFailed = false;
    std::string failedJobError;

    // The image read back from a disc.
    IsoImage* readImage = nullptr;
    // The imported image reads through this struct, so it has to stay unchanged as long as
    // readImage exists.
    IsoDataSource readSource{};

    // Opens the selected drive on first use. A drive already held is returned without comparing
    // addresses, which is why SelectDevice releases it when the address changes.
    bool Grab() {
        if (drive) return true;
        if (!initialized || address.empty() || writing) return drive != nullptr;
        // The scan takes a writable char pointer, so it gets a copy of the address.
        std::string adr = address;
        if (burn::burn_drive_scan_and_grab(&driveInfo, adr.data(), 0) != 1 || !driveInfo) {
            driveInfo = nullptr;
            return false;
        }
        drive = driveInfo[0].drive;
        return true;
    }

    void Release(int eject) {
        if (!drive || writing) return;
        // The imported image fetches its blocks from the drive, so it goes before the drive does.
        FreeReadImage();
        burn::burn_drive_release(drive, eject);
        burn::burn_drive_info_free(driveInfo);
        drive = nullptr;
        driveInfo = nullptr;
    }

    // Called after each command that used the drive.
    void CommandDone() {
        if (!closeAfterNext) return;
        // Cleared before the release so that the request covers a single command.
        closeAfterNext = false;
        Release(0);
    }

    void FreeReadImage() {
        if (readImage) iso_image_unref(readImage);
        readImage = nullptr;
    }

    // Drops this object's references from the consumers down to the sources: the track reads from
    // the fifo, and the fifo reads from isoSource. libburn counts references, so an object still
    // used by another one survives until that one is freed.
    void FreeJob() {
        if (track) burn::burn_track_free(track);
        if (session) burn::burn_session_free(session);
        if (disc) burn::burn_disc_free(disc);
        if (fifo) burn::burn_source_free(fifo);
        if (isoSource) burn::burn_source_free(isoSource);
        if (writeOpts) burn::burn_write_opts_free(writeOpts);
        track = nullptr;
        session = nullptr;
        disc = nullptr;
        fifo = nullptr;
        isoSource = nullptr;
        writeOpts = nullptr;
    }

    void FreeImage() {
        // The job goes first because its source generates the data from the image.
        FreeJob();
        if (image) iso_image_unref(image);
        image = nullptr;
        files = folders = 0;
    }

    // A job that fails before writing starts: reported once, by the next Poll.
    bool FailJob(const std::string& error) {
        // The first error of a job wins; a later failure keeps that text and raises no second
        // event. The return value is false so that callers can return the call directly.
        if (!jobFailed) {
            jobFailed = true;
            failedJobPending = true;
            failedJobError = error;
        }
        FreeJob();
        return false;
    }

    // Drains the queued messages of both libraries, raising each of NOTE and up;
    // errors are kept for the write-done text.
    void DrainMessages() {
        char text[BURN_MSGS_MESSAGE_LEN];
        char severity[80];
        int code = 0;
        int osErrno = 0;
        char note[] = "NOTE";
        while (burn::burn_msgs_obtain(note, &code, text, &osErrno, severity) == 1) {
            Message(text, severity);
        }
        char isoText[4096];
        int imgId = 0;
        while (iso_obtain_msgs(note, &code, &imgId, isoText, severity) == 1) {
            Message(isoText, severity);
        }
    }

    void Message(const std::string& text, const char* severity) {
        // Errors are joined by line breaks, so two of them become "first\nsecond". They are raised
        // as debug messages as well.
        if (IsErrorSeverity(severity)) {
            if (!writeErrors.empty()) writeErrors += '\n';
            writeErrors += text;
        }
        self.RaiseDebugMessage(text);
    }

    std::string TakeErrors() {
        std::string e;
        // The swap leaves writeErrors empty, so the same text is not reported again with a later
        // job.
        e.swap(writeErrors);
        return e;
    }
};

LibburnDiscBurner::LibburnDiscBurner(std::string extraAddress, IBurnerClock* clock, std::string extraText)
    : d_(std::make_unique<Impl>(*this, std::move(extraAddress), clock, std::move(extraText))) {}

LibburnDiscBurner::~LibburnDiscBurner() {
    if (d_->writing && d_->drive) {
        // The writing thread reads the image and the sources: cancel and wait for it.
        burn::burn_drive_cancel(d_->drive);
        while (burn::burn_drive_get_status(d_->drive, nullptr) != burn::BURN_DRIVE_IDLE) {
            d_->clock->SleepMs(kPollStepMs);
        }
        // Release does nothing while writing is set, so without this reset the drive would stay
        // held.
        d_->writing = false;
    }
    d_->FreeImage();
    d_->Release(0);
}

// Has to succeed before the other calls: without it no drive is scanned or opened and ClearImage
// creates no image.
bool LibburnDiscBurner::Initialize() {
    d_->initialized = InitLibraries();
    return d_->initialized;
}

// Rebuilds the list that SelectDevice searches. During a write no scan is made, so the list then
// holds the extra device at most.
std::vector<std::string> LibburnDiscBurner::Devices() {
    d_->devices.clear();
    if (!d_->initialized) return {};
    if (!d_->writing) {
        // The scan refuses to run while drives of an earlier scan are held.
        d_->Release(0);
        burn::burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        // The scan runs on a thread of the library that writes its result into infos
        // and count when it ends: it must be asked again until it says it has ended,
        // never left while it runs (it would write into this frame later). It waits in
        // real time, not on the burner's clock, which tests make instant.
        int r = 0;
        while ((r = burn::burn_drive_scan(&infos, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (r > 0 && infos) {
            for (unsigned int i = 0; i < count; ++i) {
                char adr[BURN_DRIVE_ADR_LEN] = {};
                if (burn::burn_drive_d_get_adr(infos[i].drive, adr) > 0) {
                    d_->devices.emplace_back(
                        DiscDeviceText(infos[i].vendor, infos[i].product, adr), adr);
                }
                // Just the text and address are kept. The drive itself is let go here, and Grab
                // opens it again by address.
                burn::burn_drive_info_forget(&infos[i], 0);
            }
            burn::burn_drive_info_free(infos);
        }
        d_->DrainMessages();
    }
    // Listed last, and also when the scan failed or found nothing.
    if (!d_->extraAddress.empty()) d_->devices.emplace_back(d_->extraText, d_->extraAddress);
    std::vector<std::string> texts;
    for (const auto& [text, adr] : d_->devices) texts.push_back(text);
    return texts;
}

bool LibburnDiscBurner::SelectDevice(const std::string& text) {
    if (d_->writing) return false;
    // The text must match an entry of the latest Devices call; among equal texts the first one
    // wins. An unknown text leaves the selection as it was.
    const auto it = std::find_if(d_->devices.begin(), d_->devices.end(),
                                 [&](const auto& dev) { return dev.first == text; });
    if (it == d_->devices.end()) return false;
    // Selecting the same address again keeps the open drive and the image read from it.
    if (it->second != d_->address) {
        d_->Release(0);
        d_->address = it->second;
    }
    return true;
}

std::string LibburnDiscBurner::SelectedAddress() { return d_->address; }

bool LibburnDiscBurner::UnitReady(int timeoutMs) {
    if (!d_->Grab()) return false;
    const std::int64_t start = d_->clock->NowMs();
    burn::burn_disc_status s = burn::burn_disc_get_status(d_->drive);
    // Waiting makes sense only while the drive is still unready; an empty drive ends the loop at
    // once. With a time-out of 5000 and steps of 100, a clock that advances just by sleeping
    // allows 50 sleeps, and a time-out of 0 means one query.
    while (s == burn::BURN_DISC_UNREADY && d_->clock->NowMs() - start < timeoutMs) {
        d_->clock->SleepMs(kPollStepMs);
        s = burn::burn_disc_get_status(d_->drive);
    }
    // May release the drive, so the result below relies on the status already fetched.
    d_->CommandDone();
    return s != burn::BURN_DISC_UNREADY && s != burn::BURN_DISC_EMPTY;
}

bool LibburnDiscBurner::ReadDiscInformation() {
    d_->status = kDiscStatusUnknown;
    // UnitReady ends with CommandDone, which would release the drive before its status is read.
    // The close request is therefore set aside, restored afterwards and honoured once at the end.
    const bool keep = d_->closeAfterNext;
    d_->closeAfterNext = false;
    const bool ready = UnitReady(5000);
    d_->closeAfterNext = keep;
    if (!ready || !d_->drive) {
        d_->CommandDone();
        return false;
    }
    switch (burn::burn_disc_get_status(d_->drive)) {
    case burn::BURN_DISC_BLANK: d_->status = kDiscStatusBlank; break;
    case burn::BURN_DISC_APPENDABLE: d_->status = kDiscStatusAppendable; break;
    case burn::BURN_DISC_FULL: d_->status = kDiscStatusFull; break;
    // The call still returns true here: the drive answered, but its disc fits none of the three
    // states.
    default: d_->status = kDiscStatusUnknown; break;
    }
    d_->CommandDone();
    return true;
}

int LibburnDiscBurner::DiscStatus() { return d_->status; }

void LibburnDiscBurner::ApplySettings(const DiscBurnSettings& settings) {
    // Takes effect at the next PrepareImage, which hands the values to the libraries; a job
    // already prepared keeps the earlier ones.
    d_->settings = settings;
}

// Starts a new job and is the way out of a failed one, since it resets jobFailed. It is also
// needed after each finished write, because Poll frees the image then.
void LibburnDiscBurner::ClearImage(int maxFiles, int maxFolders) {
    if (d_->writing) return;
    d_->FreeImage();
    d_->sectors = 0;
    d_->maxFiles = maxFiles;
    d_->maxFolders = maxFolders;
    d_->jobFailed = false;
    d_->failedJobPending = false;
    d_->writeErrors.clear();
    if (!d_->initialized) return;
    char name[] = "";
    if (iso_image_new(name, &d_->image) < 0) d_->image = nullptr;
}

int LibburnDiscBurner::AddFolderFiles(const std::string& folder, const std::string& mask,
                                      const std::string& imageFolder) {
    if (!d_->image || d_->writing) return 0;
    // Both spellings of the root are accepted; any other folder adds nothing.
    if (imageFolder != "\\" && imageFolder != "/") {
        RaiseDebugMessage("只能向光盘根目录添加文件：" + imageFolder);
        return 0;
    }
    // libisofs takes the file by an absolute path: a relative one is not found.
    std::error_code ec;
    const fs::path dir = fs::absolute(fs::path(folder), ec);
    if (ec) return 0;
    // Names are collected and sorted before adding, so the limit cuts by name and not by the order
    // of the file system. With room for two, files found as c, a, b give a and b, and c is
    // reported.
    std::vector<std::pair<std::string, fs::path>> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        const std::string name = it->path().filename().string();
        if (DiscMaskMatches(mask, name)) found.emplace_back(name, it->path());
    }
    std::sort(found.begin(), found.end());
    IsoDir* root = iso_image_get_root(d_->image);
    int added = 0;
    for (const auto& [name, path] : found) {
        // The count runs over all calls since ClearImage: with a limit of 3 and two files present,
        // one more is taken.
        if (d_->files >= d_->maxFiles) {
            RaiseDebugMessage("超出光盘映像的文件数上限：" + name);
            break;
        }
        const int r = iso_tree_add_new_node(d_->image, root, name.c_str(),
                                            path.string().c_str(), nullptr);
        // A file that cannot be added, for instance because its name is already in the image, is
        // reported and skipped; the rest still go in.
        if (r < 0) {
            RaiseDebugMessage("添加文件失败：" + name + "（" + iso_error_to_msg(r) + "）");
            continue;
        }
        ++d_->files;
        ++added;
    }
    d_->DrainMessages();
    return added;
}

void LibburnDiscBurner::ArrangeTree() {
    // libisofs keeps every folder's children sorted by name.
}

// Stays 0, since files go straight into the root and no folder is created.
int LibburnDiscBurner::FolderCount() { return d_->folders; }
int LibburnDiscBurner::FileCount() { return d_->files; }

// Turns settings and image into a source that libburn can write. Each failure goes through
// FailJob, which frees what was built so far and leaves the report to the next Poll.
bool LibburnDiscBurner::PrepareImage() {
    if (d_->writing) return false;
    if (d_->jobFailed) return false;
    if (!d_->image) return d_->FailJob("光盘映像未建立");
    // Drops the result of an earlier call, so a prepared job can be prepared again with other
    // settings.
    d_->FreeJob();
    if (!d_->Grab()) return d_->FailJob("无法打开刻录机：" + d_->address);

    d_->writeOpts = burn::burn_write_opts_new(d_->drive);
    if (!d_->writeOpts) return d_->FailJob("无法设置刻录参数");
    burn::burn_drive_set_speed(d_->drive, 0, d_->settings.writeSpeed);
    burn::burn_write_opts_set_underrun_proof(d_->writeOpts, d_->settings.underrunProtection);
    burn::burn_write_opts_set_perform_opc(d_->writeOpts, d_->settings.performOpc);
    burn::burn_write_opts_set_simulate(d_->writeOpts, d_->settings.testWrite);
    // Leaving the disc open needs a medium that takes more sessions; otherwise libburn
    // refuses the whole job.
    if (!d_->settings.finalizeDisc) {
        burn::burn_multi_caps* caps = nullptr;
        if (burn::burn_disc_get_multi_caps(d_->drive, burn::BURN_WRITE_NONE, &caps, 0) > 0 &&
            caps && caps->multi_session) {
            burn::burn_write_opts_set_multi(d_->writeOpts, 1);
        }
        burn::burn_disc_free_multi_caps(&caps);
    }

    IsoWriteOpts* isoOpts = nullptr;
    if (iso_write_opts_new(&isoOpts, 0) < 0) return d_->FailJob("无法设置光盘映像参数");
    iso_write_opts_set_joliet(isoOpts, d_->settings.joliet ? 1 : 0);
    iso_write_opts_set_joliet_long_names(isoOpts, d_->settings.joliet ? 1 : 0);
    iso_image_set_volume_id(d_->image, d_->settings.volumeLabel.c_str());

    // A new session on an appendable disc starts at its next writable address; the
    // earlier sessions are not carried into the new one.
    if (burn::burn_disc_get_status(d_->drive) == burn::BURN_DISC_APPENDABLE) {
        int lba = 0;
        int nwa = 0;
        if (burn::burn_disc_track_lba_nwa(d_->drive, d_->writeOpts, 0, &lba, &nwa) != 1) {
            // FreeJob does not know isoOpts, so each exit after its creation has to free it here.
            iso_write_opts_free(isoOpts);
            RaiseDebugMessage(">>> ERROR GETTING NEXT WRITABLE ADDRESS");
            return d_->FailJob("无法获取光盘的下一个可写地址");
        }
        // Block addresses inside the image count from the start of the disc: with a next writable
        // address of 12000, block 16 of the new session is recorded as 12016.
        iso_write_opts_set_ms_block(isoOpts, static_cast<uint32_t>(nwa));
    }

    ::burn_source* src = nullptr;
    const int r = iso_image_create_burn_source(d_->image, isoOpts, &src);
    // Freed before the result is checked, which covers success and failure alike.
    iso_write_opts_free(isoOpts);
    if (r < 0 || !src) {
        d_->DrainMessages();
        return d_->FailJob(std::string("无法生成光盘映像：") + iso_error_to_msg(r));
    }
    // From here on FreeJob owns the source, also when the fifo below cannot be made.
    d_->isoSource = reinterpret_cast<burn::burn_source*>(src);
    // The size comes in bytes: 409600 bytes are 200 sectors.
    d_->sectors = d_->isoSource->get_size(d_->isoSource) / kSectorBytes;
    // libisofs delivers whole 2048-byte blocks: a fifo of 2048 such chunks (4 MiB).
    d_->fifo = burn::burn_fifo_source_new(d_->isoSource, kSectorBytes, 2048, 0);
    if (!d_->fifo) return d_->FailJob("无法建立刻录缓存");
    return true;
}

std::int64_t LibburnDiscBurner::ImageSectors() { return d_->sectors; }

bool LibburnDiscBurner::StartWriting() {
    if (d_->writing || d_->jobFailed) return false;
    // The fifo shows that PrepareImage succeeded. The drive can be gone even so, if a command in
    // between honoured a close request.
    if (!d_->fifo || !d_->drive) return d_->FailJob("光盘映像未准备好");
    d_->disc = burn::burn_disc_create();
    d_->session = burn::burn_session_create();
    d_->track = burn::burn_track_create();
    // The whole image becomes one data track in one session.
    burn::burn_track_define_data(d_->track, 0, 0, 1, BURN_MODE1);
    if (burn::burn_track_set_source(d_->track, d_->fifo) != burn::BURN_SOURCE_OK ||
        burn::burn_session_add_track(d_->session, d_->track, BURN_POS_END) != 1 ||
        burn::burn_disc_add_session(d_->disc, d_->session, BURN_POS_END) != 1) {
        return d_->FailJob("无法建立刻录任务");
    }
    char reasons[BURN_REASONS_LEN] = {};
    // Lets libburn choose a write type that suits the disc and the options; if none does, reasons
    // holds its explanation.
    if (burn::burn_write_opts_auto_write_type(d_->writeOpts, d_->disc, reasons, 0) ==
        burn::BURN_WRITE_NONE) {
        d_->DrainMessages();
        return d_->FailJob(std::string("光盘不能按此方式写入：") + reasons);
    }
    d_->DrainMessages();
    // Messages from before the write were drained just above and are dropped here, so the
    // write-done text covers the write alone.
    d_->writeErrors.clear();
    d_->bytesWritten = 0;
    d_->finalizingRaised = false;
    d_->writing = true;
    // A close request still waiting is cancelled, because the drive must stay open for the write.
    d_->closeAfterNext = false;
    // Returns while the write goes on; from now on Poll follows it.
    burn::burn_disc_write(d_->writeOpts, d_->disc);
    return true;
}

bool LibburnDiscBurner::Writing() { return d_->writing; }

std::int64_t LibburnDiscBurner::BytesWritten() { return d_->bytesWritten; }

void LibburnDiscBurner::Eject() {
    if (d_->writing) return;
    // Ejecting is a way of releasing, so a drive that is not open has to be opened first.
    if (!d_->drive && !d_->Grab()) return;
    d_->Release(1);
}

void LibburnDiscBurner::CloseAfterNextCommand() { d_->closeAfterNext = true; }

void LibburnDiscBurner::Poll() {
    // A failed preparation is reported before anything else, and the return keeps it to one
    // write-done event per call.
    if (d_->failedJobPending) {
        d_->failedJobPending = false;
        d_->DrainMessages();
        std::string error = d_->failedJobError;
        const std::string more = d_->TakeErrors();
        if (!more.empty()) error += "\n" + more;
        RaiseWriteDone(error, false);
        return;
    }
    if (d_->initialized) d_->DrainMessages();
    if (!d_->writing) return;
    burn::burn_progress progress{};
    const burn::burn_drive_status s = burn::burn_drive_get_status(d_->drive, &progress);
    // An idle drive means the write thread has ended, well or not; burn_drive_wrote_well tells
    // which.
    if (s == burn::BURN_DRIVE_IDLE) {
        d_->writing = false;
        const bool ok = burn::burn_drive_wrote_well(d_->drive) == 1;
        d_->DrainMessages();
        std::string error = d_->TakeErrors();
        if (ok) {
            // The last progress seen may lie short of the end, so the full size is set: 200
            // sectors give 409600 bytes.
            d_->bytesWritten = d_->sectors * kSectorBytes;
            // Errors met during a write that ended well are left out of the result; they were
            // already raised as debug messages.
            error.clear();
        } else if (error.empty()) {
            error = "刻录未能完成";
        }
        // Freed before the event is raised, so a handler that starts the next job finds the old
        // one gone and writing false.
        d_->FreeImage();
        RaiseWriteDone(error, ok);
        return;
    }
    // The cast avoids an int overflow, which 1048576 sectors times 2048 would already cause.
    d_->bytesWritten = static_cast<std::int64_t>(progress.sector) * kSectorBytes;
    // Closing the track and closing the session can both be seen, over many polls, but the event
    // is raised once per job.
    if ((s == burn::BURN_DRIVE_CLOSING_TRACK || s == burn::BURN_DRIVE_CLOSING_SESSION) &&
        !d_->finalizingRaised) {
        d_->finalizingRaised = true;
        RaiseFinalizingTrack();
    }
}

std::vector<DiscRootEntry> LibburnDiscBurner::ReadRoot() {
    std::vector<DiscRootEntry> entries;
    if (d_->writing) return entries;
    // Has to come before readSource is refilled below, because the old image reads through it.
    d_->FreeReadImage();
    // Holds the close request back as in ReadDiscInformation, since the import needs the drive
    // after UnitReady.
    const bool keep = d_->closeAfterNext;
    d_->closeAfterNext = false;
    const bool ready = UnitReady(5000);
    d_->closeAfterNext = keep;
    if (!ready) return entries;
    // The last session; a file written as a disc reads as blank and starts at 0.
    int start = 0;
    if (burn::burn_disc_get_msc1(d_->drive, &start) != 1) start = 0;

    d_->readSource = IsoDataSource{};
    // This count stands for the member itself. libisofs adds and drops its own references, so the
    // count does not reach zero, where it would try to free memory that is part of Impl.
    d_->readSource.refcount = 1;
    d_->readSource.open = ReadSourceOpen;
    d_->readSource.close = ReadSourceClose;
    d_->readSource.read_block = ReadSourceBlock;
    d_->readSource.free_data = ReadSourceFree;
    d_->readSource.data = d_->drive;

    IsoReadOpts* opts = nullptr;
    if (iso_read_opts_new(&opts, 0) < 0) return entries;
    iso_read_opts_set_start_block(opts, static_cast<uint32_t>(start));
    // With Rock Ridge ignored, names come from the Joliet tree if the disc has one, and otherwise
    // from the plain ISO names.
    iso_read_opts_set_no_rockridge(opts, 1);
    iso_read_opts_set_preferjoliet(opts, 1);
    IsoImage* image = nullptr;
    char name[] = "";
    if (iso_image_new(name, &image) < 0) {
        iso_read_opts_free(opts);
        return entries;
    }
    const int r = iso_image_import(image, &d_->readSource, opts, nullptr);
    iso_read_opts_free(opts);
    d_->DrainMessages();
    if (r < 0) {
        iso_image_unref(image);
        d_->CommandDone();
        return entries;
    }
    // Kept together with the open drive, as CopyRootFile reads through both. A close request stays
    // waiting until a copy succeeds; that copy then releases the drive and this image, and
    // ReadRoot is needed before another.
    d_->readImage = image;
    IsoDirIter* iter = nullptr;
    if (iso_dir_get_children(iso_image_get_root(image), &iter) == 1) {
        IsoNode* node = nullptr;
        while (iso_dir_iter_next(iter, &node) == 1) {
            DiscRootEntry e;
            e.name = iso_node_get_name(node);
            e.isFile = iso_node_get_type(node) == LIBISO_FILE;
            // The cast to IsoFile is valid for file nodes only, so other entries keep the default
            // size.
            if (e.isFile) {
                e.size = static_cast<std::uint64_t>(
                    iso_stream_get_size(iso_file_get_stream(reinterpret_cast<IsoFile*>(node))));
            }
            entries.push_back(std::move(e));
        }
        iso_dir_iter_free(iter);
    }
    return entries;
}

bool LibburnDiscBurner::CopyRootFile(const std::string& name, const std::string& target,
                                     std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    // Needs an earlier ReadRoot whose image and drive are still held.
    if (!d_->readImage || !d_->drive) return fail("光盘未读取");
    IsoNode* node = nullptr;
    // The name is looked up from the root, "a.txt" as "/a.txt"; a folder of that name is refused.
    if (iso_tree_path_to_node(d_->readImage, ("/" + name).c_str(), &node) != 1 || !node ||
        iso_node_get_type(node) != LIBISO_FILE) {
        return fail("光盘上没有文件：" + name);
    }
    IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
    if (iso_stream_open(stream) < 0) return fail("无法读取光盘文件：" + name);
    AtomicFile out{fs::path(target)};
    bool ok = out.Open();
    std::vector<char> buffer(64 * 1024);
    // Copies in pieces of up to 64 KiB until a read returns 0: with full reads, 150000 bytes
    // arrive as 65536, 65536 and 18928. A failed read returns before Commit.
    while (ok) {
        const int n = iso_stream_read(stream, buffer.data(), buffer.size());
        if (n < 0) {
            iso_stream_close(stream);
            d_->DrainMessages();
            return fail("读取光盘文件失败：" + name);
        }
        if (n == 0) break;
        ok = out.Write(buffer.data(), static_cast<size_t>(n));
    }
    // The stream belongs to the imported image, so it is closed before CommandDone, which may free
    // that image.
    iso_stream_close(stream);
    if (!ok || !out.Commit()) return fail(out.Error());
    d_->CommandDone();
    return true;
}

std::string DiscImageFileSetting(const std::string& appPath) {
    const IniFile ini(fs::path(appPath) / "Setting.ini");
    const std::string value = ini.ReadString("Set", "DiscImageFile", "");
    if (value.empty()) return {};
    fs::path file(value);
    // A relative value counts from the program folder: "out/disc.iso" under "/app" gives
    // "/app/out/disc.iso".
    if (file.is_relative()) file = fs::path(appPath) / file;
    // The 6 in the check below is the length of the "stdio:" prefix that MakeProgramDiscBurner
    // adds. A path that does not fit is treated like a missing setting.
    const std::string path = file.lexically_normal().string();
    // libburn takes addresses of at most BURN_DRIVE_ADR_LEN bytes with the terminator.
    if (path.size() + 6 >= BURN_DRIVE_ADR_LEN) return {};
    return path;
}

std::unique_ptr<IDiscBurner> MakeProgramDiscBurner(const std::string& appPath) {
    const std::string image = DiscImageFileSetting(appPath);
    if (image.empty()) return std::make_unique<LibburnDiscBurner>();
    // The "stdio:" prefix makes libburn use the file as a drive. Devices lists it after the real
    // drives under the given text.
    return std::make_unique<LibburnDiscBurner>("stdio:" + image, nullptr, kDiscImageDeviceText);
}

}  // namespace tovk
