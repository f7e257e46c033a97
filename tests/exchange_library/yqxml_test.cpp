// The exchange XML reader (finders, encodings, refusals) and writer (exact bytes).
#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "data/base/gbk.h"
#include "exchange_library/yqxml.h"
#include "tests/support/temp_dir.h"

using namespace tovk;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build checks these tests for stack use after return as well (the
// reader once parsed a short document inside a buffer of a finished frame).
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

struct Loaded {
    TempDir dir;
    TYQFileRW reader;
    // Loads GBK bytes (or any bytes) written to a file.
    explicit Loaded(std::string_view bytes) {
        WriteBytes(dir / "in.xml", bytes);
        reader.Load((dir / "in.xml").string());
    }
};

// The message of the error that loading these bytes raises ("" when none is).
std::string LoadError(std::string_view bytes) {
    TempDir dir;
    WriteBytes(dir / "in.xml", bytes);
    TYQFileRW r;
    try {
        r.Load((dir / "in.xml").string());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";

}  // namespace

TEST(ExchangeXmlReader, FindersTakeFirstRootChildAndLastInner) {
    Loaded f(std::string(kDecl) +
             "<Project>\r\n"
             "  <CostTable><CostItem Name=\"first\"/></CostTable>\r\n"
             "  <CostTable><CostItem Name=\"second\"/></CostTable>\r\n"
             "  <costtable/>\r\n"
             "  <ConstructionTable><MetalTable n=\"1\"/><MetalTable n=\"2\"/></ConstructionTable>\r\n"
             "  <ResourceTable>\r\n"
             "    <PrimaryMaterialTable n=\"1\"/><PrimaryMaterialTable n=\"2\"/>\r\n"
             "    <ConcreteTable><ConcreteList n=\"1\"/><ConcreteList n=\"2\"/></ConcreteTable>\r\n"
             "    <EWWBBTable><WindPriceTable n=\"1\"/><WaterPriceTable n=\"w\"/></EWWBBTable>\r\n"
             "    <EWWBBTable><WindPriceTable n=\"2\"/></EWWBBTable>\r\n"
             "    <EWWBBTable/>\r\n"
             "  </ResourceTable>\r\n"
             "</Project>\r\n");
    const TYQFileRW& r = f.reader;
    EXPECT_EQ(r.Root().Name(), "Project");
    EXPECT_EQ(r.FindRootChild("CostTable").FirstChild().AttrText("Name"), "first");
    EXPECT_FALSE(r.FindRootChild("COSTTABLE"));
    EXPECT_EQ(r.FindInConstructionTable("MetalTable").AttrText("n"), "2");
    EXPECT_FALSE(r.FindInConstructionTable("ConstrucTable"));
    EXPECT_EQ(r.FindInResourceTable("PrimaryMaterialTable").AttrText("n"), "2");
    EXPECT_EQ(r.FindInResourceGroup("ConcreteTable", "ConcreteList").AttrText("n"), "2");
    EXPECT_EQ(r.FindInResourceGroup("EWWBBTable", "WindPriceTable").AttrText("n"), "2");
    EXPECT_EQ(r.FindInResourceGroup("EWWBBTable", "WaterPriceTable").AttrText("n"), "w");
    EXPECT_FALSE(r.FindInResourceGroup("EWWBBTable", "BallastListTable"));
    EXPECT_FALSE(r.FindInResourceGroup("ConcreteTable", "ConcreteMaterial"));
}

TEST(ExchangeXmlReader, WithoutContainersFindersAnswerNone) {
    Loaded f(std::string(kDecl) + "<Root><BasicInforTable/><CostTable/></Root>");
    EXPECT_EQ(f.reader.Root().Name(), "Root");  // the root's name is not checked
    EXPECT_TRUE(f.reader.FindRootChild("BasicInforTable"));
    EXPECT_FALSE(f.reader.FindInResourceTable("PrimaryMaterialTable"));
    EXPECT_FALSE(f.reader.FindInResourceGroup("EWWBBTable", "WindPriceTable"));
    EXPECT_FALSE(f.reader.FindInConstructionTable("ConstrucTable"));

    TYQFileRW blank;
    EXPECT_TRUE(blank.Load("  "));
    EXPECT_EQ(blank.Root().Name(), "Project");
    EXPECT_FALSE(blank.Root().FirstChild());
    EXPECT_FALSE(blank.FindRootChild("CostTable"));
}

TEST(ExchangeXmlReader, AttributesAndSiblings) {
    Loaded f(std::string(kDecl) +
             "<Project><A Guid=\"g1\" GUID=\"g2\" Empty=\"\" Esc=\"&amp;&lt;&gt;&apos;&quot;&#20013;\" "
             "Lines=\"a\r\nb\nc\td\"/><!-- note -->text<B/><C/></Project>");
    XmlElement a = f.reader.Root().FirstChild();
    EXPECT_EQ(a.AttrText("GUID"), "g1");  // first spelling wins, any case
    EXPECT_EQ(a.AttrText("guid"), "g1");
    ASSERT_TRUE(a.Attr("Empty").has_value());
    EXPECT_EQ(*a.Attr("Empty"), "");
    EXPECT_FALSE(a.Attr("Missing").has_value());
    EXPECT_EQ(a.AttrText("Esc"), "&<>'\"中");
    EXPECT_EQ(a.AttrText("Lines"), "a\r\nb\nc\td");
    XmlElement b = NextSibling(a);
    EXPECT_EQ(b.Name(), "B");
    EXPECT_EQ(NextSibling(b).Name(), "C");
    EXPECT_FALSE(NextSibling(NextSibling(b)));
    EXPECT_FALSE(NextSibling(XmlElement()));
    EXPECT_EQ(b.Parent(), f.reader.Root());
    EXPECT_FALSE(f.reader.Root().Parent());
}

TEST(ExchangeXmlReader, Encodings) {
    // GBK with trail bytes that look like '\' and '|'.
    Loaded gbk(std::string(kDecl) + "<Project><\xD6\xD0 N=\"\x87\x5C\x82\x7C\"/></Project>");
    EXPECT_EQ(gbk.reader.Root().FirstChild().Name(), "中");
    EXPECT_EQ(gbk.reader.Root().FirstChild().AttrText("N"), "嘰倈");

    Loaded bom("\xEF\xBB\xBF<Project><中 N=\"表\"/></Project>");
    EXPECT_EQ(bom.reader.Root().FirstChild().AttrText("N"), "表");

    Loaded declared("<?xml version=\"1.0\" encoding=\"utf-8\"?><Project><中 N=\"嘰\"/></Project>");
    EXPECT_EQ(declared.reader.Root().FirstChild().Name(), "中");
    EXPECT_EQ(declared.reader.Root().FirstChild().AttrText("N"), "嘰");

    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"<Project><中 N=\"表𠀀\"/></Project>")) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    Loaded le(utf16);
    EXPECT_EQ(le.reader.Root().FirstChild().Name(), "中");
    EXPECT_EQ(le.reader.Root().FirstChild().AttrText("N"), "表𠀀");
}

TEST(ExchangeXmlReader, MalformedFilesAreRefusedWithTheirOffset) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* expect;  // part of the message
    };
    const std::string d = kDecl;  // 41 bytes
    const Case cases[] = {
        {"empty", "", "（第 0 字节）：没有根元素"},
        {"declaration only", d, "没有根元素"},
        {"truncated", d + "<Project><A>", "（第 52 字节）"},
        {"two roots", d + "<Project/><Project/>", "（第 52 字节）：有多个根元素"},
        {"declaration not first", "<!-- c -->" + d + "<Project/>", "XML 声明不在文件开头"},
        {"declaration after blanks", "  " + d + "<Project/>", "字节）"},
        {"second declaration", d + d + "<Project/>", "字节）"},
        {"junk", "junk", "（第 0 字节）：根元素之外有文本"},
        {"text after root", d + "<Project/>junk", "（第 51 字节）：根元素之外有文本"},
        {"bad attribute", d + "<Project N=\"a\" M/>", "元素的属性有错误"},
        {"invalid UTF-8", "\xEF\xBB\xBF<Project N=\"\xC3\x28\"/>", "（第 15 字节）：不是有效的 UTF-8 字符"},
        {"unpaired surrogate", std::string("\xFF\xFE<\0\x00\xD8", 6), "代理项不成对"},
        {"mismatched tags", d + "<Project><A></B></Project>", "结束标记与开始标记不匹配"},
        // Character references to characters XML does not allow, after GBK text
        // (the offset counts the file's bytes).
        {"reference to U+0000", d + "<Project N=\"\xD6\xD0" "a&#0;b\"/>", "（第 56 字节）：字符引用“&#0;”"},
        {"hex reference to U+0000", d + "<Project N=\"&#x0;\"/>", "（第 53 字节）"},
        {"control character", d + "<Project N=\"&#1;\"/>", "XML 不允许的字符"},
        {"surrogate", d + "<Project N=\"&#xDCFF;\"/>", "XML 不允许的字符"},
        {"U+FFFE", d + "<Project N=\"&#65534;\"/>", "XML 不允许的字符"},
        {"beyond U+10FFFF", d + "<Project N=\"&#x1100000000;\"/>", "XML 不允许的字符"},
        {"in element text", d + "<Project>&#0;</Project>", "XML 不允许的字符"},
    };
    for (const Case& c : cases) {
        std::string msg = LoadError(c.bytes);
        EXPECT_NE(msg.find(c.expect), std::string::npos) << c.name << ": " << msg;
        // The user reads the message: it names the file and holds no English words.
        EXPECT_NE(msg.find("in.xml”不是格式正确的 XML 文件"), std::string::npos) << c.name << ": " << msg;
        EXPECT_EQ(msg.find("rror"), std::string::npos) << c.name << ": " << msg;
    }
    // Allowed references, and "&#0;" where it is no reference, still load.
    Loaded ok(d + "<Project N=\"&#9;&#x41;&#20013;&#x10000;\"><!-- &#0; --><![CDATA[&#0;]]></Project>");
    EXPECT_EQ(ok.reader.Root().AttrText("N"), "\tA中\xF0\x90\x80\x80");
    TempDir dir;
    TYQFileRW r;
    EXPECT_THROW(r.Load((dir / "missing.xml").string()), std::runtime_error);
    EXPECT_THROW(r.Load(dir.path().string()), std::runtime_error);
    EXPECT_EQ(r.Root().Name(), "Project");  // the document held before is kept
}

// Values cut to a field width byte by byte by other programs: the reader takes
// them as they stand and the writer gives back the very same bytes.
TEST(ExchangeXmlReader, TextsThatAreNotWholeCharactersTravelByteForByte) {
    const std::string zhong = "\xD6\xD0";  // 中
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"trailing lead byte", "AB\xCB"},
        {"lead byte before an ASCII byte", "\xD6" "1" + zhong},
        {"80", "\x80"},
        {"FF", "x\xFF"},
        {"FF FF", "\xFF\xFF"},
        {"user-defined pair", "\xAA\xA1\xFE\xFE"},
        {"trail byte like a backslash", "\x81\x5C"},
        {"lead byte before a blank and '&'", "\xD6 &amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string value = c.bytes;
        Loaded f(std::string(kDecl) + "<Project><CostTable><CostItem Name=\"" + value + "\" Remark=\"" + value +
                 "\"/></CostTable></Project>");
        XmlElement item = f.reader.FindRootChild("CostTable").FirstChild();
        ASSERT_TRUE(item);
        const std::string name(item.AttrText("Name"));
        EXPECT_EQ(item.AttrText("Remark"), name);  // the value ended where the file says
        TEXML x;
        x.SetAttribute(x.AddRootChild("CostTable"), "Name", name);
        EXPECT_NE(x.Serialize().find("<CostTable Name=\"" + value + "\"/>"), std::string::npos) << x.Serialize();
    }
}

// Documents short enough for a string's inline buffer: the parsed names and values
// must live in storage the reader keeps (checked by the sanitizer build, which runs
// this with detection of stack use after return).
TEST(ExchangeXmlReader, TinyDocumentsStayValidAfterTheLoad) {
    for (std::string bytes : {"<Project/>", "<P a=\"1\"/>", "<Project></Project>", "<A><B/></A>"}) {
        TempDir dir;
        WriteBytes(dir / "t.xml", bytes);
        TYQFileRW r;
        r.Load((dir / "t.xml").string());
        // Reuse the stack the load ran on before looking at the document.
        volatile char scribble[4096];
        for (size_t i = 0; i < sizeof scribble; ++i) scribble[i] = 'z';
        const std::string root(r.Root().Name());
        EXPECT_EQ(root, bytes.substr(1, root.size())) << bytes;
        EXPECT_TRUE(root == "Project" || root == "P" || root == "A") << root;
        if (root == "P") {
            EXPECT_EQ(r.Root().AttrText("a"), "1");
        }
        if (root == "A") {
            EXPECT_EQ(r.Root().FirstChild().Name(), "B");
        }
    }
}

TEST(ExchangeXmlReader, DeepNestingLoadsWalksAndFrees) {
    const int depth = 100000;
    std::string xml = kDecl;
    for (int i = 0; i < depth; ++i) xml += "<E>";
    for (int i = 0; i < depth; ++i) xml += "</E>";
    Loaded f(xml);
    int seen = 0;
    for (XmlElement e = f.reader.Root(); e; e = e.FirstChild()) ++seen;
    EXPECT_EQ(seen, depth);
}

TEST(ExchangeXmlWriter, GoldenBytes) {
    TEXML x;
    x.SetRootName("Project");
    x.AddRootChild("AttributeTable");
    TEXML::Element cost = x.AddRootChild("CostTable");
    TEXML::Element item = x.AddChild(cost, "CostItem");
    x.SetAttribute(item, "OrdCode", "1");
    x.SetAttribute(item, "Name", "a&b<c>d'e\"f");
    x.SetAttribute(item, "Remark", "");
    x.SetAttribute(item, "OrdCode", "2");  // replaced in its place
    TEXML::Element sub = x.AddChild(item, "CostItem");
    // Tabs and line breaks as character references, so that any reader reads them
    // back; other control characters, which XML cannot hold, as blanks.
    x.SetAttribute(sub, "Name", "中\r\n嘰\t\n\x01\x1F");
    EXPECT_EQ(x.AddChild(nullptr, "X"), nullptr);
    x.SetAttribute(nullptr, "A", "B");
    x.AddRootChild("ResourceTable");
    EXPECT_EQ(x.Serialize(),
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
              "<Project>\r\n"
              "  <AttributeTable/>\r\n"
              "  <CostTable>\r\n"
              "    <CostItem OrdCode=\"2\" Name=\"a&amp;b&lt;c&gt;d&apos;e&quot;f\" Remark=\"\">\r\n"
              "      <CostItem Name=\"\xD6\xD0&#13;&#10;\x87\x5C&#9;&#10;  \"/>\r\n"
              "    </CostItem>\r\n"
              "  </CostTable>\r\n"
              "  <ResourceTable/>\r\n"
              "</Project>\r\n");
}

TEST(ExchangeXmlWriter, SaveAndReadBack) {
    TempDir dir;
    TEXML x;
    TEXML::Element e = x.AddChild(x.AddRootChild("OtherProjectTable"), "OtherProjectsItem");
    const std::string tricky = "O'Brien & \"Co\" <1>\r\n第二行\t倈|嘰\\";
    x.SetAttribute(e, "Name", tricky);
    x.SetAttribute(e, "Level", "");
    WriteBytes(dir / "out.xml", "old");
    EXPECT_TRUE(x.Save((dir / "out.xml").string()));
    EXPECT_EQ(ReadBytes(dir / "out.xml"), x.Serialize());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

    TYQFileRW r;
    r.Load((dir / "out.xml").string());
    XmlElement item = r.FindRootChild("OtherProjectTable").FirstChild();
    EXPECT_EQ(item.AttrText("Name"), tricky);
    EXPECT_TRUE(item.Attr("Level").has_value());

    EXPECT_FALSE(x.Save(" "));
    EXPECT_THROW(x.Save((dir / "missing" / "out.xml").string()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

namespace {
// Runs f on a thread with a small stack, so that code recursing once per level of
// nesting would overflow it.
template <class F>
void OnSmallStack(F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t t;
    auto run = [](void* p) -> void* {
        (*static_cast<F*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, run, &f), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}
}  // namespace

TEST(ExchangeXmlWriter, DeepTreesNeverRecurse) {
    {
        // Freeing a 100000-deep tree.
        TEXML x;
        TEXML::Element e = x.Root();
        for (int i = 0; i < 100000; ++i) e = x.AddChild(e, "E");
    }
    // Serializing: the output grows with the square of the depth (two blanks of
    // indent per level), so the depth that proves the point is found with a small
    // stack instead.
    const int depth = 4000;
    std::string bytes;
    OnSmallStack([&] {
        TEXML x;
        TEXML::Element e = x.Root();
        for (int i = 0; i < depth; ++i) e = x.AddChild(e, "E");
        bytes = x.Serialize();
    });
    // The innermost element is self-closing at its indent; every other one closes.
    EXPECT_NE(bytes.find("\r\n" + std::string(2 * depth, ' ') + "<E/>\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "</Project>\r\n");
}
