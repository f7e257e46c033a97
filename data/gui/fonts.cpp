#include "data/gui/fonts.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>

#include "data/base/gbk.h"
#include "data/gui/font_face.h"

namespace tovk {

namespace {

// The faces of fonts-noto-cjk that the reports print with, and the family each one's
// derived face gets.
struct Source {
    const char* file;
    const char* family;
    const char* derived;
};
constexpr Source kSources[] = {
    {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", kPrintSerifFamily},
    {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", "Noto Serif CJK SC", kPrintSerifFamily},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", kPrintSansFamily},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK SC", kPrintSansFamily},
};

// The version of the derivation in the cached file names: raised whenever
// DeriveTextFace or HeldByGbk change what a derived face holds.
constexpr int kDerivation = 1;

// Every text the program stores is GBK: those are the characters it prints, but for
// the control characters, which print no glyph (a tab shares the blank's).
bool HeldByGbk(char32_t c) {
    if (c < 0x20 || c == 0x7F) return false;
    std::string utf8;
    AppendUtf8(utf8, c);
    return FitsGbk(utf8);
}

bool Registers(int id, const char* family) {
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(family));
}

// Derives the face once per font file (a new file version, or a new derivation, gets a
// new name) into the user's cache folder, where the font engine maps it instead of
// holding a copy; when that folder cannot be written the face is registered from
// memory.
bool RegisterDerived(const Source& source) {
    const QFileInfo info(QString::fromLatin1(source.file));
    if (!info.isFile()) return false;
    const QString cacheDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tovk/fonts");
    const QString cached = cacheDir + '/' + info.completeBaseName() + '-' + QString::number(info.size()) + '-' +
                           QString::number(info.lastModified().toSecsSinceEpoch()) + QStringLiteral("-d") +
                           QString::number(kDerivation) + QStringLiteral(".otf");
    if (QFileInfo::exists(cached)) {
        if (Registers(QFontDatabase::addApplicationFont(cached), source.derived)) return true;
        QFile::remove(cached);
    }
    QFile in(info.filePath());
    if (!in.open(QIODevice::ReadOnly)) return false;
    const uchar* mapped = in.map(0, in.size());
    if (!mapped) return false;
    FaceSearch search;
    const auto face = DeriveTextFace(std::string_view(reinterpret_cast<const char*>(mapped), std::size_t(in.size())),
                                     source.family, source.derived, HeldByGbk, &search);
    in.unmap(const_cast<uchar*>(mapped));
    if (!face) {
        // The program prints with the installed faces then; the reason goes to stderr.
        std::fprintf(stderr, "无法由字体文件%s生成打印字体：%s\n", source.file, search.refusal.c_str());
        return false;
    }
    // Faces derived from an earlier version of the file, or by an earlier derivation,
    // are not used again.
    const QDir dir(cacheDir);
    for (const QString& stale : dir.entryList({info.completeBaseName() + QStringLiteral("-*.otf")}, QDir::Files))
        if (dir.filePath(stale) != cached) QFile::remove(dir.filePath(stale));
    QSaveFile out(cached);
    if (QDir().mkpath(cacheDir) && out.open(QIODevice::WriteOnly) &&
        out.write(face->font.data(), qint64(face->font.size())) == qint64(face->font.size()) && out.commit() &&
        Registers(QFontDatabase::addApplicationFont(cached), source.derived))
        return true;
    return Registers(QFontDatabase::addApplicationFontFromData(QByteArray(face->font.data(), qsizetype(face->font.size()))),
                     source.derived);
}

// Chinese text in any other font (a template's, or a rich text's from the other
// party) takes its characters from the derived faces before the system's choice: the
// installed families and the Chinese fonts of the other party's machines.
void SubstituteOtherFamilies() {
    const QStringList serifNames = {"新宋体", "NSimSun", "仿宋", "仿宋_GB2312", "FangSong",
                                    "楷体",   "楷体_GB2312", "KaiTi", "Times New Roman"};
    const QStringList sansNames = {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "幼圆", "隶书"};
    QStringList families = QFontDatabase::families();
    for (QString& family : families) family = family.section(QStringLiteral(" ["), 0, 0);  // the foundry
    families.removeDuplicates();
    for (const QString& family : families + serifNames + sansNames) {
        if (family.contains(QStringLiteral("CJK")) || family == kPrintSerifFamily || family == kPrintSansFamily ||
            family == QStringLiteral("宋体") || family == QStringLiteral("SimSun") || family == QStringLiteral("Arial"))
            continue;
        const bool serif = serifNames.contains(family) ||
                           (family.contains(QStringLiteral("Serif")) && !family.contains(QStringLiteral("Sans")));
        QFont::insertSubstitution(family, serif ? kPrintSerifFamily : kPrintSansFamily);
    }
}

}  // namespace

void InstallFontSubstitutions() {
    static const bool derived = [] {
        bool all = true;
        for (const Source& source : kSources) all = RegisterDerived(source) && all;
        if (all) SubstituteOtherFamilies();
        return all;
    }();
    QStringList song = {"Noto Serif CJK SC", "Noto Sans CJK SC"};
    QStringList arial = {"DejaVu Sans"};
    if (derived) {
        song.prepend(kPrintSerifFamily);
        arial.append(kPrintSansFamily);
    }
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
    // The report designer's default font; its Chinese characters come from the sans face.
    QFont::insertSubstitutions(QStringLiteral("Arial"), arial);
}

}  // namespace tovk
