#include "reports/reportexport.h"

#include "data/errors.h"
#include "reports/pagerenderer.h"
#include "reports/preparedreport.h"
#include "reports/reportmetrics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Fine enough that positions rounded to device dots stay far below what the eye or a ruler
// notices; PDF coordinates are written as numbers, so the file grows little with it.
constexpr int PdfResolution = 1200;
constexpr int MaxImageDpi = 1200;

QPageLayout LayoutOf(const TPreparedPage& page)
{
    const double widthMm = page.widthPx * 25.4 / ReportMetrics::ReferenceDpi;
    const double heightMm = page.heightPx * 25.4 / ReportMetrics::ReferenceDpi;
    // A page size is named in its upright form, so a landscape A4 is still called A4 by viewers
    // and printer drivers; the orientation turns it.
    const bool landscape = widthMm > heightMm;
    const QPageSize size(QSizeF(std::min(widthMm, heightMm), std::max(widthMm, heightMm)),
                         QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

void OpenOrRaise(QSaveFile& file, const QString& fileName)
{
    if (!file.open(QIODevice::WriteOnly))
        throw EError(ReportExport::WriteErrorMessage(fileName, file.errorString()));
}

void CommitOrRaise(QSaveFile& file, const QString& fileName)
{
    if (!file.commit())
        throw EError(ReportExport::WriteErrorMessage(fileName, file.errorString()));
}

bool Continue(const ReportExport::TProgress& progress, int done, int total)
{
    return !progress || progress(done, total);
}

// The files a multi-page picture export writes: one name for one page, numbered names for more.
QStringList ImageNames(const QString& fileName, const char* format, int pages)
{
    const QFileInfo info(fileName);
    QString suffix = info.suffix();
    QString base = fileName;
    if (suffix.isEmpty()) {
        // A name typed without an extension would give files no viewer recognises.
        suffix = QByteArray(format).compare("JPEG", Qt::CaseInsensitive) == 0
                     ? QStringLiteral("jpg")
                     : QString::fromLatin1(format).toLower();
    } else {
        base.chop(suffix.size() + 1);
    }
    QStringList names;
    if (pages == 1) {
        names.append(base + QLatin1Char('.') + suffix);
        return names;
    }
    for (int i = 1; i <= pages; ++i)
        names.append(QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(suffix));
    return names;
}

QImage RenderPage(const TPreparedReport& report, int index, int dpi)
{
    const TPreparedPage& page = report.pages[size_t(index)];
    const double scale = PageRenderer::ScaleFor(dpi);
    const int width = std::max(1, int(std::lround(page.widthPx * scale)));
    const int height = std::max(1, int(std::lround(page.heightPx * scale)));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EError(QStringLiteral("第 %1 页的图片(%2 × %3 像素)太大,内存不足;请选用较低的分辨率")
                         .arg(index + 1)
                         .arg(width)
                         .arg(height));
    // The picture's own resolution is what the renderer sizes the fonts by, and what viewers
    // print it at.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    PageRenderer::DrawPage(painter, report, index);
    painter.end();
    return image;
}

// Files written under a temporary name beside their targets, removed unless moved into place.
class TPartFiles
{
public:
    TPartFiles() = default;
    TPartFiles(const TPartFiles&) = delete;
    TPartFiles& operator=(const TPartFiles&) = delete;
    ~TPartFiles()
    {
        for (const QString& part : m_parts)
            QFile::remove(part);
    }

    QString Add(const QString& target)
    {
        const QFileInfo info(target);
        const quint32 tag = QRandomGenerator::global()->generate();
        m_parts.append(info.dir().filePath(QStringLiteral(".%1.%2.part")
                                               .arg(info.fileName())
                                               .arg(tag, 8, 16, QLatin1Char('0'))));
        return m_parts.last();
    }

    // rename() replaces an existing file in one step.
    void MoveIntoPlace(const QStringList& targets)
    {
        for (qsizetype i = 0; i < m_parts.size(); ++i) {
            const QByteArray from = QFile::encodeName(m_parts[i]);
            const QByteArray to = QFile::encodeName(targets[i]);
            if (std::rename(from.constData(), to.constData()) != 0)
                throw EError(ReportExport::WriteErrorMessage(
                    targets[i], QString::fromLocal8Bit(std::strerror(errno))));
            m_parts[i].clear();
        }
        m_parts.clear();
    }

private:
    QStringList m_parts;
};

void RequirePages(const TPreparedReport& report)
{
    if (report.pages.empty())
        throw EError(QStringLiteral("报表没有任何页,无法导出"));
}

} // namespace

namespace ReportExport {

QString WriteErrorMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(fileName), reason);
}

QString Creator()
{
    return QStringLiteral("澄岚仪器客服管理系统");
}

bool ToPdf(const TPreparedReport& report, const QString& fileName, const TProgress& progress,
           const QString& title)
{
    RequirePages(report);
    // Written beside the target and moved over it at the end: a cancelled or failed export
    // leaves no half file, and an older file of the same name stays until the new one is whole.
    QSaveFile file(fileName);
    OpenOrRaise(file, fileName);
    const int total = report.PageCount();
    bool cancelled = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setCreator(Creator());
        writer.setTitle(title.isEmpty() ? QFileInfo(fileName).completeBaseName() : title);
        writer.setPageLayout(LayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EError(WriteErrorMessage(fileName, QStringLiteral("无法开始生成 PDF")));
        const double scale = PageRenderer::ScaleFor(PdfResolution);
        for (int i = 0; i < total; ++i) {
            if (i > 0) {
                // Each page keeps its own paper: a report may mix upright and landscape pages.
                writer.setPageLayout(LayoutOf(report.pages[size_t(i)]));
                writer.newPage();
            }
            painter.save();
            painter.scale(scale, scale);
            PageRenderer::DrawPage(painter, report, i);
            painter.restore();
            if (!Continue(progress, i + 1, total)) {
                cancelled = true;
                break;
            }
        }
        painter.end();
    }
    if (cancelled) {
        file.cancelWriting();
        return false;
    }
    CommitOrRaise(file, fileName);
    return true;
}

bool ToImages(const TPreparedReport& report, const QString& fileName, const char* format, int dpi,
              QStringList* written, const TProgress& progress)
{
    if (written)
        written->clear();
    RequirePages(report);
    if (dpi <= 0 || dpi > MaxImageDpi)
        throw EError(QStringLiteral("图片分辨率 %1 dpi 无效,应在 1 到 %2 dpi 之间")
                         .arg(dpi)
                         .arg(MaxImageDpi));
    const QByteArray formatName = QByteArray(format ? format : "PNG").toUpper();
    const bool jpeg = formatName == "JPEG" || formatName == "JPG";
    const int total = report.PageCount();
    const QStringList names = ImageNames(fileName, formatName.constData(), total);

    // Every page goes to a part file beside its target first; only when all pages are written
    // do they take their names. A stopped or failed export so leaves no half set of pictures,
    // and older pictures of the same names stay as they were.
    TPartFiles parts;
    for (int i = 0; i < total; ++i) {
        const QImage image = RenderPage(report, i, dpi);
        QFile file(parts.Add(names[i]));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EError(WriteErrorMessage(names[i], file.errorString()));
        QImageWriter writer(&file, formatName);
        if (jpeg)
            writer.setQuality(90);
        if (!writer.write(image))
            throw EError(WriteErrorMessage(names[i], writer.errorString()));
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw EError(WriteErrorMessage(names[i], file.errorString()));
        if (!Continue(progress, i + 1, total))
            return false;
    }
    parts.MoveIntoPlace(names);
    if (written)
        *written = names;
    return true;
}

} // namespace ReportExport
