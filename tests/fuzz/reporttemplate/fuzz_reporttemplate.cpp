// Report templates: .fr3 files saved by the old Windows system, by the designer, or picked up
// from anywhere by a user. Any bytes are read or refused with a message; a document read and
// written back without a change is the same document, both as XML and as a template: byte for
// byte, except a document declared UTF-8 that holds other bytes, which is written back as clean
// UTF-8 on purpose and must then read and write the same from there on.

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
    bool cleaned = false;
    try {
        const TFr3Document doc = TFr3Document::Parse(bytes);
        written = doc.Serialize();
        const bool bom = bytes.startsWith("\xEF\xBB\xBF");
        cleaned = doc.Encoding() == QLatin1String("UTF-8") &&
                  !QUtf8StringView(bytes.constData() + (bom ? 3 : 0), bytes.size() - (bom ? 3 : 0)).isValidUtf8();
    } catch (const EError&) {
        return 0; // not well-formed, or a character the encoding cannot hold: refused with a message
    }
    if (cleaned) {
        QByteArray again;
        try {
            again = TFr3Document::Parse(written).Serialize();
        } catch (const EError& e) {
            Fuzz::Broken("a cleaned document reads again", e.Message() + '\n' + Fuzz::Shown(written));
        }
        Fuzz::Require(again == written, "a cleaned document reads and writes the same",
                      QStringLiteral("first %1\nagain %2").arg(Fuzz::Shown(written), Fuzz::Shown(again)));
    } else {
        Fuzz::Require(written == bytes, "a document read and written is the same",
                      QStringLiteral("read %1\nwritten %2").arg(Fuzz::Shown(bytes), Fuzz::Shown(written)));
    }
    try {
        TReportTemplate report = TReportTemplate::Load(bytes);
        const QByteArray saved = report.Save();
        Fuzz::Require(saved == written, "a template loaded and saved is the same as the document",
                      QStringLiteral("read %1\nsaved %2").arg(Fuzz::Shown(bytes), Fuzz::Shown(saved)));
    } catch (const EError&) {
        // Well-formed XML that is no template: refused with a message.
    }
    return 0;
}
