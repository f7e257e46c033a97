#pragma once
// Project archives (*.SL): a zip archive of the five work files of g_TempPath with
// the program's own record signatures (kProjectZipSignatures), and the protected
// start-up archive "setinfo", which has the same signatures and is encrypted.
#include <string>
#include <string_view>

namespace tovk {

class DeflateStream;

// Writes archive from the five packed work files (data/work_folder.h, in the table's
// order) of the folder tempFolder (deflate level 6; encrypted when password is not
// empty; every caller passes ""). The archive is written under a temporary name and
// replaces the old one (even a read-only one) only when complete; a missing work
// file fails the packing and leaves the old archive as it was. error receives the
// reason when given.
struct PackOptions {
    // A stream that followed the writing of the data file (DeflateStream), or null.
    DeflateStream* deflated = nullptr;
    // Flush the archive to disk before it replaces the old one; a working copy that
    // is copied elsewhere next need not be.
    bool flush = true;
};
bool PackProjectFolder(std::string_view tempFolder, std::string_view archive, std::string_view password,
                       std::string* error = nullptr, const PackOptions& options = {});
// PackProjectFolder of g_TempPath.
bool PackProject(std::string_view archive, std::string_view password, std::string* error = nullptr);

// Extracts every entry of archive into destFolder (created when missing),
// re-creating stored folders and replacing existing files. False when the archive
// lists no entry (a standard zip, a damaged or truncated file) and at the first
// entry that cannot be extracted: an unsafe name (a ".." component, an absolute
// path, a drive letter; '\' counts as a separator), a folder on the way that is a
// symbolic link, a method other than stored or deflate, an encrypted entry when
// password is empty or does not match, data larger than declared, a CRC mismatch.
// error receives a message for the user (what failed, on which archive and entry).
// Entries extracted before a failure stay. Refused before anything is extracted: an
// archive whose entries share local data (no writer makes one; a small file could
// otherwise extract to any size), one that declares a packed work file larger than
// the file can hold (maxBytes of kWorkFiles, data/work_folder.h: opening a project
// reads them whole), and one whose declared sizes together exceed the free space of
// destFolder. Each file is written under a
// temporary name and renamed, so a symbolic link planted at its place is replaced,
// not followed. A stored read-only attribute makes the file read-only.
bool UnpackProject(std::string_view archive, std::string_view destFolder, std::string_view password,
                   std::string* error = nullptr);

enum class StartupArchiveStatus {
    Extracted,  // every entry extracted
    NoEntries,  // the archive lists no entry (start-up goes on without it)
    Failed,     // an entry could not be extracted, or the file could not be read
};

// The start-up mode: extracts every entry of the start-up archive into destFolder
// by its base name only, without folders (folder entries are skipped); otherwise
// the same rules as UnpackProject but for the bounds of the work files.
StartupArchiveStatus UnpackStartupArchive(std::string_view archive, std::string_view destFolder,
                                          std::string_view password, std::string* error = nullptr);

}  // namespace tovk
