#include "widgets/afrm.h"

#include "data/sqldialect.h"
#include "widgets/helpbrowser.h"
#include "widgets/inputmethod.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QLabel>
#include <QFormLayout>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// Controls where Enter has a meaning of its own: a push button presses, a memo breaks the line,
// an open drop-down list takes the item. Check boxes, pickers and closed drop-downs move on.
bool KeepsEnter(QObject* target)
{
    if (qobject_cast<QPushButton*>(target) || qobject_cast<QToolButton*>(target) ||
        qobject_cast<QAbstractItemView*>(target))
        return true;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
        return !memo->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(target))
        return !text->isReadOnly();
    if (auto* combo = qobject_cast<QComboBox*>(target))
        return combo->view() && combo->view()->isVisible();
    return false;
}

QWidget* BottomBand(QWidget* owner, const QList<QPushButton*>& buttons)
{
    auto* band = new QWidget(owner);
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

QDateTimeEdit* NamedDatePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    OfferStorableDates(picker);
    return picker;
}

QDateEdit* NamedDateEdit(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    OfferStorableDates(picker);
    return picker;
}

void OfferStorableDates(QDateTimeEdit* picker)
{
    picker->setDateRange(TSqlDialect::MinDate(), TSqlDialect::MaxDate());
}

QString StoredMemoText(const QPlainTextEdit* memo)
{
    return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void SetStoredMemoText(QPlainTextEdit* memo, const QString& text)
{
    memo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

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
    qApp->installEventFilter(this);
}

QFont TaFrm::SystemFont()
{
    QFont font(QStringLiteral("宋体"));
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

void TaFrm::SwitchInputMethod(const QString& name)
{
    InputMethod::SwitchTo(name);
}

void TaFrm::MarkColumn(QWidget* control, const char* column)
{
    control->setProperty("column", QString::fromLatin1(column));
}

void TaFrm::FocusColumn(const QString& column)
{
    m_focusColumn = column;
    if (isVisible())
        ArrangeFocus();
}

QList<QWidget*> TaFrm::Fields(bool usableOnly) const
{
    QList<QWidget*> fields;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
            qobject_cast<QTabBar*>(w))
            continue;
        if (usableOnly && (!w->isEnabled() || !w->isVisibleTo(const_cast<TaFrm*>(this))))
            continue;
        if (m_band.contains(qobject_cast<QPushButton*>(w)))
            continue;
        fields << w;
    }
    return fields;
}

bool TaFrm::IsLastField(QWidget* w) const
{
    const QList<QWidget*> fields = Fields();
    while (w && w->focusProxy())
        w = w->focusProxy();
    // A drop-down's or a picker's inner line edit stands for its control.
    for (QWidget* p = w; p && p != this; p = p->parentWidget())
        if (!fields.isEmpty() && fields.last() == p)
            return true;
    return false;
}

void TaFrm::LinkLabels()
{
    // A label names the control laid out right after it (to its right or below it), so the
    // label's key reaches the control and a screen reader reads the label with it. Labels a
    // window linked itself, and those followed by another label, are left alone. A note in
    // brackets ("(必填)") explains the field before it and names nothing: linked to whatever
    // follows, it would lend its key and its words to the next row's control.
    for (QLayout* layout : findChildren<QLayout*>()) {
        for (int i = 0; i < layout->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
            if (!label || label->buddy() || label->text().isEmpty() || label->wordWrap())
                continue; // a paragraph of text names no field
            if (label->text().startsWith(QLatin1Char('(')) || label->text().startsWith(QChar(u'（')))
                continue;
            for (int j = i + 1; j < layout->count(); ++j) {
                QWidget* next = layout->itemAt(j)->widget();
                if (!next)
                    break;
                if (qobject_cast<QLabel*>(next))
                    break;
                if (next->focusPolicy() != Qt::NoFocus) {
                    label->setBuddy(next);
                    break;
                }
            }
        }
    }
}

void TaFrm::ArrangeFocus()
{
    if (!m_shownOnce) {
        LinkLabels();
        // Tab leaves a memo as it leaves every other field; a memo takes no tab characters.
        for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
            memo->setTabChangesFocus(true);
        for (QTextEdit* memo : findChildren<QTextEdit*>())
            memo->setTabChangesFocus(true);
    }
    if (!m_shownOnce && !m_band.isEmpty()) {
        // Fields on a hidden page or disabled for now count too: the buttons follow them all.
        const QList<QWidget*> fields = Fields(false);
        QWidget* previous = fields.isEmpty() ? nullptr : fields.last();
        for (QPushButton* b : m_band) {
            if (previous)
                setTabOrder(previous, b);
            previous = b;
        }
    }
    QWidget* target = nullptr;
    if (!m_focusColumn.isEmpty()) {
        for (QWidget* w : findChildren<QWidget*>())
            if (w->property("column").toString() == m_focusColumn)
                target = w;
        m_focusColumn.clear();
    }
    if (!target) {
        // A window that chose its field itself keeps it (also when it shows again, with what the
        // operator typed); otherwise, and whenever the focus sits on a button or on nothing, the
        // first field in tab order.
        const QList<QWidget*> fields = Fields();
        QWidget* chosen = focusWidget();
        bool onField = false;
        for (QWidget* w = chosen; w && w != this && !onField; w = w->parentWidget())
            onField = fields.contains(w) && !qobject_cast<QAbstractButton*>(w);
        if (!onField && !fields.isEmpty())
            target = fields.first();
    }
    m_shownOnce = true;
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        // What stands in the field is selected, so typing replaces it.
        auto* edit = qobject_cast<QLineEdit*>(target);
        if (auto* combo = qobject_cast<QComboBox*>(target))
            edit = combo->lineEdit();
        if (edit)
            edit->selectAll();
    }
}

void TaFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ArrangeFocus();
}

bool TaFrm::HandleKey(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp();
        return true;
    }
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        Confirm();
        return true;
    }
    // A date or time picker would take Tab to walk its own sections (year, month, day), so a
    // keyboard user typing on would write into the date; here Tab goes on to the next field, as
    // in every other control (typing moves through the sections by itself).
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !(event->modifiers() & Qt::ControlModifier)) {
        QWidget* at = focusWidget();
        if (at && !qobject_cast<QDateTimeEdit*>(at))
            at = at->parentWidget();
        if (qobject_cast<QDateTimeEdit*>(at)) {
            focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    if (enter && (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) &&
        !KeepsEnter(focusWidget())) {
        if (m_enterConfirms && IsLastField(focusWidget()))
            Confirm();
        else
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
    SetBandButtons({m_ok, m_cancel, help}, true);
    connect(m_ok, &QPushButton::clicked, this, &TADlgFrm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TADlgFrm::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body, 1);
    layout->addWidget(Line(this));
    layout->addWidget(BottomBand(this, {m_ok, m_cancel, help}));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void TADlgFrm::Confirm()
{
    if (m_ok->isEnabled())
        accept();
}

void TADlgFrm::accept()
{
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
    SetBandButtons({close, help}, false);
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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint |
                   Qt::WindowMinMaxButtonsHint);
    setModal(false);
}

TBaseFrame::TBaseFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BaseFrame"));
    setFont(TaFrm::SystemFont());
}
