#pragma once
// The exchange XML writer: the host's open project, read table by table through
// IDataProvider, written as one exchange XML file.
//
// Each table is fetched into an in-memory data set of fixed fields and widths; a
// text wider than its field is cut there (on a character boundary), and each cut is
// logged ("Cut: ") and noted for the export's message. Keys are never cut. Bill titles nest by their Type, the levelled tables by Level;
// a row that finds no place in the tree is left out with a log line ("Drop: ").
// Any error ends the build with the log line "Build: " + message and no file.
#include <string>
#include <vector>

#include "exchange_interfaces/exchange.h"
#include "exchange_interfaces/export_notes.h"
#include "data/memdata/memdataset.h"
#include "exchange_library/dllsettings.h"
#include "exchange_library/librarylog.h"
#include "exchange_library/yqxml.h"

namespace tovk {

class TExport {
public:
    // Keeps a reference to provider for the object's life.
    TExport(IDataProvider* provider, std::string fileName, TDllSettings settings, const TLibraryLog& log);
    ~TExport();
    TExport(const TExport&) = delete;
    TExport& operator=(const TExport&) = delete;

    // Builds the whole document and saves it at the path (through a temporary file
    // in the same folder). Returns true only when the file was written. A blank path
    // builds the document, writes nothing and logs nothing; an error is logged as
    // "Build: " + message, leaves no file, and is returned in *error.
    bool Build(std::string* error = nullptr);

    const TEXML& Document() const { return doc_; }
    // What the build did not write as the project holds it, in the order met: the
    // rows it left out, per table and reason, and the texts it cut to the export's
    // field widths, per table and field; each with the first rows' codes (a row's
    // Code, else its Name).
    const std::vector<ExportNote>& Notes() const { return notes_; }

private:
    struct Table;

    void Fetch(const Table& table, MemDataSet& ds);
    ExportNote& NoteFor(const char* table, ExportNoteKind kind, const std::string& field);
    static void Count(ExportNote& note, const MemDataSet& ds, int32_t rec);
    void WriteFlat(TEXML::Element container, const Table& table);
    void WriteLevelled(TEXML::Element container, const Table& table);
    void WriteBill(TEXML::Element container, const Table& table, const char* familyCode, const char* titleName,
                   const char* listName);
    void Drop(const char* table, const MemDataSet& ds, int32_t rec, ExportNoteKind reason);
    void BuildDocument();

    IDataProvider* provider_;
    std::string fileName_;
    TDllSettings settings_;
    TLibraryLog log_;
    TEXML doc_;
    std::vector<ExportNote> notes_;
};

}  // namespace tovk
