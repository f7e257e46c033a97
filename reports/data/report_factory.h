#pragma once
// The report factory: tokens (the "Token" of a template's companion file) to report
// classes, in registration order. g_ReportFactory holds the program's table.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "reports/data/report_base.h"

namespace tovk {

using TReportCreator = std::function<std::unique_ptr<TReportBase>()>;

template <class R>
std::unique_ptr<TReportBase> CreateReportOf() {
    return std::make_unique<R>();
}

// One factory entry.
struct TPair {
    std::string token;
    TReportCreator create;
    std::string description;
};

// Raised by CreateReport for a token that no entry has.
class ReportFactoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TReportFactory {
public:
    void RegisterReport(std::string token, TReportCreator create, std::string description);
    int32_t Count() const { return static_cast<int32_t>(pairs_.size()); }
    // A copy of entry index (0..Count-1).
    TPair GetItem(int32_t index) const { return pairs_.at(static_cast<size_t>(index)); }
    // The index of the first entry whose token equals token exactly; -1 when none.
    int32_t IndexOf(std::string_view token) const;
    // A new report of the first entry whose token equals token exactly (case
    // sensitive); raises ReportFactoryError "报表类型[<token>]不存在。" otherwise.
    std::unique_ptr<TReportBase> CreateReport(std::string_view token) const;

private:
    std::vector<TPair> pairs_;
};

// The program's factory, filled with the report table when first used.
extern TReportFactory& g_ReportFactory;

}  // namespace tovk
