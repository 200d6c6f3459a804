/*
 * Builds the grid's columns from the data set's shown fields and converts them to and from the
 * stored layout text of "name=value" lines. Apply reads each line's shown flag and width into the
 * column of the same field, then moves columns to the positions of their lines. Compose writes the
 * columns back in the same line form.
 */
#include "grid/gridcolumns.h"

#include "data/dataset.h"

#include <QRegularExpression>
#include <QStringList>

namespace GridLayout {

TGridColumns DefaultColumns(const TDataSet& dataSet)
{
    TGridColumns columns;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField* field = dataSet.Field(i);
        if (!field->Visible())
            continue;
        TGridColumn c;
        // Field is the index in the data set, not in the column list, since hidden fields are
        // skipped.
        c.Field = i;
        c.FieldName = field->FieldName();
        c.Title = field->DisplayLabel();
        c.Width = field->DisplayWidth();
        c.Sortable = !field->Calculated();
        columns.push_back(c);
    }
    return columns;
}

namespace {

struct TLine {
    QString name;
    QString value;
};

// Splits on LF and drops a trailing CR, so CR LF text and LF text read alike. Empty lines are
// skipped, and each line splits at its first '=': "Name=True120" gives "Name" and "True120". A
// line without '=' gives a name with an empty value, which Apply ignores.
std::vector<TLine> Lines(const QString& text)
{
    std::vector<TLine> lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        lines.push_back(eq < 0 ? TLine{line, QString()} : TLine{line.left(eq), line.mid(eq + 1)});
    }
    return lines;
}

} // namespace

void Apply(TGridColumns& columns, const QString& layoutText)
{
    const std::vector<TLine> lines = Lines(layoutText);
    if (lines.empty())
        return;
    static const QRegularExpression words(QStringLiteral("true|false"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (TGridColumn& column : columns) {
        const TLine* line = nullptr;
        for (const TLine& l : lines)
            if (l.name.compare(column.FieldName, Qt::CaseInsensitive) == 0) {
                line = &l;
                break;
            }
        if (!line || line->value.isEmpty())
            continue;
        // The flag needs "True" spelled exactly that way, while both words are removed in any
        // letter case. What remains must be a whole number: "True120" shows the column 120 wide,
        // while "False" alone hides it and then stops Apply, because its empty remainder is no
        // number.
        column.Visible = line->value.contains(QLatin1String("True"));
        QString rest = line->value;
        rest.remove(words);
        bool ok = false;
        const int width = rest.trimmed().toInt(&ok);
        if (!ok)
            return;
        column.Width = width;
    }
    // Lines are taken from last to first, and each column whose name matches exactly is moved to
    // its line's index, which counts every line. Columns A, B, C with lines C, A, B trace as A, C,
    // B, then C, A, B, then C, A, B.
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const TGridColumn& c) {
            return c.FieldName == lines[size_t(i)].name;
        });
        if (it == columns.end())
            continue;
        // Because higher lines are handled first, a matching line past the last position returns
        // before any column has moved, so the order stays untouched. This check also keeps the
        // insert within the vector shortened by erase.
        if (i >= int(columns.size()))
            return;
        const TGridColumn moved = *it;
        columns.erase(it);
        columns.insert(columns.begin() + i, moved);
    }
}

QString Compose(const TGridColumns& columns)
{
    QStringList names, values;
    for (const TGridColumn& c : columns) {
        const QString value = (c.Visible ? QStringLiteral("True") : QStringLiteral("False")) +
                              QString::number(c.Width);
        // Two columns of one field keep the first column's place with the later column's value. A
        // shown column 120 pixels wide gives "True120".
        const qsizetype at = names.indexOf(c.FieldName);
        if (at >= 0) {
            values[at] = value;
        } else {
            names << c.FieldName;
            values << value;
        }
    }
    QString text;
    for (int i = 0; i < names.size(); ++i)
        text += names[i] + QLatin1Char('=') + values[i] + QStringLiteral("\r\n");
    return text;
}

} // namespace GridLayout
