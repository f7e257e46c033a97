#pragma once
// Tables and records in memory.
//
// TDataItem is one record: a buffer of its kind's fixed size, either allocated (zero-
// filled) when the item is made and freed with it, or, for a record read from the data
// file in the current layout, the record's bytes where they lie in the file image
// (the item keeps the image's block alive). TDataList is one table: its items in
// order (owned), its record kind and its layout-version object. Each record kind has
// an item class and a list class; several tables share a kind.
//
// Invariants:
//  - an item's buffer never moves or changes size while the item lives;
//  - Delete and Clear destroy the items (a bill item takes its two sub-tables with
//    it), so a Data() pointer obtained earlier dangles afterwards;
//  - items made by NewItem carry the kind's new-record defaults; items made while
//    reading a stored table are made by the constructor only (zeroed, no defaults).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/dataimage.h"
#include "data/fielddefs.h"
#include "data/records.h"
#include "data/vercontrol.h"

namespace tovk {

class TDataList;

// The list's index error: an index outside the valid range; nothing was changed.
// The message counts rows from 1, as the user sees them.
class ListIndexError : public std::out_of_range {
public:
    ListIndexError(int32_t index, int32_t count);
};

class TDataItem {
public:
    virtual ~TDataItem();
    TDataItem(const TDataItem&) = delete;
    TDataItem& operator=(const TDataItem&) = delete;

    virtual int32_t RecordSize() const = 0;

    uint8_t* Data() const { return data_; }
    TDataList* List() const { return list_; }
    // Position of the item in its list, -1 when it is not in it.
    int32_t Index() const;
    RecordKind Kind() const { return kind_; }

protected:
    // The buffer is a copy of recordSize bytes at init, or zero-filled when init is null.
    TDataItem(TDataList* list, int32_t recordSize, RecordKind kind, const uint8_t* init = nullptr);
    // The record is recordSize bytes at record inside block, which the item holds a
    // reference to; record must be aligned for the record's fields.
    TDataItem(TDataList* list, RecordKind kind, ImageBlock* block, uint8_t* record);

private:
    TDataList* list_;
    uint8_t* data_;
    ImageBlock* block_ = nullptr;  // set when the record lies in a file image
    RecordKind kind_;
};

// An item class bound to its record layout; Data() is typed as the layout.
template <class Rec, RecordKind K>
class TRecordItem : public TDataItem {
public:
    using Record = Rec;
    static constexpr RecordKind kKind = K;
    static constexpr int32_t kRecordSize = static_cast<int32_t>(sizeof(Rec));

    explicit TRecordItem(TDataList* list, const uint8_t* init = nullptr) : TDataItem(list, kRecordSize, K, init) {}
    TRecordItem(TDataList* list, ImageBlock* block, uint8_t* record) : TDataItem(list, K, block, record) {}
    int32_t RecordSize() const override { return kRecordSize; }
    Rec* Data() const { return reinterpret_cast<Rec*>(TDataItem::Data()); }
    uint8_t* Bytes() const { return TDataItem::Data(); }
};

class TDataList {
public:
    using ItemFactory = std::unique_ptr<TDataItem> (*)(TDataList* list, const uint8_t* init);
    using SharedItemFactory = std::unique_ptr<TDataItem> (*)(TDataList* list, ImageBlock* block, uint8_t* record);

    virtual ~TDataList();
    TDataList(const TDataList&) = delete;
    TDataList& operator=(const TDataList&) = delete;

    // A new item of the table's item class with the kind's defaults; not added.
    virtual std::unique_ptr<TDataItem> NewItem();
    // Appends the records of one stored blob described by entry (version, offset,
    // size) from the image behind in. The blob is checked whole first (CheckStoredBlob),
    // so a damaged or too new blob throws before anything is appended. Items are made
    // by the item class's constructor (no defaults) and filled through the version
    // object. The table is not emptied first. Leaves in after the blob.
    virtual void ReadFromStream(const TDirEntry& entry, ImageReader& in);
    // Writes every record at out's position in table order and fills entry's version
    // (current layout), offset and size. Writes exactly DataSize() bytes.
    virtual void WriteToStream(TDirEntry& entry, ImageWriter& out) const;
    // Bytes the table occupies in the data file: 0 when empty, else Count x the
    // record size (bill tables add their sub-entries and sub-tables).
    virtual int64_t DataSize() const;

    // Appends a new item; returns its index.
    int32_t Add();
    // Inserts a new item at index (0..Count; Count appends); returns index.
    int32_t Insert(int32_t index);
    // Destroys the item at index (0..Count-1).
    void Delete(int32_t index);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    int32_t IndexOf(const TDataItem* item) const;
    // Position of the first item whose buffer is data, from index 0; -1 if none.
    int32_t IndexOfData(const void* data) const;
    // The item at index (0..Count-1).
    TDataItem* Item(int32_t index) const;

    // Makes room for count more items without moving them again.
    void Reserve(int32_t count) { items_.reserve(items_.size() + static_cast<size_t>(count)); }
    // Appends an item made by the item class's constructor only (zeroed buffer, no
    // defaults); used when a stored table is read.
    TDataItem* AppendBlank();
    // Creates an item of the table's class without defaults and without adding it.
    std::unique_ptr<TDataItem> CreateItem() { return factory_(this, nullptr); }
    // Appends an item whose buffer is a copy of one stored record of the current
    // layout (RecordSize bytes at record); no defaults are applied.
    TDataItem* AppendCopy(const uint8_t* record);
    // Appends an item whose record is the current-layout record at record inside
    // block, used in place (see TDataItem); no defaults are applied.
    TDataItem* AppendShared(ImageBlock* block, uint8_t* record);
    // Destroys the items from index count on; nothing when count >= Count.
    void Truncate(int32_t count);
    // Makes the table's records byte copies of the records of other (a table of the
    // same kind), reusing the items the table has: their buffers are overwritten in
    // place and items are only added or destroyed for the difference, so a table
    // rewritten on every save does not allocate (and touch fresh memory for) every
    // record anew. Throws std::invalid_argument for a table of another kind.
    void CopyRecords(const TDataList& other);
    // Takes every item out of the table, in order; the table is left empty. Used to
    // rebuild a table's order in one pass instead of inserting row by row.
    std::vector<std::unique_ptr<TDataItem>> TakeItems() { return std::exchange(items_, {}); }
    // Replaces the table's items by the given ones, which must have been made for this
    // table (NewItem, CreateItem or TakeItems); throws std::invalid_argument otherwise
    // and changes nothing.
    void PutItems(std::vector<std::unique_ptr<TDataItem>> items);

    TVerControl& VerControl() const { return *verControl_; }
    RecordKind Kind() const { return kind_; }
    const RecordKindDef& Def() const { return KindDef(kind_); }
    const std::vector<std::unique_ptr<TDataItem>>& ItemList() const { return items_; }

protected:
    TDataList(std::unique_ptr<TVerControl> verControl, ItemFactory factory, SharedItemFactory sharedFactory,
              RecordKind kind);

private:
    std::unique_ptr<TVerControl> verControl_;
    ItemFactory factory_;
    SharedItemFactory sharedFactory_;
    RecordKind kind_;
    std::vector<std::unique_ptr<TDataItem>> items_;
};

// A list class bound to its item and version classes; Items(i) is typed.
template <class ItemT, class VerT>
class TRecordList : public TDataList {
public:
    using ItemType = ItemT;
    TRecordList() : TDataList(std::make_unique<VerT>(), &Make, &MakeShared, ItemT::kKind) {}
    ItemT* Items(int32_t index) const { return static_cast<ItemT*>(Item(index)); }
    // The record of item index, typed.
    typename ItemT::Record* Rec(int32_t index) const { return Items(index)->Data(); }

private:
    static std::unique_ptr<TDataItem> Make(TDataList* list, const uint8_t* init) {
        return std::make_unique<ItemT>(list, init);
    }
    static std::unique_ptr<TDataItem> MakeShared(TDataList* list, ImageBlock* block, uint8_t* record) {
        return std::make_unique<ItemT>(list, block, record);
    }
};

// ---- item classes ----
class TJBXXDataItem final : public TRecordItem<TJBXXRecord, RecordKind::JBXX> {
public:
    using TRecordItem::TRecordItem;
};
class TFeeCalDataItem final : public TRecordItem<TFeeCalRecord, RecordKind::FeeCal> {
public:
    using TRecordItem::TRecordItem;
};
class TOOUnitDataItem final : public TRecordItem<TOOUnitRecord, RecordKind::OOUnit> {
public:
    using TRecordItem::TRecordItem;
};
class TDEQFDataItem final : public TRecordItem<TDEQFRecord, RecordKind::DEQF> {
public:
    using TRecordItem::TRecordItem;
};
class TDEHLDataItem final : public TRecordItem<TDEHLRecord, RecordKind::DEHL> {
public:
    using TRecordItem::TRecordItem;
};
class TRCJUnitDataItem final : public TRecordItem<TRCJUnitRecord, RecordKind::RCJUnit> {
public:
    using TRecordItem::TRecordItem;
};
class TPHBDataItem final : public TRecordItem<TPHBRecord, RecordKind::PHB> {
public:
    using TRecordItem::TRecordItem;
};
class TPHBCLDataItem final : public TRecordItem<TPHBCLRecord, RecordKind::PHBCL> {
public:
    using TRecordItem::TRecordItem;
};
class TConstructDataItem final : public TRecordItem<TConstructRecord, RecordKind::Construct> {
public:
    using TRecordItem::TRecordItem;
};
class TConstructCLDataItem final : public TRecordItem<TConstructCLRecord, RecordKind::ConstructCL> {
public:
    using TRecordItem::TRecordItem;
};
class TFSDDataItem final : public TRecordItem<TFSDRecord, RecordKind::FSD> {
public:
    using TRecordItem::TRecordItem;
};
class TSSLDataItem final : public TRecordItem<TSSLRecord, RecordKind::SSL> {
public:
    using TRecordItem::TRecordItem;
};
class TSSLGXDataItem final : public TRecordItem<TSSLGXRecord, RecordKind::SSLGX> {
public:
    using TRecordItem::TRecordItem;
};

// ---- list classes ----
class TJBXXDataList final : public TRecordList<TJBXXDataItem, TJBXXControlVer0> {};
class TFeeCalDataList final : public TRecordList<TFeeCalDataItem, TFeeCal0VerControl> {};
class TOOUnitDataList final : public TRecordList<TOOUnitDataItem, TOOUnitVerControlVer1> {};
class TDEQFDataList final : public TRecordList<TDEQFDataItem, TDEQF0VerControl> {};
class TDEHLDataList final : public TRecordList<TDEHLDataItem, TDEHLVerControlVer0> {};
class TRCJUnitDataList final : public TRecordList<TRCJUnitDataItem, TRCJUnitVerControlVer2> {};
class TPHBCalDataList final : public TRecordList<TPHBDataItem, TPHBVerControlVer0> {};
class TPHBCLDataList final : public TRecordList<TPHBCLDataItem, TPHBCLVerControlVer0> {};
class TConstructDataList final : public TRecordList<TConstructDataItem, TConstructVerControlVer0> {};
class TConstructCLDataList final : public TRecordList<TConstructCLDataItem, TConstructCLVerControlVer0> {};
class TFSDDataList final : public TRecordList<TFSDDataItem, TFSDVerControlVer0> {};
class TSSLDataList final : public TRecordList<TSSLDataItem, TSSLVerControlVer0> {};
class TSSLGXDataList final : public TRecordList<TSSLGXDataItem, TSSLGXVerControlVer0> {};

// A bill item owns its norm fees (stored as sub-entry ZMQF) and norm resources (DEHL).
class TFBFXDataItem final : public TRecordItem<TFBFXRecord, RecordKind::FBFX> {
public:
    explicit TFBFXDataItem(TDataList* list, const uint8_t* init = nullptr);
    TFBFXDataItem(TDataList* list, ImageBlock* block, uint8_t* record);
    ~TFBFXDataItem() override;
    TDEQFDataList& DEQF() const { return deqf_; }
    TDEHLDataList& DEHL() const { return dehl_; }

private:
    mutable TDEQFDataList deqf_;
    mutable TDEHLDataList dehl_;
};

class TFBFXDataList final : public TRecordList<TFBFXDataItem, TFBFXVerControlVer0> {
public:
    // Per bill item: its record, two 64-byte sub-entries and both sub-tables.
    int64_t DataSize() const override;
    // Per bill item in order: the record, the sub-entry "ZMQF" and the norm fees, the
    // sub-entry "DEHL" and the norm resources. The reader ignores the sub-entries'
    // names and stored offsets and reads each sub-table from the byte after its
    // sub-entry; the writer stores each sub-entry's own position as its offset.
    void ReadFromStream(const TDirEntry& entry, ImageReader& in) override;
    void WriteToStream(TDirEntry& entry, ImageWriter& out) const override;
};

// A new, empty list of the given record kind's list class.
std::unique_ptr<TDataList> CreateList(RecordKind kind);

// Checks one stored blob of the given record kind inside a file image of imageSize
// bytes before anything is read from it, and throws:
//  - DataFileDamagedError when offset or size are negative or reach past the image,
//    when a plain blob is not a whole number of records of its stored layout, or when
//    a bill-item blob does not parse exactly (every record, both sub-entries and their
//    records inside the blob, sub-table sizes whole records, the last item ending at
//    the blob's end);
//  - DataFileVersionError when the blob or a sub-entry is stored in a layout newer
//    than the current one (a version <= 0 reads as version 0).
void CheckStoredBlob(RecordKind kind, const TDirEntry& entry, const uint8_t* image, size_t imageSize);
// The same check for a file of length bytes that is not in memory: entryAt gives the
// 64 bytes at a file position (the sub-entries of a bill-item blob are all it reads).
using SubEntryReader = std::function<const uint8_t*(int64_t pos)>;
void CheckStoredBlob(RecordKind kind, const TDirEntry& entry, int64_t length, const SubEntryReader& entryAt);

}  // namespace tovk
