#include "data/vercontrol.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "data/fielddefs.h"

namespace tovk {

TVerControl::TVerControl(std::unique_ptr<TVerControl> predecessor)
    : predecessor_(std::move(predecessor)),
      buffer_(predecessor_ ? static_cast<size_t>(predecessor_->RecordSize()) : 0, 0) {}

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

// One field to copy in an upgrade: its offset, its width, and whether it is a
// length-prefixed text.
struct FieldCopy {
    uint16_t offset;
    uint16_t width;
    bool str;
};

// Resolves field names against a kind's field table once, so that upgrading a record
// is a fixed walk over offsets with no look-up and no allocation.
template <size_t N>
std::array<FieldCopy, N> Resolve(RecordKind kind, const std::array<std::string_view, N>& names) {
    const RecordKindDef& def = KindDef(kind);
    std::array<FieldCopy, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const FieldDef* f = def.Find(names[i]);
        if (!f) throw std::logic_error("upgrade field missing from the field table");
        out[i] = {f->offset, f->width, f->type == FieldType::Str};
    }
    return out;
}

// Copies the fields of an older record to the same offsets: a length-prefixed text as
// its length byte (capped at the capacity) and that many bytes, every other field
// whole. Gaps and text tails are not copied.
template <size_t N>
void CopyFields(uint8_t* dest, const uint8_t* src, const std::array<FieldCopy, N>& fields) {
    for (const FieldCopy& f : fields) {
        if (f.str) {
            uint8_t len = src[f.offset];
            if (len > f.width - 1) len = static_cast<uint8_t>(f.width - 1);
            dest[f.offset] = len;
            std::memcpy(dest + f.offset + 1, src + f.offset + 1, len);
        } else {
            std::memcpy(dest + f.offset, src + f.offset, f.width);
        }
    }
}

const auto& OOUnitV0Fields() {
    static const auto fields =
        Resolve<11>(RecordKind::OOUnit, {"UID", "FlagLock", "OrdCode", "Name", "Unit", "Total", "Remark", "Variable",
                                         "Quantity", "Price", "Spe"});
    return fields;
}

const auto& RCJUnitV0Fields() {
    static const auto fields = Resolve<18>(
        RecordKind::RCJUnit, {"UID", "FlagLock", "OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price",
                              "LimitedPrice", "MaterialsBC", "TC", "Remark", "SupplyPrice", "YSPrice",
                              "SupplyCondition", "ResourceType", "EvaluationItem"});
    return fields;
}

const auto& RCJUnitV1NewFields() {
    static const auto fields = Resolve<2>(RecordKind::RCJUnit, {"IsZBCL", "IsPSCLORSB"});
    return fields;
}

}  // namespace

TOOUnitVerControlVer1::TOOUnitVerControlVer1() : TVerControl(std::make_unique<TOOUnitVerControlVer0>()) {}

void TOOUnitVerControlVer1::Upgrade(uint8_t* dest) {
    CopyFields(dest, Buffer(), OOUnitV0Fields());
    int32_t level = -1;
    std::memcpy(dest + offsetof(TOOUnitRecord, Level), &level, sizeof level);
}

TRCJUnitVerControlVer1::TRCJUnitVerControlVer1() : TVerControl(std::make_unique<TRCJUnitVerControlVer0>()) {}

void TRCJUnitVerControlVer1::Upgrade(uint8_t* dest) {
    CopyFields(dest, Buffer(), RCJUnitV0Fields());
    dest[offsetof(TRCJUnitRecord, IsZBCL)] = 0;
    dest[offsetof(TRCJUnitRecord, IsPSCLORSB)] = 0;
}

TRCJUnitVerControlVer2::TRCJUnitVerControlVer2() : TVerControl(std::make_unique<TRCJUnitVerControlVer1>()) {}

void TRCJUnitVerControlVer2::Upgrade(uint8_t* dest) {
    CopyFields(dest, Buffer(), RCJUnitV0Fields());
    CopyFields(dest, Buffer(), RCJUnitV1NewFields());
    dest[offsetof(TRCJUnitRecord, ResourceMark)] = 0;
}

}  // namespace tovk
