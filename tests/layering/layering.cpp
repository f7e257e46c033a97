#include "tests/layering/layering.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace tovk::layering {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTests = "tests/";
constexpr std::string_view kTestSupport = "tests/support";
constexpr std::string_view kTestSupportQt = "tests/support/qt";

bool IsTestFolder(const std::string& folder) { return folder.starts_with(kTests); }

std::string Display(const std::string& folder) { return folder.empty() ? "(source root)" : folder + "/"; }

}  // namespace

LayerTable LayerTable::Parse(std::istream& in, std::vector<std::string>& errors) {
    LayerTable table;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::vector<std::string> row;
        for (std::string w; words >> w;) {
            while (w.size() > 1 && w.back() == '/') w.pop_back();
            row.push_back(w);
        }
        if (row.empty()) continue;
        const std::string where = "layers.txt:" + std::to_string(number) + ": ";
        if (row.size() < 2 || (row[1] != "qt" && row[1] != "no-qt")) {
            errors.push_back(where + "expected <folder> qt|no-qt <folders it may include...>");
            continue;
        }
        if (table.rows_.count(row[0])) {
            errors.push_back(where + "second row for " + Display(row[0]));
            continue;
        }
        Layer& layer = table.rows_[row[0]];
        layer.qt = row[1] == "qt";
        layer.allows.assign(row.begin() + 2, row.end());
    }
    table.AddTestRows();
    table.Resolve(errors);
    return table;
}

// Every folder outside tests/ has a test folder tests/<folder> that may include the
// folder it tests and the test support (its Qt part where the folder is Qt), unless
// the table gives that test folder a row of its own.
void LayerTable::AddTestRows() {
    std::vector<std::pair<std::string, Layer>> added;
    for (const auto& [folder, layer] : rows_) {
        if (IsTestFolder(folder)) continue;
        const std::string test = std::string(kTests) + folder;
        if (rows_.count(test)) continue;
        Layer t;
        t.qt = layer.qt;
        t.allows = {folder, std::string(kTestSupport)};
        if (layer.qt) t.allows.emplace_back(kTestSupportQt);
        added.emplace_back(test, std::move(t));
    }
    rows_.insert(added.begin(), added.end());
}

// A folder reaches the folders of its row and, through every library folder among
// them, what that folder reaches: dependencies point down, so what a folder may use
// its users may use too. Test folders pass nothing on: a test of data/base that
// includes the test support may not include data/ because the support does.
void LayerTable::Resolve(std::vector<std::string>& errors) {
    enum class State { Open, Done };
    std::map<std::string, State> state;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        auto [it, fresh] = state.try_emplace(folder, State::Open);
        if (!fresh) {
            if (it->second == State::Open) errors.push_back("layers.txt: the rows of " + Display(folder) + " form a cycle");
            return;
        }
        std::set<std::string>& reach = reach_[folder];
        reach.insert(folder);
        for (const std::string& to : rows_.at(folder).allows) {
            if (!rows_.count(to)) {
                errors.push_back("layers.txt: " + Display(folder) + " lists " + Display(to) + ", which has no row");
                continue;
            }
            reach.insert(to);
            if (IsTestFolder(to)) continue;
            visit(to);
            const std::set<std::string>& below = reach_[to];
            reach.insert(below.begin(), below.end());
        }
        it = state.find(folder);
        it->second = State::Done;
    };
    for (const auto& row : rows_) visit(row.first);
}

bool LayerTable::Has(const std::string& folder) const { return rows_.count(folder) != 0; }

bool LayerTable::Qt(const std::string& folder) const {
    auto it = rows_.find(folder);
    return it != rows_.end() && it->second.qt;
}

bool LayerTable::Allows(const std::string& from, const std::string& to) const {
    if (from == to) return true;
    auto it = reach_.find(from);
    return it != reach_.end() && it->second.count(to) != 0;
}

std::string Format(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + ": " + v.message;
}

namespace {

bool IsSource(const fs::path& p) {
    static const std::set<std::string> kExtensions = {".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp",
                                                      ".c", ".cc", ".cpp", ".cxx"};
    return kExtensions.count(p.extension().string()) != 0;
}

// Build folders (anything CMake configured, or named build* at the top) and hidden
// folders such as .git hold no sources of the tree.
bool Skipped(const fs::path& dir, const fs::path& root) {
    const std::string name = dir.filename().string();
    if (name.starts_with(".")) return true;
    if (dir.parent_path() == root && name.starts_with("build")) return true;
    std::error_code ec;
    return fs::exists(dir / "CMakeCache.txt", ec);
}

// The part of an #include line between its delimiters, with the opening one:
// "\"data/base/gbk.h" or "<QString". Empty for other lines.
std::string IncludeOf(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return {};
    const char close = line[i] == '"' ? '"' : '>';
    const size_t end = line.find(close, i + 1);
    if (end == std::string::npos) return {};
    return line.substr(i, end - i);
}

bool IsQtHeader(const std::string& name) {
    return name.size() >= 2 && name[0] == 'Q' && std::isalpha(static_cast<unsigned char>(name[1]));
}

bool WrittenFromRoot(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(path))
        if (part == "." || part == "..") return false;
    return true;
}

void CheckFile(const fs::path& root, const fs::path& file, const LayerTable& table, std::vector<Violation>& out) {
    const std::string rel = file.lexically_relative(root).generic_string();
    const std::string from = fs::path(rel).parent_path().generic_string();
    if (!table.Has(from)) {
        out.push_back({rel, 0, "folder " + Display(from) + " has no row in the layering table"});
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string include = IncludeOf(line);
        if (include.empty()) continue;
        const std::string name = include.substr(1);
        if (include[0] == '<') {
            if (IsQtHeader(name) && !table.Qt(from))
                out.push_back({rel, number, Display(from) + " is Qt-free but includes <" + name + ">"});
            continue;
        }
        if (!WrittenFromRoot(name)) {
            out.push_back({rel, number, "\"" + name + "\" is not written from the source root"});
            continue;
        }
        // A header the build configures from <name>.in counts as a file of the tree.
        std::error_code ec;
        if (!fs::is_regular_file(root / name, ec) && !fs::is_regular_file(root / (name + ".in"), ec)) {
            out.push_back({rel, number, "\"" + name + "\" is not a file of the source tree (includes are written from the source root)"});
            continue;
        }
        const std::string to = fs::path(name).parent_path().generic_string();
        if (!table.Allows(from, to))
            out.push_back({rel, number, Display(from) + " may not include " + Display(to) + " (\"" + name + "\")"});
    }
}

}  // namespace

std::vector<Violation> CheckTree(const fs::path& root, const LayerTable& table) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            if (Skipped(it->path(), root)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Violation> out;
    for (const fs::path& f : files) CheckFile(root, f, table, out);
    return out;
}

}  // namespace tovk::layering
