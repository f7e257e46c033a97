// Draws the pictures of the program folder's "工程资源/": the main window's background
// (backpic.bmp), one picture per toolbar command (<item name>.png) and the navigation
// tree's root and page pictures (tree_0.png, tree_10.png: the tree's image list
// positions) and the program's icon in four sizes (tovk_16.png ... tovk_128.png).
// Every picture is drawn here with QPainter, so the program ships only pictures of
// its own.
//
//   tovk_mkpictures <folder>...   writes every picture into each folder
#include <QColor>
#include <QImage>
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each picture is a record of file name, pixel size and drawing function, so the lists are cheap
// to build and nothing is painted until main passes a record to Draw. Draw runs the function on a
// transparent image, and Save writes the result into a folder. The background takes its own path:
// it is drawn once, reduced to a palette and checked before the first folder is touched. The
// drawing functions share only the painter, whose pen and brush stay as the last helper left them,
// so the order of calls matters both for colours and for what covers what.
const QColor kInk(0x2f, 0x4f, 0x7f);     // outlines
const QColor kPaper(0xfb, 0xfb, 0xf6);   // sheets
const QColor kWater(0x3a, 0x8e, 0xd0);   // the program's blue
const QColor kGreen(0x3c, 0xa0, 0x4c);   // "go", ticks
const QColor kRed(0xd0, 0x45, 0x3a);     // "stop", closing
const QColor kFolder(0xf0, 0xc0, 0x50);  // folders

using Drawing = std::function<void(QPainter&)>;

// The round caps and joins suit small sizes, and the width is in painter units, so it grows or
// shrinks with a scaled painter.
QPen Pen(const QColor& c, double width = 1.5) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A sheet with a folded corner, inside the rectangle x, y, w, h.
void Sheet(QPainter& p, double x, double y, double w, double h) {
    // The fold depends on the width alone, so the height must be larger than w / 3. A sheet 20
    // wide loses a corner of about 6.7 by 6.7.
    const double fold = w / 3;
    QPolygonF sheet({{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}});
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawPolygon(sheet);
    // The polygon has only cut the corner off; these two inner edges make it look folded over.
    p.drawPolyline(QPolygonF({{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}}));
}

// Text lines on a sheet.
void Lines(QPainter& p, double x, double y, double w, int n, double gap = 4) {
    // The thin grey pen stays set on return, so a caller that draws outlines afterwards must set
    // its own pen again. The brush is left alone.
    p.setPen(Pen(QColor(0x9a, 0xaa, 0xc0), 1.2));
    for (int i = 0; i < n; ++i) p.drawLine(QPointF(x, y + i * gap), QPointF(x + w, y + i * gap));
}

// The back with its tab is painted first and the lighter front over it. The front starts 8 below
// the top, so h must be greater than 8, and it reaches 2 beyond x + w on the right, which the
// caller has to leave room for.
void Folder(QPainter& p, double x, double y, double w, double h) {
    p.setPen(Pen(kInk));
    p.setBrush(kFolder.darker(110));
    QPainterPath back;
    back.moveTo(x, y + h);
    back.lineTo(x, y);
    back.lineTo(x + w * 0.35, y);
    back.lineTo(x + w * 0.45, y + 3);
    back.lineTo(x + w, y + 3);
    back.lineTo(x + w, y + h);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolder);
    p.drawPolygon(QPolygonF({{x + 3, y + 8}, {x + w + 2, y + 8}, {x + w, y + h}, {x, y + h}}));
}

// A thick arrow from a to b.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& c) {
    // The shaft ends at b, but the head reaches 3 beyond it, so b must keep that distance from the
    // edge for the tip to show in full.
    p.setPen(Pen(c, 3.5));
    p.drawLine(a, b);
    const QPointF d = b - a;
    const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
    // u is the unit vector along the arrow and n is perpendicular to it; n is computed from u, so
    // u must come first. The points a and b must differ, or the length is zero and the division
    // gives no usable direction.
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    p.setPen(Pen(c, 1));
    p.setBrush(c);
    // From (22, 20) to (22, 4), u is (0, -1) and n is (1, 0): the tip lies at (22, 1) and the base
    // corners at (27, 9) and (17, 9).
    p.drawPolygon(QPolygonF({b + u * 3, b - u * 5 + n * 5, b - u * 5 - n * 5}));
}

// The tick fills the width s from x and 0.85 of the height s from y. With 18, 19, 12 it runs from
// (18, 25) down to (22.2, 29.2) and up to (30, 19).
void Tick(QPainter& p, double x, double y, double s) {
    p.setPen(Pen(kGreen, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{x, y + s * 0.5}, {x + s * 0.35, y + s * 0.85}, {x + s, y}}));
}

// A tray that files go into or come out of.
void Tray(QPainter& p) {
    // The coordinates are fixed for a picture of 32 by 32. Callers draw the tray first, so that
    // the sheet and the arrow lie over it.
    p.setPen(Pen(kInk));
    p.setBrush(kWater.lighter(150));
    p.drawPolygon(QPolygonF({{4, 20}, {10, 20}, {12, 24}, {20, 24}, {22, 20}, {28, 20}, {28, 29}, {4, 29}}));
}

// The file name is not owned, so it must be a string literal or otherwise outlive the record. The
// drawing runs after the function that built the record has returned, so it must capture what it
// needs by value.
struct Picture {
    const char* file;
    int width, height;
    Drawing draw;
};

// The coordinates below are pixels of a 32 by 32 image and nothing scales them, so a changed width
// or height would need new coordinates as well. Within a drawing, later shapes cover earlier ones.
std::vector<Picture> ToolbarPictures() {
    return {
        {"TspNew.png", 32, 32,
         [](QPainter& p) {
             Sheet(p, 6, 3, 20, 26);
             Lines(p, 10, 13, 12, 3);
             p.setPen(Pen(kGreen, 3));
             p.drawLine(QPointF(24, 20), QPointF(24, 30));
             p.drawLine(QPointF(19, 25), QPointF(29, 25));
         }},
        {"TspOpen.png", 32, 32,
         [](QPainter& p) {
             Folder(p, 3, 7, 24, 20);
             Arrow(p, QPointF(22, 20), QPointF(22, 4), kWater);
         }},
        {"TspSave.png", 32, 32,
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(kWater);
             p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
             p.setBrush(kPaper);
             p.drawRect(QRectF(9, 4, 14, 9));
             p.setBrush(kInk);
             p.drawRect(QRectF(18, 6, 3, 5));
             p.setBrush(kPaper);
             p.drawRect(QRectF(8, 17, 16, 11));
             // The lines come last because they replace the outline pen that the rectangles above
             // share.
             Lines(p, 10, 21, 12, 2);
         }},
        {"TspColse.png", 32, 32,
         [](QPainter& p) {
             Sheet(p, 5, 3, 20, 26);
             Lines(p, 9, 12, 12, 3);
             p.setPen(Pen(kRed, 1));
             p.setBrush(kRed);
             // The disc spans 16 to 30 across and 17 to 31 down, so it just fits into the picture;
             // the white cross must follow it to be visible.
             p.drawEllipse(QPointF(23, 24), 7, 7);
             p.setPen(Pen(Qt::white, 2.5));
             p.drawLine(QPointF(20, 21), QPointF(26, 27));
             p.drawLine(QPointF(26, 21), QPointF(20, 27));
         }},
        {"TspImport.png", 32, 32,
         [](QPainter& p) {
             Tray(p);
             Sheet(p, 18, 2, 11, 13);
             // This arrow points down into the tray; the one for export starts at the sheet and
             // points up and away.
             Arrow(p, QPointF(9, 3), QPointF(16, 19), kGreen);
         }},
        {"TspExport.png", 32, 32,
         [](QPainter& p) {
             Tray(p);
             Sheet(p, 10, 11, 11, 12);
             Arrow(p, QPointF(18, 14), QPointF(27, 3), kWater);
         }},
        {"TspSetPS.png", 32, 32,
         [](QPainter& p) {
             Sheet(p, 4, 3, 20, 26);
             for (int i = 0; i < 3; ++i) {
                 // The pen is set in each pass because Lines has changed it by the end of the
                 // previous one. The boxes start at y = 9, 15 and 21, and each line runs 2 lower,
                 // level with the middle of its box.
                 p.setPen(Pen(kInk, 1.2));
                 p.setBrush(Qt::white);
                 p.drawRect(QRectF(7, 9 + i * 6, 4, 4));
                 Lines(p, 13, 11 + i * 6, 7, 1);
             }
             QPolygonF star;
             for (int i = 0; i < 10; ++i) {
                 // Ten points 36 degrees apart alternate between the outer radius 7.5 and the
                 // inner 3.2. As y grows downwards, the start at minus 90 degrees points up: point
                 // 0 is (23, 15.5), and point 5, opposite it, is the inner point (23, 26.2).
                 const double r = i % 2 ? 3.2 : 7.5, a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
                 star << QPointF(23 + r * std::cos(a), 23 + r * std::sin(a));
             }
             p.setPen(Pen(QColor(0xb0, 0x80, 0x10), 1));
             p.setBrush(QColor(0xf5, 0xc5, 0x2a));
             p.drawPolygon(star);
         }},
        {"TspCalCheck.png", 32, 32,
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(QColor(0xdd, 0xe4, 0xee));
             p.drawRoundedRect(QRectF(5, 2, 20, 27), 3, 3);
             p.setBrush(QColor(0xc8, 0xe6, 0xc9));
             p.drawRect(QRectF(8, 5, 14, 6));
             p.setBrush(kPaper);
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c) p.drawRect(QRectF(8 + c * 5, 14 + r * 4.5, 3.5, 3));
             Tick(p, 18, 19, 12);
         }},
        {"TspCheck.png", 32, 32,
         [](QPainter& p) {
             Sheet(p, 3, 3, 18, 24);
             Lines(p, 7, 11, 10, 3);
             p.setPen(Pen(kInk, 3));
             // The handle starts at the rim of the lens and is drawn first, so the lens covers its
             // end.
             p.drawLine(QPointF(24, 24), QPointF(30, 30));
             p.setPen(Pen(kInk, 2));
             // The alpha of 200 lets the sheet and its lines show faintly through the glass.
             p.setBrush(QColor(0xe0, 0xf0, 0xff, 200));
             p.drawEllipse(QPointF(19, 19), 7, 7);
             Tick(p, 15.5, 16.5, 7);
         }},
        {"TspReport.png", 32, 32,
         [](QPainter& p) {
             Sheet(p, 9, 2, 14, 12);
             p.setPen(Pen(kInk));
             p.setBrush(QColor(0x8c, 0x98, 0xa8));
             // The body covers the lower edge of the sheet behind it, and the second sheet is then
             // painted over the body, so paper seems to enter at the top and leave at the front.
             p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
             p.setBrush(kGreen);
             p.drawEllipse(QPointF(25, 16), 1.3, 1.3);
             p.setBrush(kPaper);
             p.drawRect(QRectF(8, 20, 16, 10));
             Lines(p, 11, 24, 10, 2, 3);
         }},
        {"TspKL.png", 32, 32,
         [](QPainter& p) {
             // The gradient's radius is 14 and the disc's 13, so the rim stops just short of the
             // last colour.
             QRadialGradient shine(QPointF(16, 16), 14);
             shine.setColorAt(0, QColor(0xe8, 0xf4, 0xff));
             shine.setColorAt(0.5, QColor(0xb8, 0xd8, 0xf0));
             shine.setColorAt(1, QColor(0xd8, 0xc8, 0xf0));
             p.setPen(Pen(kInk));
             p.setBrush(shine);
             p.drawEllipse(QPointF(16, 16), 13, 13);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
             p.setPen(Pen(kRed, 2.5));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock,
             // so this arc runs from 30 to 130 degrees.
             p.drawArc(QRectF(7, 7, 18, 18), 30 * 16, 100 * 16);
         }},
        {"TspDH.png", 32, 32,
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(kPaper);
             p.drawRect(QRectF(3, 4, 26, 24));
             p.setBrush(kWater.lighter(160));
             p.drawRect(QRectF(3, 4, 10, 24));
             p.setPen(Pen(kInk, 1.2));
             p.drawLine(QPointF(6, 9), QPointF(6, 23));
             for (int i = 0; i < 3; ++i) {
                 // The branches lie at y = 13, 18 and 23; the last one meets the lower end of the
                 // stem.
                 p.drawLine(QPointF(6, 13 + i * 5), QPointF(10, 13 + i * 5));
             }
             Lines(p, 16, 10, 10, 4, 5);
         }},
        {"TspExit.png", 32, 32,
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(QColor(0xa0, 0x6a, 0x3c));
             p.drawRect(QRectF(4, 3, 15, 26));
             p.setBrush(QColor(0xc8, 0x90, 0x58));
             p.drawPolygon(QPolygonF({{4, 3}, {13, 6}, {13, 31}, {4, 29}}));
             Arrow(p, QPointF(15, 16), QPointF(30, 16), kRed);
         }},
    };
}

std::vector<Picture> TreePictures() {
    return {
        // The project: a dam holding back its water.
        {"tree_0.png", 16, 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kWater);
             // The water reaches x = 7 while the dam starts at 6, so the dam, drawn later, covers
             // the seam.
             p.drawRect(QRectF(0.5, 7, 6.5, 8.5));
             p.setPen(Pen(kInk, 1));
             p.setBrush(QColor(0xb8, 0xb8, 0xb0));
             p.drawPolygon(QPolygonF({{6, 3}, {9, 3}, {15, 15.5}, {6, 15.5}}));
         }},
        // A page of the project.
        {"tree_10.png", 16, 16,
         [](QPainter& p) {
             Sheet(p, 2.5, 1.5, 11, 13);
             // The closer gap puts the lines at 7, 9.5 and 12, inside a sheet that ends at 14.5.
             Lines(p, 5, 7, 6, 3, 2.5);
         }},
    };
}

// The program's icon: a dam holding back blue water, on a rounded tile, with a
// bill's sheet in front. Drawn on a grid of 64 and scaled to each size.
std::vector<Picture> IconPictures() {
    // The outer function only binds a size and returns the drawing. The size is captured by value
    // because the drawing is called long after this function has ended.
    const auto draw = [](double size) {
        return [size](QPainter& p) {
            // Everything after this is in units of the 64 grid, pen widths included: at size 16
            // the factor is 0.25 and a pen of 2.5 becomes 0.625 pixels wide, at size 128 it
            // becomes 5.
            p.scale(size / 64.0, size / 64.0);
            p.setPen(Qt::NoPen);
            p.setBrush(kWater);
            p.drawRoundedRect(QRectF(1, 1, 62, 62), 12, 12);
            // The reservoir lighter, behind the dam.
            p.setBrush(QColor(0x9c, 0xd0, 0xf2));
            p.drawRect(QRectF(6, 26, 22, 30));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({{24, 12}, {32, 12}, {52, 56}, {24, 56}}));
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 2; ++i) {
                QPainterPath wave;
                const double y = 36 + i * 9;
                wave.moveTo(8, y);
                wave.cubicTo(12, y - 3, 16, y + 3, 21, y);
                p.drawPath(wave);
            }
            // The bill: a sheet with lines, lower right.
            p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(kPaper);
            p.drawPolygon(QPolygonF({{36, 30}, {52, 30}, {59, 37}, {59, 60}, {36, 60}}));
            p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 3; ++i) p.drawLine(QPointF(41, 41 + i * 6), QPointF(54, 41 + i * 6));
        };
    };
    // The size given to draw must equal the width and height beside it, or the icon would fill
    // only part of its image or be cut off.
    return {{"tovk_16.png", 16, 16, draw(16)},
            {"tovk_32.png", 32, 32, draw(32)},
            {"tovk_48.png", 48, 48, draw(48)},
            {"tovk_128.png", 128, 128, draw(128)}};
}

// The main window's background: sky, hills and a dam across a river, in soft colours
// behind the project window. Flat colours, drawn without antialiasing, so that the
// picture has few colours and keeps them exactly at 8 bits per pixel.
Picture Background() {
    return {"backpic.bmp", 360, 240, [](QPainter& p) {
                // Draw switches antialiasing on before it calls this, so it has to be switched off
                // here; blended edge pixels would add many colours to the palette.
                p.setRenderHint(QPainter::Antialiasing, false);
                // The sky in bands, lighter towards the horizon.
                for (int band = 0; band < 6; ++band)
                    p.fillRect(QRectF(0, band * 25, 360, 25),
                               QColor(0xe4 + band * 3, 0xee + band * 2, 0xf8 + band));
                // The six bands of 25 end at y = 150 and this fills the remaining 90 rows, so no
                // pixel stays transparent before the alpha channel is dropped.
                p.fillRect(QRectF(0, 150, 360, 90), QColor(0xf6, 0xf9, 0xfc));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xcf, 0xdf, 0xcc));
                QPainterPath hills;
                hills.moveTo(0, 150);
                hills.cubicTo(60, 90, 120, 110, 170, 125);
                hills.cubicTo(230, 95, 300, 85, 360, 140);
                hills.lineTo(360, 240);
                hills.lineTo(0, 240);
                p.drawPath(hills);
                // The reservoir behind the dam, the river below it.
                p.setBrush(QColor(0xa9, 0xcc, 0xe8));
                // The water runs on to x = 150 and the dam starts at 140, so the dam must be drawn
                // after it to give the shore line.
                p.drawRect(QRectF(0, 150, 150, 90));
                p.setBrush(QColor(0xbc, 0xd8, 0xee));
                // The ground strip drawn further down covers everything from y = 200, so only the
                // part of this shape above that can show; the river is painted again on top of the
                // strip.
                p.drawPolygon(QPolygonF({{205, 240}, {225, 190}, {255, 190}, {300, 240}}));
                // The dam: its face and its crest.
                p.setBrush(QColor(0xc4, 0xc6, 0xc8));
                p.drawPolygon(QPolygonF({{140, 128}, {160, 128}, {240, 200}, {140, 200}}));
                p.setBrush(QColor(0xa8, 0xab, 0xae));
                p.drawRect(QRectF(136, 122, 28, 7));
                p.setBrush(QColor(0xd4, 0xd8, 0xd0));
                p.drawRect(QRectF(0, 200, 360, 40));
                p.setBrush(QColor(0xbc, 0xd8, 0xee));
                p.drawPolygon(QPolygonF({{200, 200}, {250, 200}, {300, 240}, {205, 240}}));
                p.setPen(QPen(QColor(0xf4, 0xf8, 0xfc), 2, Qt::SolidLine, Qt::FlatCap));
                // Without this, drawPath would fill the space between each curve and its chord
                // with the river's brush.
                p.setBrush(Qt::NoBrush);
                for (int i = 0; i < 4; ++i) {
                    QPainterPath wave;
                    // The rows lie at y = 165, 174, 183 and 192, above the ground strip, and every
                    // second row is shifted by 30. The second moveTo starts a separate wave in the
                    // same path, so no line joins the two.
                    const double y = 165 + i * 9, x = 15 + (i % 2) * 30;
                    wave.moveTo(x, y);
                    wave.cubicTo(x + 12, y - 4, x + 24, y + 4, x + 36, y);
                    wave.moveTo(x + 60, y);
                    wave.cubicTo(x + 72, y - 4, x + 84, y + 4, x + 96, y);
                    p.drawPath(wave);
                }
            }};
}

QImage Draw(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.draw(painter);
    // The painter is ended before the image is handed back, so that none is still active on it.
    painter.end();
    return image;
}

// Writes under a temporary name and renames it over the target.
bool Save(const QImage& image, const fs::path& target, const char* format) {
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. Since the name ends in ".part", the image format cannot be told from it and is
    // passed explicitly.
    const fs::path part = target.string() + ".part";
    if (!image.save(QString::fromStdString(part.string()), format)) return false;
    std::error_code ec;
    fs::rename(part, target, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovk_mkpictures <folder>...\n");
        return 2;
    }
    std::vector<Picture> pictures = ToolbarPictures();
    for (Picture& p : TreePictures()) pictures.push_back(std::move(p));
    for (Picture& p : IconPictures()) pictures.push_back(std::move(p));
    const Picture background = Background();
    // The first conversion drops the alpha channel, the second builds the palette; threshold
    // dithering takes the closest colour instead of scattering dots over the flat areas.
    const QImage back =
        Draw(background).convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // The drawing uses 14 colours, so a count above 64 means that blended or additional colours
    // have crept in. The tool then stops before it writes into a folder.
    if (back.colorCount() > 64) {
        std::fprintf(stderr, "tovk_mkpictures: the background has %d colours\n", static_cast<int>(back.colorCount()));
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const fs::path folder(argv[i]);
        std::error_code ec;
        // A folder that exists already is no error here, so the tool can be run again over its own
        // output.
        fs::create_directories(folder, ec);
        bool ok = !ec && Save(back, folder / background.file, "BMP");
        // After the first failure the short circuit skips both drawing and saving for the rest.
        // Folders are handled in order, so those before the failing one are already complete when
        // the tool returns 1.
        for (const Picture& p : pictures) ok = ok && Save(Draw(p), folder / p.file, "PNG");
        if (!ok) {
            std::fprintf(stderr, "tovk_mkpictures: cannot write the pictures into %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
