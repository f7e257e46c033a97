// Exterior through the loaded library: an import read back table by table through
// the server, the temporary database's life, and the failures that give no server.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/memdata/memdataset.h"
#include "tests/support/fake_provider.h"
#include "tests/support/loaded_library.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

using ExteriorOp = int32_t (I_Exterior::*)(int32_t, IDataSet*);

std::filesystem::path TempDb() { return HostDir() / "IOTemp.mdb"; }

// Removes whatever a test leaves at IOTemp.mdb.
struct TempDbGuard {
    ~TempDbGuard() {
        std::error_code ec;
        std::filesystem::remove_all(TempDb(), ec);
    }
};

const std::string kHostUid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

std::string SampleFile(const TempDir& dir) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
        "<Project>\r\n"
        "  <BasicInforTable>\r\n"
        "    <BasicInforItem OrdCode=\"1\" Name=\"工程名称\" Content=\"水库\" Variable=\"GCMC\"/>\r\n"
        "  </BasicInforTable>\r\n"
        "  <ConstructionTable>\r\n"
        "    <ConstrucTable>\r\n"
        "      <ConstrucTitle Name=\"建筑\" Variable=\"JZBF\">\r\n"
        "        <ConstructList Name=\"土方\" Type=\"8\" Quantity=\"12.5\" Variable=\"Q1\"/>\r\n"
        "      </ConstrucTitle>\r\n"
        "    </ConstrucTable>\r\n"
        "  </ConstructionTable>\r\n"
        "  <CostTable>\r\n"
        "    <CostItem Name=\"合计\" Total=\"100\" Level=\"1\"/>\r\n"
        "  </CostTable>\r\n"
        "</Project>\r\n";
    std::string path = (dir / "sample.xml").string();
    WriteBytes(path, Utf8ToGbk(xml));
    return path;
}

struct Import {
    int32_t status = -1;
    std::string message;
    IRefCounted* result = nullptr;
};

Import RunImport(LoadedLibrary& lib, IDataPush* push, const std::string& path) {
    Import x;
    std::array<char, 512> msg{};
    // A sentinel: a failed import must leave the variable untouched.
    x.result = reinterpret_cast<IRefCounted*>(&x);
    x.status = lib.exterior(&x.result, push, path.c_str(), msg.data(), static_cast<uint32_t>(msg.size()));
    x.message = msg.data();
    if (x.result == reinterpret_cast<IRefCounted*>(&x)) x.result = nullptr;
    return x;
}

MemDataSet& Identity(MemDataSet& ds) {
    ds.AddField("Handle", DataFieldType::Integer);
    ds.AddField("PHandle", DataFieldType::Integer);
    ds.AddField("UID", DataFieldType::String, 38);
    ds.Open();
    return ds;
}

// A folder for the test's files, a fake host with its push object and the loaded
// library; whatever a test leaves at IOTemp.mdb is removed.
class LibraryImport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib && lib.exterior); }

    TempDir dir;
    TempDbGuard guard;
    FakeHost host;
    FakeHostPush push{&host};
    LoadedLibrary lib;
};

}  // namespace

TEST_F(LibraryImport, AFileIsReadBackTableByTableAndTheDatabaseGoesWithTheServer) {
    host.tables["JBXX"] = {{{"UID", kHostUid}, {"Variable", std::string("GCMC")}}};

    Import x = RunImport(lib, &push, SampleFile(dir));
    ASSERT_EQ(x.status, 0) << x.message;
    ASSERT_NE(x.result, nullptr);
    EXPECT_EQ(host.refs, 0u);  // the provider was released inside the call
    I_Exterior* server = nullptr;
    ASSERT_EQ(x.result->QueryInterface(IID_I_Exterior, reinterpret_cast<void**>(&server)), S_OK_);

    // Every table operation answers, in the interface's order.
    const ExteriorOp ops[] = {
        &I_Exterior::GetJBXX,   &I_Exterior::GetJZBF,     &I_Exterior::GetJZBF_DEHL, &I_Exterior::GetJZBF_DEQF,
        &I_Exterior::GetJDBF,   &I_Exterior::GetJDBF_DEHL, &I_Exterior::GetJDBF_DEQF, &I_Exterior::GetJSBF,
        &I_Exterior::GetJSBF_DEHL, &I_Exterior::GetJSBF_DEQF, &I_Exterior::GetCSXM,  &I_Exterior::GetCSXM_DEHL,
        &I_Exterior::GetCSXM_DEQF, &I_Exterior::GetQTXM,   &I_Exterior::GetLXXM,     &I_Exterior::GetGCHZ,
        &I_Exterior::GetZYCL,   &I_Exterior::GetCJHZ,     &I_Exterior::GetJGCL,      &I_Exterior::GetJGJX,
        &I_Exterior::GetPHB,    &I_Exterior::GetPHB_CL,   &I_Exterior::GetJXTB,      &I_Exterior::GetJXTB_CL,
        &I_Exterior::GetFDJ,    &I_Exterior::GetSDJ,      &I_Exterior::GetDDJ,       &I_Exterior::GetSSL,
        &I_Exterior::GetSSLGX};
    std::vector<int32_t> counts;
    for (ExteriorOp op : ops) {
        MemDataSet ds;
        EXPECT_EQ((server->*op)(0, &Identity(ds)), 0);
        counts.push_back(ds.RecordCount());
    }
    // JBXX: the file's row and the serial row; JZBF: the title and its item; GCHZ: one.
    std::vector<int32_t> expected(29, 0);
    expected[0] = 2;
    expected[1] = 2;
    expected[15] = 1;
    EXPECT_EQ(counts, expected);
    MemDataSet project;
    EXPECT_EQ(server->GetProject(&Identity(project)), 0);
    EXPECT_EQ(project.RecordCount(), 0);

    MemDataSet jbxx;
    jbxx.AddField("Handle", DataFieldType::Integer);
    jbxx.AddField("UID", DataFieldType::String, 38);
    jbxx.AddField("Name", DataFieldType::String, 255);
    jbxx.AddField("Variable", DataFieldType::String, 255);
    jbxx.Open();
    server->GetJBXX(0, &jbxx);
    int32_t gcmc = jbxx.Locate(3, "GCMC");
    ASSERT_GE(gcmc, 0);
    EXPECT_EQ(jbxx.AsText(gcmc, 1), kHostUid);  // matched by Variable
    EXPECT_EQ(jbxx.AsText(gcmc, 2), "工程名称");
    EXPECT_EQ(jbxx.AsInt(0, 0), 1);  // handles start at 1

    EXPECT_TRUE(std::filesystem::exists(TempDb()));
    server->Release();
    EXPECT_TRUE(std::filesystem::exists(TempDb()));
    x.result->Release();
    EXPECT_FALSE(std::filesystem::exists(TempDb()));
}

// A table operation that fails inside the loaded library answers with its status
// and reason; the server keeps working afterwards.
TEST_F(LibraryImport, AFailedTableOperationReturnsItsReason) {
    Import x = RunImport(lib, &push, SampleFile(dir));
    ASSERT_EQ(x.status, 0) << x.message;
    I_Exterior* server = nullptr;
    ASSERT_EQ(x.result->QueryInterface(IID_I_Exterior, reinterpret_cast<void**>(&server)), S_OK_);
    struct Case {
        const char* name;
        bool open;
        const char* field;
        const char* reason;
    };
    const Case cases[] = {
        {"closed set", false, nullptr, "读取导入的数据时数据集没有打开"},
        {"no such column", true, "Missing", "导入的数据表“JZBF”中没有字段“Missing”"},
        {"value refused", true, "Name", "导入的数据表“JZBF”第 3 行的值不能放入字段“Name”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemDataSet ds;
        ds.AddField("Handle", DataFieldType::Integer);
        if (c.field) ds.AddField(c.field, DataFieldType::Integer);
        if (c.open) ds.Open();
        EXPECT_EQ(server->GetJZBF(0, &ds), kExteriorFailed);
        EXPECT_EQ(LastErrorText(*server), c.reason);
        EXPECT_EQ(ds.RecordCount(), 0);
    }
    MemDataSet ds;
    EXPECT_EQ(server->GetJZBF(0, &Identity(ds)), kExteriorOk);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(LastErrorText(*server), "");
    server->Release();
    x.result->Release();
    EXPECT_FALSE(std::filesystem::exists(TempDb()));
}

TEST_F(LibraryImport, AnImportAfterAFailedOneStartsAfresh) {

    // A file that is not XML: no server, and no database is left behind.
    WriteBytes(dir / "bad.xml", "this is not xml");
    Import bad = RunImport(lib, &push, (dir / "bad.xml").string());
    EXPECT_NE(bad.status, 0);
    EXPECT_FALSE(bad.message.empty());
    EXPECT_EQ(bad.result, nullptr);
    EXPECT_FALSE(std::filesystem::exists(TempDb()));

    // A stale database from a crashed run is replaced; handles start at 1 again.
    WriteBytes(TempDb(), "stale bytes");
    for (int round = 0; round < 2; ++round) {
        Import x = RunImport(lib, &push, "");  // a blank path: only the serial row
        ASSERT_EQ(x.status, 0) << x.message;
        I_Exterior* server = nullptr;
        ASSERT_EQ(x.result->QueryInterface(IID_I_Exterior, reinterpret_cast<void**>(&server)), S_OK_);
        MemDataSet ds;
        server->GetJBXX(0, &Identity(ds));
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.AsInt(0, 0), 1);
        server->Release();
        x.result->Release();
    }
}

TEST_F(LibraryImport, FailuresGiveNoServerAndAMessage) {
    std::string file = SampleFile(dir);
    {
        // A leftover that cannot be removed.
        std::filesystem::create_directories(TempDb() / "inside");
        Import x = RunImport(lib, &push, file);
        EXPECT_NE(x.status, 0);
        EXPECT_NE(x.message.find("IOTemp.mdb"), std::string::npos) << x.message;
        EXPECT_EQ(x.result, nullptr);
        std::filesystem::remove_all(TempDb());
    }
    {
        push.failure = "the project could not be saved";
        Import x = RunImport(lib, &push, file);
        EXPECT_NE(x.status, 0);
        EXPECT_EQ(x.message, "the project could not be saved");
        EXPECT_EQ(x.result, nullptr);
        EXPECT_FALSE(std::filesystem::exists(TempDb()));
        push.failure.clear();
    }
    {
        // An importer fails: logged, and the whole import fails.
        host.failing = {"JZBF"};
        LogWatch log;
        Import x = RunImport(lib, &push, file);
        EXPECT_NE(x.status, 0);
        EXPECT_EQ(x.message, "导入交换文件“" + std::string(file) + "”失败：host failed: JZBF");
        EXPECT_EQ(x.result, nullptr);
        EXPECT_FALSE(std::filesystem::exists(TempDb()));
        EXPECT_EQ(log.NewLines(), (std::vector<std::string>{"Union: host failed: JZBF"}));
        host.failing.clear();
    }
    EXPECT_EQ(host.refs, 0u);
}
