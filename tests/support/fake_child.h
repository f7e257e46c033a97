#pragma once
// A stand-in for the document window behind IChildD in tests: it owns a real
// TYQDataBase on the project's data file, which the test fills; SaveAll writes it to
// its file (g_TempPath + "ATemp.dat" unless InitData names another) and LoadAll
// reloads nothing. Every call is recorded; the fee texts, names and notes are preset
// fields. Reference counting does nothing, as for the real window.
#include <memory>
#include <string>
#include <vector>

#include "data/ichild.h"
#include "data/database.h"

namespace tovk::testing {

class FakeChild final : public IChildD {
public:
    FakeChild() = default;
    ~FakeChild() = default;
    FakeChild(const FakeChild&) = delete;
    FakeChild& operator=(const FakeChild&) = delete;

    // The database of InitData (null before it).
    TYQDataBase* Data() const { return db_.get(); }

    // Calls in order: "SaveAll", "InitData <file>", "LoadAll", "Navigate <code> <row>",
    // "MarkMainItemJZGC <uid> <0|1>", ...
    std::vector<std::string> calls;
    // SaveAll throws this message instead of saving, when not empty.
    std::string saveError;

    std::string taxArea, projectCategory, projectNature, bidderName, projectName;
    std::string fillingNotes, tenderNotes;          // plain texts
    std::string fillingNotesRtf, tenderNotesRtf;    // RTF bytes

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    void SaveAll(const TProgressCallback& progress) override;
    void InitData(const std::string& dataFile) override;
    void LoadAll() override { calls.push_back("LoadAll"); }
    TChildNotes GetFillingNotes(bool asText) override;
    TChildNotes GetTenderNotes(bool asText) override;
    std::string GetTaxArea() override { return taxArea; }
    std::string GetProjectCategory() override { return projectCategory; }
    std::string GetProjectNature() override { return projectNature; }
    std::string GetBidderName() override { return bidderName; }
    std::string GetProjectName() override { return projectName; }
    int32_t Navigate(const std::string& tableCode, int32_t row) override;
    void MarkMainItemJZGC(const std::string& uid, bool flag) override { Mark("MarkMainItemJZGC", uid, flag); }
    void MarkMainItemJDGC(const std::string& uid, bool flag) override { Mark("MarkMainItemJDGC", uid, flag); }
    void MarkMainItemJSGC(const std::string& uid, bool flag) override { Mark("MarkMainItemJSGC", uid, flag); }
    void MarkMainItemCSXM(const std::string& uid, bool flag) override { Mark("MarkMainItemCSXM", uid, flag); }
    void MarkEvaluatedMaterial(const std::string& uid, bool flag) override {
        Mark("MarkEvaluatedMaterial", uid, flag);
    }

private:
    void Mark(const char* op, const std::string& uid, bool flag);

    std::unique_ptr<TYQDataBase> db_;
};

}  // namespace tovk::testing
