/*
 * Holds what the reports share: named data sets, report variables, the run actions, the script
 * functions and the listing of templates. SetTemplate supplies the file and the project; Design,
 * Preview and Print then hand the report to the current runner, the latter two only if the
 * template file exists. Data sets are created on first request and kept by name. Template names
 * are sorted alphabetically and then by the number in their GBK form.
 */
#include "reports/data/report_base.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/routines.h"
#include "data/services.h"
#include "data/user_interaction.h"

namespace tovk {

namespace {

// The sort key of a report name: the decimal number of bytes 5 and 6 of its GBK
// form (leading blanks and a sign allowed, nothing after the digits), else -1.
int ReportOrderKey(std::string_view gbk) {
    // Two Chinese characters take four GBK bytes, so the number follows directly after them: "12"
    // gives 12, " 7" gives 7, "-3" gives -3 and "3-" gives -1. A name of exactly five bytes is
    // judged by its last byte alone, as substr stops at the end.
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

IReportRunner* CurrentReportRunner() { return Services().reportRunner; }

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
    // The error_code overload does not throw: a path that cannot be examined, or that is a folder,
    // counts as missing, and the user is told.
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
    // A sequence of 0 or below passes true, as Preview does; from 1 on it passes false.
    return RunWith({ReportAction::Print, sequence <= 0, nullptr});
}

void TReportBase::SetVariables() {
    if (project_ == nullptr) return;
    auto& jbxx = project_->JBXX();
    for (int32_t i = 0; i < jbxx.Count(); ++i) {
        const TJBXXRecord* r = jbxx.Rec(i);
        // Rows without a variable name are passed over; if two rows share a name, the later
        // content replaces the earlier.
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
    // Each set is held through its own pointer, so references handed out earlier stay valid when
    // another set is added.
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
    // A missing argument reads as empty text and goes through the same parsing as a given one;
    // surplus arguments are ignored.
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

// These are descriptions only: calls are matched by the name tests in ReportUserFunction, so a new
// function needs an entry here and a branch there.
const std::vector<ReportUserFunctionInfo>& ReportUserFunctions() {
    static const std::vector<ReportUserFunctionInfo> kFunctions = {
        {"function RoundTo(value:Double;i:Integer):Variant;", "按位保留浮点数小数位位数"},
        {"function RMB(Value:Double):string;", "人民币大写转换"},
    };
    return kFunctions;
}

namespace {

// Orders names as the Windows file system lists a folder: without regard to the case
// of letters (ASCII, the letters of report names), then by their bytes so that the
// order never depends on the directory's.
bool NameBefore(const std::string& a, const std::string& b) {
    // Compares unsigned values, so non-ASCII bytes sort after ASCII; as letters fold to lower
    // case, "_" (95) comes before "B" (folded to 98).
    auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

void SortByTableNumber(std::vector<std::string>& names) {
    std::vector<std::pair<int, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& n : names) {
        const int key = ReportOrderKey(Utf8ToGbk(n));
        keyed.emplace_back(key, std::move(n));
    }
    // Names with equal keys must keep the order they came in, hence the stable sort. Names without
    // a number have key -1 and precede those numbered 0 and up.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
}

std::vector<std::string> ListReportTemplates(std::string_view folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // If the folder cannot be opened, ec is set, the loop is skipped and the list is empty; an
    // error midway ends the loop with the names read so far.
    fs::directory_iterator it(fs::path(std::string(folder)), ec), end;
    // Every entry counts, folders and hidden files too: only the extension decides.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() < kReportTemplateExt.size()) continue;
        const std::string_view ext = std::string_view(file).substr(file.size() - kReportTemplateExt.size());
        if (!SameAsciiNoCase(ext, kReportTemplateExt)) continue;
        names.push_back(file.substr(0, file.size() - kReportTemplateExt.size()));
    }
    // Name order has to come first: the stable sort by number then leaves templates of the same
    // number in name order.
    std::sort(names.begin(), names.end(), NameBefore);
    SortByTableNumber(names);
    return names;
}

}  // namespace tovk
