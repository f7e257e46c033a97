#pragma once
// The project's RTF layer over QTextDocument: the rich texts of the notes pages are
// stored as RTF ("ATemp.zb", "ATemp.tb") and the reports read them.
//
// Writer: "{\rtf1\ansi\ansicpg936\deff0", a font table (\fcharset134, GBK names), a
// colour table, "\uc1\pard"; per run \f \fs (half-points) \cf \b \i \ul; \ql \qc \qr
// \qj; \par, \line, \tab; "\ \{ \}" escaped; text in GBK as \'hh, characters GBK
// lacks as \uN? (signed 16-bit, a surrogate pair as two).
//
// Reader: groups with a state stack; font and colour tables; \stylesheet, \info,
// headers, footers, \pict, \object and {\*\...} skipped; \fldrslt taken; \binN skips
// N bytes; \'hh decoded by the current font's \fcharset (134 GBK, 136 Big5, 0
// Windows-1252), else the \ansicpgN; \uN skips \ucN fallback characters; \cell as a
// tab, \row as a paragraph; \plain, \pard. Text without a "{\rtf" header is plain GBK
// text. Bounded: group depth 256 (deeper groups are read as their parent), parameters
// clamped, input of at most 64 MiB (more is refused); a cut \' at the end is dropped.
#include <string>
#include <string_view>

class QTextDocument;

namespace tovk {

inline constexpr size_t kMaxRtfBytes = size_t{64} << 20;

// Replaces the document's content with the RTF (or plain GBK text). False, with the
// document left as it was, for input over the size limit.
bool ReadRtf(std::string_view rtf, QTextDocument& document);

// The document as RTF bytes.
std::string WriteRtf(const QTextDocument& document);

}  // namespace tovk
