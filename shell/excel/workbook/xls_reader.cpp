// .xls: the workbook stream of a compound file, read as BIFF8 records (Excel 97 and
// later) or BIFF5 records (Excel 5.0 and 95: texts in the workbook's code page, no
// shared strings). The globals give the sheets, the shared strings, the cell formats
// and the date system; a sheet's records give its cells. Every length, count and
// offset is checked against the record or stream that holds it.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "shell/excel/workbook/compound_file.h"
#include "shell/excel/workbook/number_format.h"
#include "shell/excel/workbook/workbook_readers.h"

namespace tovk::workbook_detail {

namespace {

// An .xls sheet has at most 65536 rows (the record's 16 bits) and 256 columns.
constexpr uint32_t kMaxXlsColumns = 256;
// A LABELSST record whole: its header, the cell's row, column and format, and the
// string's index.
constexpr uint64_t kLabelSstBytes = 4 + 6 + 4;
// The most text one cell holds (32,767 characters, each at most 3 bytes of UTF-8).
constexpr uint64_t kMaxCellTextBytes = 32767 * 3;

enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kCodePage = 0x0042,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

uint16_t Get16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t Get32(std::string_view s, size_t at) {
    return static_cast<uint32_t>(Get16(s, at)) | static_cast<uint32_t>(Get16(s, at + 2)) << 16;
}
double GetDouble(std::string_view s, size_t at) {
    uint64_t bits = uint64_t{Get32(s, at)} | uint64_t{Get32(s, at + 4)} << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// One record: its type and data, and where the stream goes on after it (with the
// CONTINUE records that carry on its data).
struct Record {
    uint16_t type = 0;
    std::string_view data;
    size_t next = 0;
    std::string_view Data() const { return data; }
};

// The record at pos of a stream; false when it runs past the stream's end.
bool RecordAt(std::string_view stream, size_t pos, Record& r) {
    if (pos > stream.size() || stream.size() - pos < 4) return false;
    const uint16_t length = Get16(stream, pos + 2);
    if (stream.size() - pos - 4 < length) return false;
    r.type = Get16(stream, pos);
    r.data = stream.substr(pos + 4, length);
    r.next = pos + 4 + size_t{length};
    return true;
}

class Records {
public:
    Records(std::string_view stream, size_t at) : stream_(stream), pos_(at) {}
    // The next record, passing over the CONTINUE records of the one before; false at
    // the stream's end or when a record runs past it (damaged tells which).
    bool Next(Record& r, bool& damaged) {
        damaged = false;
        for (;;) {
            if (pos_ >= stream_.size()) return false;
            if (!RecordAt(stream_, pos_, r)) return damaged = true, false;
            pos_ = r.next;
            if (r.type != kContinue) return true;
        }
    }

private:
    std::string_view stream_;
    size_t pos_;
};

// Reads a record's data and then the data of the CONTINUE records that follow it,
// found as they are needed. Characters split at a record's end go on in the next
// record after a byte that says how they are stored there.
class Reader {
public:
    Reader(std::string_view stream, const Record& r, size_t at = 0)
        : stream_(stream), part_(r.data), next_(r.next), pos_(std::min(at, r.data.size())) {}

    bool U8(uint8_t& v) {
        if (!Ready()) return false;
        v = static_cast<uint8_t>(part_[pos_++]);
        return true;
    }
    bool U16(uint16_t& v) {
        uint8_t a, b;
        if (!U8(a) || !U8(b)) return false;
        v = static_cast<uint16_t>(a | b << 8);
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t a, b;
        if (!U16(a) || !U16(b)) return false;
        v = a | static_cast<uint32_t>(b) << 16;
        return true;
    }
    bool Skip(uint64_t n) {
        while (n > 0) {
            if (!Ready()) return false;
            const size_t take = std::min<uint64_t>(n, part_.size() - pos_);
            pos_ += take;
            n -= take;
        }
        return true;
    }
    // cch characters, stored as UTF-16 (high) or as their low bytes, as UTF-8.
    bool Chars(uint32_t cch, bool high, std::string& out) {
        out.clear();
        uint32_t pending = 0;  // a high surrogate waiting for its partner
        while (cch > 0) {
            if (pos_ == part_.size()) {
                if (!NextPart()) return false;
                uint8_t flags;
                if (!U8(flags)) return false;
                high = flags & 1;
            }
            const std::string_view p = part_;
            if (!high) {
                const uint32_t take = static_cast<uint32_t>(std::min<size_t>(cch, p.size() - pos_));
                for (uint32_t k = 0; k < take; ++k) {
                    if (pending) AppendUtf8(out, 0xFFFD), pending = 0;
                    AppendUtf8(out, static_cast<uint8_t>(p[pos_ + k]));
                }
                pos_ += take;
                cch -= take;
                continue;
            }
            if (p.size() - pos_ < 2) return false;
            const uint16_t u = Get16(p, pos_);
            pos_ += 2;
            --cch;
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (pending) AppendUtf8(out, 0xFFFD);
                pending = u;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(out, pending ? 0x10000 + ((pending - 0xD800) << 10) + (u - 0xDC00) : 0xFFFD);
                pending = 0;
            } else {
                if (pending) AppendUtf8(out, 0xFFFD), pending = 0;
                AppendUtf8(out, u);
            }
        }
        if (pending) AppendUtf8(out, 0xFFFD);
        return true;
    }
    // A string as the format stores it: its character count (one or two bytes),
    // flags, the counts of its formatting runs and phonetic data when the flags say
    // so, the characters, then the runs and the phonetic data, which are passed over.
    bool String(bool shortCount, std::string& out) {
        uint32_t cch = 0;
        if (shortCount) {
            uint8_t c;
            if (!U8(c)) return false;
            cch = c;
        } else {
            uint16_t c;
            if (!U16(c)) return false;
            cch = c;
        }
        uint8_t flags;
        uint16_t runs = 0;
        uint32_t phonetic = 0;
        if (!U8(flags) || ((flags & 8) && !U16(runs)) || ((flags & 4) && !U32(phonetic))) return false;
        return Chars(cch, flags & 1, out) && Skip(uint64_t{runs} * 4) && Skip(phonetic);
    }
    // An Excel 5.0/95 string: its byte count (one or two bytes) and the bytes, in the
    // workbook's code page.
    bool Bytes(bool shortCount, std::string& out) {
        uint16_t count = 0;
        if (shortCount) {
            uint8_t c;
            if (!U8(c)) return false;
            count = c;
        } else if (!U16(count)) {
            return false;
        }
        out.clear();
        while (out.size() < count) {
            if (!Ready()) return false;
            const size_t take = std::min<size_t>(count - out.size(), part_.size() - pos_);
            out.append(part_.substr(pos_, take));
            pos_ += take;
        }
        return true;
    }
    bool AtEnd() {
        while (pos_ == part_.size())
            if (!NextPart()) return true;
        return false;
    }

private:
    bool Ready() { return !AtEnd(); }

    // Moves into the CONTINUE record that follows; false when none does.
    bool NextPart() {
        Record r;
        if (!RecordAt(stream_, next_, r) || r.type != kContinue) return false;
        part_ = r.data;
        next_ = r.next;
        pos_ = 0;
        return true;
    }

    std::string_view stream_;
    std::string_view part_;
    size_t next_;
    size_t pos_;
};

// Text of an Excel 5.0/95 workbook in its code page: 936 through the program's GBK
// converter, 1252 (the default) as Windows Latin 1, others through iconv; a byte
// that does not convert becomes U+FFFD.
std::string CodePageText(std::string_view bytes, uint16_t codePage) {
    if (codePage == 936) return GbkToUtf8(bytes);
    std::string out;
    if (codePage != 1252 && codePage != 0) {
        const std::string name = "CP" + std::to_string(codePage);
        iconv_t cd = iconv_open("UTF-8", name.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char buffer[256];
            size_t at = 0;
            while (at < bytes.size()) {
                char* in = const_cast<char*>(bytes.data() + at);
                size_t inLeft = bytes.size() - at;
                char* o = buffer;
                size_t outLeft = sizeof buffer;
                const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
                out.append(buffer, static_cast<size_t>(o - buffer));
                at = bytes.size() - inLeft;
                if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                    AppendUtf8(out, 0xFFFD);
                    ++at;
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                }
            }
            iconv_close(cd);
            return out;
        }
    }
    // Windows Latin 1: Latin 1 but for 0x80..0x9F.
    static constexpr uint16_t k80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                         0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : b);
    }
    return out;
}

std::string ErrorText(uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2B: return "#GETTING_DATA";
    default: return "#N/A";
    }
}

double RkValue(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t{rk & 0xFFFFFFFCu} << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

constexpr const char* kDamaged = "工作簿已损坏";

class XlsReader : public WorkbookReader {
public:
    bool Open(const std::filesystem::path& file, std::string* error) {
        file_ = file;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec) return Fail("无法打开文件", error);
        if (size > kMaxWorkbookPartBytes) return Fail("文件过大", error);
        // "Workbook" holds BIFF8; "Book" the older versions, which are named below.
        // Only the stream is held, read sector by sector from the file.
        CompoundResult found = ReadCompoundStream(file, "Workbook", stream_);
        if (found == CompoundResult::NotFound) found = ReadCompoundStream(file, "Book", stream_);
        switch (found) {
        case CompoundResult::Ok: break;
        case CompoundResult::NotFound: return Fail("文件中没有Excel工作簿", error);
        case CompoundResult::Damaged: return Fail(kDamaged, error);
        case CompoundResult::IoError: return Fail("无法读取文件", error);
        }
        return Globals(error);
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, uint32_t maxColumns, SheetData& out, std::string* error) override {
        out = SheetData{};
        if (index >= names_.size()) return Fail("没有这个工作表", error);
        maxColumns = std::min(maxColumns, kMaxXlsColumns);
        out.shared = sstPool_;
        if (const char* failure = Cells(sheetOffsets_[index], maxColumns, out)) {
            out = SheetData{};  // nothing of a sheet that did not read whole
            return Fail(failure, error);
        }
        return true;
    }

private:
    bool Fail(std::string_view what, std::string* error) const {
        if (error) *error = Message(what, file_);
        return false;
    }

    // The workbook globals: from the first BOF to its EOF.
    bool Globals(std::string* error) {
        Records records(stream_, 0);
        Record r;
        bool damaged = false;
        if (!records.Next(r, damaged)) return Fail(kDamaged, error);
        if (r.type != kBof || r.Data().size() < 4) {
            // BIFF2 to BIFF4 start with BOF records of other numbers.
            const bool older = r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409;
            return Fail(older ? "不支持Excel 4.0及更早版本的工作簿，请另存为.xls或.xlsx后再导入" : kDamaged, error);
        }
        const uint16_t version = Get16(r.Data(), 0);
        if (version != 0x0600 && version != 0x0500) return Fail(kDamaged, error);
        biff5_ = version == 0x0500;
        if (Get16(r.Data(), 2) != 0x0005) return Fail(kDamaged, error);
        std::string text;
        while (records.Next(r, damaged)) {
            const std::string_view d = r.Data();
            Reader in(stream_, r);
            switch (r.type) {
            case kEof:
                if (names_.empty()) return Fail("工作簿中没有工作表", error);
                return true;
            case kFilePass: return Fail("工作簿设有密码，请在Excel中取消密码后再导入", error);
            case kDateMode:
                if (d.size() >= 2) date1904_ = Get16(d, 0) == 1;
                break;
            case kCodePage:
                if (d.size() >= 2) codePage_ = Get16(d, 0);
                break;
            case kFormat: {
                uint16_t id;
                if (!in.U16(id) || !Text(in, biff5_, text)) return Fail(kDamaged, error);
                formats_.Add(id, text);
                break;
            }
            case kXf:
                if (d.size() < 4) return Fail(kDamaged, error);
                xfFormats_.push_back(Get16(d, 2));
                break;
            case kSst:
                if (biff5_ || !SharedStrings(r)) return Fail(kDamaged, error);
                break;
            case kBoundSheet: {
                uint32_t offset;
                uint8_t state, kind;
                if (!in.U32(offset) || !in.U8(state) || !in.U8(kind) || !Text(in, true, text))
                    return Fail(kDamaged, error);
                if (kind != 0) break;  // charts, macro and module sheets hold no cells to import
                if (offset >= stream_.size()) return Fail(kDamaged, error);
                names_.push_back(text);
                sheetOffsets_.push_back(offset);
                break;
            }
            default: break;
            }
        }
        return Fail(kDamaged, error);  // no EOF: the stream was cut
    }

    // A string as the workbook's version stores it: BIFF8 with its flags, BIFF5 as
    // bytes in the code page. shortCount: a one-byte count.
    bool Text(Reader& in, bool shortCount, std::string& out) const {
        if (!biff5_) return in.String(shortCount, out);
        std::string bytes;
        if (!in.Bytes(shortCount, bytes)) return false;
        out = CodePageText(bytes, codePage_);
        return true;
    }

    // The shared strings, bounded by what the sheets can show: a cell shows one
    // through a LABELSST record of 14 bytes, so the stream's bytes outside the SST
    // and its CONTINUE records hold at most one such cell per 14 bytes. A file with
    // more strings than that is refused (its declared counts are not trusted). The
    // strings' texts lie in one pool, which every sheet shares.
    bool SharedStrings(const Record& r) {
        if (sstPool_) return false;  // a second SST
        size_t end = r.next;
        for (Record c; RecordAt(stream_, end, c) && c.type == kContinue;) end = c.next;
        const size_t sstBytes = end - (r.next - r.data.size() - 4);
        const uint64_t maxItems = (stream_.size() - sstBytes) / kLabelSstBytes + 1;
        Reader in(stream_, r);
        uint32_t total, unique;
        if (!in.U32(total) || !in.U32(unique)) return false;
        // The texts in UTF-8 take at most twice their stored bytes (a Latin-1 byte
        // becomes two, two bytes of UTF-16 at most three): reserved once, the pool
        // never moves while it fills.
        std::string pool, text;
        pool.reserve(std::min<uint64_t>(sstBytes * 2, maxItems * kMaxCellTextBytes));
        while (!in.AtEnd()) {
            if (sst_.size() >= maxItems || !in.String(false, text) || text.size() > UINT32_MAX - pool.size())
                return false;
            sst_.push_back({static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(text.size())});
            pool += text;
        }
        sstPool_ = std::make_shared<const std::string>(std::move(pool));
        return true;
    }

    // The text a number shows: a date when its cell format is a date format.
    std::string NumberText(double v, uint16_t xf) const {
        if (xf < xfFormats_.size()) {
            const DateKind kind = formats_.Kind(xfFormats_[xf]);
            if (kind != DateKind::None) {
                std::string date = SerialDateText(v, date1904_, kind);
                if (!date.empty()) return date;
            }
        }
        return FormatNumber(v);
    }

    // Reads the cells of the sheet whose BOF is at offset; null when the sheet read
    // whole, else what failed. Charts embedded in the sheet bring BOF ... EOF of
    // their own, whose records are passed over.
    const char* Cells(uint32_t offset, uint32_t maxColumns, SheetData& out) const {
        Records records(stream_, offset);
        Record r;
        bool damaged = false;
        if (!records.Next(r, damaged) || r.type != kBof) return kDamaged;
        int depth = 1;
        bool stringPending = false;  // a formula's text comes in the STRING that follows it
        uint16_t pendingRow = 0, pendingColumn = 0;
        std::string text;
        bool ok = true;
        auto put = [&](uint16_t row, uint16_t column, std::string_view t) {
            if (column < maxColumns) ok = ok && out.Put(row, column, t);
        };
        while (ok && records.Next(r, damaged)) {
            if (r.type == kBof) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                if (--depth == 0) return ok ? nullptr : "工作表过大";
                continue;
            }
            if (depth != 1) continue;
            const std::string_view d = r.Data();
            const bool cell = r.type == kFormula || r.type == kMulRk || r.type == kRString || r.type == kLabelSst ||
                              r.type == kNumber || r.type == kLabel || r.type == kBoolErr || r.type == kRk;
            if (cell && d.size() < 6) return kDamaged;
            const uint16_t row = cell ? Get16(d, 0) : 0, column = cell ? Get16(d, 2) : 0, xf = cell ? Get16(d, 4) : 0;
            if (cell && column >= kMaxXlsColumns) return kDamaged;
            switch (r.type) {
            case kLabelSst: {
                if (d.size() < 10) return kDamaged;
                const uint32_t k = Get32(d, 6);
                if (k >= sst_.size()) return kDamaged;
                if (column < maxColumns) out.Put(row, column, sst_[k]);
                break;
            }
            case kLabel:
            case kRString: {
                Reader in(stream_, r, 6);
                if (!Text(in, false, text)) return kDamaged;
                put(row, column, text);
                break;
            }
            case kNumber:
                if (d.size() < 14) return kDamaged;
                put(row, column, NumberText(GetDouble(d, 6), xf));
                break;
            case kRk:
                if (d.size() < 10) return kDamaged;
                put(row, column, NumberText(RkValue(Get32(d, 6)), xf));
                break;
            case kMulRk: {
                // Row, first column, (format, value) per cell, last column.
                if (d.size() < 12 || (d.size() - 6) % 6 != 0) return kDamaged;
                const size_t n = (d.size() - 6) / 6;
                const uint16_t last = Get16(d, d.size() - 2);
                if (last < column || size_t{last} - column + 1 != n || last >= kMaxXlsColumns) return kDamaged;
                for (size_t k = 0; k < n; ++k)
                    put(row, static_cast<uint16_t>(column + k),
                        NumberText(RkValue(Get32(d, 4 + 6 * k + 2)), Get16(d, 4 + 6 * k)));
                break;
            }
            case kBoolErr:
                if (d.size() < 8) return kDamaged;
                if (d[7]) put(row, column, ErrorText(static_cast<uint8_t>(d[6])));
                else put(row, column, d[6] ? "True" : "False");
                break;
            case kFormula: {
                // The cached result: a number, or after FF FF at its end a kind byte
                // (0 text in the next STRING, 1 Boolean, 2 error, 3 empty text).
                if (d.size() < 20) return kDamaged;
                stringPending = false;
                if (Get16(d, 12) != 0xFFFF) {
                    put(row, column, NumberText(GetDouble(d, 6), xf));
                    break;
                }
                const uint8_t kind = static_cast<uint8_t>(d[6]), value = static_cast<uint8_t>(d[8]);
                if (kind == 0) stringPending = true, pendingRow = row, pendingColumn = column;
                else if (kind == 1) put(row, column, value ? "True" : "False");
                else if (kind == 2) put(row, column, ErrorText(value));
                break;
            }
            case kString: {
                if (!stringPending) break;
                stringPending = false;
                Reader in(stream_, r);
                if (!Text(in, false, text)) return kDamaged;
                put(pendingRow, pendingColumn, text);
                break;
            }
            default: break;
            }
        }
        return damaged || ok ? kDamaged : "工作表过大";  // no EOF: the stream was cut
    }

    std::filesystem::path file_;
    std::string stream_;
    std::vector<std::string> names_;
    std::vector<uint32_t> sheetOffsets_;
    std::shared_ptr<const std::string> sstPool_;
    std::vector<SheetData::Span> sst_;
    std::vector<uint16_t> xfFormats_;
    NumberFormats formats_;
    bool date1904_ = false;
    bool biff5_ = false;
    uint16_t codePage_ = 1252;
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXls(const std::filesystem::path& file, std::string* error) {
    auto reader = std::make_unique<XlsReader>();
    if (!reader->Open(file, error)) return nullptr;
    return reader;
}

}  // namespace tovk::workbook_detail
