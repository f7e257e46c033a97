#pragma once
// Running a report: by token (RunReport) and by template name in the tender or bid
// report folder (TPrintReport), with the title fallback when a template has no token.
#include <cstdint>
#include <string>

namespace tovk {

class IChildD;
class TYQDataBase;

// Runs the report class of token (upper-cased, ASCII) on the template: mode 0
// previews, 1 prints (sequence <= 0 asks for the printer), anything else does
// nothing; in maintenance mode every run designs. "JBXXEX" runs the notes variant
// with child. An unknown token shows "<file name>报表数据集不存在！" (caption "报表").
// Returns false when nothing ran or printing failed; exceptions of the run pass on,
// and the report object is freed on every exit.
bool RunReport(IChildD* child, TYQDataBase* project, int32_t mode, const std::string& token,
               const std::string& templateFile, int32_t sequence);

// Resolves report names of the report folders to runs. The batch-print dialog owns
// one; the report menu uses one without showing anything.
class TPrintReport {
public:
    TPrintReport(IChildD* child, TYQDataBase* project) : child_(child), project_(project) {}
    static TPrintReport Create(IChildD* child, TYQDataBase* project) { return TPrintReport(child, project); }

    // Runs the template g_AppPath + "招标报表/" (or "投标报表/") + name + extension:
    // the token of its companion, else the side's fallback row of its title. Returns
    // false when nothing ran or printing failed.
    bool RunTenderReport(const std::string& name, int32_t mode, int32_t sequence);
    bool RunBidReport(const std::string& name, int32_t mode, int32_t sequence);
    // Previews the check report on g_AppPath + "检查报表/符合性检查报表" + extension,
    // or designs it in maintenance mode. Without that template nothing runs and
    // nothing is shown. Returns false when nothing ran.
    bool RunCheckReport();

private:
    bool RunFolderReport(bool tender, const std::string& name, int32_t mode, int32_t sequence);

    IChildD* child_;
    TYQDataBase* project_;
};

}  // namespace tovk
