#include "checking/check_config.h"

#include <pugixml.hpp>

#include "checking/text_util.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {

bool TCheckRW::ReadMustRepear(const std::string& text) {
    if (auto v = ParseNumber(text)) return *v != 0;
    return SameAsciiNoCase(text, "true");
}

std::unique_ptr<TCheckRW> TCheckRW::LoadCheckConfig(const std::string& fileName) {
    auto rw = std::make_unique<TCheckRW>();
    if (TrimBlanks(fileName).empty()) return rw;  // an empty document with the root "Config"

    std::string gbk;
    if (!ReadWholeFile(std::filesystem::path(fileName), gbk)) return nullptr;
    std::string utf8;
    if (!GbkToUtf8Checked(gbk, utf8)) return nullptr;
    pugi::xml_document doc;
    // The bytes are UTF-8 now whatever the declaration says; the declaration itself is
    // not kept as a node.
    pugi::xml_parse_result res = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) return nullptr;
    pugi::xml_node root = doc.document_element();
    if (!root) return nullptr;
    for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
        if (el.type() != pugi::node_element) continue;
        rw->AddItem(el.attribute("CheckType").value(), el.attribute("Description").value(),
                    el.attribute("Expression").value(), el.attribute("Name").value(),
                    ReadMustRepear(el.attribute("MustRepear").value()));
    }
    return rw;
}

TCheckConfigItem* TCheckRW::AddItem(const std::string& checkType, const std::string& description,
                                    const std::string& expression, const std::string& name, bool mustRepear) {
    std::string key(TrimBlanks(checkType));
    // The index holds the first item listed under each key, so a later item merges
    // into the one a scan of the list in order would find.
    const auto [first, added] = firstByKey_.try_emplace(UpperCaseAscii(key), items_.size());
    if (!added && checkType != "Expression") {
        TCheckConfigItem& it = *items_[first->second].item;
        it.Description = description;
        it.Expression = expression;
        it.Name = name;
        it.MustRepear = mustRepear;
        return &it;
    }
    items_.push_back({key, std::make_unique<TCheckConfigItem>(checkType, description, expression, name, mustRepear)});
    return items_.back().item.get();
}

TCheckConfigItem* TCheckRW::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)].item.get();
}

}  // namespace tovk
