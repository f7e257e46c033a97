#include "data/vercontrol.h"

#include <cstring>
#include <string_view>

#include "data/fielddefs.h"

namespace tovk {

TVerControl::TVerControl(std::unique_ptr<TVerControl> predecessor)
    : predecessor_(std::move(predecessor)),
      buffer_(predecessor_ ? static_cast<size_t>(predecessor_->RecordSize()) : 1, 0) {}

TVerControl::~TVerControl() = default;

void TVerControl::Upgrade(uint8_t*) {}

int32_t TVerControl::RecordSizeOf(int32_t v) const {
    int32_t e = Effective(v);
    if (e == Version() || !predecessor_) return RecordSize();
    return predecessor_->RecordSizeOf(v);
}

void TVerControl::ReadRecord(uint8_t* dest, const uint8_t* src, int32_t v) {
    int32_t e = Effective(v);
    if (e == Version()) {
        std::memcpy(dest, src, static_cast<size_t>(RecordSize()));
        return;
    }
    if (e < Version() && predecessor_) {
        predecessor_->ReadRecord(buffer_.data(), src, v);
        Upgrade(dest);
    }
}

namespace {

// Copies the named fields of an older record to the same offsets: a length-prefixed
// text as its length byte (capped at the capacity) and that many bytes, every other
// field whole. Gaps and text tails are not copied.
void CopyFields(uint8_t* dest, const uint8_t* src, RecordKind kind, std::initializer_list<std::string_view> names) {
    const RecordKindDef& def = KindDef(kind);
    for (std::string_view n : names) {
        const FieldDef* f = def.Find(n);
        if (f->type == FieldType::Str) {
            uint8_t len = src[f->offset];
            if (len > f->width - 1) len = static_cast<uint8_t>(f->width - 1);
            dest[f->offset] = len;
            std::memcpy(dest + f->offset + 1, src + f->offset + 1, len);
        } else {
            std::memcpy(dest + f->offset, src + f->offset, f->width);
        }
    }
}

const std::initializer_list<std::string_view> kOOUnitV0Fields = {
    "UID", "FlagLock", "OrdCode", "Name", "Unit", "Total", "Remark", "Variable", "Quantity", "Price", "Spe"};
const std::initializer_list<std::string_view> kRCJUnitV0Fields = {
    "UID",         "FlagLock", "OrdCode", "Code",   "Name",          "Spe",          "Unit",
    "Quantity",    "Price",    "LimitedPrice", "MaterialsBC", "TC", "Remark", "SupplyPrice",
    "YSPrice",     "SupplyCondition", "ResourceType", "EvaluationItem"};

}  // namespace

TOOUnitVerControlVer1::TOOUnitVerControlVer1() : TVerControl(std::make_unique<TOOUnitVerControlVer0>()) {}

void TOOUnitVerControlVer1::Upgrade(uint8_t* dest) {
    CopyFields(dest, Buffer(), RecordKind::OOUnit, kOOUnitV0Fields);
    int32_t level = -1;
    std::memcpy(dest + offsetof(TOOUnitRecord, Level), &level, sizeof level);
}

TRCJUnitVerControlVer1::TRCJUnitVerControlVer1() : TVerControl(std::make_unique<TRCJUnitVerControlVer0>()) {}

void TRCJUnitVerControlVer1::Upgrade(uint8_t* dest) {
    CopyFields(dest, Buffer(), RecordKind::RCJUnit, kRCJUnitV0Fields);
    dest[offsetof(TRCJUnitRecord, IsZBCL)] = 0;
    dest[offsetof(TRCJUnitRecord, IsPSCLORSB)] = 0;
}

TRCJUnitVerControlVer2::TRCJUnitVerControlVer2() : TVerControl(std::make_unique<TRCJUnitVerControlVer1>()) {}

void TRCJUnitVerControlVer2::Upgrade(uint8_t* dest) {
    CopyFields(dest, Buffer(), RecordKind::RCJUnit, kRCJUnitV0Fields);
    CopyFields(dest, Buffer(), RecordKind::RCJUnit, {"IsZBCL", "IsPSCLORSB"});
    dest[offsetof(TRCJUnitRecord, ResourceMark)] = 0;
}

}  // namespace tovk
