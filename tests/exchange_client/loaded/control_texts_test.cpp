// Texts that hold tabs and line breaks (CR LF and a lone LF), in multi-line fields (a
// bill item's name and features) and single-line ones (code, remark, content), travel
// through the exchange file as they are stored: the real library writes them as
// character references, and an independent XML reader (Python's) and the project's
// own reader (the import) both read back the stored text.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "data/base/gbk.h"
#include "exchange_client/library_binding.h"
#include "tests/exchange_client/loaded/client_host.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {
namespace {

namespace fs = std::filesystem;

const std::string kText = "甲\r\n乙\t丙\n丁";

// Prints every attribute of the file, one line each: element, attribute, and the
// value's UTF-8 bytes in hexadecimal.
const char* const kPythonReader = R"(import sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read().decode('gbk')
# Python's parser takes no multi-byte encoding: it gets the decoded text without its declaration.
data = data[data.index('?>') + 2:]
for e in ET.fromstring(data).iter():
    for name, value in e.attrib.items():
        print(e.tag, name, value.encode('utf-8').hex())
)";

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// "element attribute" -> value, as Python's ElementTree reads the file.
std::multimap<std::string, std::string> ReadWithPython(const fs::path& file, const fs::path& dir) {
    WriteBytes(dir / "read.py", kPythonReader);
    const std::string command = std::string("'") + TOVK_PYTHON3 + "' '" + (dir / "read.py").string() + "' '" +
                                file.string() + "'";
    std::multimap<std::string, std::string> values;
    std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
    if (!out) return values;
    std::array<char, 4096> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), out.get())) {
        std::string l(line.data());
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        const size_t a = l.find(' '), b = l.find(' ', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        values.emplace(l.substr(0, b), FromHex(l.substr(b + 1)));
    }
    return values;
}

// A project of the tendering side with the basic-information row GCMC (open to the
// import) and the title of the building works.
void Frame(TYQDataBase& db) {
    TJBXXRecord* basic = AddRow(db.JBXX(), 1, 11);
    basic->Name.set("工程名称");
    basic->Variable.set("GCMC");
    AddBill(db.JZGC(), 2, "1", 6)->Variable.set("JZBF");
}

TEST(ControlTexts, TabsAndLineBreaksReadBackAsStored) {
    ClientHost host(true);
    Frame(*host.db);
    host.db->JBXX().Rec(0)->Content.set(kText);
    TFBFXRecord* item = AddBill(host.db->JZGC(), 3, "8", 6);
    item->Variable.set("Q1");
    item->Name.set(kText);
    item->Attr.set(kText);
    item->Code.set(kText);
    item->Remark.set(kText);
    host.db->SaveAll();

    const fs::path file = host.dir / "out.xml";
    std::string message;
    ASSERT_TRUE(TExportXML::Export(*host.db, file.string(), &message)) << message;
    // No value holds a tab or line break as it stands: each line of the file is one element.
    const std::string bytes = ReadBytes(file);
    for (size_t at = 0, end; at < bytes.size(); at = end + 2) {
        end = bytes.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(bytes.substr(at, end - at).find_first_of("\r\n\t"), std::string::npos) << bytes.substr(at, end - at);
    }
    EXPECT_NE(bytes.find("Name=\"" + Utf8ToGbk("甲") + "&#13;&#10;" + Utf8ToGbk("乙") + "&#9;" + Utf8ToGbk("丙") +
                         "&#10;" + Utf8ToGbk("丁") + "\""),
              std::string::npos);

    // Python's.
    const auto python = ReadWithPython(file, host.dir.path());
    ASSERT_FALSE(python.empty()) << "python3 read nothing";
    for (const char* attribute : {"Name", "Attr", "Code", "Remark"}) {
        const auto found = python.find(std::string("ConstructList ") + attribute);
        ASSERT_NE(found, python.end()) << attribute;
        EXPECT_EQ(found->second, kText) << attribute;
    }
    const auto content = python.find("BasicInforItem Content");
    ASSERT_NE(content, python.end());
    EXPECT_EQ(content->second, kText);

    // The project's reader: the import, into another project, gives the stored bytes again.
    ClientHost other(true);
    Frame(*other.db);
    ASSERT_TRUE(TImportXML::Import(*other.db, file.string(), &message)) << message;
    const TFBFXRecord* imported = nullptr;
    for (int32_t i = 0; i < other.db->JZGC().Count(); ++i)
        if (other.db->JZGC().Rec(i)->Variable.get() == "Q1") imported = other.db->JZGC().Rec(i);
    ASSERT_NE(imported, nullptr);
    const std::string stored = Utf8ToGbk(kText);
    EXPECT_EQ(imported->Name.raw(), stored);
    EXPECT_EQ(imported->Attr.raw(), stored);
    EXPECT_EQ(imported->Code.raw(), stored);
    EXPECT_EQ(imported->Remark.raw(), stored);
    EXPECT_EQ(other.db->JBXX().Rec(0)->Content.raw(), stored);
}

}  // namespace
}  // namespace tovk::testing
