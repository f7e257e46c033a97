#pragma once
// The report classes of basic information, the summaries and the resources: each
// fills the main data set "Dataset" from one table of the open project.
//
// Common rules: fields in a fixed order (the templates bind to their Chinese names);
// "UID" is the 38-character text form of the key; numbers arrive as stored, so an
// empty cell arrives as the null marker -2147483648; Booleans are true for any
// non-zero byte; a field a class does not fill stays null. Most classes append 21
// blank rows when their table has no records at all.
#include "data/datalist.h"
#include "reports/data/report_base.h"

namespace tovk {

class IChildD;

// Basic information (JBXX); 21 blank rows for an empty table. Also the notes variant:
// the tender's form-filling notes and tender notes fill the notes templates' "Rich1".
class TJBXXReport : public TReportBase {
public:
    void FillData() override;

    bool DesignWithNotes(IChildD* child);
    bool PreviewWithNotes(IChildD* child);
    bool PrintWithNotes(IChildD* child);
};

// Labour, materials and machinery: one field list for the five subclasses.
class TRCJBaseReport : public TReportBase {
public:
    void FillData() override {}

protected:
    // Defines the 19 fields and opens the main set.
    MemDataSet& CreateRCJDataSet();
};

class TZYCLReport : public TRCJBaseReport {  // ZYCL main materials
public:
    void FillData() override;
};
class TCJHZReport : public TRCJBaseReport {  // CJHZ, only rows marked ResourceMark
public:
    void FillData() override;
};
class TJGCLReport : public TRCJBaseReport {  // JGCL owner-supplied materials
public:
    void FillData() override;
};
class TJGJXReport : public TRCJBaseReport {  // JGJX owner-supplied machinery
public:
    void FillData() override;
};
class TJGCLANDJGJX : public TRCJBaseReport {  // JGCL, then JGJX
public:
    void FillData() override;
};

// Cost summary, other items and sporadic work: one field list for three subclasses.
class TOOUnitBaseReport : public TReportBase {
public:
    void FillData() override {}

protected:
    MemDataSet& CreateOOUnitDataSet();
};

class TGCHZReport : public TOOUnitBaseReport {  // GCHZ from its second record
public:
    void FillData() override;
};
class TQTXMReport : public TOOUnitBaseReport {  // QTXM
public:
    void FillData() override;
};
class TLXXMReport : public TOOUnitBaseReport {  // LXXM with the group completion
public:
    void FillData() override;
};

// Wind, water and electricity prices: one field list for three subclasses.
class TFSDReport : public TReportBase {
public:
    void FillData() override {}

protected:
    MemDataSet& CreateFSDDataSet();
    void FillFrom(TFSDDataList& table);
};

class TFDReport : public TFSDReport {  // FDJ
public:
    void FillData() override;
};
class TSDReport : public TFSDReport {  // SDJ
public:
    void FillData() override;
};
class TDDReport : public TFSDReport {  // DDJ
public:
    void FillData() override;
};

class TSSLReport : public TReportBase {  // SSL sand and gravel prices
public:
    void FillData() override;
};
class TSSLGXReport : public TReportBase {  // SSLGX sand and gravel processes
public:
    void FillData() override;
};

}  // namespace tovk
