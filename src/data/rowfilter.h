#pragma once

#include <QString>
#include <memory>

class TDataSet;

// A filter text compiled against the fields of a data set. The text is parsed, never handed to a
// server: a quote inside a quoted text is data.
//
//   Name like '%12%' and (Qty >= 5 or BuyDate > '2006-12-25')
//   not Tel like '010%'        Shop = 'O''Brien'        Note is null
//
// Texts compare without regard to the case of Latin letters; "like" takes % (or *) for any run of
// characters and _ (or ?) for one character.
class TRowFilter
{
public:
    virtual ~TRowFilter() = default;
    virtual bool Matches(int physicalRow) const = 0;
    // True when matching reads nothing but stored columns (no calculated field, which may run
    // any code), so that rows can be matched on several threads at once.
    virtual bool ColumnsOnly() const { return false; }

    // Raises EError with a clear message when the text does not parse or names no field.
    static std::unique_ptr<TRowFilter> Compile(const QString& text, const TDataSet& dataSet);
};

// "like" matching over UTF-8 bytes, Latin letters without regard to case.
bool LikeMatch(const char* text, qsizetype textSize, const char* pattern, qsizetype patternSize);
