#pragma once
// TReportBase: one report run — a template file, the open project, the report's data
// sets and variables, and the three ways to run it (design, preview, print).
//
// The data side is plain C++: SetVariables and FillData fill named MemDataSets and
// plain text variables that the engine reads. Loading the template, the watermark,
// layout, preview, printing and the designer belong to the engine (reports/engine),
// which the program puts in place as the services' report runner; without one,
// nothing runs.
//
// A report object lives for one run: created, SetTemplate, one run operation, freed.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/memdata/memdataset.h"

namespace tovk {

class IChildD;
class TYQDataBase;
class TReportBase;

// The extension of report templates, four characters, so that a template's name is
// its file name without the last four characters.
inline constexpr std::string_view kReportTemplateExt = ".xrp";
// The extension of a template's companion ini file ("[DataSet]" "Token").
inline constexpr std::string_view kReportCompanionExt = ".rrx";

// The report folders under the program folder.
inline constexpr std::string_view kTenderReportFolder = "招标报表/";
inline constexpr std::string_view kBidReportFolder = "投标报表/";
inline constexpr std::string_view kCheckReportFolder = "检查报表/";

// The report names of a template folder (UTF-8 path, with or without a final '/'):
// every entry (files, folders and hidden entries alike) whose extension, lower-cased,
// is kReportTemplateExt, each without its last four characters. They are ordered by
// name without regard to the case of letters, as the Windows file system lists a
// folder, then by table number (SortByTableNumber). A missing or unreadable folder
// gives none. The report menus and batch printing both list templates with it.
std::vector<std::string> ListReportTemplates(std::string_view folder);

// Sorts report names (UTF-8) by the number that bytes 5 and 6 of the name's GBK form
// make ("表3-01 ..." has "01", 1; leading blanks and a sign are allowed, anything else,
// as "2 " or a name too short, counts as -1), ascending; names of equal number keep
// their order.
void SortByTableNumber(std::vector<std::string>& names);

// The name of the main data set, by which templates address a report's rows.
inline constexpr std::string_view kMainDataSet = "Dataset";

// Capacity of the report's text fields: whole texts (a composition text or a
// finding's name may exceed 255 characters); "UID" holds 38.
inline constexpr int32_t kReportTextSize = 1 << 20;

enum class ReportAction { Design, Preview, Print };

// How one report is run: the engine's side of Design, Preview and Print.
struct ReportRun {
    ReportAction action = ReportAction::Preview;
    // Whether printing (from Print itself or from the preview window) asks for the
    // printer first.
    bool printDialog = false;
    // Set for the notes variant of the basic-information report: the window whose
    // rich texts fill the notes templates' "Rich1".
    IChildD* notes = nullptr;
};

class IReportRunner {
public:
    virtual ~IReportRunner() = default;
    // Loads the report's template, draws the watermark, calls SetVariables and
    // FillData, then designs, previews or prints. Returns false when printing did not
    // happen (no printer, a failed print); exceptions of the run pass on.
    virtual bool Run(TReportBase& report, const ReportRun& run) = 0;
    // A batch of print runs (the batch-print dialog's ticked reports): every run after
    // the batch's print dialog goes to the printer chosen there, and a file printer
    // collects the pages of all of them in its one file, in run order. EndPrintBatch
    // finishes the batch (writes the file); false when that failed, the message shown.
    virtual void BeginPrintBatch() {}
    virtual bool EndPrintBatch() { return true; }
};

// The runner of the services in place (ProgramServices::reportRunner, data/services.h);
// null when there is none.
IReportRunner* CurrentReportRunner();

class TReportBase {
public:
    TReportBase() = default;
    virtual ~TReportBase() = default;
    TReportBase(const TReportBase&) = delete;
    TReportBase& operator=(const TReportBase&) = delete;

    // Stores the template's full path and the project; precedes every run.
    void SetTemplate(std::string templateFile, TYQDataBase* project);
    const std::string& TemplateFile() const { return templateFile_; }
    TYQDataBase* Project() const { return project_; }

    // Runs the report once. Preview and Print show "当前打印的报表模板<path>不存在！"
    // for a missing template and run nothing; Design opens the designer on a new
    // template there. Print asks for the printer when sequence <= 0. Each returns
    // false when the run did not happen or printing failed.
    bool Design();
    bool Preview();
    bool Print(int sequence);

    // The watermark text of the current run.
    std::string WatermarkText;

    // Copies the report variables from the basic-information rows: every row with a
    // non-empty Variable sets the variable of that name to its Content, as plain text
    // (the later row wins).
    virtual void SetVariables();
    // Defines and fills the report's data sets. The base defines an empty main set.
    virtual void FillData();

    // ---- the run's data, read by the engine ----
    // The data set of that report name (compared without regard to ASCII case),
    // created empty on first use; data sets keep the order of their creation.
    MemDataSet& DataSet(std::string_view name = kMainDataSet);
    // The data set of that name, or nullptr.
    const MemDataSet* FindDataSet(std::string_view name) const;
    const std::vector<std::pair<std::string, std::unique_ptr<MemDataSet>>>& DataSets() const { return dataSets_; }
    // Drops every data set (a run starts from none).
    void ClearDataSets() { dataSets_.clear(); }

    // Report variables: set replaces a variable of the same name (exact) or adds one.
    void SetVariable(const std::string& name, const std::string& value);
    // The value of a variable; nullptr when there is none.
    const std::string* Variable(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& Variables() const { return variables_; }

protected:
    bool RunWith(const ReportRun& run);
    // Shows the missing-template message and returns true when the file is absent.
    bool TemplateMissing() const;

private:
    std::string templateFile_;
    TYQDataBase* project_ = nullptr;
    std::vector<std::pair<std::string, std::unique_ptr<MemDataSet>>> dataSets_;
    std::vector<std::pair<std::string, std::string>> variables_;
};

// The user functions that templates may call, by name without regard to case:
//   RoundTo(value, i) -> FormatRound2(i, value)    RMB(value) -> MoneyToChineseUpper
// Each argument is taken as text, value parsed as a number and i as an integer; a
// text that does not convert raises ConvertError. Both return text. Returns false
// (result untouched) for any other name.
bool ReportUserFunction(std::string_view name, const std::vector<std::string>& args, std::string& result);

// The names of the user functions, as the designer lists them.
struct ReportUserFunctionInfo {
    const char* declaration;
    const char* category;
};
const std::vector<ReportUserFunctionInfo>& ReportUserFunctions();

}  // namespace tovk
