#include "reports/data/report_base.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/routines.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

IReportRunner* g_runner = nullptr;

// The sort key of a report name: the decimal number of bytes 5 and 6 of its GBK
// form (leading blanks and a sign allowed, nothing after the digits), else -1.
int ReportOrderKey(std::string_view gbk) {
    if (gbk.size() < 5) return -1;
    std::string_view s = gbk.substr(4, 2);
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return -1;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

double ArgNumber(const std::string& text) {
    if (auto v = ParseNumber(text)) return *v;
    throw ConvertError("报表函数的参数[" + text + "]不是有效的数值");
}

int ArgInt(const std::string& text) {
    if (auto v = ParseInt32(text)) return *v;
    throw ConvertError("报表函数的参数[" + text + "]不是有效的整数");
}

}  // namespace

IReportRunner* SetReportRunner(IReportRunner* runner) {
    IReportRunner* before = g_runner;
    g_runner = runner;
    return before;
}

IReportRunner* CurrentReportRunner() { return g_runner; }

void TReportBase::SetTemplate(std::string templateFile, TYQDataBase* project) {
    templateFile_ = std::move(templateFile);
    project_ = project;
}

bool TReportBase::RunWith(const ReportRun& run) {
    IReportRunner* runner = CurrentReportRunner();
    if (runner == nullptr) return false;
    return runner->Run(*this, run);
}

bool TReportBase::Design() { return RunWith({ReportAction::Design, false, nullptr}); }

bool TReportBase::TemplateMissing() const {
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(templateFile_), ec)) return false;
    ShowInfo("当前打印的报表模板" + templateFile_ + "不存在！", "提示");
    return true;
}

// A missing template is refused by preview as by print: there is nothing to show.
bool TReportBase::Preview() {
    if (TemplateMissing()) return false;
    return RunWith({ReportAction::Preview, true, nullptr});
}

bool TReportBase::Print(int sequence) {
    if (TemplateMissing()) return false;
    return RunWith({ReportAction::Print, sequence <= 0, nullptr});
}

void TReportBase::SetVariables() {
    if (project_ == nullptr) return;
    auto& jbxx = project_->JBXX();
    for (int32_t i = 0; i < jbxx.Count(); ++i) {
        const TJBXXRecord* r = jbxx.Rec(i);
        if (r->Variable.empty()) continue;
        SetVariable(r->Variable.get(), r->Content.get());
    }
}

void TReportBase::FillData() {
    // A report bound to the base class shows an empty main data set.
    DataSet().Open();
}

MemDataSet& TReportBase::DataSet(std::string_view name) {
    for (auto& [n, set] : dataSets_)
        if (SameAsciiNoCase(n, name)) return *set;
    dataSets_.emplace_back(std::string(name), std::make_unique<MemDataSet>());
    return *dataSets_.back().second;
}

const MemDataSet* TReportBase::FindDataSet(std::string_view name) const {
    for (const auto& [n, set] : dataSets_)
        if (SameAsciiNoCase(n, name)) return set.get();
    return nullptr;
}

void TReportBase::SetVariable(const std::string& name, const std::string& value) {
    for (auto& [n, v] : variables_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    variables_.emplace_back(name, value);
}

const std::string* TReportBase::Variable(std::string_view name) const {
    for (const auto& [n, v] : variables_)
        if (n == name) return &v;
    return nullptr;
}

bool ReportUserFunction(std::string_view name, const std::vector<std::string>& args, std::string& result) {
    static const std::string kEmpty;
    auto arg = [&](size_t i) -> const std::string& { return i < args.size() ? args[i] : kEmpty; };
    if (SameAsciiNoCase(name, "RoundTo")) {
        const double value = ArgNumber(arg(0));
        const int digits = ArgInt(arg(1));
        result = FormatRound2(digits, value);
        return true;
    }
    if (SameAsciiNoCase(name, "RMB")) {
        result = MoneyToChineseUpper(ArgNumber(arg(0)));
        return true;
    }
    return false;
}

const std::vector<ReportUserFunctionInfo>& ReportUserFunctions() {
    static const std::vector<ReportUserFunctionInfo> kFunctions = {
        {"function RoundTo(value:Double;i:Integer):Variant;", "按位保留浮点数小数位位数"},
        {"function RMB(Value:Double):string;", "人民币大写转换"},
    };
    return kFunctions;
}

std::vector<std::string> ListReportTemplates(std::string_view folder) {
    namespace fs = std::filesystem;
    struct Entry {
        std::string gbk;
        int key;
    };
    std::vector<Entry> found;
    std::error_code ec;
    fs::directory_iterator it(fs::path(std::string(folder)), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        const std::string file = it->path().filename().string();
        const std::string gbk = Utf8ToGbk(file);
        if (gbk.size() < kReportTemplateExt.size()) continue;
        const std::string_view ext = std::string_view(gbk).substr(gbk.size() - kReportTemplateExt.size());
        if (!SameAsciiNoCase(ext, kReportTemplateExt)) continue;
        std::string name = gbk.substr(0, gbk.size() - kReportTemplateExt.size());
        found.push_back({name, ReportOrderKey(name)});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.gbk < b.gbk; });
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (const Entry& e : found) names.push_back(GbkToUtf8(e.gbk));
    return names;
}

}  // namespace tovk
