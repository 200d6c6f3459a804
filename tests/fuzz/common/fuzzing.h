#pragma once

// What every fuzz target shares: the Qt application some code expects, a scratch folder, and the
// way a broken property is reported (an abort, which libFuzzer keeps as a crashing input).

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Fuzz {

inline void StartApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// A folder that lives as long as the process: files written by a target go there.
inline QString ScratchFolder()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    return dir.path();
}

[[noreturn]] inline void Broken(const char* property, const QString& detail)
{
    std::fprintf(stderr, "\nPROPERTY BROKEN: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

inline void Require(bool holds, const char* property, const QString& detail = QString())
{
    if (!holds)
        Broken(property, detail);
}

// Bytes shown so that blanks, control characters and invalid UTF-8 can be told apart.
inline QString Shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" !#$&'()*+,/:;=?@[]\"<>{}|^`~"));
}
inline QString Shown(const QString& text)
{
    return Shown(text.toUtf8());
}

// Splits the input into `count` pieces at NUL bytes (missing pieces are empty); fuzz inputs and
// hand-written seeds carry several values this way.
inline QList<QByteArray> Pieces(const uint8_t* data, size_t size, int count)
{
    QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    while (pieces.size() < count)
        pieces << QByteArray();
    if (pieces.size() > count) {
        // The rest stays in the last piece, NULs included.
        QByteArray last = pieces.mid(count - 1).join('\0');
        pieces = pieces.mid(0, count - 1);
        pieces << last;
    }
    return pieces;
}

} // namespace Fuzz
