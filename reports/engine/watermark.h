#pragma once
// The watermark of every report run: the project's file label, or its name marked as
// a temporary file, written diagonally over a white page-sized picture, which the
// template shows wherever it places the pictures "Picture1" and "Picture2".
#include <QColor>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

class QPainter;

namespace tovk {

class TYQDataBase;
class TReportBase;
struct ReportTemplate;

// The colour of the watermark text: grey at start; changed by the batch-print dialog
// and kept for the rest of the program run.
extern QColor g_WatermarkColor;

// The Content of the last basic-information row whose Name contains "工程名称"; ""
// when none does.
std::string BasicInfoProjectName(TYQDataBase& project);
// The file label of the open project, else BasicInfoProjectName + "[临时文件]".
std::string WatermarkTextOf(TYQDataBase* project);

// Where the watermark's lines go on a picture of width x height pixels, with a line
// height h: the line is the text plus 12 blanks, repeated `copies` times (by
// characters); line i starts at (0, ys[i]) and rises at 45 degrees.
struct WatermarkLayout {
    QString line;
    int copies = 0;
    std::vector<int> ys;

    static WatermarkLayout Compute(const QString& text, int width, int height, int lineHeight, int lineGap);
};

// Draws the watermark on a painter over width x height pixels: background filled,
// then the lines of the layout in "宋体" at the given pixel height, rotated by
// angle (tenths of a degree, counter-clockwise).
void DrawWatermark(QPainter& painter, const QString& text, const QColor& textColor, const QColor& background,
                   int lineGap, int angle, int height, int width, int fontHeight);

// Builds the watermark of a report run: the text into report.WatermarkText, the
// picture the size of the template's first page in 96-dpi pixels, handed to the
// objects "Picture1" and "Picture2" as one shared image.
void MakeWatermark(TReportBase& report, ReportTemplate& tpl);

}  // namespace tovk
