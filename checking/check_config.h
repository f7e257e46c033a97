#pragma once
// Reader of a check configuration file (CheckConfig.XML): GBK bytes declared
// "gb2312", one check item per child element of the root, its values in attributes.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovk {

// One check item, as configured. CheckType keeps the file's text, blanks included.
struct TCheckConfigItem {
    TCheckConfigItem(std::string checkType, std::string description, std::string expression, std::string name,
                     bool mustRepear)
        : CheckType(std::move(checkType)), Description(std::move(description)),
          Expression(std::move(expression)), MustRepear(mustRepear), Name(std::move(name)) {}

    std::string CheckType;
    std::string Description;
    std::string Expression;
    bool MustRepear;
    std::string Name;
};

class TCheckRW {
public:
    // A reader of the file, or null when it cannot be read or parsed (missing file,
    // invalid GBK, malformed XML). A blank file name gives a reader without items.
    static std::unique_ptr<TCheckRW> LoadCheckConfig(const std::string& fileName);

    // Adds an item under the key CheckType without surrounding blanks. When the key is
    // listed already (ASCII letter case ignored) and CheckType is not exactly
    // "Expression", the listed item takes the new Description, Expression, Name and
    // MustRepear and keeps its CheckType and position; otherwise a new item is appended.
    TCheckConfigItem* AddItem(const std::string& checkType, const std::string& description,
                              const std::string& expression, const std::string& name, bool mustRepear);

    int Count() const { return static_cast<int>(items_.size()); }
    // The item at index (0-based), null out of range.
    TCheckConfigItem* Items(int index) const;

    // Reads a MustRepear text: a number is True when not zero; otherwise "true" and
    // "false" in any letter case; anything else (empty, missing, "yes") is False.
    static bool ReadMustRepear(const std::string& text);

private:
    struct Line {
        std::string key;
        std::unique_ptr<TCheckConfigItem> item;
    };
    std::vector<Line> items_;
    // Key with ASCII letters upper-cased -> index of the first item listed under it.
    std::unordered_map<std::string, size_t> firstByKey_;
};

}  // namespace tovk
