/*
 * Finds the report class for a template, hands the object its template and project, and has it
 * designed, previewed or printed. A folder report first looks for a token in its companion ini
 * file: with one, RunReport asks the factory for the class, and without one the title picks a
 * fallback row. On both ways SetTemplate comes before the run, and a unique_ptr frees the object
 * even when the run throws.
 */
#include "reports/data/run_report.h"

#include <filesystem>

#include "data/attrfile.h"
#include "data/base/ini_file.h"
#include "data/globals.h"
#include "data/user_interaction.h"
#include "reports/data/other_reports.h"
#include "reports/data/report_classes.h"
#include "reports/data/report_fallback.h"

namespace tovk {

namespace {

// Bytes outside a to z stay as they are, so multi-byte UTF-8 text is not damaged.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Runs one report object by mode; the notes variant when notes is set.
bool RunByMode(TReportBase& report, bool notes, IChildD* child, int32_t mode, int32_t sequence) {
    // The cast gives null when the object is not a TJBXXReport; such a report then runs the plain
    // way even with notes set.
    auto* basic = notes ? dynamic_cast<TJBXXReport*>(&report) : nullptr;
    // Maintenance mode is tested before mode, so mode 1 designs here instead of printing.
    if (g_MaintenanceMode) return basic ? basic->DesignWithNotes(child) : report.Design();
    if (mode == 0) return basic ? basic->PreviewWithNotes(child) : report.Preview();
    if (mode == 1) return basic ? basic->PrintWithNotes(child) : report.Print(sequence);
    return false;
}

}  // namespace

bool RunReport(IChildD* child, TYQDataBase* project, int32_t mode, const std::string& token,
               const std::string& templateFile, int32_t sequence) {
    const std::string upper = UpperAscii(token);
    if (g_ReportFactory.IndexOf(upper) < 0) {
        const std::string fileName = std::filesystem::path(templateFile).filename().string();
        ShowInfo(fileName + "报表数据集不存在！", "报表");
        return false;
    }
    std::unique_ptr<TReportBase> report = g_ReportFactory.CreateReport(upper);
    report->SetTemplate(templateFile, project);
    return RunByMode(*report, upper == "JBXXEX", child, mode, sequence);
}

bool TPrintReport::RunTenderReport(const std::string& name, int32_t mode, int32_t sequence) {
    return RunFolderReport(true, name, mode, sequence);
}

bool TPrintReport::RunBidReport(const std::string& name, int32_t mode, int32_t sequence) {
    return RunFolderReport(false, name, mode, sequence);
}

bool TPrintReport::RunCheckReport() {
    const std::string templateFile =
        g_AppPath + std::string(kCheckReportFolder) + "符合性检查报表" + std::string(kReportTemplateExt);
    // The error_code overload turns a failed lookup into false instead of an exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(templateFile), ec)) return false;
    TCheckReport report;
    report.SetTemplate(templateFile, project_);
    return g_MaintenanceMode ? report.Design() : report.Preview();
}

bool TPrintReport::RunFolderReport(bool tender, const std::string& name, int32_t mode, int32_t sequence) {
    const std::string folder = g_AppPath + std::string(tender ? kTenderReportFolder : kBidReportFolder);
    const std::string templateFile = folder + name + std::string(kReportTemplateExt);
    const std::string companion = folder + name + std::string(kReportCompanionExt);

    // A missing companion reads as an empty token.
    IniFile ini(companion);
    const std::string token = ini.ReadString("DataSet", "Token", "");
    if (!token.empty()) return RunReport(child_, project_, mode, token, templateFile, sequence);

    const std::string title = ReportTitleOf(name);
    for (const TReportFallback& row : tender ? TenderReportFallbacks() : BidReportFallbacks()) {
        if (row.title != title) continue;
        std::unique_ptr<TReportBase> report = row.create();
        report->SetTemplate(templateFile, project_);
        return RunByMode(*report, row.notes, child_, mode, sequence);
    }
    // A title without a row ends quietly, whereas an unknown token shows a message in RunReport.
    return false;
}

}  // namespace tovk
