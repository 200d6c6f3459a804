#include "reports/preparedreport.h"

#include "data/errors.h"

#include <limits>

quint16 TPreparedReport::FontIndex(const QFont& font)
{
    // Reports use a handful of fonts, so a linear search beats hashing every memo's font.
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i] == font)
            return quint16(i);
    }
    // The index is stored in every text operation as 16 bits; wrapping round would print texts
    // in another font without a word.
    if (fonts.size() > std::numeric_limits<quint16>::max())
        throw EError(QStringLiteral("报表使用的字体超过 %1 种,无法继续生成")
                         .arg(int(std::numeric_limits<quint16>::max()) + 1));
    fonts.push_back(font);
    return quint16(fonts.size() - 1);
}

qint16 TPreparedReport::NumberFormatIndex(const QString& format)
{
    // No format is Excel's General, which every cell has without a format of its own.
    if (format.isEmpty())
        return -1;
    const qsizetype found = numberFormats.indexOf(format);
    if (found >= 0)
        return qint16(found);
    if (numberFormats.size() > std::numeric_limits<qint16>::max())
        throw EError(QStringLiteral("报表使用的数字格式超过 %1 种,无法继续生成")
                         .arg(int(std::numeric_limits<qint16>::max()) + 1));
    numberFormats.append(format);
    return qint16(numberFormats.size() - 1);
}

QString ResolvePageMarks(const QString& text, int pageNumber, int totalPages)
{
    if (!text.contains(PageNumberMark) && !text.contains(TotalPagesMark))
        return text;
    // While the engine is still adding pages the total is not known yet: a question mark says
    // so, where a wrong number would look right.
    const QString total = totalPages > 0 ? QString::number(totalPages) : QStringLiteral("?");
    QString result = text;
    result.replace(PageNumberMark, QString::number(pageNumber));
    result.replace(TotalPagesMark, total);
    return result;
}

double TextBlockTop(const TDrawOp& op, double lineHeight, int lines)
{
    const double total = lineHeight * double(lines);
    if (lines > 1 && total > op.h)
        return op.y;
    if (op.vAlign == 1)
        return op.y + (op.h - total) / 2;
    if (op.vAlign == 2)
        return op.y + op.h - total;
    return op.y;
}

QRectF PictureRect(const TDrawOp& op, const QSizeF& size)
{
    const QRectF box(op.x, op.y, op.w, op.h);
    if (size.isEmpty())
        return box;
    if (!op.stretchPicture)
        return QRectF(box.topLeft(), size);
    if (!op.keepAspect)
        return box;
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.x() + (box.width() - fitted.width()) / 2,
                  box.y() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}
