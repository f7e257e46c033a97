#pragma once
// Record-layout versions.
//
// Every table owns a version object that knows its record kind's current layout
// (version number, record size) and turns a record stored in an older layout into the
// current one. Version objects form a chain through their predecessors; each holds a
// buffer of the predecessor's record size into which an older record is read before it
// is upgraded, so reading makes no allocation per record (and is not re-entrant).
//
// Effective version: a requested version v counts as v when 1 <= v <= Version() of
// the object asked, else as 0; this is computed at every level with the original v.
#include <cstdint>
#include <memory>
#include <vector>

namespace tovk {

class TVerControl {
public:
    virtual ~TVerControl();
    TVerControl(const TVerControl&) = delete;
    TVerControl& operator=(const TVerControl&) = delete;

    // Turns the predecessor-layout record held in Buffer() into this layout at dest
    // (dest is a zeroed or existing buffer; gaps and text tails are not written).
    virtual void Upgrade(uint8_t* dest);
    virtual int32_t RecordSize() const = 0;
    virtual int32_t Version() const = 0;

    // Record size of layout v, found along the predecessor chain.
    int32_t RecordSizeOf(int32_t v) const;
    // Whether records stored in layout v are in the current layout (copied whole).
    bool IsCurrent(int32_t v) const { return Effective(v) == Version(); }
    // Fills the current-layout record at dest from stored bytes in layout v.
    void ReadRecord(uint8_t* dest, const uint8_t* src, int32_t v);

    TVerControl* Predecessor() const { return predecessor_.get(); }
    uint8_t* Buffer() { return buffer_.data(); }

protected:
    explicit TVerControl(std::unique_ptr<TVerControl> predecessor);
    int32_t Effective(int32_t v) const { return (v >= 1 && v <= Version()) ? v : 0; }

private:
    std::unique_ptr<TVerControl> predecessor_;
    std::vector<uint8_t> buffer_;
};

// A version-0 layout of the given size: no predecessor, nothing to upgrade.
template <int32_t Size>
class TVerControlV0 : public TVerControl {
public:
    TVerControlV0() : TVerControl(nullptr) {}
    int32_t RecordSize() const override { return Size; }
    int32_t Version() const override { return 0; }
};

class TJBXXControlVer0 final : public TVerControlV0<1120> {};
class TFeeCal0VerControl final : public TVerControlV0<664> {};
class TOOUnitVerControlVer0 final : public TVerControlV0<1144> {};
class TFBFXVerControlVer0 final : public TVerControlV0<5504> {};
class TDEQF0VerControl final : public TVerControlV0<864> {};
class TDEHLVerControlVer0 final : public TVerControlV0<704> {};
class TRCJUnitVerControlVer0 final : public TVerControlV0<1016> {};
class TPHBVerControlVer0 final : public TVerControlV0<560> {};
class TPHBCLVerControlVer0 final : public TVerControlV0<88> {};
class TConstructVerControlVer0 final : public TVerControlV0<976> {};
class TConstructCLVerControlVer0 final : public TVerControlV0<80> {};
class TFSDVerControlVer0 final : public TVerControlV0<848> {};
class TSSLVerControlVer0 final : public TVerControlV0<864> {};
class TSSLGXVerControlVer0 final : public TVerControlV0<576> {};

// Summary-like items: version 1 (1152 bytes) added Level (Int32 at 1144).
class TOOUnitVerControlVer1 final : public TVerControl {
public:
    TOOUnitVerControlVer1();
    void Upgrade(uint8_t* dest) override;
    int32_t RecordSize() const override { return 1152; }
    int32_t Version() const override { return 1; }
};

// Resources: version 1 (1024 bytes) added IsZBCL and IsPSCLORSB after EvaluationItem.
class TRCJUnitVerControlVer1 final : public TVerControl {
public:
    TRCJUnitVerControlVer1();
    void Upgrade(uint8_t* dest) override;
    int32_t RecordSize() const override { return 1024; }
    int32_t Version() const override { return 1; }
};

// Resources: version 2 (1024 bytes) added ResourceMark at 1018.
class TRCJUnitVerControlVer2 final : public TVerControl {
public:
    TRCJUnitVerControlVer2();
    void Upgrade(uint8_t* dest) override;
    int32_t RecordSize() const override { return 1024; }
    int32_t Version() const override { return 2; }
};

}  // namespace tovk
