/*
 * Keeps tables of fixed-size records in memory and moves them to and from the byte image of a data
 * file. A table owns its items in row order; an item owns its buffer or points into an image block
 * that it holds a reference to. Reading checks the whole stored blob, then appends one item per
 * record: in place, as a copy, or upgraded by the table's version object. A bill item carries two
 * tables of its own, so its table overrides size, read and write to nest them after each record.
 */
#include "data/datalist.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace tovk {

// The index is widened to 64 bits before 1 is added, so the largest int32 value does not overflow.
// Index 5 in a table of 5 rows is reported as row 6 of 5.
ListIndexError::ListIndexError(int32_t index, int32_t count)
    : std::out_of_range("行号超出表的范围：表中没有第" + std::to_string(int64_t{index} + 1) + "行（共" +
                        std::to_string(count) + "行）") {}

// ---- TDataItem ----

TDataItem::TDataItem(TDataList* list, int32_t recordSize, RecordKind kind, const uint8_t* init)
    : list_(list), data_(new uint8_t[static_cast<size_t>(recordSize)]), kind_(kind) {
    if (init)
        std::memcpy(data_, init, static_cast<size_t>(recordSize));
    else
        std::memset(data_, 0, static_cast<size_t>(recordSize));
}

// Nothing is copied here: data_ points into the block, so a write through Data() changes the image
// bytes themselves.
TDataItem::TDataItem(TDataList* list, RecordKind kind, ImageBlock* block, uint8_t* record)
    : list_(list), data_(record), block_(block), kind_(kind) {
    // A record used in place lies whole inside its block, aligned for its Double fields.
    assert(block && record >= block->data());
    assert(static_cast<size_t>(record - block->data()) + static_cast<size_t>(KindDef(kind).recordSize) <= block->size());
    assert(reinterpret_cast<uintptr_t>(record) % alignof(double) == 0);
    block_->AddRef();
}

// block_ alone decides who owns the bytes. data_ may go to delete[] only when it came from new[];
// inside a block it is given up through the reference count.
TDataItem::~TDataItem() {
    if (block_)
        block_->Release();
    else
        delete[] data_;
}

int32_t TDataItem::Index() const { return list_ ? list_->IndexOf(this) : -1; }

// ---- TDataList ----

TDataList::TDataList(std::unique_ptr<TVerControl> verControl, ItemFactory factory, SharedItemFactory sharedFactory,
                     RecordKind kind)
    : verControl_(std::move(verControl)), factory_(factory), sharedFactory_(sharedFactory), kind_(kind) {}

TDataList::~TDataList() = default;

std::unique_ptr<TDataItem> TDataList::NewItem() {
    std::unique_ptr<TDataItem> item = factory_(this, nullptr);
    uint8_t* rec = item->Data();
    // Writes the UID and the null marks only; the other fields rely on the zeroed buffer that the
    // factory gives for a null init.
    ApplyNewRecordDefaults(rec, kind_);
    return item;
}

// The row count is widened first so that the product is formed in 64 bits: 2,000,000 records of
// 1120 bytes take 2,240,000,000 bytes, more than an int32 holds.
int64_t TDataList::DataSize() const {
    return static_cast<int64_t>(items_.size()) * verControl_->RecordSize();
}

int32_t TDataList::Add() { return Insert(Count()); }

int32_t TDataList::Insert(int32_t index) {
    if (index < 0 || index > Count()) throw ListIndexError(index, Count());
    std::unique_ptr<TDataItem> item = NewItem();
    // The item is complete before the vector changes, so a failure in NewItem leaves the table as
    // it was.
    items_.insert(items_.begin() + index, std::move(item));
    return index;
}

void TDataList::Delete(int32_t index) {
    if (index < 0 || index >= Count()) throw ListIndexError(index, Count());
    items_.erase(items_.begin() + index);
}

void TDataList::Clear() { items_.clear(); }

void TDataList::Truncate(int32_t count) {
    if (count < 0) count = 0;
    if (count < Count()) items_.erase(items_.begin() + count, items_.end());
}

void TDataList::CopyRecords(const TDataList& other) {
    // Copying a table onto itself would hand memcpy the same buffer twice, which is undefined.
    if (&other == this) return;
    if (other.kind_ != kind_) throw std::invalid_argument("CopyRecords: a table of another kind");
    const auto size = static_cast<size_t>(KindDef(kind_).recordSize);
    const int32_t n = other.Count();
    // With 3 rows here and 5 in other, keep is 3 and rows 3 and 4 are appended; with 5 here and 2
    // in other, keep is 2 and Truncate drops three.
    const int32_t keep = std::min(n, Count());
    for (int32_t i = 0; i < keep; ++i)
        std::memcpy(items_[static_cast<size_t>(i)]->Data(), other.items_[static_cast<size_t>(i)]->Data(), size);
    Truncate(n);
    items_.reserve(static_cast<size_t>(n));
    for (int32_t i = keep; i < n; ++i) AppendCopy(other.items_[static_cast<size_t>(i)]->Data());
}

int32_t TDataList::IndexOf(const TDataItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int32_t>(i);
    return -1;
}

int32_t TDataList::IndexOfData(const void* data) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Data() == data) return static_cast<int32_t>(i);
    return -1;
}

TDataItem* TDataList::Item(int32_t index) const {
    if (index < 0 || index >= Count()) throw ListIndexError(index, Count());
    return items_[static_cast<size_t>(index)].get();
}

void TDataList::PutItems(std::vector<std::unique_ptr<TDataItem>> items) {
    // All items are checked before the table changes. The caller has moved its vector in by then,
    // so after a throw these items are destroyed with the parameter.
    for (const auto& item : items)
        if (!item || item->List() != this) throw std::invalid_argument("item of another table");
    items_ = std::move(items);
}

TDataItem* TDataList::AppendBlank() {
    items_.push_back(factory_(this, nullptr));
    return items_.back().get();
}

TDataItem* TDataList::AppendCopy(const uint8_t* record) {
    items_.push_back(factory_(this, record));
    return items_.back().get();
}

TDataItem* TDataList::AppendShared(ImageBlock* block, uint8_t* record) {
    items_.push_back(sharedFactory_(this, block, record));
    return items_.back().get();
}

namespace {
// Whether a record at p can be used in place: records hold Double fields.
bool AlignedForRecord(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) % alignof(double) == 0; }
}  // namespace

void TDataList::ReadFromStream(const TDirEntry& entry, ImageReader& in) {
    CheckStoredBlob(kind_, entry, in.Data(), in.Size());
    TVerControl& vc = *verControl_;
    const int32_t s = vc.RecordSizeOf(entry.version);
    in.Seek(entry.offset);
    // Exact, because the check above refused any size that is not a multiple of s: 3360 bytes of
    // 1120-byte records give 3.
    const int64_t count = entry.size / s;
    Reserve(static_cast<int32_t>(count));
    // Records of the current layout are used where they lie in the image when the
    // reader shares it, else copied whole into their new buffers; older ones are
    // upgraded into zeroed buffers.
    const bool current = vc.IsCurrent(entry.version);
    ImageBlock* block = in.SharedBlock();
    for (int64_t i = 0; i < count; ++i) {
        if (current && block && AlignedForRecord(in.Data() + in.Pos()))
            AppendShared(block, in.TakeShared(s));
        else if (current)
            AppendCopy(in.Take(s));
        else
            vc.ReadRecord(AppendBlank()->Data(), in.Take(s), entry.version);
    }
}

void TDataList::WriteToStream(TDirEntry& entry, ImageWriter& out) const {
    const int32_t s = verControl_->RecordSize();
    // Buffers in memory hold the current layout whatever version was read, so a table loaded from
    // an older layout is written as the current one.
    entry.version = verControl_->Version();
    entry.offset = static_cast<int64_t>(out.Pos());
    for (const auto& item : items_) out.Put(item->Data(), s);
    entry.size = static_cast<int64_t>(out.Pos()) - entry.offset;
    assert(entry.size == DataSize());  // a save sizes the file from DataSize in advance
}

// ---- checking stored blobs ----

namespace {

// Version objects of every record kind, for checks that have no table at hand. Only
// their constant operations are used, so one set serves every caller.
const TVerControl& KindVersions(RecordKind kind) {
    // Built on the first call and kept to the end of the program, so returned references stay
    // valid. The enum value is the array index, and CreateList must know every value below
    // kRecordKindCount or this first call throws.
    static const auto lists = [] {
        std::array<std::unique_ptr<TDataList>, kRecordKindCount> a;
        for (int i = 0; i < kRecordKindCount; ++i) a[static_cast<size_t>(i)] = CreateList(static_cast<RecordKind>(i));
        return a;
    }();
    return lists[static_cast<size_t>(kind)]->VerControl();
}

// Record size of the entry's stored layout; a layout newer than the current one is
// refused (older and unknown-low versions read as version 0).
int32_t StoredRecordSize(const TVerControl& vc, const TDirEntry& e, std::string_view table) {
    if (e.version > vc.Version()) throw DataFileVersionError(std::string(table), e.version);
    return vc.RecordSizeOf(e.version);
}

[[noreturn]] void Damaged(std::string_view table, int64_t index, int64_t offset, std::string_view detail) {
    throw DataFileDamagedError(std::string(table), index, offset, detail);
}

// Bill items vary in length, so the blob is walked item by item instead of being tested by one
// division. Each round moves pos on by at least one record and each step is bounded by end, so the
// walk stops exactly at end or throws.
void CheckBillBlob(const TDirEntry& entry, const SubEntryReader& entryAt) {
    const std::string table(entry.Name());
    const int64_t s = StoredRecordSize(KindVersions(RecordKind::FBFX), entry, table);
    struct Sub {
        const char* name;
        const TVerControl& vc;
    };
    // The order is the stored order and must match ReadFromStream and WriteToStream. The names
    // serve the error messages only.
    const Sub subs[2] = {{"ZMQF", KindVersions(RecordKind::DEQF)}, {"DEHL", KindVersions(RecordKind::DEHL)}};
    const int64_t end = entry.offset + entry.size;
    int64_t pos = entry.offset;
    while (pos < end) {
        if (end - pos < s) Damaged(table, entry.index, pos, "清单项记录超出数据块");
        pos += s;
        for (const Sub& sub : subs) {
            if (end - pos < kEntrySize) Damaged(table, entry.index, pos, "清单项子目录项超出数据块");
            const TDirEntry e = TDirEntry::Decode(entryAt(pos), -1);
            const int64_t rs = StoredRecordSize(sub.vc, e, table + "/" + sub.name);
            pos += kEntrySize;
            // A negative size would move pos backwards. pos is already past the sub-entry, so
            // kEntrySize is taken off to report where the entry starts.
            if (e.size < 0 || e.size > end - pos) Damaged(table, entry.index, pos - kEntrySize, "清单项子表超出数据块");
            if (e.size % rs != 0) Damaged(table, entry.index, pos - kEntrySize, "清单项子表大小不是整条记录");
            pos += e.size;
        }
    }
}

}  // namespace

void CheckStoredBlob(RecordKind kind, const TDirEntry& entry, const uint8_t* image, size_t imageSize) {
    CheckStoredBlob(kind, entry, static_cast<int64_t>(imageSize), [image](int64_t pos) { return image + pos; });
}

void CheckStoredBlob(RecordKind kind, const TDirEntry& entry, int64_t length, const SubEntryReader& entryAt) {
    // The size is held against length minus offset, so no sum can overflow. For length 1000,
    // offset 900 with size 200 is refused, since 200 exceeds 100; offset 1000 with size 0 passes.
    if (entry.offset < 0 || entry.size < 0 || entry.offset > length || entry.size > length - entry.offset)
        Damaged(entry.Name(), entry.index, entry.offset, "数据块超出文件末尾");
    if (kind == RecordKind::FBFX) {
        CheckBillBlob(entry, entryAt);
        return;
    }
    const int32_t s = StoredRecordSize(KindVersions(kind), entry, entry.Name());
    if (entry.size % s != 0) Damaged(entry.Name(), entry.index, entry.offset, "数据块大小不是整条记录");
}

// ---- bill items ----

TFBFXDataItem::TFBFXDataItem(TDataList* list, const uint8_t* init) : TRecordItem(list, init) {}

TFBFXDataItem::TFBFXDataItem(TDataList* list, ImageBlock* block, uint8_t* record) : TRecordItem(list, block, record) {}

TFBFXDataItem::~TFBFXDataItem() = default;

int64_t TFBFXDataList::DataSize() const {
    int64_t total = 0;
    for (const auto& p : ItemList()) {
        const auto* item = static_cast<const TFBFXDataItem*>(p.get());
        // One item with 2 norm fees of 864 bytes and 1 norm resource of 704 takes 5504 + 64 + 1728
        // + 64 + 704 = 8064 bytes.
        total += TFBFXDataItem::kRecordSize + kEntrySize + item->DEQF().DataSize() + kEntrySize + item->DEHL().DataSize();
    }
    return total;
}

void TFBFXDataList::ReadFromStream(const TDirEntry& entry, ImageReader& in) {
    // Covers the sub-tables too, so no item is appended when a later sub-entry is damaged.
    CheckStoredBlob(Kind(), entry, in.Data(), in.Size());
    TVerControl& vc = VerControl();
    const int32_t s = vc.RecordSizeOf(entry.version);
    in.Seek(entry.offset);
    const auto end = static_cast<size_t>(entry.offset + entry.size);
    const bool current = vc.IsCurrent(entry.version);
    ImageBlock* block = in.SharedBlock();
    while (in.Pos() < end) {
        TFBFXDataItem* item;
        if (current && block && AlignedForRecord(in.Data() + in.Pos())) {
            item = static_cast<TFBFXDataItem*>(AppendShared(block, in.TakeShared(s)));
        } else {
            // Taken by older layouts and also by current records that cannot be used in place.
            item = static_cast<TFBFXDataItem*>(AppendBlank());
            vc.ReadRecord(item->Bytes(), in.Take(s), entry.version);
        }
        for (TDataList* sub : {static_cast<TDataList*>(&item->DEQF()), static_cast<TDataList*>(&item->DEHL())}) {
            TDirEntry e = TDirEntry::Decode(in.Take(kEntrySize), -1);
            // The stored offset is that of the sub-entry itself, so it is replaced: an entry at
            // 6000 has its records at 6064. The call below ends right after the sub-table, where
            // the next sub-entry or item begins.
            e.offset = static_cast<int64_t>(in.Pos());
            sub->ReadFromStream(e, in);
        }
    }
}

void TFBFXDataList::WriteToStream(TDirEntry& entry, ImageWriter& out) const {
    entry.version = VerControl().Version();
    entry.offset = static_cast<int64_t>(out.Pos());
    for (const auto& p : ItemList()) {
        const auto* item = static_cast<const TFBFXDataItem*>(p.get());
        out.Put(item->Data(), TFBFXDataItem::kRecordSize);
        const std::pair<const TDataList*, const char*> subs[2] = {{&item->DEQF(), "ZMQF"}, {&item->DEHL(), "DEHL"}};
        for (const auto& [sub, name] : subs) {
            TDirEntry e = TDirEntry::Make(name);
            e.version = sub->VerControl().Version();
            e.offset = static_cast<int64_t>(out.Pos());
            // The sub-entry goes out before its records, so the size has to be worked out in
            // advance.
            e.size = sub->DataSize();
            out.Entry(e);
            // WriteToStream overwrites the entry it gets, hence the copy; e stays as it was put
            // out, for the comparison below.
            TDirEntry written = e;
            sub->WriteToStream(written, out);
            assert(written.size == e.size && written.offset == e.offset + kEntrySize);
        }
    }
    entry.size = static_cast<int64_t>(out.Pos()) - entry.offset;
    assert(entry.size == DataSize());
}

// A new kind needs a case here. Without one, the call ends in the throw, and so does the first
// blob check, which builds a list of every kind.
std::unique_ptr<TDataList> CreateList(RecordKind kind) {
    switch (kind) {
        case RecordKind::JBXX: return std::make_unique<TJBXXDataList>();
        case RecordKind::FeeCal: return std::make_unique<TFeeCalDataList>();
        case RecordKind::OOUnit: return std::make_unique<TOOUnitDataList>();
        case RecordKind::FBFX: return std::make_unique<TFBFXDataList>();
        case RecordKind::DEQF: return std::make_unique<TDEQFDataList>();
        case RecordKind::DEHL: return std::make_unique<TDEHLDataList>();
        case RecordKind::RCJUnit: return std::make_unique<TRCJUnitDataList>();
        case RecordKind::PHB: return std::make_unique<TPHBCalDataList>();
        case RecordKind::PHBCL: return std::make_unique<TPHBCLDataList>();
        case RecordKind::Construct: return std::make_unique<TConstructDataList>();
        case RecordKind::ConstructCL: return std::make_unique<TConstructCLDataList>();
        case RecordKind::FSD: return std::make_unique<TFSDDataList>();
        case RecordKind::SSL: return std::make_unique<TSSLDataList>();
        case RecordKind::SSLGX: return std::make_unique<TSSLGXDataList>();
    }
    throw std::invalid_argument("unknown record kind");
}

}  // namespace tovk
