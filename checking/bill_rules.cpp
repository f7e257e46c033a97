#include "checking/bill_rules.h"

#include "checking/rule_table.h"
#include "checking/text_util.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/database.h"
#include "data/globals.h"
#include "data/base/number.h"

namespace tovk {

BillKind BillKindOf(const TFBFXRecord& row) {
    // A Type that is not ASCII is no integer, so the raw bytes give the same answer.
    const std::string abbrev = NodeKindAbbrev(row.Type.raw());
    if (abbrev.empty()) return BillKind::None;
    if (abbrev == "部") return BillKind::Division;
    if (abbrev == "清") return BillKind::Item;
    if (abbrev == "定") return BillKind::Norm;
    if (abbrev == "清费") return BillKind::ItemFee;
    if (abbrev == "定费") return BillKind::NormFee;
    if (abbrev == "暂") return BillKind::Provisional;
    if (abbrev == "根") return BillKind::Root;
    return BillKind::None;
}

int UnitMultiplier(std::string_view unit) {
    size_t n = 0;
    while (n < unit.size() && ((unit[n] >= '0' && unit[n] <= '9') || unit[n] == '.')) ++n;
    const std::optional<int32_t> v = ParseInt32(unit.substr(0, n));
    return v && *v > 0 ? *v : 1;
}

bool BillTree::Counts(int32_t i) const {
    switch (kinds[static_cast<size_t>(i)]) {
    case BillKind::Division:
    case BillKind::Item:
    case BillKind::ItemFee:
    case BillKind::Provisional: return true;
    default: return false;
    }
}

BillTree BuildBillTree(const TFBFXDataList& table) {
    BillTree t;
    const int32_t n = table.Count();
    t.kinds.resize(static_cast<size_t>(n));
    t.owner.assign(static_cast<size_t>(n), BillTree::kNowhere);
    // The 部 rows still open above the current row, innermost last, with their levels.
    struct Open {
        int32_t level;
        int32_t index;
    };
    std::vector<Open> open;
    for (int32_t i = 0; i < n; ++i) {
        const TFBFXRecord& r = *table.Rec(i);
        const BillKind kind = BillKindOf(r);
        t.kinds[static_cast<size_t>(i)] = kind;
        const int32_t here = open.empty() ? BillTree::kPart : open.back().index;
        switch (kind) {
        case BillKind::Root:
            if (i == 0) t.rooted = true;
            open.clear();
            break;
        case BillKind::Division: {
            const int32_t level = *ParseInt32(r.Type.raw());  // a 部 kind is a whole number
            while (!open.empty() && open.back().level >= level) open.pop_back();
            t.owner[static_cast<size_t>(i)] = open.empty() ? BillTree::kPart : open.back().index;
            open.push_back({level, i});
            break;
        }
        case BillKind::Item:
        case BillKind::ItemFee:
        case BillKind::Provisional: t.owner[static_cast<size_t>(i)] = here; break;
        case BillKind::None:
            if (!open.empty() && t.unreadable < 0 && !ParseInt32(r.Type.raw())) t.unreadable = i;
            break;
        default: break;
        }
    }
    return t;
}

namespace {

using Rec = TFBFXRecord;
using DoubleField = double Rec::*;

// Sets of row kinds, one bit per kind.
using KindSet = uint8_t;
constexpr KindSet Bit(BillKind k) { return static_cast<KindSet>(1u << static_cast<unsigned>(k)); }
constexpr KindSet kDivision = Bit(BillKind::Division);
constexpr KindSet kItem = Bit(BillKind::Item);
constexpr KindSet kItems = Bit(BillKind::Item) | Bit(BillKind::ItemFee);
constexpr KindSet kItemsAndProvisional = kItems | Bit(BillKind::Provisional);
constexpr KindSet kNorm = Bit(BillKind::Norm);
constexpr KindSet kNorms = Bit(BillKind::Norm) | Bit(BillKind::NormFee);

bool In(KindSet set, BillKind k) { return (set & Bit(k)) != 0; }

bool Blank(std::string_view raw) { return TrimBlanks(raw).empty(); }

std::string Fmt(long double v) { return FormatNumber(static_cast<double>(v)); }

struct BillPart {
    const char* module;
    TFBFXDataList* table;
};

// Common shape of the bill-part rules: each part is scanned row by row with a
// progress report before each row; any failure inside a part ends the run with
// "检查<Description>[<part>]出错！".
class TBillRule : public TCheckBase {
public:
    using TCheckBase::TCheckBase;

    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override {
        TCheckBase::Execute(data, onProgress);
        if (!data) return;
        const BillPart parts[] = {
            {"JZBF", &data->JZGC()}, {"JDBF", &data->JDGC()}, {"JSBF", &data->JSGC()}, {"LSBF", &data->CSXM()}};
        BeginRun(*data);
        for (const BillPart& part : parts) {
            try {
                ScanPart(part);
            } catch (...) {
                throw TCheckError("检查" + Description() + "[" + part.module + "]出错！");
            }
        }
    }

protected:
    virtual void BeginRun(TYQDataBase&) {}
    virtual void BeginPart() {}
    virtual void Row(int32_t i) = 0;
    virtual void EndPart() {}

    std::string Description() const { return Item ? Item->Description : std::string(); }

    // The part being scanned, its row count and the kind of each of its rows.
    const BillPart* part_ = nullptr;
    int32_t count_ = 0;
    std::vector<BillKind> kinds_;

    Rec& R(int32_t i) const { return *part_->table->Rec(i); }
    BillKind KindAt(int32_t i) const { return i >= 0 && i < count_ ? kinds_[i] : BillKind::None; }

    void Report(int32_t i, const std::string& reported, const std::string& computed) {
        ReportOn(*part_, i, reported, computed);
    }
    void ReportOn(const BillPart& part, int32_t i, const std::string& reported, const std::string& computed) {
        ReportItem(part.module, part.table->Rec(i)->UID, TRowRef{part.table, i}, reported, computed);
    }

private:
    void ScanPart(const BillPart& part) {
        part_ = &part;
        count_ = part.table->Count();
        kinds_.resize(static_cast<size_t>(count_));
        for (int32_t i = 0; i < count_; ++i) kinds_[i] = BillKindOf(*part.table->Rec(i));
        const std::string text = "正在" + Description() + "[" + part.module + "]...";
        BeginPart();
        for (int32_t i = 0; i < count_; ++i) {
            CallProgress(OnProgress, i, count_ - 1, text);
            Row(i);
        }
        EndPart();
    }
};

// ---- field tests ----

struct FieldTest {
    const char* key;
    KindSet tenderKinds;  // rows tested on the tendering side
    KindSet bidKinds;     // rows tested on the bidding side
    bool (*fails)(const Rec&);
    std::string (*reported)(const Rec&);  // null: reported empty
};

std::string NoText(const Rec&) { return {}; }

const FieldTest kFieldTests[] = {
    {"FBFXFBMCKZ", kDivision, kDivision, [](const Rec& r) { return Blank(r.Name.raw()); }, nullptr},
    {"FBFXQDBMCD", kItem, kItem,
     [](const Rec& r) { return r.Code.raw().size() != 12 || !ParseNumber(r.Code.raw()); },
     [](const Rec& r) { return r.Code.get(); }},
    {"FBFXQDBMKZ", kItem, kItem, [](const Rec& r) { return Blank(r.Code.raw()); }, nullptr},
    {"FBFXQDMCKZ", kItems, kItems, [](const Rec& r) { return Blank(r.Name.raw()); }, nullptr},
    {"FBFXQDGCLISNULL", kItem, kItem,
     [](const Rec& r) {
         if (r.Quantity == 0) return true;
         const std::optional<double> f = ParseNumber(r.Fomulas.raw());
         return !f || *f == 0;
     },
     nullptr},
    {"FBFXQDGCLFZ", kItem, kItem, [](const Rec& r) { return r.Quantity < 0; },
     [](const Rec& r) { return FormatNumber(r.Quantity); }},
    {"FBFXQDJLDWISNULL", kItem, kItem, [](const Rec& r) { return Blank(r.Unit.raw()); }, nullptr},
    {"FBFXDEBMKZ", kNorms, kNorm, [](const Rec& r) { return Blank(r.Code.raw()); }, nullptr},
    {"FBFXDEMCKZ", kNorms, kNorms, [](const Rec& r) { return Blank(r.Name.raw()); }, nullptr},
    {"FBFXDEDWKZ", kNorms, kNorm, [](const Rec& r) { return Blank(r.Unit.raw()); }, nullptr},
    {"FBFXDEJADJFZ", kNorms, kNorms, [](const Rec& r) { return r.Rate < 0; },
     [](const Rec& r) { return FormatNumber(r.Rate); }},
    {"FBFXDESBFFZ", kNorms, kNorms, [](const Rec& r) { return r.EquipmentRate < 0; },
     [](const Rec& r) { return FormatNumber(r.EquipmentRate); }},
    {"FBFXDEXSKZ", kNorms, kNorms, [](const Rec& r) { return r.Ratio == 0; },
     [](const Rec& r) { return FormatNumber(r.Ratio); }},
    {"FBFXDEXSFZ", kNorms, kNorms, [](const Rec& r) { return r.Ratio < 0; },
     [](const Rec& r) { return FormatNumber(r.Ratio); }},
    {"FBFXDEGCLKZ", kNorms, kNorms, [](const Rec& r) { return r.Quantity == 0; },
     [](const Rec& r) { return FormatNumber(r.Quantity); }},
    {"FBFXDEGCLFZ", kNorms, kNorms, [](const Rec& r) { return r.Quantity < 0; },
     [](const Rec& r) { return FormatNumber(r.Quantity); }},
    {"FBFXQDJADJFZ", kItems, kItems, [](const Rec& r) { return !(r.Rate > 0 || r.EquipmentRate > 0); },
     [](const Rec& r) { return FormatNumber(r.Rate); }},
    {"FBFXQDSBFFZ", kItems, kItems, [](const Rec& r) { return r.EquipmentRate < 0; },
     [](const Rec& r) { return FormatNumber(r.EquipmentRate); }},
};

class TFieldRule : public TBillRule {
public:
    TFieldRule(const TCheckConfigItem* item, IChildD* child, const FieldTest& test)
        : TBillRule(item, child), test_(test) {}

protected:
    void BeginRun(TYQDataBase&) override { kinds_set_ = g_SetInfo.TenderSide ? test_.tenderKinds : test_.bidKinds; }
    void Row(int32_t i) override {
        if (!In(kinds_set_, KindAt(i))) return;
        const Rec& r = R(i);
        if (test_.fails(r)) Report(i, (test_.reported ? test_.reported : NoText)(r), {});
    }

private:
    const FieldTest& test_;
    KindSet kinds_set_ = 0;
};

// ---- duplicates ----

// One key map over all four parts. A repeated key gives two findings, on the row
// that first had it (under its own part) and on the current row, both reporting the
// current row's Name. Keys are compared without regard to ASCII letter case.
class TDuplicateRule : public TBillRule {
public:
    TDuplicateRule(const TCheckConfigItem* item, IChildD* child, bool byCode)
        : TBillRule(item, child), byCode_(byCode) {}

protected:
    void BeginRun(TYQDataBase&) override { seen_.clear(); }
    void Row(int32_t i) override {
        if (KindAt(i) != (byCode_ ? BillKind::Item : BillKind::Division)) return;
        const Rec& r = R(i);
        std::string lookup, key;
        if (byCode_) {
            // Looked up as stored, remembered without surrounding blanks; an empty
            // code is never a key.
            const std::string code = r.Code.get();
            if (Blank(code)) return;
            lookup = UpperCaseAscii(code);
            key = UpperCaseAscii(TrimBlanks(code));
        } else {
            key = UpperCaseAscii(TrimBlanks(r.Name.get()));
            lookup = key;
        }
        auto found = seen_.find(lookup);
        if (found == seen_.end()) {
            seen_.emplace(std::move(key), Seen{part_, i});
            return;
        }
        const std::string name = r.Name.get();
        ReportOn(*found->second.part, found->second.index, name, {});
        Report(i, name, {});
    }

private:
    struct Seen {
        const BillPart* part;
        int32_t index;
    };
    bool byCode_;
    std::unordered_map<std::string, Seen> seen_;
};

// Rules that recompute a stored value: on a difference of more than 0.5 they report
// the stored and the computed value and write the computed one into the row.
class TRecomputeRule : public TBillRule {
public:
    using TBillRule::TBillRule;

protected:
    void Compare(int32_t i, double& stored, long double computed) {
        if (std::fabs(static_cast<long double>(stored) - computed) > 0.5L) {
            Report(i, FormatNumber(stored), Fmt(computed));
            stored = static_cast<double>(computed);
        }
    }
};

// ---- line totals ----

struct LineTotal {
    const char* key;
    KindSet kinds;
    DoubleField price;
    DoubleField total;
};

const LineTotal kLineTotals[] = {
    {"QDSBFHJ", kItemsAndProvisional, &Rec::EquipmentRate, &Rec::EquipmentTotal},
    {"QDJAFHJ", kItemsAndProvisional, &Rec::Rate, &Rec::Total},
    {"DESBFHJ", kNorms, &Rec::EquipmentRate, &Rec::EquipmentTotal},
    {"DEJAFHJ", kNorms, &Rec::Rate, &Rec::Total},
};

class TLineTotalRule : public TRecomputeRule {
public:
    TLineTotalRule(const TCheckConfigItem* item, IChildD* child, const LineTotal& rule)
        : TRecomputeRule(item, child), rule_(rule) {}

protected:
    void Row(int32_t i) override {
        if (!In(rule_.kinds, KindAt(i))) return;
        Rec& r = R(i);
        Compare(i, r.*rule_.total, static_cast<long double>(r.Quantity) * (r.*rule_.price));
    }

private:
    const LineTotal& rule_;
};

// ---- norm unit price from its components ----

struct NormPrice {
    const char* key;
    DoubleField price;
};

const NormPrice kNormPrices[] = {
    {"DESBF", &Rec::EquipmentRate},
    {"DEJAF", &Rec::Rate},
};

class TNormPriceRule : public TRecomputeRule {
public:
    TNormPriceRule(const TCheckConfigItem* item, IChildD* child, const NormPrice& rule)
        : TRecomputeRule(item, child), rule_(rule) {}

protected:
    void Row(int32_t i) override {
        if (KindAt(i) != BillKind::Norm) return;
        Rec& r = R(i);
        double& stored = r.*rule_.price;
        if (!(stored > 0)) return;
        long double sum = r.Labor;
        sum += r.Machine;
        sum += r.Material;
        sum += r.Other;
        sum += r.Measures;
        sum += r.Fees;
        sum += r.Overhead;
        sum += r.Profit;
        sum += r.LaborReserve;
        sum += r.Materialreserve;
        sum += r.Taxes;
        sum -= r.RatePrivilege;
        Compare(i, stored, sum);
    }

private:
    const NormPrice& rule_;
};

// ---- norm fee amounts from the norm-fee list ----

struct NormFee {
    const char* key;
    DoubleField field;
    const char* feeName;
};

const NormFee kNormFees[] = {
    {"DEDJYH", &Rec::RatePrivilege, "综合单价优惠"},
    {"DESJ", &Rec::Taxes, "税金"},
    {"DELR", &Rec::Profit, "利润"},
    {"DEGLF", &Rec::Overhead, "管理费"},
    {"DECSF", &Rec::Measures, "措施费"},
};

class TNormFeeRule : public TRecomputeRule {
public:
    TNormFeeRule(const TCheckConfigItem* item, IChildD* child, const NormFee& rule)
        : TRecomputeRule(item, child), rule_(rule) {}

protected:
    void Row(int32_t i) override {
        if (!In(kNorms, KindAt(i))) return;
        // Base and rate of the first fee row of that name; both 0 without one.
        long double computed = 0;
        const TDEQFDataList& fees = part_->table->Items(i)->DEQF();
        for (int32_t k = 0; k < fees.Count(); ++k) {
            const TDEQFRecord& fee = *fees.Rec(k);
            if (TrimBlanks(fee.Name.get()) != rule_.feeName) continue;
            const long double base = ParseNumber(fee.Formula.raw()).value_or(0);
            computed = base * (static_cast<long double>(fee.Rate) / 100);
            break;
        }
        Compare(i, R(i).*rule_.field, computed);
    }

private:
    const NormFee& rule_;
};

// ---- bill unit price from its norms ----

struct BillPrice {
    const char* key;
    DoubleField price;       // of the bill row
    DoubleField normTotal;   // of each norm
};

const BillPrice kBillPrices[] = {
    {"QDSBF", &Rec::EquipmentRate, &Rec::EquipmentTotal},
    {"QDJAF", &Rec::Rate, &Rec::Total},
};

// A 清 row opens a group (an open one is dropped unchecked); each following 定 or
// 定费 adds its total x Ratio / its unit multiplier x the bill's unit multiplier; the
// group is closed after a row whose next row is no 定 or 定费, and checked when it
// held a norm: a bill row priced without norms has nothing to be compared with.
class TBillPriceRule : public TRecomputeRule {
public:
    TBillPriceRule(const TCheckConfigItem* item, IChildD* child, const BillPrice& rule)
        : TRecomputeRule(item, child), rule_(rule) {}

protected:
    void BeginPart() override { open_ = -1; }
    void Row(int32_t i) override {
        const BillKind kind = KindAt(i);
        if (kind == BillKind::Item) {
            open_ = i;
            billMultiplier_ = UnitMultiplier(R(i).Unit.raw());
            sum_ = 0;
            norms_ = false;
            return;
        }
        if (open_ < 0) return;
        if (In(kNorms, kind)) {
            const Rec& norm = R(i);
            sum_ += static_cast<long double>(norm.*rule_.normTotal) * norm.Ratio / UnitMultiplier(norm.Unit.raw()) *
                    billMultiplier_;
            norms_ = true;
        }
        if (!In(kNorms, KindAt(i + 1))) {
            if (norms_) Compare(open_, R(open_).*rule_.price, sum_);
            open_ = -1;
        }
    }

private:
    const BillPrice& rule_;
    int32_t open_ = -1;
    int billMultiplier_ = 1;
    long double sum_ = 0;
    bool norms_ = false;
};

// ---- division totals from their items ----

struct DivisionTotal {
    const char* key;
    DoubleField total;
};

const DivisionTotal kDivisionTotals[] = {
    {"FBSBFHJ", &Rec::EquipmentTotal},
    {"FBJAFHJ", &Rec::Total},
};

// The division rules read the part as a tree (BuildBillTree). A 部 that holds
// neither items nor 部 rows carries its own amount (a lump sum priced at that level):
// there is nothing to compare it with, so no rule checks it.
class TTreeRule : public TRecomputeRule {
public:
    using TRecomputeRule::TRecomputeRule;

protected:
    void BeginPart() override {
        tree_ = BuildBillTree(*part_->table);
        const size_t n = static_cast<size_t>(count_);
        children_.assign(n, {});
        subDivisions_.assign(n, false);
        for (int32_t i = 0; i < count_; ++i) {
            const int32_t owner = tree_.owner[static_cast<size_t>(i)];
            if (owner < 0 || !tree_.Counts(i)) continue;
            children_[static_cast<size_t>(owner)].push_back(i);
            if (tree_.kinds[static_cast<size_t>(i)] == BillKind::Division) subDivisions_[static_cast<size_t>(owner)] = true;
        }
    }
    bool IsDivision(int32_t i) const { return tree_.kinds[static_cast<size_t>(i)] == BillKind::Division; }

    BillTree tree_;
    std::vector<std::vector<int32_t>> children_;  // per 部 row: its rows that count, in order
    std::vector<bool> subDivisions_;             // per 部 row: whether it holds 部 rows
};

// A 部 that holds items and no 部 rows: its total is the sum of its 清, 清费 and 暂
// rows.
class TDivisionRule : public TTreeRule {
public:
    TDivisionRule(const TCheckConfigItem* item, IChildD* child, const DivisionTotal& rule)
        : TTreeRule(item, child), rule_(rule) {}

protected:
    void Row(int32_t) override {}
    void EndPart() override {
        for (int32_t d = 0; d < count_; ++d) {
            const auto& items = children_[static_cast<size_t>(d)];
            if (!IsDivision(d) || items.empty() || subDivisions_[static_cast<size_t>(d)]) continue;
            long double sum = 0;
            for (int32_t i : items) sum += R(i).*rule_.total;
            Compare(d, R(d).*rule_.total, sum);
        }
    }

private:
    const DivisionTotal& rule_;
};

// ---- parent divisions from their sub-divisions ----

const DivisionTotal kParentTotals[] = {
    {"FBFBSBFHJ", &Rec::EquipmentTotal},
    {"FBFBJAFHJ", &Rec::Total},
};

// A 部 that holds 部 rows: its total is the sum of those 部 rows and of the items it
// holds itself. Every such 部 is checked, the innermost first, so that a parent is
// compared with the corrected totals of its sub-divisions; the findings come in row
// order. A row inside a 部 whose Type is not a whole number fails the run.
class TParentRule : public TTreeRule {
public:
    TParentRule(const TCheckConfigItem* item, IChildD* child, const DivisionTotal& rule)
        : TTreeRule(item, child), rule_(rule) {}

protected:
    void Row(int32_t i) override {
        if (i == tree_.unreadable) throw TCheckError("not an integer");
    }
    void EndPart() override {
        // Sub-divisions follow their parent, so from the last row up every parent's
        // sub-divisions hold their corrected totals when it is summed.
        std::vector<double> value(static_cast<size_t>(count_));
        std::vector<long double> computed(static_cast<size_t>(count_));
        for (int32_t i = count_ - 1; i >= 0; --i) {
            double v = R(i).*rule_.total;
            if (IsParent(i)) {
                long double sum = 0;
                for (int32_t c : children_[static_cast<size_t>(i)]) sum += value[static_cast<size_t>(c)];
                computed[static_cast<size_t>(i)] = sum;
                if (std::fabs(static_cast<long double>(v) - sum) > 0.5L) v = static_cast<double>(sum);
            }
            value[static_cast<size_t>(i)] = v;
        }
        for (int32_t d = 0; d < count_; ++d)
            if (IsParent(d)) Compare(d, R(d).*rule_.total, computed[static_cast<size_t>(d)]);
    }

private:
    bool IsParent(int32_t i) const { return IsDivision(i) && subDivisions_[static_cast<size_t>(i)]; }
    const DivisionTotal& rule_;
};

// ---- fee rates against the fee settings ----

// For each 定 and 定费 row, the fee-setting row whose RateID is the norm's RateClass
// (a norm without one is not compared); each of the norm's fee rows is compared with
// it by name. -1 in the fee settings means "not set". No write-back.
class TFeeRateRule : public TBillRule {
public:
    using TBillRule::TBillRule;

protected:
    void BeginRun(TYQDataBase& data) override {
        IChildD* child = Child.get();
        taxArea_ = child && !Blank(child->GetTaxArea());
        category_ = child && !Blank(child->GetProjectCategory());
        nature_ = child && !Blank(child->GetProjectNature());
        settings_ = &data.FLSZ();
        byRateId_.clear();
        for (int32_t k = 0; k < settings_->Count(); ++k) byRateId_.emplace(settings_->Rec(k)->RateID, k);
    }
    void Row(int32_t i) override {
        if (!In(kNorms, KindAt(i))) return;
        const Rec& norm = R(i);
        const auto found = byRateId_.find(norm.RateClass);
        if (found == byRateId_.end()) return;
        const TFeeCalRecord& s = *settings_->Rec(found->second);
        const bool measuresNorm = TrimBlanks(norm.Name.get()) == "措施费";
        const TDEQFDataList& fees = part_->table->Items(i)->DEQF();
        for (int32_t k = 0; k < fees.Count(); ++k) {
            const TDEQFRecord& fee = *fees.Rec(k);
            const double m = fee.Rate;
            const std::string name = fee.Name.get();
            if (taxArea_ && name == "税金") Rate(i, name, m, s.Taxes);
            if (category_) {
                if (name == "利润") Rate(i, name, m, s.Profit);
                else if (name == "管理费") Rate(i, name, m, s.Overhead);
                else if (name == "规费") Rate(i, name, m, s.Fees);
            }
            if (measuresNorm && nature_ && s.MeasuresLower != -1 && s.MeasuresUpper != -1 &&
                (m > s.MeasuresUpper + 0.01L || m < s.MeasuresLower - 0.01L))
                Report(i, "措施费" + FormatNumber(m), FormatNumber(s.MeasuresUpper) + "-" + FormatNumber(s.MeasuresLower));
        }
    }

private:
    void Rate(int32_t i, const std::string& name, double m, double setting) {
        if (setting != -1 && std::fabs(static_cast<long double>(m) - setting) > 0.01L)
            Report(i, name + FormatNumber(m), FormatNumber(setting));
    }
    bool taxArea_ = false, category_ = false, nature_ = false;
    TFeeCalDataList* settings_ = nullptr;
    std::unordered_map<int32_t, int32_t> byRateId_;
};

// ---- class lookup ----

template <bool ByCode>
std::unique_ptr<TCheckBase> MakeDuplicate(const TCheckConfigItem* item, IChildD* child) {
    return std::make_unique<TDuplicateRule>(item, child, ByCode);
}

}  // namespace

const RuleKeys& BillRules() {
    static const RuleKeys keys = [] {
        RuleKeys k = {{"FBFXFBMCCF", &MakeDuplicate<false>}, {"FBFXQDBMCF", &MakeDuplicate<true>}};
        rule_table::Append<TFieldRule, kFieldTests>(k);
        rule_table::Append<TLineTotalRule, kLineTotals>(k);
        rule_table::Append<TNormPriceRule, kNormPrices>(k);
        rule_table::Append<TNormFeeRule, kNormFees>(k);
        rule_table::Append<TBillPriceRule, kBillPrices>(k);
        rule_table::Append<TDivisionRule, kDivisionTotals>(k);
        rule_table::Append<TParentRule, kParentTotals>(k);
        k.push_back({"DEQFXYFJC", &MakeCheck<TFeeRateRule>});
        return k;
    }();
    return keys;
}

}  // namespace tovk
