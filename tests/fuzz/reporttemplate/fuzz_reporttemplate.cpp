// Report templates: .fr3 files saved by the old Windows system, by the designer, or picked up
// from anywhere by a user. Any bytes are read or refused with a message; a document read and
// written back without a change is the same document, byte for byte, both as XML and as a
// template.

#include "fuzzing.h"

#include "data/errors.h"
#include "reports/fr3document.h"
#include "reports/reporttemplate.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Templates measure fonts: a GUI application without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray written;
    try {
        written = TFr3Document::Parse(bytes).Serialize();
    } catch (const EError&) {
        return 0; // not well-formed, or a character the encoding cannot hold: refused with a message
    }
    Fuzz::Require(written == bytes, "a document read and written is the same",
                  QStringLiteral("read %1\nwritten %2").arg(Fuzz::Shown(bytes), Fuzz::Shown(written)));
    try {
        TReportTemplate report = TReportTemplate::Load(bytes);
        const QByteArray saved = report.Save();
        Fuzz::Require(saved == bytes, "a template loaded and saved is the same",
                      QStringLiteral("read %1\nsaved %2").arg(Fuzz::Shown(bytes), Fuzz::Shown(saved)));
    } catch (const EError&) {
        // Well-formed XML that is no template: refused with a message.
    }
    return 0;
}
