// Texts that are not whole GBK characters (values other programs cut to a field
// width byte by byte) travel byte for byte through the real exchange library:
// exchange file -> temporary tables -> project tables -> data file -> exchange file,
// on both sides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/database.h"
#include "data/globals.h"
#include "exchange_client/library_binding.h"
#include "tests/exchange_client/loaded/client_host.h"
#include "tests/support/globals_guard.h"
#include "tests/support/loaded_library.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {
namespace {

namespace fs = std::filesystem;

struct RawCase {
    const char* what;
    std::string bytes;
};

// The byte strings: none of them is a sequence of whole GBK characters, or it holds
// a character whose bytes are easily mistaken for something else.
const std::vector<RawCase>& RawCases() {
    static const std::vector<RawCase> cases = {
        {"trailing lead byte", "AB\xCB"},
        {"lead byte before an ASCII byte", "\xD6" "1x"},
        {"80", "\x80"},
        {"FF", "\xFF"},
        {"FF FF", "\xFF\xFF"},
        {"user-defined pair", "\xAA\xA1"},
        {"trail byte like a backslash", "\x81\x5C"},
        // A main-material name of 101 bytes cut to its first 100 by a writer that cuts
        // byte-wise: it ends in the first byte of a character.
        {"cut to 100 bytes", std::string(99, 'a') + "\xD6"},
    };
    return cases;
}

struct Host : ClientHost {
    using ClientHost::ClientHost;
    // Imports the file, saves the project and loads it again from its data file.
    void ImportSaveAndReload(const std::string& gbk) {
        WriteBytes(dir / "in.xml", gbk);
        std::string message;
        ASSERT_TRUE(TImportXML::Import(*db, (dir / "in.xml").string(), &message)) << message;
        db->SaveAll();
        db.reset();
        db = TYQDataBase::Create((dir / "ATemp.dat").string());
        db->LoadAll();
    }
    // The project written by the library's export, as bytes.
    std::string Export() {
        std::string message;
        EXPECT_TRUE(TExportXML::Export(*db, (dir / "out.xml").string(), &message)) << message;
        return ReadBytes(dir / "out.xml");
    }
};

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";

TEST(RawTexts, TenderingSideKeepsEveryByte) {
    Host host(true);
    TJBXXRecord* name = AddRow(host.db->JBXX(), 1, 11);
    name->Variable.set("GCMC");
    AddBill(host.db->JZGC(), 2, "1", 6)->Variable.set("JZBF");

    const auto& cases = RawCases();
    std::string x = kDecl + "<Project>\r\n  <BasicInforTable>\r\n    <BasicInforItem OrdCode=\"1\" Name=\"N\" Content=\"" +
                    cases[0].bytes + "\" Variable=\"GCMC\"/>\r\n  </BasicInforTable>\r\n";
    x += "  <ConstructionTable>\r\n    <ConstrucTable>\r\n      <ConstrucTitle OrdCode=\"1\" Name=\"T\" Variable=\"JZBF\">\r\n";
    for (size_t i = 0; i < cases.size(); ++i)
        x += "        <ConstructList OrdCode=\"" + FormatInt(static_cast<int64_t>(i)) + "\" Name=\"X" + cases[i].bytes +
             "\" Type=\"8\" Remark=\"" + cases[i].bytes + "\" Variable=\"Q" + FormatInt(static_cast<int64_t>(i)) +
             "\"/>\r\n";
    x += "      </ConstrucTitle>\r\n    </ConstrucTable>\r\n  </ConstructionTable>\r\n";
    x += "  <ResourceTable>\r\n    <PrimaryMaterialTable>\r\n";
    for (size_t i = 0; i < cases.size(); ++i)
        x += "      <PrimaryMaterialsItem Code=\"C" + FormatInt(static_cast<int64_t>(i)) + "\" Name=\"" + cases[i].bytes +
             "\" Unit=\"t\"/>\r\n";
    x += "    </PrimaryMaterialTable>\r\n  </ResourceTable>\r\n</Project>\r\n";
    host.ImportSaveAndReload(x);

    // In the project tables, after the data file.
    EXPECT_EQ(host.db->JBXX().Rec(0)->Content.raw(), cases[0].bytes);
    TFBFXDataList& bill = host.db->JZGC();
    ASSERT_EQ(bill.Count(), static_cast<int32_t>(cases.size() + 1));
    ASSERT_EQ(host.db->ZYCL().Count(), static_cast<int32_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const TFBFXRecord* row = bill.Rec(static_cast<int32_t>(i + 1));
        EXPECT_EQ(row->Name.raw(), "X" + cases[i].bytes);
        EXPECT_EQ(row->Remark.raw(), cases[i].bytes);
        EXPECT_EQ(host.db->ZYCL().Rec(static_cast<int32_t>(i))->Name.raw(), cases[i].bytes);
    }

    // And in the file the export writes.
    const std::string out = host.Export();
    EXPECT_NE(out.find("Content=\"" + cases[0].bytes + "\""), std::string::npos);
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(out.find(" Name=\"X" + c.bytes + "\""), std::string::npos);
        EXPECT_NE(out.find(" Remark=\"" + c.bytes + "\""), std::string::npos);
        EXPECT_NE(out.find(" Name=\"" + c.bytes + "\""), std::string::npos);
    }
}

TEST(RawTexts, BiddingSideKeepsEveryByte) {
    Host host(false);
    AddBill(host.db->JZGC(), 1, "1", 6)->Variable.set("JZBF");
    AddBill(host.db->JZGC(), 2, "8", 6)->Variable.set("JZBF_0");

    const auto& cases = RawCases();
    std::string x = kDecl + "<Project>\r\n  <ConstructionTable>\r\n    <ConstrucTable>\r\n"
                            "      <ConstrucTitle OrdCode=\"1\" Name=\"T\" Variable=\"JZBF\">\r\n"
                            "        <ConstructList OrdCode=\"1\" Name=\"I\" Type=\"8\" Rate=\"2\" Variable=\"JZBF_0\">\r\n";
    for (size_t i = 0; i < cases.size(); ++i)
        x += "          <ConstructNorm OrdCode=\"" + FormatInt(static_cast<int64_t>(i + 1)) + "\" Code=\"N" +
             FormatInt(static_cast<int64_t>(i)) + "\" Name=\"Z" + cases[i].bytes + "\" Type=\"10\" DEID=\"" +
             FormatInt(static_cast<int64_t>(i + 1)) + "\"/>\r\n";
    x += "        </ConstructList>\r\n      </ConstrucTitle>\r\n    </ConstrucTable>\r\n  </ConstructionTable>\r\n";
    x += "  <ResourceTable>\r\n    <ResourceSumTable>\r\n";
    for (size_t i = 0; i < cases.size(); ++i)
        x += "      <ResourceSumItem OrdCode=\"" + FormatInt(static_cast<int64_t>(i + 1)) + "\" Code=\"R" +
             FormatInt(static_cast<int64_t>(i)) + "\" Name=\"" + cases[i].bytes + "\" Spe=\"" + cases[i].bytes +
             "\" Unit=\"t\" ResourceType=\"2\"/>\r\n";
    x += "    </ResourceSumTable>\r\n  </ResourceTable>\r\n</Project>\r\n";
    host.ImportSaveAndReload(x);

    TFBFXDataList& bill = host.db->JZGC();
    ASSERT_EQ(bill.Count(), static_cast<int32_t>(cases.size() + 2));  // root, item, norm rows
    ASSERT_EQ(host.db->CJHZ().Count(), static_cast<int32_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(bill.Rec(static_cast<int32_t>(i + 2))->Name.raw(), "Z" + cases[i].bytes);
        EXPECT_EQ(host.db->CJHZ().Rec(static_cast<int32_t>(i))->Name.raw(), cases[i].bytes);
        EXPECT_EQ(host.db->CJHZ().Rec(static_cast<int32_t>(i))->Spe.raw(), cases[i].bytes);
    }

    const std::string out = host.Export();
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(out.find(" Name=\"Z" + c.bytes + "\""), std::string::npos);
        EXPECT_NE(out.find(" Name=\"" + c.bytes + "\""), std::string::npos);
        EXPECT_NE(out.find(" Spe=\"" + c.bytes + "\""), std::string::npos);
    }
}

}  // namespace
}  // namespace tovk::testing
