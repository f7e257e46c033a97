#pragma once
// IChildD: the one interface through which the checks, the exchange, the reports and
// the main window reach the open project's document window.
//
// Declaration only, without Qt, so that callers do not depend on the window.
// Contract every caller relies on:
//  - the reference count does not govern the window's life: AddRef/Release neither
//    keep it alive nor free it; the interface is valid from the end of the window's
//    construction until the window closes, and must not be used afterwards;
//  - everything runs on the main thread and returns only when done;
//  - texts are UTF-8.
#include <cstdint>
#include <functional>
#include <string>

#include "exchange_interfaces/refcounted.h"

namespace tovk {

// {A7D02C6D-A037-49E7-879F-80B1F3E9AC1F}
inline constexpr Guid IID_IChildD =
    MakeGuid(0xA7D02C6D, 0xA037, 0x49E7, 0x87, 0x9F, 0x80, 0xB1, 0xF3, 0xE9, 0xAC, 0x1F);

// The shared progress callback (position, maximum, text); an empty one is a no-op.
using TProgressCallback = std::function<void(int, int, const std::string&)>;

// One of the two rich texts of the window, owned by the caller: its plain text (lines
// joined by line breaks) or its RTF bytes, as the caller asked.
struct TChildNotes {
    bool asText = true;
    std::string text;  // UTF-8 plain text, when asText
    std::string rtf;   // RTF bytes, when !asText
};

class IChildD : public IRefCounted {
public:
    // 1. Writes every grid into its table (JBXX, FLSZ, GCHZ, QTXM, LXXM, JZGC, JDGC,
    //    JSGC, CSXM, ZYCL, CJHZ, JGCL, JGJX, PHB, JXTB, FDJ, SDJ, DDJ, SSL, SSLGX) and
    //    saves the database to its data file with the same callback; a grid is written
    //    into its table right before the table goes into the file. Errors of the data
    //    file reach the caller unchanged.
    virtual void SaveAll(const TProgressCallback& progress) = 0;
    // 2. Opens or creates the database on dataFile (empty: g_TempPath + "ATemp.dat"),
    //    loads every table and binds the grids; does not fill them. Run once.
    virtual void InitData(const std::string& dataFile) = 0;
    // 3. Refills every grid from its table, in the order of SaveAll.
    virtual void LoadAll() = 0;
    // 4, 5. The rich text of "填表须知" / "招标说明"; the editors stay unchanged.
    virtual TChildNotes GetFillingNotes(bool asText) = 0;
    virtual TChildNotes GetTenderNotes(bool asText) = 0;
    // 6-8. Current texts of the fee page's choices "计税施工地区：", "工程类别：" and
    //    "工程性质：", empty when nothing is chosen.
    virtual std::string GetTaxArea() = 0;
    virtual std::string GetProjectCategory() = 0;
    virtual std::string GetProjectNature() = 0;
    // 9, 10. Content ("内容") of the last basic-information row, depth-first, whose
    //    name ("名称") contains "投标人名称" / "工程名称"; empty when none.
    virtual std::string GetBidderName() = 0;
    virtual std::string GetProjectName() = 0;
    // 11. Shows the page of a finding's module code (compared exactly: JZBF, LSBF,
    //    JSBF, JDBF, ZYCL, JBXX, FLSZ, GCHZ, QTXM, LXGZ, RCJHZ, JGCL, JGJX, HNTSJPHB,
    //    SGJXTB, in that order), focuses its grid and, when 1 <= row <= the grid's row
    //    count (all levels, depth-first), that row; then selects the navigation node
    //    of the active page. An empty code does nothing. Always returns 0.
    virtual int32_t Navigate(const std::string& tableCode, int32_t row) = 0;
    // 12-15. Sets the "主要清单" mark of the first bill row, depth-first, whose "UID"
    //    equals uid and whose "类别" can be a main item (an integer 8 or 9, "08"
    //    included, or the texts "清", "费", "清费"); grids only.
    virtual void MarkMainItemJZGC(const std::string& uid, bool flag) = 0;
    virtual void MarkMainItemJDGC(const std::string& uid, bool flag) = 0;
    virtual void MarkMainItemJSGC(const std::string& uid, bool flag) = 0;
    virtual void MarkMainItemCSXM(const std::string& uid, bool flag) = 0;
    // 16. Sets the "评审项" mark of the first main material whose "UID" equals uid.
    virtual void MarkEvaluatedMaterial(const std::string& uid, bool flag) = 0;

protected:
    ~IChildD() = default;
};

}  // namespace tovk
