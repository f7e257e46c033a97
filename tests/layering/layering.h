#pragma once
// Which folder of the source tree may include which: the table (layers.txt beside
// this file) read against every #include of every source and header.
#include <filesystem>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tovk::layering {

struct Layer {
    bool qt = false;                 // the folder's files may include Qt
    std::vector<std::string> allows; // folders listed in its row
};

// The table, with what each folder may include resolved: its own row's folders, and
// for every library folder among them what that folder may include in turn.
class LayerTable {
public:
    // Reads the table; a malformed row or a listed folder without a row of its own
    // adds a message to errors.
    static LayerTable Parse(std::istream& in, std::vector<std::string>& errors);

    bool Has(const std::string& folder) const;
    bool Qt(const std::string& folder) const;
    // True when files of `from` may include files of `to` (always within a folder).
    bool Allows(const std::string& from, const std::string& to) const;

private:
    void AddTestRows();
    void Resolve(std::vector<std::string>& errors);

    std::map<std::string, Layer> rows_;
    std::map<std::string, std::set<std::string>> reach_;
};

struct Violation {
    std::string file; // relative to the source root
    int line = 0;     // 0 when the file as a whole is at fault
    std::string message;
};

// "file:line: message", the form compilers and editors read.
std::string Format(const Violation& v);

// Every include of every source and header under root (build folders and .git
// skipped) that the table does not allow.
std::vector<Violation> CheckTree(const std::filesystem::path& root, const LayerTable& table);

}  // namespace tovk::layering
