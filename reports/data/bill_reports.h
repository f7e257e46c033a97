#pragma once
// The report classes of the four bill parts (JZGC, JDGC, JSGC, CSXM): the bill of one
// part, the unit-price composition, the norm unit-price calculation, the bill items
// taking part in the evaluation and the level-2 rows of the building works.
//
// Each fills the main set "Dataset" with one row per reported bill row and may fill
// two detail sets under it: "frxDatasetDehl" (norm resources) and "frxDatasetDeqf"
// (norm fees), whose "PID" is the "ID" of their main row; the engine prints a detail
// row under the main row with the same "ID". Values are copied as stored: an empty
// number arrives as the null marker -2147483648.
#include <cstdint>
#include <optional>
#include <string>

#include "reports/data/report_base.h"

namespace tovk {

struct TFBFXRecord;
class TFBFXDataItem;
class TFBFXDataList;

inline constexpr std::string_view kNormResourceDataSet = "frxDatasetDehl";
inline constexpr std::string_view kNormFeeDataSet = "frxDatasetDeqf";

// The shared field lists of the bill-part reports.
class TFBFXBaseReport : public TReportBase {
public:
    void FillData() override {}

protected:
    // Define and open the 35 main fields, the 9 fee fields and the 13 resource fields.
    MemDataSet& CreateMainDataSet();
    MemDataSet& CreateNormFeeDataSet();
    MemDataSet& CreateNormResourceDataSet();
    // Creates all three sets, main first.
    void CreateDataSets();

    // Appends the main row of a bill record: every field of the record, "类别" kind,
    // "ID" id (null without one) and "序号" ordCode when given (else OrdCode).
    void AppendMain(const TFBFXRecord& r, const std::string& kind, std::optional<int32_t> id,
                    const std::string* ordCode = nullptr);
    // Appends the norm resources, then the norm fees, of a bill row under "PID" pid.
    void AppendDetails(const TFBFXDataItem& item, int32_t pid);
    // Appends count main rows whose only value is "类别" kind.
    void AppendBlankMain(int count, const std::string& kind);
    // The blank rows of the composition reports for an empty building-works part: a
    // "清" row and a "定" row, each with 11 blank resource rows and one blank fee row,
    // numbered from nextId on.
    void AppendBlankComposition(int32_t nextId);
};

// The bill of one part: its divisions and bill rows, kinds "部", "清", "暂", "费" or
// the numbers 1 to 9; "ID" is the row's position in its table. An empty table gives
// blank "清" rows (12 for the building works, 18 for the others).
class TFBFXPartReport : public TFBFXBaseReport {
protected:
    void FillPart(TFBFXDataList& table, bool keepTextKind, int blankRows);
};

class TJZGCReport : public TFBFXPartReport {
public:
    void FillData() override;
};
class TJDGCReport : public TFBFXPartReport {
public:
    void FillData() override;
};
class TJSGCReport : public TFBFXPartReport {
public:
    void FillData() override;
};
class TCSXMReport : public TFBFXPartReport {
public:
    void FillData() override;
};

// Every row of the four parts with its norm resources and fees; a bill row with both
// an installation and an equipment total shows, under "单价组合", the composition of
// its unit prices from the norms below it. An empty number (the null marker) is no
// amount there, and an empty coefficient no factor.
class TGCLQDReport : public TFBFXBaseReport {
public:
    void FillData() override;
};

// The distinct norms of the four parts (a norm number reported once; norms without a
// number each reported), with their resources and fees.
class TGCLQDEXReport : public TGCLQDReport {
public:
    void FillData() override;
};

// The bill items of the first three parts under one heading per part; main set only.
class TJOINPSQDItemsReport : public TFBFXBaseReport {
public:
    void FillData() override;
};

// The level-2 rows of the building works.
class TGCHZ_SpecialReport : public TFBFXBaseReport {
public:
    void FillData() override;
};

}  // namespace tovk
