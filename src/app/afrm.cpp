/*
 * Builds the window base classes. TaFrm sets the shared font and routes keys. TADlgFrm and
 * TAInfoDlgFrm stack a body widget over a sunken line and a fixed-height band of right-aligned
 * buttons, and TWinFrm makes a free-floating window. Each TaFrm installs itself as an
 * application-wide event filter, so a key press aimed at any control inside the active window
 * reaches HandleKey before the control does. TADlgFrm's accept runs CheckEntries first, so the OK
 * button and Ctrl+Enter go through the same check.
 */
#include "app/afrm.h"

#include "app/helpbrowser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Controls where Enter has a meaning of its own.
bool KeepsEnter(QObject* target)
{
    // Multi-line editors and buttons use Enter themselves; a read-only QTextEdit does not, and a
    // combo box needs Enter only while its drop-down list is open, to pick an entry.
    if (qobject_cast<QPlainTextEdit*>(target) || qobject_cast<QAbstractButton*>(target))
        return true;
    if (auto* text = qobject_cast<QTextEdit*>(target))
        return !text->isReadOnly();
    if (auto* combo = qobject_cast<QComboBox*>(target))
        return combo->view() && combo->view()->isVisible();
    return false;
}

QWidget* BottomBand(QWidget* owner, const QList<QPushButton*>& buttons)
{
    auto* band = new QWidget(owner);
    // The band is 48 pixels high whatever the buttons need, and the stretch added before them
    // pushes them to the right.
    band->setFixedHeight(48);
    auto* row = new QHBoxLayout(band);
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return band;
}

QFrame* Line(QWidget* owner)
{
    auto* line = new QFrame(owner);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

QLineEdit* NamedEdit(QWidget* parent, const char* name, bool password)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

TaFrm::TaFrm(QWidget* parent) : QDialog(parent)
{
    setFont(SystemFont());
    // The filter is set on the whole application because keys go straight to the focused control;
    // eventFilter then ignores events that belong to other windows.
    qApp->installEventFilter(this);
}

QFont TaFrm::SystemFont()
{
    QFont font(QStringLiteral("宋体"));
    // The families are tried in order, so a system without 宋体 falls back to SimSun or a common CJK
    // font.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    return font;
}

void TaFrm::ShowHelp(const QString& topic)
{
    QString page = topic;
    if (page.isEmpty())
        page = objectName().left(std::max<qsizetype>(0, objectName().size() - 3));
    THelpBrowser::ShowTopic(page);
}

void TaFrm::SwitchInputMethod(const QString&) {}

bool TaFrm::HandleKey(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // F1 counts only without modifiers, so Shift+F1 and similar keys pass through.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp();
        return true;
    }
    // Any combination that includes Ctrl confirms, and this is tested before KeepsEnter, so it
    // works even inside a multi-line editor.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        Confirm();
        return true;
    }
    // A plain Enter moves the focus on unless the focused control uses Enter; returning false lets
    // the key be delivered normally.
    if (enter && event->modifiers() == Qt::NoModifier && !KeepsEnter(focusWidget())) {
        focusNextChild();
        return true;
    }
    return false;
}

bool TaFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys go to this window before its controls see them (only while it is the active one).
    if (event->type() == QEvent::KeyPress && isActiveWindow()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only this window's child widgets are handled here; keys sent to the window itself reach
        // keyPressEvent, so excluding it keeps the same key from being handled twice.
        if (widget && widget->window() == this && widget != this)
            return HandleKey(static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

void TaFrm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

TADlgFrm::TADlgFrm(QWidget* parent) : TaFrm(parent), m_body(new QWidget(this))
{
    setObjectName(QStringLiteral("ADlgFrm"));
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("OkBtn1"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn1"));
    auto* help = new QPushButton(QStringLiteral("帮助"), this);
    help->setObjectName(QStringLiteral("HelpBtn1"));
    m_ok->setDefault(true);
    // OK goes through the overridden accept and so runs CheckEntries; Cancel closes without any
    // check.
    connect(m_ok, &QPushButton::clicked, this, &TADlgFrm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TADlgFrm::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body, 1);
    layout->addWidget(Line(this));
    layout->addWidget(BottomBand(this, {m_ok, m_cancel, help}));
    // On Windows this asks for a border that cannot be resized.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void TADlgFrm::accept()
{
    // When CheckEntries refuses, the dialog simply stays open, and any message is left to
    // CheckEntries.
    if (CheckEntries())
        QDialog::accept();
}

TAInfoDlgFrm::TAInfoDlgFrm(QWidget* parent) : TaFrm(parent), m_body(new QWidget(this))
{
    setObjectName(QStringLiteral("AInfoDlgFrm"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("CloseBtn1"));
    auto* help = new QPushButton(QStringLiteral("帮助"), this);
    help->setObjectName(QStringLiteral("HelpBtn1"));
    // The close button rejects, so an information window closed this way ends with Rejected.
    connect(close, &QPushButton::clicked, this, &TAInfoDlgFrm::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body, 1);
    layout->addWidget(Line(this));
    layout->addWidget(BottomBand(this, {close, help}));
}

TWinFrm::TWinFrm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("WinFrm"));
    // The window is freed when it closes, so it has to be created with new and must not be used
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint |
                   Qt::WindowMinMaxButtonsHint);
    setModal(false);
}

TBaseFrame::TBaseFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BaseFrame"));
    // TBaseFrame is a plain QWidget, not a TaFrm, so it gets the font but none of the key
    // handling.
    setFont(TaFrm::SystemFont());
}
