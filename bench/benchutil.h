#pragma once

// Printing and timing shared by the benchmarks: one line per figure, with what it is measured
// against.
#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

inline QTextStream& BenchOut()
{
    static QTextStream out(stdout);
    return out;
}

inline void Line(const char* name, double value, const char* unit, const QString& reference)
{
    QTextStream& out = BenchOut();
    out << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(12) << Qt::right
        << QString::number(value, 'f', value < 1 ? 4 : 2) << qSetFieldWidth(0) << ' '
        << qSetFieldWidth(4) << Qt::left << unit << qSetFieldWidth(0) << "  " << reference
        << Qt::endl;
}

template <typename F> double Seconds(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}
