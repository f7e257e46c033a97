#include "checking/summary_rules.h"

#include "checking/measures_ratio.h"
#include "checking/rule_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "data/database.h"
#include "data/base/number.h"

namespace tovk {

namespace {

// ---- main materials: one value test per key, a finding on every matching row ----

struct MaterialTest {
    const char* key;
    bool (*fails)(const TRCJUnitRecord&);
    std::string (*reported)(const TRCJUnitRecord&);
};

const MaterialTest kMaterialTests[] = {
    {"RCJZYCLSLFZ", [](const TRCJUnitRecord& r) { return r.Quantity < 0; },
     [](const TRCJUnitRecord& r) { return FormatNumber(r.Quantity); }},
    {"RCJZYCLSLKZ", [](const TRCJUnitRecord& r) { return r.Quantity == 0; },
     [](const TRCJUnitRecord& r) { return FormatNumber(r.Quantity); }},
    {"RCJZYCLDJKZ", [](const TRCJUnitRecord& r) { return r.Price == 0; },
     [](const TRCJUnitRecord& r) { return FormatNumber(r.Price); }},
    {"RCJZYCLDJFZ", [](const TRCJUnitRecord& r) { return r.Price < 0; },
     [](const TRCJUnitRecord& r) { return FormatNumber(r.Price); }},
    {"RCJZYCLCLDJXYXJ", [](const TRCJUnitRecord& r) { return r.Price < r.LimitedPrice; },
     [](const TRCJUnitRecord& r) { return FormatNumber(r.Price) + " < " + FormatNumber(r.LimitedPrice); }},
    {"RCJZYCLCLXJFZ", [](const TRCJUnitRecord& r) { return r.LimitedPrice < 0; },
     [](const TRCJUnitRecord& r) { return FormatNumber(r.LimitedPrice); }},
};

class TMaterialRule : public TCheckBase {
public:
    TMaterialRule(const TCheckConfigItem* item, IChildD* child, const MaterialTest& test)
        : TCheckBase(item, child), test_(test) {}

    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override {
        TCheckBase::Execute(data, onProgress);
        if (!data) return;
        TRCJUnitDataList& table = data->ZYCL();
        for (int32_t i = 0; i < table.Count(); ++i) {
            const TRCJUnitRecord& r = *table.Rec(i);
            if (test_.fails(r)) ReportItem("ZYCL", r.UID, TRowRef{&table, i}, test_.reported(r), {});
        }
    }

private:
    const MaterialTest& test_;
};

// ---- summary totals ----

struct SummaryTotal {
    const char* key;
    TOOUnitDataList& (TYQDataBase::*table)();
    const char* module;
    const char* totalCode;
};

const SummaryTotal kSummaryTotals[] = {
    {"GCHZHJ", &TYQDataBase::GCHZ, "GCHZ", "YSST_GCHZ_HJ"},
    {"QTXMHJ", &TYQDataBase::QTXM, "QTXM", "YSST_QTXM_HH"},
    {"LXXMHJ", &TYQDataBase::LXXM, "LXGZ", "YSST_LXGZ_HJ"},
};

// The total row is the last row carrying the total code; the other rows of Level 1
// add up (double, in row order). The two agree when their 15-digit forms are equal,
// so a sum that differs from the stored total only in binary rounding is no finding.
// Around zero the 15-digit form shows the rounding itself (1.1 + 2.2 - 3.3 gives
// 4.44089209850063E-16), so a difference of at most a few units in the last place
// of the largest addend is no finding either.
bool RoundingNoise(double stored, double sum, double largestAddend) {
    constexpr double kUlps = 4;
    if (!std::isfinite(largestAddend) || !std::isfinite(stored) || !std::isfinite(sum)) return false;
    const double ulp = std::nextafter(largestAddend, std::numeric_limits<double>::infinity()) - largestAddend;
    return std::fabs(sum - stored) <= kUlps * ulp;
}

class TSummaryRule : public TCheckBase {
public:
    TSummaryRule(const TCheckConfigItem* item, IChildD* child, const SummaryTotal& total)
        : TCheckBase(item, child), summary_(total) {}

    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override {
        TCheckBase::Execute(data, onProgress);
        if (!data) return;
        TOOUnitDataList& table = (data->*summary_.table)();
        int32_t totalRow = -1;
        double sum = 0;
        double largest = 0;
        for (int32_t i = 0; i < table.Count(); ++i) {
            const TOOUnitRecord& r = *table.Rec(i);
            if (r.Variable.raw() == summary_.totalCode) {
                totalRow = i;
            } else if (r.Level == 1) {
                sum += r.Total;
                largest = std::max(largest, std::fabs(r.Total));
            }
        }
        if (totalRow < 0) return;
        const TOOUnitRecord& total = *table.Rec(totalRow);
        const std::string stored = FormatNumber(total.Total);
        const std::string computed = FormatNumber(sum);
        if (stored != computed && !RoundingNoise(total.Total, sum, largest)) ReportItem(summary_.module, total.UID, TRowRef{&table, totalRow}, stored, computed);
    }

private:
    const SummaryTotal& summary_;
};

}  // namespace

const RuleKeys& SummaryRules() {
    static const RuleKeys keys = [] {
        RuleKeys k;
        rule_table::Append<TMaterialRule, kMaterialTests>(k);
        rule_table::Append<TSummaryRule, kSummaryTotals>(k);
        k.push_back({"Expression22", &MakeCheck<TGCHZLSGCBJ>});
        return k;
    }();
    return keys;
}

}  // namespace tovk
