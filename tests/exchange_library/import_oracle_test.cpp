// The import against a naive reference: random files with duplicate keys, DEIDs and
// resource codes are imported, and every temporary table must equal what a plain
// recursive, linear-scan reading of the same file gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "exchange_library/tempschema.h"
#include "tests/exchange_library/import_support.h"

namespace tovk::import_testing {
namespace {

// ---------------------------------------------------------------------------------
// The reference reading

std::optional<std::string> Attr(pugi::xml_node e, const std::string& name) {
    // Names match without regard to ASCII case, because RandomFile::Make writes some of them in
    // lower case. The first match in document order wins, and a null node has no attributes, so it
    // gives nullopt.
    for (pugi::xml_attribute a : e.attributes()) {
        std::string n = a.name();
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(n[i])) != std::tolower(static_cast<unsigned char>(name[i])))
                same = false;
        // An attribute that is present but empty returns "", not nullopt. Level, LimitedPrice,
        // Guid and ResourceMark depend on that difference.
        if (same) return std::string(a.value());
    }
    return std::nullopt;
}
// For callers that treat an absent attribute and an empty one alike.
std::string AttrText(pugi::xml_node e, const std::string& name) { return Attr(e, name).value_or(""); }

// Text and other non-element nodes are dropped. A null parent gives an empty list, so lookups can
// be chained without checking each step.
std::vector<pugi::xml_node> Elements(pugi::xml_node parent) {
    std::vector<pugi::xml_node> out;
    if (!parent) return out;
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element) out.push_back(c);
    return out;
}

// Looks at direct children only, and element names are compared with case, unlike attribute names.
// Returns a null node when nothing matches.
pugi::xml_node FirstNamed(pugi::xml_node parent, const std::string& name) {
    for (pugi::xml_node c : Elements(parent))
        if (name == c.name()) return c;
    return {};
}
// A repeated container replaces the earlier one. Build sometimes writes a bill container twice to
// exercise this.
pugi::xml_node LastNamed(pugi::xml_node parent, const std::string& name) {
    pugi::xml_node found;
    for (pugi::xml_node c : Elements(parent))
        if (name == c.name()) found = c;
    return found;
}

// Nothing is escaped: x'y becomes 'x'y'. The result is only text to be compared with the import's
// rows.
std::string Quote(const std::string& s) { return "'" + s + "'"; }
// Parsing and formatting again makes the comparison one of values rather than spelling. Text that
// ParseNumber rejects, such as "x", becomes NULL.
std::string NumberOrNull(const std::string& text) {
    auto v = ParseNumber(text);
    return v ? FormatNumber(*v) : "NULL";
}
// The result is normalised text, so two DEIDs can be compared as strings. Everything unparseable
// collapses to the fallback.
std::string IntOr(const std::string& text, int fallback) {
    auto v = ParseInt32(text);
    return FormatInt(v ? *v : fallback);
}

// One expected row. The table position and handle serve only as sort keys; the line is what the
// test compares, and it repeats the handle.
struct Row {
    int table;
    int handle;
    std::string line;
};

// Builds the expected rows by direct recursion and linear scans, with no indexes or caches.
// Handles, rows and taken host rows accumulate in the object, so an instance is good for one Run.
// It keeps a reference to the host and a node of the parsed document, and both must outlive it.
class Reference {
public:
    Reference(pugi::xml_node root, const FakeHost& host, bool hasBRate)
        : root_(root), host_(host), hasBRate_(hasBRate) {}

    // The order of the calls is part of the expected result. Every Write takes the next handle
    // from one counter and prints it in the line, so moving a call changes the lines of all tables
    // written after that point.
    std::vector<std::string> Run() {
        Jbxx();
        // The bill containers sit inside the first ConstructionTable, and the last one of each
        // name counts. The measure table further down hangs directly under the root, and there the
        // first one counts.
        Bill("JZBF", LastNamed(FirstNamed(root_, "ConstructionTable"), "ConstrucTable"), "ConstrucTable",
             "ConstrucTitle", "ConstructNorm");
        Bill("JDBF", LastNamed(FirstNamed(root_, "ConstructionTable"), "ElectromechanicaTable"),
             "ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalNorm");
        Bill("JSBF", LastNamed(FirstNamed(root_, "ConstructionTable"), "MetalTable"), "MetalTable", "MetalTitle",
             "MetalNorm");
        Bill("CSXM", FirstNamed(root_, "MeasureProjectTable"), "MeasureProjectTable", "MeasureProjectTitle",
             "MeasureProjectNorm");
        // Each column is given as "Column:conv", or "Column=Attribute:conv" where the two names
        // differ; Value interprets it. The order of the list is the order in the printed line.
        Levelled("QTXM", "OtherProjectTable",
                 {"OrdCode:T", "Name:T", "Unit:T", "Quantity:T", "Price:N", "Total:N", "Remark:T", "Variable:T"});
        Levelled("LXXM", "SporadicWorkProjectTable",
                 {"OrdCode:T", "Name:T", "Spe:T", "Unit:T", "Quantity:T", "Price:N", "Total:N", "Remark:T",
                  "Variable:T"});
        Levelled("GCHZ", "CostTable", {"OrdCode:T", "Name:T", "Unit:T", "Total:N", "Remark:T", "Variable:T"});
        // "OrdCode:#" is handled by Flat, not Value: it prints a running number in place of the
        // attribute. The third argument names the field by which host rows are matched.
        Flat("ZYCL", Resource("PrimaryMaterialTable"), "Code",
             {"OrdCode:#", "Code:T", "Name:T", "Spe:T", "Unit:T", "Quantity:N", "Price:N", "LimitedPrice:N",
              "MaterialsBC:N", "TC:T", "Remark:T"});
        // An empty key means that no host row is looked up, so each row of this table is NEW.
        Flat("CJHZ", Resource("ResourceSumTable"), "",
             {"OrdCode:T", "Code:T", "Name:T", "Spe:T", "Unit:T", "Quantity:D", "Price:D", "LimitedPrice:D",
              "MaterialsBC:D", "TC:T", "Remark:T", "ResourceType:I", "ResourceMark:B"});
        // The YSPrice column is read from the attribute Price. Build also writes an attribute
        // named YSPrice, so reading the wrong one shows up as a difference.
        Flat("JGCL", Resource("BiddingMaterialTable"), "Name",
             {"OrdCode:#", "Code:T", "Name:T", "Spe:T", "Unit:T", "Quantity:N", "SupplyPrice:N", "YSPrice=Price:N",
              "SupplyCondition=SupplyConditions:T", "TC:T", "Remark:T"});
        Flat("JGJX", Resource("BiddingMachineTable"), "Name",
             {"OrdCode:#", "Code:T", "Name:T", "Spe:T", "Unit:T", "Quantity:N", "Price:N", "LimitedPrice:N",
              "Remark:T"});
        Flat("PHB", Group("ConcreteTable", "ConcreteList"), "",
             {"OrdCode:T", "Code:T", "ConcreteStrength:T", "CementStrength:T", "Grading:T", "WaterCementRatio:T",
              "Cement:D", "Sand:D", "Pebble:D", "Water:D", "Admixture:D", "Additive:D", "Price:D", "ConcreteBC:D",
              "Remark:T"});
        Flat("PHB_CL", Group("ConcreteTable", "ConcreteMaterial"), "",
             {"Code:T", "Unit:T", "LimitedPrice:N", "MaterialsBC:N"});
        Flat("JXTB", Group("ConstructionMachineryTable", "ConstructionMachineryList"), "",
             {"OrdCode:T", "Code:T", "Name:T", "Spe:T", "FirstKindCost:N", "Labour:N", "Gasoline:N", "Diesel:N",
              "Electricity:N", "Wind:N", "Water:N", "Coal:N", "Firewood:N", "SecondKindCost:N", "Total:N",
              "MachineBC:N", "Remark:T"});
        Flat("JXTB_CL", Group("ConstructionMachineryTable", "CMMPU"), "", {"Code:T", "Unit:T", "LimitedPrice:N"});
        const std::vector<std::string> price = {"Code:T", "Name:T", "Unit:T", "Fomulas=Formulas:T", "Total:D",
                                                "Remark:T"};
        Flat("FDJ", Group("EWWBBTable", "WindPriceTable"), "", price);
        Flat("SDJ", Group("EWWBBTable", "WaterPriceTable"), "", price);
        Flat("DDJ", Group("EWWBBTable", "ElectrovalenceTable"), "", price);
        Flat("SSL", Group("EWWBBTable", "BallastPriceTable"), "",
             {"Code:T", "Name:T", "Unit:T", "Fomulas=Formulas:T", "Price:N", "Ratio:N", "Total:N", "Remark:T"});
        Flat("SSLGX", Group("EWWBBTable", "BallastListTable"), "",
             {"Code:T", "Name:T", "Fomulas=Formulas:T", "Price:N"});

        // Rows are created table by table only in part: a bill row is followed at once by its
        // _DEHL and _DEQF rows. Sorting groups them by position in TempTables, then by creation
        // order. Handles are unique, so there are no ties.
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
            return a.table != b.table ? a.table < b.table : a.handle < b.handle;
        });
        std::vector<std::string> out;
        for (const Row& r : rows_) out.push_back(r.line);
        return out;
    }

private:
    // A host row of the kind with this key that is not taken yet, else "NEW".
    std::string Match(const std::string& kind, const std::string& keyField, const std::string& key) {
        // An empty key never matches, although Build also gives the host rows with empty keys.
        if (key.empty()) return "NEW";
        const std::vector<HostRow>& rows = HostRows(kind);
        for (size_t i = 0; i < rows.size(); ++i) {
            std::map<std::string, std::string> f = Texts(rows[i]);
            // Each host row is given out once, in host order. With host keys K1, K2, K1, three
            // file rows keyed K1 get host row 0, host row 2 and then NEW. The comparison is
            // case-sensitive, so k1 does not find K1.
            if (f[keyField] == key && !used_[kind].count(i)) {
                used_[kind].insert(i);
                return f["UID"];
            }
        }
        return "NEW";
    }

    // The host's rows of a kind; the tests give them texts only.
    const std::vector<HostRow>& HostRows(const std::string& kind) const {
        // The empty vector is static so that a reference to it can be returned for a kind the host
        // lacks.
        static const std::vector<HostRow> none;
        auto it = host_.tables.find(kind);
        return it == host_.tables.end() ? none : it->second;
    }
    static std::map<std::string, std::string> Texts(const HostRow& row) {
        std::map<std::string, std::string> f;
        // std::get throws if a value holds anything but a string, so host rows used here must be
        // all text. If a name occurs twice, emplace keeps the first value.
        for (const auto& [name, value] : row) f.emplace(name, std::get<std::string>(value));
        return f;
    }

    // Prints "table handle parent uid |values". A parent of 0 marks a row without a parent; only
    // the rows made by Norm pass another value.
    void Write(const std::string& table, int pHandle, const std::string& uid, const std::string& values) {
        int index = 0;
        // The position in TempTables becomes the sort key. A name that is not found would get the
        // position after the last table and sort to the end.
        for (const TableSchema& t : TempTables()) {
            if (table == t.name) break;
            ++index;
        }
        // One counter serves all tables, so handles start at 1 and do not restart per table. Bill
        // rows pass theirs on to their norm rows.
        int h = ++handle_;
        rows_.push_back({index, h, table + " " + FormatInt(h) + " " + FormatInt(pHandle) + " " + uid + " |" + values});
    }

    // "Column[=Attribute]:conv" -> " Column=value;"
    static std::string Value(pugi::xml_node e, const std::string& source) {
        // For "Fomulas=Formulas:T" the colon is at 16 and the equals sign at 7, giving column
        // Fomulas, attribute Formulas and conversion T. Without an equals sign the column and the
        // attribute share one name.
        size_t colon = source.rfind(':');
        std::string names = source.substr(0, colon), conv = source.substr(colon + 1);
        size_t eq = names.find('=');
        std::string column = names.substr(0, eq), attr = eq == std::string::npos ? names : names.substr(eq + 1);
        std::optional<std::string> a = Attr(e, attr);
        std::string t = a.value_or(""), v;
        if (conv == "T") v = Quote(t);
        else if (conv == "N" || conv == "D") v = NumberOrNull(t);
        else if (conv == "I") v = t.empty() ? "NULL" : FormatInt(static_cast<int>(std::nearbyint(*ParseNumber(t))));
        else if (conv == "B") {
            // An absent attribute is false. "true" and "false" count in any case, so TRUE is true;
            // other text is true only if it parses to a non-zero number, which makes "1" true and
            // "0" and "x" false.
            bool b = false;
            if (a) {
                std::string l = t;
                for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (l == "true") b = true;
                else if (l != "false") b = ParseNumber(t).value_or(0) != 0;
            }
            v = b ? "true" : "false";
        }
        return " " + column + "=" + v + ";";
    }

    pugi::xml_node Resource(const char* name) { return LastNamed(FirstNamed(root_, "ResourceTable"), name); }
    pugi::xml_node Group(const char* group, const char* name) {
        // The last matching list across all groups of that name wins, not the list of the last
        // group. If a second ConcreteTable has no ConcreteList, the one from the first group stays
        // in effect.
        pugi::xml_node found;
        for (pugi::xml_node g : Elements(FirstNamed(root_, "ResourceTable")))
            if (std::string(g.name()) == group)
                for (pugi::xml_node c : Elements(g))
                    if (std::string(c.name()) == name) found = c;
        return found;
    }

    // Writes three kinds of rows in this order: one per basic information element, at most one
    // carrying the cost total, and exactly one for the serial number.
    void Jbxx() {
        for (pugi::xml_node e : Elements(FirstNamed(root_, "BasicInforTable"))) {
            std::string uid = Match("JBXX", "Variable", AttrText(e, "Variable"));
            std::string v;
            // An element without a host match still takes a row and a handle, but all six columns
            // are blank, including its own Variable.
            for (const char* c : {"OrdCode", "Name", "Unit", "Content", "Remark", "Variable"})
                v += std::string(" ") + c + "=" + Quote(uid == "NEW" ? "" : AttrText(e, c)) + ";";
            Write("JBXX", 0, uid, v);
        }
        // This lookup ignores used_, so a host row already matched by the loop above can appear a
        // second time with the same UID. Its own texts are kept and only Content is replaced by
        // the total.
        for (const HostRow& r : HostRows("JBXX")) {
            std::map<std::string, std::string> f = Texts(r);
            if (f["Variable"] != "YSST_GCHZ_HJ") continue;
            for (pugi::xml_node e : Elements(FirstNamed(root_, "CostTable"))) {
                if (AttrText(e, "Variable") != "YSST_GCHZ_HJ") continue;
                std::string total = AttrText(e, "Total");
                // A total that is not a number becomes empty. Otherwise the text is kept as
                // written and not reformatted.
                if (!ParseNumber(total)) total.clear();
                Write("JBXX", 0, f["UID"],
                      " OrdCode=" + Quote(f["OrdCode"]) + "; Name=" + Quote(f["Name"]) + "; Unit=" + Quote(f["Unit"]) +
                          "; Content=" + Quote(total) + "; Remark=" + Quote(f["Remark"]) +
                          "; Variable=" + Quote(f["Variable"]) + ";");
                // Only the first cost element with this Variable counts, and only direct children
                // of CostTable are looked at.
                break;
            }
            // Only the first host row with this Variable is considered, even when the cost table
            // supplied no total for it.
            break;
        }
        // These defaults stand when there is no AttributeTable or it holds no element: the row is
        // still written, with NEW and an empty serial number.
        std::string uid = "NEW", serial;
        std::vector<pugi::xml_node> attrs = Elements(FirstNamed(root_, "AttributeTable"));
        if (!attrs.empty()) {
            if (auto g = Attr(attrs[0], "Guid")) {
                // Accepted form: 38 characters, braces at 0 and 37, hyphens at 9, 14, 19 and 24,
                // and hexadecimal digits at all other positions.
                bool ok = g->size() == 38 && (*g)[0] == '{' && (*g)[37] == '}';
                for (size_t i = 1; ok && i < 37; ++i)
                    ok = (i == 9 || i == 14 || i == 19 || i == 24) ? (*g)[i] == '-' : std::isxdigit((*g)[i]) != 0;
                // Three outcomes: no Guid attribute keeps NEW, a malformed or empty one gives
                // NULL, and a well-formed one is used in upper case, so ...00ff} becomes ...00FF}.
                uid = "NULL";
                if (ok) {
                    uid = *g;
                    for (char& c : uid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
            }
            serial = AttrText(attrs[0], "SerialNumber");
        }
        Write("JBXX", 0, uid,
              " OrdCode=''; Name='预算软件锁号'; Unit=''; Content=" + Quote(serial) +
                  "; Remark=''; Variable='YSSoftCode';");
    }

    // Writes one row for every element whatever its name, then its norm rows, then its children,
    // so handles follow document order. Children are written with parent 0 too; nesting shows only
    // in the Type of titles.
    void BillRow(const std::string& table, pugi::xml_node e, const char* container, const char* title,
                 const char* norm) {
        std::string type = AttrText(e, "Type");
        if (std::string(e.name()) == title) {
            int depth = 1;
            // Counts the levels up to the nearest ancestor named like the container. A title
            // directly inside it gets 1, a title inside that title 2. BillTree also nests elements
            // named like the container, and the count restarts below those.
            for (pugi::xml_node p = e.parent(); std::string(p.name()) != container; p = p.parent()) ++depth;
            type = FormatInt(depth);
        }
        std::string uid = Match(table, "Variable", AttrText(e, "Variable"));
        std::string v = Value(e, "OrdCode:T") + Value(e, "Code:T") + " Type=" + Quote(type) + ";";
        for (const char* s : {"Name:T", "Attr:T", "Unit:T", "Ratio:N", "Fomulas=Formulas:T", "Quantity:N", "Rate:N",
                              "Total:N", "EquipmentRate:N", "EquipmentTotal:N"})
            v += Value(e, s);
        // RateClass is a number stored in an Int column: rounded half to even.
        auto rc = ParseNumber(AttrText(e, "RateClass"));
        // In the default rounding mode 1.5 and 2.5 both give 2. Text that is not a number gives
        // NULL, not 0.
        v += " RateClass=" + (rc ? FormatInt(static_cast<int>(std::nearbyint(*rc))) : std::string("NULL")) + ";";
        // The host setting changes only the attributes that feed Labor and Machine; the column
        // names stay. Build writes both sets, so a mix-up is visible.
        v += Value(e, hasBRate_ ? "Labor=BRate:N" : "Labor:N");
        v += Value(e, hasBRate_ ? "Machine=BequipmentRate:N" : "Machine:N");
        for (const char* s : {"Material:N", "Other:N", "Measures:N", "Overhead:N", "Fees:N", "Profit:N",
                              "LaborReserve:N", "Materialreserve:N", "Taxes:N", "RatePrivilege:N", "Remark:T",
                              "Variable:T"})
            v += Value(e, s);
        // Any non-zero integer counts as set, so "-1" is true. Absent, empty or unparseable text
        // falls back to 0 and is false.
        v += std::string(" Mainflag=") + (IntOr(AttrText(e, "Mainflag"), 0) != "0" ? "true" : "false") + ";";
        v += Value(e, "RateGroup:T") + " DEID=" + IntOr(AttrText(e, "DEID"), 0) + ";" + Value(e, "TechnicalTerm:T");
        Write(table, 0, uid, v);
        // The handle must be saved right after Write, because the norm rows and children advance
        // the counter.
        int h = handle_;
        if (std::string(e.name()) == norm) Norm(table, IntOr(AttrText(e, "DEID"), 0), h);
        for (pugi::xml_node c : Elements(e)) BillRow(table, c, container, title, norm);
    }

    // Writes the resource and rate rows of one norm beneath the bill row with handle h. An absent
    // or unparseable DEID is 0 on both sides, so such a bill row does match a norm entry that is
    // equally without a valid DEID.
    void Norm(const std::string& table, const std::string& deid, int h) {
        pugi::xml_node entry;
        // There is no break, so the last entry with this DEID wins. When none matches, entry stays
        // null and no rows are written.
        for (pugi::xml_node n : Elements(FirstNamed(root_, "NormTable")))
            if (IntOr(AttrText(n, "DEID"), 0) == deid) entry = n;
        for (pugi::xml_node c : Elements(entry)) {
            if (std::string(c.name()) == "NormResourceItem") {
                pugi::xml_node res;
                for (pugi::xml_node r : Elements(Resource("ResourceSumTable")))
                    if (AttrText(r, "Code") == AttrText(c, "Code")) {
                        // Here the first resource with the code wins, the opposite of the norm
                        // lookup above. Codes are compared with case, and an item without a Code
                        // matches a resource without one.
                        res = r;
                        break;
                    }
                // In these rows the prices fall back to 0 rather than NULL when missing or
                // unparseable.
                auto f0 = [](const std::string& t) { return FormatNumber(ParseNumber(t).value_or(0)); };
                std::string limited = res ? f0(AttrText(res, "LimitedPrice")) : "0";
                // The item's own LimitedPrice wins as soon as the attribute exists. With 7 on the
                // resource, an item saying 3.5 gives 3.5, an empty attribute gives 0, and no
                // attribute gives 7.
                if (auto l = Attr(c, "LimitedPrice")) limited = f0(*l);
                // Code, Quantity and Remark come from the norm item, the descriptive columns and
                // Price from the resource. ResourceType is printed as quoted text here, while CJHZ
                // prints it as an integer.
                Write(table + "_DEHL", h, "NEW",
                      " OrdCode=" + Quote(res ? AttrText(res, "OrdCode") : "") + ";" + Value(c, "Code:T") +
                          " Name=" + Quote(res ? AttrText(res, "Name") : "") +
                          "; Spe=" + Quote(res ? AttrText(res, "Spe") : "") +
                          "; Unit=" + Quote(res ? AttrText(res, "Unit") : "") + ";" + Value(c, "Quantity:N") +
                          " Price=" + (res ? f0(AttrText(res, "Price")) : "0") + "; LimitedPrice=" + limited + ";" +
                          Value(c, "Remark:T") + " ResourceType=" + Quote(res ? AttrText(res, "ResourceType") : "") +
                          ";");
            } else if (std::string(c.name()) == "NormRateItem") {
                std::string v;
                for (const char* s : {"OrdCode:T", "Name:T", "Unit:T", "Rate:N", "Total:N", "Remark:T", "Formula:T"})
                    v += Value(c, s);
                Write(table + "_DEQF", h, "NEW", v + " FeeID=" + IntOr(AttrText(c, "FeeID"), 0) + ";");
            }
        }
    }

    void Bill(const std::string& table, pugi::xml_node container, const char* containerName, const char* title,
              const char* norm) {
        // The container itself gets no row; the recursion starts at its children.
        for (pugi::xml_node e : Elements(container)) BillRow(table, e, containerName, title, norm);
    }

    void LevelRow(const std::string& table, pugi::xml_node e, int depth, const std::vector<std::string>& cols) {
        // LXXM rows are never matched to host rows; the other levelled tables match by Name.
        std::string uid = table == "LXXM" ? "NEW" : Match(table, "Name", AttrText(e, "Name"));
        std::string v;
        for (const std::string& c : cols) v += Value(e, c);
        std::optional<std::string> level = Attr(e, "Level");
        // Without a Level attribute the nesting depth is used, counted from 0. A Level that is
        // present but not an integer gives -1 in LXXM and 0 elsewhere, whatever the depth.
        v += " iLevel=" + (level ? IntOr(*level, table == "LXXM" ? -1 : 0) : FormatInt(depth)) + ";";
        Write(table, 0, uid, v);
        for (pugi::xml_node c : Elements(e)) LevelRow(table, c, depth + 1, cols);
    }

    void Levelled(const std::string& table, const char* container, const std::vector<std::string>& cols) {
        for (pugi::xml_node e : Elements(FirstNamed(root_, container))) LevelRow(table, e, 0, cols);
    }

    void Flat(const std::string& table, pugi::xml_node container, const std::string& key,
              const std::vector<std::string>& cols) {
        // Counts the elements from 1 for "OrdCode:#" columns, so an OrdCode written in the file,
        // such as the "9" from Build, is ignored there.
        int n = 0;
        for (pugi::xml_node e : Elements(container)) {
            ++n;
            std::string uid = key.empty() ? "NEW" : Match(table, key, AttrText(e, key));
            std::string v;
            for (const std::string& c : cols)
                v += c == "OrdCode:#" ? " OrdCode=" + Quote(FormatInt(n)) + ";" : Value(e, c);
            Write(table, 0, uid, v);
        }
    }

    pugi::xml_node root_;
    const FakeHost& host_;
    bool hasBRate_;
    int handle_ = 0;
    std::vector<Row> rows_;
    // For each kind, the indexes of the host rows that Match has already given out.
    std::map<std::string, std::set<size_t>> used_;
};

// ---------------------------------------------------------------------------------
// Random files

class RandomFile {
public:
    // All choices are plain remainders of mt19937 output, which the standard fixes, so a seed
    // names the same file everywhere. Adding or removing one draw changes everything generated
    // after it for that seed.
    explicit RandomFile(unsigned seed) : rng_(seed) {}

    std::string Pick(const std::vector<std::string>& v) { return v[rng_() % v.size()]; }
    bool Chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }

    // Attributes from (name, vocabulary) pairs; "~" in a vocabulary means absent.
    // Sometimes the name is written in lower case.
    Attrs Make(const std::vector<std::pair<std::string, std::vector<std::string>>>& vocabularies) {
        Attrs a;
        for (const auto& [name, vocab] : vocabularies) {
            std::string v = Pick(vocab);
            // Absent is skipped before the lower-case draw, so an absent attribute costs one draw
            // and a present one two.
            if (v == "~") continue;
            std::string n = name;
            if (Chance(10))
                for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            a.emplace_back(n, v);
        }
        return a;
    }

    // Few values, so duplicates are frequent. "k1" differs from "K1" only in case and must not
    // match it.
    const std::vector<std::string> keys{"~", "", "K1", "K2", "k1", "K3"};
    const std::vector<std::string> nums{"~", "", "1.5", "x", "-3", "2.5", "1e2"};
    // Leaves out text that is no number. The D columns that Build fills draw from this list.
    const std::vector<std::string> cleanNums{"~", "", "7", "0.25"};
    // Covers a character that must survive the GBK conversion, one that XML has to escape, and a
    // quote inside the quoted output.
    const std::vector<std::string> texts{"~", "", "甲", "a&b", "x'y"};
    // "x", empty and absent all mean DEID 0, and " 2 " probes how surrounding blanks are read.
    const std::vector<std::string> deids{"~", "", "1", "2", "x", " 2 "};
    const std::vector<std::string> codes{"~", "", "C1", "C2", "c1"};

    // The budget is shared by the whole recursion and bounds the size of the tree. An element is
    // charged only after its subtree, so the count can slightly exceed the budget: starting at 1,
    // a parent may still write one child, and the budget ends at -1.
    void BillTree(XmlBuilder& b, const std::string& container, const std::string& title, const std::string& list,
                  const std::string& norm, int depth, int& budget) {
        int n = 1 + static_cast<int>(rng_() % 3);
        for (int i = 0; i < n && budget > 0; ++i, --budget) {
            // Titles and norms are listed twice to make them more likely. "Other" and the
            // container's own name check that unexpected elements still get a row and that the
            // title depth restarts.
            std::string name = Pick({title, title, list, norm, norm, "Other", container});
            Attrs a = Make({{"Variable", keys}, {"Type", texts}, {"Name", texts}, {"Quantity", nums},
                            {"RateClass", nums}, {"Labor", nums}, {"BRate", nums}, {"Machine", nums},
                            {"BequipmentRate", nums}, {"Formulas", texts}, {"Fomulas", texts},
                            {"Mainflag", {"~", "", "1", "0", "-1", "x"}}, {"DEID", deids}, {"Total", nums}});
            // Elements at depth 4 are always leaves, so a tree is at most five levels deep.
            if (depth < 4 && Chance(40)) {
                b.Open(name, a);
                BillTree(b, container, title, list, norm, depth + 1, budget);
                b.Close();
            } else {
                b.Leaf(name, a);
            }
        }
    }

    void LevelTree(XmlBuilder& b, const std::string& element, int depth, int& budget) {
        int n = 1 + static_cast<int>(rng_() % 3);
        for (int i = 0; i < n && budget > 0; ++i, --budget) {
            // Name is the matching key here, so it draws from the key list. Level covers absent,
            // empty, unparseable and valid, one for each way iLevel is derived.
            Attrs a = Make({{"Name", keys}, {"Level", {"~", "", "x", "2"}}, {"Total", nums}, {"Price", nums},
                            {"Quantity", texts}, {"Variable", keys}, {"Code", keys}});
            if (depth < 3 && Chance(40)) {
                b.Open(element, a);
                LevelTree(b, element, depth + 1, budget);
                b.Close();
            } else {
                b.Leaf(element, a);
            }
        }
    }

    void Rows(XmlBuilder& b, const std::string& container, const std::string& element,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& vocabularies) {
        // Sometimes the container is missing altogether, which differs from the container with no
        // rows that n = 0 produces below.
        if (Chance(10)) return;
        b.Open(container);
        int n = static_cast<int>(rng_() % 4);
        for (int i = 0; i < n; ++i) b.Leaf(element, Make(vocabularies));
        b.Close();
    }

    // Fills the host with rows and returns the file as UTF-8. Both come from the same generator
    // and share the small key lists, so matches, duplicates and misses all occur.
    std::string Build(FakeHost& host) {
        int uid = 0;
        for (const char* kind : {"JBXX", "JZBF", "JDBF", "JSBF", "CSXM", "QTXM", "GCHZ", "ZYCL", "JGCL", "JGJX"}) {
            // The key field must be the one Reference matches this kind by; otherwise no host row
            // would ever be found.
            std::string key = std::string(kind) == "ZYCL" ? "Code"
                              : (std::string(kind) == "QTXM" || std::string(kind) == "GCHZ" ||
                                 std::string(kind) == "JGCL" || std::string(kind) == "JGJX")
                                  ? "Name"
                                  : "Variable";
            int n = static_cast<int>(rng_() % 5);
            for (int i = 0; i < n; ++i) {
                // K1 is listed twice so that duplicate host keys are common and the rule of giving
                // out each row once is exercised.
                std::string k = Pick({"", "K1", "K2", "K1", "K3"});
                if (std::string(kind) == "JBXX" && Chance(30)) k = "YSST_GCHZ_HJ";
                HostRow row{{"UID", HostUid(++uid)}, {key, k}};
                // A distinct name for each row shows which of several duplicates was used. It is
                // left out where Name is already the key.
                if (key != "Name") row.emplace_back("Name", "host" + FormatInt(uid));
                host.tables[kind].push_back(row);
            }
        }

        XmlBuilder b;
        b.Open("Project");
        if (Chance(80)) {
            b.Open("AttributeTable");
            // The comment precedes the element that carries the Guid, so the first element has to
            // be taken, not the first node.
            if (Chance(30)) b.Raw("<!-- note -->\r\n");
            b.Leaf("Soft", Make({{"Guid", {"~", "", "bad", "{0000abcd-0000-0000-0000-0000000000ff}"}},
                                 {"SerialNumber", texts}}));
            b.Close();
        }
        Rows(b, "BasicInforTable", "BasicInforItem",
             {{"Variable", {"~", "", "K1", "K2", "YSST_GCHZ_HJ"}}, {"Name", texts}, {"Content", texts}});
        b.Open("ConstructionTable");
        struct F {
            const char *c, *t, *l, *n;
        };
        for (F f : {F{"ConstrucTable", "ConstrucTitle", "ConstructList", "ConstructNorm"},
                    F{"ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalList",
                      "ElectromechanicalNorm"},
                    F{"MetalTable", "MetalTitle", "MetalList", "MetalNorm"}}) {
            // A second container of the same name tests that the last one wins.
            int reps = Chance(20) ? 2 : 1;
            for (int r = 0; r < reps; ++r) {
                int budget = 12;
                b.Open(f.c);
                BillTree(b, f.c, f.t, f.l, f.n, 0, budget);
                b.Close();
            }
        }
        b.Close();
        {
            int budget = 10;
            b.Open("MeasureProjectTable");
            BillTree(b, "MeasureProjectTable", "MeasureProjectTitle", "MeasureProjectList", "MeasureProjectNorm", 0,
                     budget);
            b.Close();
        }
        for (auto [c, e] : {std::pair{"OtherProjectTable", "OtherProjectsItem"},
                            std::pair{"SporadicWorkProjectTable", "SporadicWorkProjectTitle"},
                            std::pair{"CostTable", "CostItem"}}) {
            int budget = 8;
            b.Open(c);
            // Placed directly under CostTable because Jbxx searches only there. LevelTree never
            // produces this Variable, so this is the sole source of the total.
            if (std::string(c) == "CostTable" && Chance(60))
                b.Leaf("CostItem", Make({{"Variable", {"YSST_GCHZ_HJ"}}, {"Total", {"1234.5", "1,5", ""}}}));
            LevelTree(b, e, 0, budget);
            b.Close();
        }
        b.Open("ResourceTable");
        Rows(b, "PrimaryMaterialTable", "PrimaryMaterialsItem",
             {{"Code", keys}, {"Name", texts}, {"OrdCode", {"~", "9"}}, {"Price", nums}, {"MaterialsBC", nums}});
        Rows(b, "ResourceSumTable", "ResourceSumItem",
             {{"Code", codes}, {"Name", texts}, {"OrdCode", texts}, {"Price", cleanNums},
              {"LimitedPrice", cleanNums}, {"ResourceType", {"~", "", "1", "3"}},
              {"ResourceMark", {"~", "1", "0", "true", "TRUE", "x"}}});
        Rows(b, "BiddingMaterialTable", "BiddingMaterialsItem",
             {{"Name", keys}, {"Price", nums}, {"YSPrice", nums}, {"SupplyConditions", texts},
              {"SupplyCondition", texts}});
        Rows(b, "BiddingMachineTable", "BiddingMachineItem", {{"Name", keys}, {"LimitedPrice", nums}});
        // The bound is drawn again at each test. The first pass always runs, the second in 30
        // percent of cases, and a third never, as the bound is at most 2.
        for (int g = 0; g < (Chance(30) ? 2 : 1); ++g) {
            b.Open("ConcreteTable");
            Rows(b, "ConcreteList", "ConcreteListItem",
                 {{"Code", texts}, {"Cement", cleanNums}, {"Admixture", cleanNums}, {"Price", cleanNums}});
            Rows(b, "ConcreteMaterial", "M", {{"Code", texts}, {"LimitedPrice", nums}});
            b.Close();
            b.Open("ConstructionMachineryTable");
            Rows(b, "ConstructionMachineryList", "ConstructionMachineryListItem",
                 {{"Code", texts}, {"Labour", nums}, {"Total", nums}});
            Rows(b, "CMMPU", "M", {{"Code", texts}, {"LimitedPrice", nums}});
            b.Close();
            b.Open("EWWBBTable");
            for (const char* t : {"WindPriceTable", "WaterPriceTable", "ElectrovalenceTable"})
                Rows(b, t, "P", {{"Code", texts}, {"Formulas", texts}, {"Fomulas", texts}, {"Total", cleanNums}});
            Rows(b, "BallastPriceTable", "P", {{"Code", texts}, {"Ratio", nums}, {"Total", nums}});
            Rows(b, "BallastListTable", "P", {{"Code", texts}, {"Formulas", texts}, {"Price", nums}});
            b.Close();
        }
        b.Close();
        b.Open("NormTable");
        // Six entries share the three possible DEID values 0, 1 and 2, so duplicates are certain
        // and the rule that the last entry wins is always in play.
        for (int i = 0; i < 6; ++i) {
            b.Open("Norm", Make({{"DEID", deids}}));
            int n = static_cast<int>(rng_() % 4);
            for (int j = 0; j < n; ++j) {
                // Junk must produce no row, since Norm handles only the two other names.
                std::string name = Pick({"NormResourceItem", "NormResourceItem", "NormRateItem", "Junk"});
                b.Leaf(name, Make({{"Code", codes}, {"Quantity", nums}, {"LimitedPrice", {"~", "", "3.5", "x"}},
                                   {"Remark", texts}, {"Formula", texts}, {"FeeID", {"~", "4", "x"}},
                                   {"Rate", nums}}));
            }
            b.Close();
        }
        b.Close();
        b.Close();
        return b.Utf8();
    }

private:
    std::mt19937 rng_;
};

TEST(ImportOracle, RandomFilesMatchTheReference) {
    // Each seed gets a fresh host and generator, so any failing seed can be run alone. The trace
    // names it in the failure message.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + FormatInt(seed));
        FakeHost host;
        RandomFile gen(seed);
        std::string utf8 = gen.Build(host);
        // Odd and even seeds take turns, so both sources of Labor and Machine are covered.
        bool hasBRate = seed % 2 == 0;

        pugi::xml_document doc;
        // The document has to stay alive while Reference runs, because pugi nodes are only handles
        // into it. parse_default drops comments from this tree.
        ASSERT_TRUE(doc.load_string(utf8.c_str(), pugi::parse_default | pugi::parse_declaration));
        std::vector<std::string> expected = Reference(doc.document_element(), host, hasBRate).Run();

        // The import receives the same content as GBK bytes and the same host, so a difference
        // comes from the reading and not from the input.
        ImportResult got = RunImport(Utf8ToGbk(utf8), host, hasBRate);
        ASSERT_TRUE(got.ok) << got.error;
        // The sizes must agree before the loop indexes both lists. The loop then stops at the
        // first differing row.
        ASSERT_EQ(expected.size(), got.rows.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(expected[i], got.rows[i]) << "row " << i;
        // Reference prints only NEW for a new row, so the row comparison cannot see the generated
        // UIDs. Their uniqueness is checked here.
        std::set<std::string> distinct(got.newUids.begin(), got.newUids.end());
        EXPECT_EQ(distinct.size(), got.newUids.size());
    }
}

}  // namespace
}  // namespace tovk::import_testing
