/*
 * Ties a project's tables to its data file by position: the entry at index i of ProjectTables,
 * tables_ and kSaveTexts means the same table, so the three orders must change together. The
 * constructor makes the lists, and loading and saving hand them to TFileIO as pairs of code and
 * pointer.
 */
#include "data/database.h"

#include <filesystem>

namespace tovk {

namespace {

// Texts of the save progress, by table position.
constexpr const char* kSaveTexts[TYQDataBase::kTableCount] = {
    "正在保存基本信息数据...",   "正在保存费率设置数据...",     "正在保存工程汇总数据...",
    "正在保存其他项目数据...",   "正在保存零星项目数据...",     "正在保存建筑工程数据...",
    "正在保存机电工程数据...",   "正在保存金属工程数据...",     "正在保存措施项目数据...",
    "正在保存主要材料数据...",   "正在保存材机汇总数据...",     "正在保存甲供材料数据...",
    "正在保存甲供机械数据...",   "正在保存配合比数据...",       "正在保存配合比材料数据...",
    "正在保存机械台班数据...",   "正在保存机械台班材料数据...", "正在保存风单价数据...",
    "正在保存水单价数据...",     "正在保存电电价数据...",       "正在保存砂石料单价数据...",
    "正在保存砂石料工序数据...",
};

}  // namespace

TYQDataBase::TYQDataBase(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec))
        fileIO_ = std::make_unique<TFileIO>(fileName);
    else
        fileIO_ = TFileIO::CreateNewFile(fileName);
    auto defs = ProjectTables();
    // The kind at each position must match the type its accessor names in the header, because As
    // casts without a check.
    for (size_t i = 0; i < tables_.size(); ++i) tables_[i] = CreateList(defs[i].kind);
}

// The index is not checked; it must be 0 to 21.
const char* TYQDataBase::CodeAt(int index) { return ProjectTables()[static_cast<size_t>(index)].code; }

TDataList* TYQDataBase::Table(std::string_view code) {
    auto defs = ProjectTables();
    for (size_t i = 0; i < defs.size(); ++i)
        if (code == defs[i].code) return tables_[i].get();
    return nullptr;
}

// The pointers are borrowed; tables_ keeps ownership.
std::array<TFileIO::NamedTable, TYQDataBase::kTableCount> TYQDataBase::Named() {
    std::array<TFileIO::NamedTable, kTableCount> named;
    auto defs = ProjectTables();
    for (size_t i = 0; i < named.size(); ++i) named[i] = {defs[i].code, tables_[i].get()};
    return named;
}

void TYQDataBase::LoadAll() {
    auto named = Named();
    fileIO_->LoadTables(named);
}

void TYQDataBase::SaveAll(const TProgressCallback& progress, const std::function<void(int)>& fill,
                          DeflateStream* stream) {
    auto named = Named();
    std::function<void(size_t)> before;
    // With neither callback set, before stays empty. For the first table progress gets 1 and fill
    // gets 0.
    if (progress || fill)
        before = [&progress, &fill](size_t i) {
            if (progress) progress(static_cast<int>(i) + 1, kTableCount, kSaveTexts[i]);
            if (fill) fill(static_cast<int>(i));
        };
    fileIO_->SaveTables(named, before, stream);
}

}  // namespace tovk
