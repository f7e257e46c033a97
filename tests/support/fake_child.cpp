/*
 * Recorded methods append to calls before they act, so a save that throws still shows in the log.
 * InitData creates the database that a later SaveAll writes; without it SaveAll returns normally
 * and writes nothing.
 */
#include "tests/support/fake_child.h"

#include <stdexcept>

#include "data/globals.h"
#include "data/base/number.h"

namespace tovk::testing {

int32_t FakeChild::QueryInterface(const Guid& iid, void** out) {
    return QueryOneInterface<IChildD>(this, IID_IChildD, iid, out);
}

void FakeChild::SaveAll(const TProgressCallback& progress) {
    calls.push_back("SaveAll");
    if (!saveError.empty()) throw std::runtime_error(saveError);
    if (db_) db_->SaveAll(progress);
}

void FakeChild::InitData(const std::string& dataFile) {
    calls.push_back("InitData " + dataFile);
    // g_TempPath is joined without a separator, so it has to end in one. A second call destroys
    // the earlier database, and pointers taken from Data() go stale with it.
    db_ = TYQDataBase::Create(dataFile.empty() ? g_TempPath + "ATemp.dat" : dataFile);
    db_->LoadAll();
}

TChildNotes FakeChild::GetFillingNotes(bool asText) {
    calls.push_back(asText ? "GetFillingNotes 1" : "GetFillingNotes 0");
    return asText ? TChildNotes{true, fillingNotes, {}} : TChildNotes{false, {}, fillingNotesRtf};
}

TChildNotes FakeChild::GetTenderNotes(bool asText) {
    calls.push_back(asText ? "GetTenderNotes 1" : "GetTenderNotes 0");
    return asText ? TChildNotes{true, tenderNotes, {}} : TChildNotes{false, {}, tenderNotesRtf};
}

int32_t FakeChild::Navigate(const std::string& tableCode, int32_t row) {
    calls.push_back("Navigate " + tableCode + " " + FormatInt(row));
    return 0;
}

// The flag is logged as a digit: uid "A" with true gives "MarkMainItemJZGC A 1".
void FakeChild::Mark(const char* op, const std::string& uid, bool flag) {
    calls.push_back(std::string(op) + " " + uid + (flag ? " 1" : " 0"));
}

}  // namespace tovk::testing
