#include "data/datalist.h"

#include <cstring>

namespace tovk {

ListIndexError::ListIndexError(int32_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

// ---- TDataItem ----

TDataItem::TDataItem(TDataList* list, int32_t recordSize, RecordKind kind)
    : list_(list), data_(new uint8_t[static_cast<size_t>(recordSize)]()), kind_(kind) {}

TDataItem::~TDataItem() = default;

int32_t TDataItem::Index() const { return list_ ? list_->IndexOf(this) : -1; }

// ---- TDataList ----

TDataList::TDataList(std::unique_ptr<TVerControl> verControl, ItemFactory factory, RecordKind kind)
    : verControl_(std::move(verControl)), factory_(factory), kind_(kind) {}

TDataList::~TDataList() = default;

std::unique_ptr<TDataItem> TDataList::NewItem() {
    std::unique_ptr<TDataItem> item = factory_(this);
    uint8_t* rec = item->Data();
    ApplyNewRecordDefaults(rec, kind_);
    return item;
}

int64_t TDataList::DataSize() const {
    return static_cast<int64_t>(items_.size()) * verControl_->RecordSize();
}

int32_t TDataList::Add() { return Insert(Count()); }

int32_t TDataList::Insert(int32_t index) {
    if (index < 0 || index > Count()) throw ListIndexError(index);
    std::unique_ptr<TDataItem> item = NewItem();
    items_.insert(items_.begin() + index, std::move(item));
    return index;
}

void TDataList::Delete(int32_t index) {
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    items_.erase(items_.begin() + index);
}

void TDataList::Clear() { items_.clear(); }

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
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    return items_[static_cast<size_t>(index)].get();
}

TDataItem* TDataList::AppendBlank() {
    items_.push_back(factory_(this));
    return items_.back().get();
}

// ---- bill items ----

TFBFXDataItem::TFBFXDataItem(TDataList* list)
    : TRecordItem(list), deqf_(std::make_unique<TDEQFDataList>()), dehl_(std::make_unique<TDEHLDataList>()) {}

TFBFXDataItem::~TFBFXDataItem() = default;

int64_t TFBFXDataList::DataSize() const {
    int64_t total = 0;
    for (const auto& p : ItemList()) {
        const auto* item = static_cast<const TFBFXDataItem*>(p.get());
        total += TFBFXDataItem::kRecordSize + kEntrySize + item->DEQF().DataSize() + kEntrySize + item->DEHL().DataSize();
    }
    return total;
}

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
