#include "data/base/zip_writer.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "data/base/atomic_file.h"
#include "data/base/cpu.h"
#include "data/base/deflate_pieces.h"
#include "data/base/deflate_stream.h"
#include "data/base/mapped_file.h"
#include "data/base/posix_file.h"
#include "data/base/zip_crypto.h"

namespace tovk {

using namespace zip;

namespace {

void DosDateTime(time_t t, uint16_t& dosTime, uint16_t& dosDate) {
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;  // 1980-01-01
        return;
    }
    if (year > 2107) year = 2107;
    dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDate = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// Memory for one compressed entry: mapped, not allocated, so that only the pages
// the compressor writes are ever touched, and returned to the system at once.
class CompressBuffer {
public:
    explicit CompressBuffer(size_t size) : size_(std::max<size_t>(size, 1)) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~CompressBuffer() {
        if (data_) ::munmap(data_, size_);
    }
    CompressBuffer(const CompressBuffer&) = delete;
    CompressBuffer& operator=(const CompressBuffer&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    uint8_t* data_;
};

}  // namespace

struct ZipWriter::Impl {
    Impl(const std::filesystem::path& archive, ZipSignatures s, std::string pw)
        : file(archive), sig(s), password(std::move(pw)) {}
    ~Impl() {
        if (compressor) libdeflate_free_compressor(compressor);
    }

    // One file being added: the open file, its bytes once mapped, and what the
    // headers say of it.
    struct Source {
        UniqueFd fd;
        MappedFile map;
        uint64_t size = 0;
        uint16_t dosTime = 0, dosDate = 0;
        uint32_t attributes = 0;
    };
    // An entry's data as it goes into the archive.
    struct Packed {
        std::unique_ptr<CompressBuffer> buffer;
        size_t size = 0;  // bytes at buffer: encryption header and deflated data
        uint32_t crc = 0;
        uint32_t originalSize = 0;
    };

    bool Fail(std::string msg) {
        failed = true;
        error = std::move(msg);
        return false;
    }
    bool Start();
    bool CheckRoomFor(std::string_view name);
    bool OpenSource(const std::filesystem::path& source, Source& src);
    bool MapSource(const std::filesystem::path& source, Source& src);
    bool Compress(const std::filesystem::path& source, const Source& src, Packed& packed);
    // Writes a large entry's local header and its pieces (piece(i) waits for piece i;
    // null when it could not be deflated); packed receives its sizes and CRC.
    bool WritePieces(const std::filesystem::path& source, std::string_view name, const Source& src,
                     const std::function<DeflatedPiece*(size_t)>& piece, Packed& packed, uint64_t& offset);
    // The threads a large entry is deflated on (1: in one piece).
    unsigned DeflateThreads(size_t size) const;
    bool WriteLocalEntry(std::string_view name, const Source& src, const Packed& packed, uint64_t& offset);
    void AddCentralEntry(std::string_view name, const Source& src, const Packed& packed, uint64_t offset);
    uint16_t Flags() const { return password.empty() ? 0 : 1; }
    // The fields local and central headers share, from the version needed to the
    // name length.
    void PutCommonFields(std::string& s, std::string_view name, const Source& src, const Packed& packed) const;

    AtomicFile file;
    ZipSignatures sig;
    std::string password;
    std::string central;
    unsigned count = 0;
    bool opened = false;
    bool failed = false;
    std::string error;
    libdeflate_compressor* compressor = nullptr;
    unsigned threads = 0;  // 0: the machine's cores
};

bool ZipWriter::Impl::Start() {
    if (opened) return true;
    if (!file.Open()) return Fail(file.Error());
    opened = true;
    return true;
}

bool ZipWriter::Impl::CheckRoomFor(std::string_view name) {
    if (count >= 0xFFFF) return Fail("压缩文件的条目过多（最多 65535 个）");
    if (name.size() > 0xFFFF)
        return Fail("条目名长 " + std::to_string(name.size()) + " 字节，超过 65535 字节的上限：" +
                    std::string(name.substr(0, 64)) + "…");
    return true;
}

bool ZipWriter::Impl::OpenSource(const std::filesystem::path& source, Source& src) {
    src.fd = OpenFile(source, O_RDONLY);
    if (!src.fd.Valid()) return Fail("无法打开文件 " + source.string() + SystemText(errno));
    struct stat st {};
    if (::fstat(src.fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(source.string() + " 不是普通文件");
    if (static_cast<uint64_t>(st.st_size) >= kMax32)
        return Fail("文件 " + source.string() + " 达到 4 GB，无法放入压缩文件");
    src.size = static_cast<uint64_t>(st.st_size);
    DosDateTime(st.st_mtime, src.dosTime, src.dosDate);
    // DOS attributes: archive, plus read-only when the owner cannot write.
    src.attributes = 0x20 | ((st.st_mode & S_IWUSR) ? 0 : 1);
    return true;
}

bool ZipWriter::Impl::MapSource(const std::filesystem::path& source, Source& src) {
    if (int err = src.map.Map(src.fd.Get(), static_cast<size_t>(src.size)); err != 0)
        return Fail("无法读取文件 " + source.string() + SystemText(err));
    return true;
}

// Deflates the whole file into a buffer of the bound size; with a password the
// encryption header (whose check byte is the CRC's top byte) goes before the data and
// both are encrypted in place.
bool ZipWriter::Impl::Compress(const std::filesystem::path& source, const Source& src, Packed& packed) {
    if (!compressor) compressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (!compressor) return Fail("内存不足，无法压缩 " + source.string());
    static const uint8_t kNothing = 0;
    const uint8_t* in = src.size ? src.map.data() : &kNothing;
    const size_t inSize = static_cast<size_t>(src.size);
    const bool encrypt = !password.empty();
    const size_t head = encrypt ? kCryptHeaderSize : 0;
    packed.buffer = std::make_unique<CompressBuffer>(head + libdeflate_deflate_compress_bound(compressor, inSize));
    if (!packed.buffer->data()) return Fail("内存不足，无法压缩 " + source.string());
    packed.crc = Crc32(0, in, inSize);
    packed.originalSize = static_cast<uint32_t>(inSize);
    uint8_t* out = packed.buffer->data();
    const size_t deflated =
        libdeflate_deflate_compress(compressor, in, inSize, out + head, packed.buffer->size() - head);
    if (deflated == 0) return Fail("压缩文件 " + source.string() + " 失败");
    packed.size = head + deflated;
    if (encrypt) {
        ZipCryptoKeys keys(password);
        std::random_device rd;
        for (size_t i = 0; i < kCryptHeaderSize - 1; ++i) out[i] = static_cast<uint8_t>(rd());
        out[kCryptHeaderSize - 1] = static_cast<uint8_t>(packed.crc >> 24);
        keys.Encrypt(out, packed.size);
    }
    return true;
}

unsigned ZipWriter::Impl::DeflateThreads(size_t size) const {
    // Encrypted entries (the small start-up archive) need the CRC before their data.
    if (!password.empty() || size <= kChunkedFrom) return 1;
    unsigned n = threads;
    if (n == 0) {
        n = ProcessCores();
        // On one core one piece through libdeflate is faster than zlib in pieces. On
        // two, both are about as fast, and zlib's stream is the smaller one.
        if (n <= 1) return 1;
    }
    return std::min(n, kMaxDeflateThreads);
}

bool ZipWriter::Impl::WritePieces(const std::filesystem::path& source, std::string_view name, const Source& src,
                                  const std::function<DeflatedPiece*(size_t)>& piece, Packed& packed,
                                  uint64_t& offset) {
    packed.originalSize = static_cast<uint32_t>(src.size);
    packed.crc = 0;
    packed.size = 0;
    // The local header goes first with the sizes and CRC still unknown; it is written
    // again when the data is complete.
    offset = file.Size();
    std::string lh;
    Put32(lh, sig.local);
    PutCommonFields(lh, name, src, packed);
    lh.append(name);
    if (!file.Write(lh)) return Fail(file.Error());
    uint64_t total = 0;
    uint32_t crc = 0;
    for (size_t i = 0, count = PieceCount(src.size); i < count; ++i) {
        DeflatedPiece* p = piece(i);
        if (!p) return Fail("内存不足，无法压缩 " + source.string());
        total += p->size;
        if (offset + lh.size() + total + sizeof kEmptyFinalBlock >= kMax32) return Fail("压缩文件将超过 4 GB 的上限");
        if (!file.Write(p->out.get(), p->size)) return Fail(file.Error());
        crc = JoinPieceCrc(crc, i, src.size, p->crc);
        p->out.reset();  // written: its memory goes back at once (unless the piece is kept)
    }
    if (!file.Write(kEmptyFinalBlock, sizeof kEmptyFinalBlock)) return Fail(file.Error());
    packed.crc = crc;
    packed.size = static_cast<size_t>(total + sizeof kEmptyFinalBlock);
    lh.clear();
    Put32(lh, sig.local);
    PutCommonFields(lh, name, src, packed);
    if (!file.WriteAt(offset, lh.data(), lh.size())) return Fail(file.Error());
    return true;
}

void ZipWriter::Impl::PutCommonFields(std::string& s, std::string_view name, const Source& src,
                                      const Packed& packed) const {
    Put16(s, 20);  // version needed
    Put16(s, Flags());
    Put16(s, 8);  // deflate
    Put16(s, src.dosTime);
    Put16(s, src.dosDate);
    Put32(s, packed.crc);
    Put32(s, static_cast<uint32_t>(packed.size));
    Put32(s, packed.originalSize);
    Put16(s, static_cast<uint16_t>(name.size()));
    Put16(s, 0);  // extra
}

bool ZipWriter::Impl::WriteLocalEntry(std::string_view name, const Source& src, const Packed& packed,
                                      uint64_t& offset) {
    offset = file.Size();
    if (offset + kLocalHeaderSize + name.size() + packed.size >= kMax32) return Fail("压缩文件将超过 4 GB 的上限");
    std::string lh;
    Put32(lh, sig.local);
    PutCommonFields(lh, name, src, packed);
    lh.append(name);
    if (!file.Write(lh) || !file.Write(packed.buffer->data(), packed.size)) return Fail(file.Error());
    return true;
}

void ZipWriter::Impl::AddCentralEntry(std::string_view name, const Source& src, const Packed& packed,
                                      uint64_t offset) {
    std::string& c = central;
    Put32(c, sig.central);
    Put16(c, 20);  // made by: DOS, 2.0
    PutCommonFields(c, name, src, packed);
    Put16(c, 0);  // comment
    Put16(c, 0);  // disk
    Put16(c, 0);  // internal attributes
    Put32(c, src.attributes);
    Put32(c, static_cast<uint32_t>(offset));
    c.append(name);
    ++count;
}

ZipWriter::ZipWriter(const std::filesystem::path& archive, ZipSignatures sig, std::string password)
    : impl_(std::make_unique<Impl>(archive, sig, std::move(password))) {}

ZipWriter::~ZipWriter() = default;

const std::string& ZipWriter::Error() const { return impl_->error; }

void ZipWriter::SetThreads(unsigned threads) { impl_->threads = threads; }

void ZipWriter::SetFlush(bool flush) { impl_->file.SetSync(flush); }

bool ZipWriter::AddFile(const std::filesystem::path& source, std::string_view name, DeflateStream* deflated) {
    Impl& w = *impl_;
    if (w.failed || !w.Start() || !w.CheckRoomFor(name)) return false;
    Impl::Source src;
    Impl::Packed packed;
    uint64_t offset = 0;
    if (!w.OpenSource(source, src)) return false;
    const unsigned threads = w.DeflateThreads(static_cast<size_t>(src.size));
    std::vector<DeflatedPiece> streamed;
    if (threads > 1 && deflated && deflated->TakePieces(src.fd.Get(), streamed)) {
        // Deflated while the file was written: the same pieces as below.
        if (!w.WritePieces(source, name, src, [&](size_t i) { return &streamed[i]; }, packed, offset)) return false;
    } else if (!w.MapSource(source, src)) {
        return false;
    } else if (threads > 1) {
        PieceDeflater deflater(src.map.data(), static_cast<size_t>(src.size), threads);
        if (!w.WritePieces(source, name, src, [&](size_t i) { return deflater.Wait(i); }, packed, offset))
            return false;
    } else if (!w.Compress(source, src, packed) || !w.WriteLocalEntry(name, src, packed, offset)) {
        return false;
    }
    w.AddCentralEntry(name, src, packed, offset);
    return true;
}

bool ZipWriter::Finish() {
    Impl& w = *impl_;
    if (w.failed || !w.Start()) return false;
    uint64_t cdOffset = w.file.Size();
    if (cdOffset + w.central.size() >= kMax32) return w.Fail("压缩文件将超过 4 GB 的上限");
    std::string end;
    Put32(end, w.sig.end);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint16_t>(w.count));
    Put16(end, static_cast<uint16_t>(w.count));
    Put32(end, static_cast<uint32_t>(w.central.size()));
    Put32(end, static_cast<uint32_t>(cdOffset));
    Put16(end, 0);
    if (!w.file.Write(w.central) || !w.file.Write(end) || !w.file.Commit()) return w.Fail(w.file.Error());
    w.failed = true;  // finished: no further entries
    return true;
}

}  // namespace tovk
