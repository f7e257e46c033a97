#pragma once
// The project's own RTF reader and writer over QTextDocument.
//
// The rich texts of a project ("ATemp.zb", "ATemp.tb") travel as RTF inside the
// project file and the reports read them, so the bytes follow what rich-edit controls
// write: code page 936, GBK font names, GBK text as \'hh escapes.
//
// What is kept: paragraphs and line breaks, tabs, bold, italic, underline, font name,
// font size (half points), text colour and paragraph alignment (left, centre, right,
// justified). Everything else a document may hold (tables, images, lists, styles)
// is flattened to its text or left out.
#include <QString>
#include <string>
#include <string_view>

#include "data/work_folder.h"

class QTextDocument;

namespace tovk {

// Input larger than this is refused by ReadRtf; the notes of a project file are
// bounded by it (data/work_folder.h).
inline constexpr size_t kMaxRtfBytes = kMaxNotesBytes;
// Input that makes this many paragraphs or more is refused by ReadRtf: each costs the
// document a few hundred bytes, so a text of nothing but paragraph marks would take
// far more memory than its size.
inline constexpr size_t kMaxRtfParagraphs = 100000;
// Input that makes this many runs of one format or more is refused by ReadRtf: each
// becomes a fragment of the document (some 40 bytes, and a step of work that grows
// with their number), so a text of nothing but format changes would take many
// times its size and a time that grows faster than it.
inline constexpr size_t kMaxRtfRuns = 1000000;
// Groups nested deeper than this are read as if they were part of their parent.
inline constexpr int kMaxRtfDepth = 256;

// The RTF bytes of a document. Characters GBK holds are written as \'hh escapes,
// the others as \uN? (UTF-16 units, signed); the output is pure 7-bit ASCII.
std::string WriteRtf(const QTextDocument& doc);

// Replaces the content of doc with the RTF in bytes. Bytes that do not start with
// "{\rtf" are taken as plain GBK text. Malformed RTF never fails: unknown control
// words are ignored, unbalanced groups end at the end of the input. Only input
// longer than kMaxRtfBytes, whose paragraph marks (line ends of plain text) reach
// kMaxRtfParagraphs or whose runs of one format reach kMaxRtfRuns, is refused: false
// with a message in *error (when given), and doc is left as it was. The document is
// built in one edit block, laid out once.
bool ReadRtf(std::string_view bytes, QTextDocument& doc, std::string* error = nullptr);

// The plain text of a document with its lines joined by CR LF (UTF-8).
std::string NotesPlainText(const QTextDocument& doc);

}  // namespace tovk
