#pragma once
// TYQDataBase: one project in memory — its data file and its 22 tables.
//
// Tables are addressed by their code, which is also their name in the data file:
// JBXX, FLSZ, GCHZ, QTXM, LXXM, JZGC, JDGC, JSGC, CSXM, ZYCL, CJHZ, JGCL, JGJX, PHB,
// PHBCL, JXTB, JXTBCL, FDJ, SDJ, DDJ, SSL, SSLGX — the fixed order of loading and
// saving, and so the directory order of a file this class makes. The norm fees and
// norm resources of a bill item are its two sub-tables, not tables of the database.
//
// Use:
//   auto db = TYQDataBase::Create(path);   // binds to the file, or writes a new one
//   db->LoadAll();                          // once, into the empty tables
//   db->GCHZ().Rec(0)->Total = 12.5;        // change records in place
//   db->SaveAll(progress);                  // store every table in one write
// Errors of the data file (DataFileError and its kinds, dataimage.h) reach the caller.
// A failed LoadAll appends nothing; a failed SaveAll leaves the file as it was.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/datalist.h"
#include "data/fileio.h"
#include "data/ichild.h"

namespace tovk {

class TYQDataBase {
public:
    static constexpr int kTableCount = 22;

    // When the file exists, binds to it (nothing is read); otherwise writes a new empty
    // data file, creating missing folders. Then makes the 22 empty tables.
    explicit TYQDataBase(const std::string& fileName);
    static std::unique_ptr<TYQDataBase> Create(const std::string& fileName) {
        return std::make_unique<TYQDataBase>(fileName);
    }
    TYQDataBase(const TYQDataBase&) = delete;
    TYQDataBase& operator=(const TYQDataBase&) = delete;

    const std::string& FileName() const { return fileIO_->FileName(); }
    TFileIO& FileIO() { return *fileIO_; }

    // Appends every table's records from the file (one reading of the file). Called
    // once, on the empty tables.
    void LoadAll();
    // Stores every table in the file in one write. progress, when set, is called before
    // each table with (1..22, 22, "正在保存…数据..."); the file is written after the
    // last call. The save counter grows by 22.
    void SaveAll(const TProgressCallback& progress = {}) { SaveAll(progress, {}, nullptr); }
    // The same; fill (may be empty) is called with each table's position (0..21) right
    // before the table is written, after progress, and may fill the table (the
    // project window puts its grids into their tables there); stream (may be null)
    // deflates the file as it is written (DeflateStream).
    void SaveAll(const TProgressCallback& progress, const std::function<void(int)>& fill, DeflateStream* stream);

    // ---- tables ----
    // Table by code (case-sensitive); nullptr for a code that is no table.
    TDataList* Table(std::string_view code);
    // Table by position in the fixed order (0..21), and its code.
    TDataList& TableAt(int index) { return *tables_.at(static_cast<size_t>(index)); }
    static const char* CodeAt(int index);

    TJBXXDataList& JBXX() { return As<TJBXXDataList>(0); }
    TFeeCalDataList& FLSZ() { return As<TFeeCalDataList>(1); }
    TOOUnitDataList& GCHZ() { return As<TOOUnitDataList>(2); }
    TOOUnitDataList& QTXM() { return As<TOOUnitDataList>(3); }
    TOOUnitDataList& LXXM() { return As<TOOUnitDataList>(4); }
    TFBFXDataList& JZGC() { return As<TFBFXDataList>(5); }
    TFBFXDataList& JDGC() { return As<TFBFXDataList>(6); }
    TFBFXDataList& JSGC() { return As<TFBFXDataList>(7); }
    TFBFXDataList& CSXM() { return As<TFBFXDataList>(8); }
    TRCJUnitDataList& ZYCL() { return As<TRCJUnitDataList>(9); }
    TRCJUnitDataList& CJHZ() { return As<TRCJUnitDataList>(10); }
    TRCJUnitDataList& JGCL() { return As<TRCJUnitDataList>(11); }
    TRCJUnitDataList& JGJX() { return As<TRCJUnitDataList>(12); }
    TPHBCalDataList& PHB() { return As<TPHBCalDataList>(13); }
    TPHBCLDataList& PHBCL() { return As<TPHBCLDataList>(14); }
    TConstructDataList& JXTB() { return As<TConstructDataList>(15); }
    TConstructCLDataList& JXTBCL() { return As<TConstructCLDataList>(16); }
    TFSDDataList& FDJ() { return As<TFSDDataList>(17); }
    TFSDDataList& SDJ() { return As<TFSDDataList>(18); }
    TFSDDataList& DDJ() { return As<TFSDDataList>(19); }
    TSSLDataList& SSL() { return As<TSSLDataList>(20); }
    TSSLGXDataList& SSLGX() { return As<TSSLGXDataList>(21); }

private:
    template <class L>
    L& As(size_t i) {
        return static_cast<L&>(*tables_[i]);
    }
    std::array<TFileIO::NamedTable, kTableCount> Named();

    std::unique_ptr<TFileIO> fileIO_;
    std::array<std::unique_ptr<TDataList>, kTableCount> tables_;
};

}  // namespace tovk
