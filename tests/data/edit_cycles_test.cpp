// A project loaded with its records in the file image, edited the way the program
// edits it (records changed in place, rows deleted, inserted, reordered, copied
// between tables and from a second open project), then saved and loaded again, over
// several cycles: every record comes back as the edits left it, no edit reaches
// another record, and the one-pass save writes the bytes of the table-by-table saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/database.h"
#include "tests/data/file_builder.h"

using namespace tovk;
using namespace filetest;

namespace {

using Rng = std::mt19937;

int Uniform(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// What the test expects of one row: its record and, for a bill item, its sub-tables.
struct Row {
    Bytes rec;
    std::vector<Bytes> deqf, dehl;
};
using Model = std::array<std::vector<Row>, TYQDataBase::kTableCount>;

Bytes RecordOf(const TDataItem* item) { return Bytes(item->Data(), item->Data() + item->RecordSize()); }

void Set(TDataItem* item, const Bytes& b) {
    ASSERT_EQ(b.size(), static_cast<size_t>(item->RecordSize()));
    std::memcpy(item->Data(), b.data(), b.size());
}

Row RowOf(const TDataItem* item) {
    Row r{RecordOf(item), {}, {}};
    if (auto* bill = dynamic_cast<const TFBFXDataItem*>(item)) {
        for (const auto& s : bill->DEQF().ItemList()) r.deqf.push_back(RecordOf(s.get()));
        for (const auto& s : bill->DEHL().ItemList()) r.dehl.push_back(RecordOf(s.get()));
    }
    return r;
}

std::vector<Row> Rows(const TDataList& list) {
    std::vector<Row> rows;
    for (const auto& item : list.ItemList()) rows.push_back(RowOf(item.get()));
    return rows;
}

::testing::AssertionResult Matches(TYQDataBase& db, const Model& model) {
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
        const std::vector<Row> rows = Rows(db.TableAt(t));
        const std::vector<Row>& want = model[static_cast<size_t>(t)];
        if (rows.size() != want.size())
            return ::testing::AssertionFailure() << TYQDataBase::CodeAt(t) << ": " << rows.size() << " rows, expected "
                                                 << want.size();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rec != want[i].rec || rows[i].deqf != want[i].deqf || rows[i].dehl != want[i].dehl)
                return ::testing::AssertionFailure() << TYQDataBase::CodeAt(t) << " row " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Writes a row's bytes into a new item appended to list (sub-tables included).
void AppendRow(TDataList& list, const Row& row) {
    TDataItem* item = list.AppendBlank();
    Set(item, row.rec);
    if (auto* bill = dynamic_cast<TFBFXDataItem*>(item)) {
        for (const Bytes& b : row.deqf) Set(bill->DEQF().AppendBlank(), b);
        for (const Bytes& b : row.dehl) Set(bill->DEHL().AppendBlank(), b);
    }
}

Row NewRow(Rng& rng, const TDataList& list) {
    Row r{Pattern(static_cast<size_t>(list.VerControl().RecordSize()), static_cast<uint32_t>(rng())), {}, {}};
    if (list.Kind() == RecordKind::FBFX) {
        for (int k = Uniform(rng, 0, 3); k > 0; --k) r.deqf.push_back(Pattern(864, static_cast<uint32_t>(rng())));
        for (int k = Uniform(rng, 0, 4); k > 0; --k) r.dehl.push_back(Pattern(704, static_cast<uint32_t>(rng())));
    }
    return r;
}

void Scribble(Rng& rng, Bytes& model, uint8_t* data) {
    for (int k = 0; k < 4; ++k) {
        const auto at = static_cast<size_t>(Uniform(rng, 0, static_cast<int>(model.size()) - 1));
        const auto v = static_cast<uint8_t>(rng());
        model[at] = v;
        data[at] = v;
    }
}

// One random edit of the kinds the program makes, applied to db and to model alike.
// other is a second open project whose rows may be copied in.
void RandomEdit(Rng& rng, TYQDataBase& db, Model& model, TYQDataBase& other) {
    const int t = Uniform(rng, 0, TYQDataBase::kTableCount - 1);
    TDataList& list = db.TableAt(t);
    std::vector<Row>& rows = model[static_cast<size_t>(t)];
    const int n = list.Count();
    switch (Uniform(rng, 0, 6)) {
        case 0:  // change a record where it lies, and one of its norm rows
            if (n == 0) return;
            {
                const int i = Uniform(rng, 0, n - 1);
                TDataItem* item = list.Item(i);
                Scribble(rng, rows[static_cast<size_t>(i)].rec, item->Data());
                if (auto* bill = dynamic_cast<TFBFXDataItem*>(item); bill && bill->DEHL().Count() > 0) {
                    const int k = Uniform(rng, 0, bill->DEHL().Count() - 1);
                    Scribble(rng, rows[static_cast<size_t>(i)].dehl[static_cast<size_t>(k)], bill->DEHL().Item(k)->Data());
                }
            }
            return;
        case 1:  // delete a row, or a norm row of a bill item
            if (n == 0) return;
            {
                const int i = Uniform(rng, 0, n - 1);
                auto* bill = dynamic_cast<TFBFXDataItem*>(list.Item(i));
                if (bill && bill->DEQF().Count() > 0 && Uniform(rng, 0, 1)) {
                    bill->DEQF().Delete(0);
                    rows[static_cast<size_t>(i)].deqf.erase(rows[static_cast<size_t>(i)].deqf.begin());
                    return;
                }
                list.Delete(i);
                rows.erase(rows.begin() + i);
            }
            return;
        case 2: {  // insert a new row
            const int i = Uniform(rng, 0, n);
            Row r = NewRow(rng, list);
            list.Insert(i);
            TDataItem* item = list.Item(i);
            Set(item, r.rec);
            if (auto* bill = dynamic_cast<TFBFXDataItem*>(item)) {
                for (const Bytes& b : r.deqf) Set(bill->DEQF().AppendBlank(), b);
                for (const Bytes& b : r.dehl) Set(bill->DEHL().AppendBlank(), b);
            }
            rows.insert(rows.begin() + i, std::move(r));
            return;
        }
        case 3: {  // reorder the table in one pass
            std::vector<std::unique_ptr<TDataItem>> items = list.TakeItems();
            std::vector<size_t> order(items.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<std::unique_ptr<TDataItem>> reordered;
            std::vector<Row> reorderedRows;
            for (size_t i : order) {
                reordered.push_back(std::move(items[i]));
                reorderedRows.push_back(rows[i]);
            }
            list.PutItems(std::move(reordered));
            rows = std::move(reorderedRows);
            return;
        }
        case 4: {  // copy a row to another table of the same record kind
            if (n == 0) return;
            const int i = Uniform(rng, 0, n - 1);
            for (int u = 0; u < TYQDataBase::kTableCount; ++u)
                if (u != t && db.TableAt(u).Kind() == list.Kind()) {
                    AppendRow(db.TableAt(u), rows[static_cast<size_t>(i)]);
                    model[static_cast<size_t>(u)].push_back(rows[static_cast<size_t>(i)]);
                    return;
                }
            return;
        }
        case 5: {  // copy a row in from the other open project, then change it there
            TDataList& from = other.TableAt(t);
            if (from.Count() == 0) return;
            const int i = Uniform(rng, 0, from.Count() - 1);
            const Row r = RowOf(from.Item(i));
            AppendRow(list, r);
            rows.push_back(r);
            std::memset(from.Item(i)->Data(), 0xA5, static_cast<size_t>(from.Item(i)->RecordSize()));
            return;
        }
        default: {  // move norm rows inside a bill item
            if (n == 0 || list.Kind() != RecordKind::FBFX) return;
            const int i = Uniform(rng, 0, n - 1);
            auto* bill = static_cast<TFBFXDataItem*>(list.Item(i));
            std::vector<std::unique_ptr<TDataItem>> subs = bill->DEHL().TakeItems();
            std::reverse(subs.begin(), subs.end());
            bill->DEHL().PutItems(std::move(subs));
            std::reverse(rows[static_cast<size_t>(i)].dehl.begin(), rows[static_cast<size_t>(i)].dehl.end());
            return;
        }
    }
}

}  // namespace

TEST(EditCycles, RecordsEditedInPlaceComeBackAfterEverySaveAndLoad) {
    TempDir dir;
    const std::string path = dir.File("ATemp.dat");
    const std::string copy = dir.File("ATemp1.dat");
    const std::string literal = dir.File("literal.dat");
    Rng rng(20261217);

    // A first project of about two megabytes (its image comes from the reused buffers),
    // with a foreign table that every save copies through.
    Model model;
    {
        Bytes file = Header(1, 1);
        Append(file, Entry("XX", 3, 28 + 64, 3000));
        Append(file, Pattern(3000, 9));
        WriteBytes(path, file);
        TYQDataBase db(path);
        for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
            TDataList& list = db.TableAt(t);
            const int rows = list.Kind() == RecordKind::FBFX ? 50 : Uniform(rng, 0, 6);
            for (int i = 0; i < rows; ++i) {
                Row r = NewRow(rng, list);
                AppendRow(list, r);
                model[static_cast<size_t>(t)].push_back(std::move(r));
            }
        }
        db.SaveAll();
    }

    std::vector<std::unique_ptr<TDataItem>> keptRows;  // rows taken out of a project that is then closed
    std::vector<Bytes> keptBytes;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        auto db = TYQDataBase::Create(path);
        db->LoadAll();
        ASSERT_TRUE(Matches(*db, model));
        {
            // The checked copy: a second project loaded from the same bytes, whose rows
            // are copied into the document and then overwritten where they lie.
            auto checked = TYQDataBase::Create(copy);
            checked->LoadAll();
            for (int e = 0; e < 300; ++e) RandomEdit(rng, *db, model, *checked);
            if (cycle == 0) {
                // Rows taken out of the checked copy outlive it.
                std::vector<std::unique_ptr<TDataItem>> bills = checked->JZGC().TakeItems();
                for (size_t i = 0; i < 3 && i < bills.size(); ++i) {
                    keptBytes.push_back(RecordOf(bills[i].get()));
                    keptRows.push_back(std::move(bills[i]));
                }
            }
        }
        // The checked copy is gone (from the second cycle on, its memory is free for
        // reuse); another project is loaded and overwritten record by record where it
        // lies.
        {
            auto scratch = TYQDataBase::Create(copy);
            scratch->LoadAll();
            for (int t = 0; t < TYQDataBase::kTableCount; ++t)
                for (const auto& item : scratch->TableAt(t).ItemList())
                    std::memset(item->Data(), 0x5A, static_cast<size_t>(item->RecordSize()));
            ASSERT_TRUE(Matches(*db, model));
        }
        for (size_t k = 0; k < keptRows.size(); ++k) EXPECT_EQ(RecordOf(keptRows[k].get()), keptBytes[k]);

        // The one-pass save equals the table-by-table saves from the same old file.
        std::filesystem::copy_file(path, literal, std::filesystem::copy_options::overwrite_existing);
        db->SaveAll();
        TFileIO io(literal);
        for (int t = 0; t < TYQDataBase::kTableCount; ++t) io.SaveTable(TYQDataBase::CodeAt(t), db->TableAt(t));
        ASSERT_TRUE(SameBytes(ReadBytes(path), ReadBytes(literal)));
        ASSERT_TRUE(Matches(*db, model));
    }
    TYQDataBase last(path);
    last.LoadAll();
    EXPECT_TRUE(Matches(last, model));
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file[28 + 1], 'X');
    const auto foreignAt = static_cast<size_t>(GetI64(file, 28 + 32));
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(foreignAt),
                    file.begin() + static_cast<std::ptrdiff_t>(foreignAt) + 3000),
              Pattern(3000, 9));
}
