/*
 * The dialog that adds or edits one tools-menu entry. Given an Id other than -1, the constructor
 * loads the entry; otherwise it starts a blank web link. Two radio buttons choose web link or
 * file, and ShowKind enables the matching edit. On OK, CheckEntries either lists every problem in
 * one message and focuses the first faulty field, or copies the edits into a TLink and inserts or
 * updates it. m_link is replaced only once the write has succeeded.
 */
#include "admin/tooleditorfrm.h"

#include "data/messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

TToolEditorFrm::TBrowseHook& BrowseHook()
{
    // Empty until a test sets it; while empty, Browse shows the real file dialog.
    static TToolEditorFrm::TBrowseHook hook;
    return hook;
}

// A field the user cannot type in looks like the dialog behind it, not like an empty entry.
void SetEditable(QLineEdit* edit, bool editable)
{
    edit->setEnabled(editable);
    QPalette palette = edit->palette();
    // The disabled base takes the button colour, and both enabled states are forced to white, so
    // enabled edits look alike in every palette.
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Button));
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
    edit->setPalette(palette);
}

} // namespace

void TToolEditorFrm::SetBrowseHook(TBrowseHook hook)
{
    BrowseHook() = std::move(hook);
}

TToolEditorFrm::TToolEditorFrm(int id, QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ToolEditorFrm"));
    setWindowTitle(QStringLiteral("工具属性"));
    auto* grid = new QGridLayout(Body());
    m_title = NamedEdit(Body(), "edtTitle");
    MarkColumn(m_title, "Title");
    auto* titleLabel = new QLabel(QStringLiteral("标题"), Body());
    titleLabel->setBuddy(m_title);
    grid->addWidget(titleLabel, 0, 0);
    grid->addWidget(m_title, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(必填)"), Body()), 0, 3);

    m_web = new QRadioButton(QStringLiteral("网页链接"), Body());
    m_web->setObjectName(QStringLiteral("rbWeb"));
    grid->addWidget(m_web, 1, 0, 1, 4);
    m_url = NamedEdit(Body(), "edtUrl");
    MarkColumn(m_url, "lpParameters");
    grid->addWidget(m_url, 2, 1, 1, 2);
    // The note after the edit is the only text that names it; the radio button above chooses
    // the kind and is no label.
    auto* urlLabel = new QLabel(QStringLiteral("(网址)"), Body());
    urlLabel->setBuddy(m_url);
    grid->addWidget(urlLabel, 2, 3);

    m_fileKind = new QRadioButton(QStringLiteral("文档或应用程序"), Body());
    m_fileKind->setObjectName(QStringLiteral("rbFile"));
    grid->addWidget(m_fileKind, 3, 0, 1, 4);
    m_file = NamedEdit(Body(), "edtFile");
    // No label stands by the file's edit (the radio button above it chooses the kind): a screen
    // reader names it as the check of the entries does.
    m_file->setAccessibleName(QStringLiteral("文件地址"));
    MarkColumn(m_file, "lpFile");
    grid->addWidget(m_file, 4, 1, 1, 2);
    m_browse = new QPushButton(QStringLiteral("浏览(&D)..."), Body());
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setAutoDefault(false);
    grid->addWidget(m_browse, 4, 3);

    m_note = NamedEdit(Body(), "edtNote");
    MarkColumn(m_note, "Note");
    auto* noteLabel = new QLabel(QStringLiteral("描述"), Body());
    noteLabel->setBuddy(m_note);
    grid->addWidget(noteLabel, 5, 0);
    grid->addWidget(m_note, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_web, &QRadioButton::toggled, this, &TToolEditorFrm::ShowKind);
    connect(m_fileKind, &QRadioButton::toggled, this, &TToolEditorFrm::ShowKind);
    connect(m_browse, &QPushButton::clicked, this, &TToolEditorFrm::Browse);

    // If the entry cannot be loaded, the dialog starts as a new one; m_link keeps Id -1, so OK
    // inserts.
    if (id != -1 && m_link.Load(id)) {
        m_title->setText(m_link.Title);
        m_url->setText(m_link.lpParameters);
        m_file->setText(m_link.lpFile);
        m_note->setText(m_link.Note);
        (m_link.IsWebLink() ? m_web : m_fileKind)->setChecked(true);
    } else {
        m_url->setText(QStringLiteral("http://"));
        m_web->setChecked(true);
    }
    ShowKind();
    resize(420, 240);
}

void TToolEditorFrm::ShowKind()
{
    const bool web = m_web->isChecked();
    SetEditable(m_url, web);
    if (web)
        m_file->setText(TLink::WebLinkFile);
    SetEditable(m_file, !web);
    m_browse->setEnabled(!web);
}

void TToolEditorFrm::Browse()
{
    // A hook's result takes the place of the dialog. An empty result, such as Cancel, leaves the
    // edit as it was.
    const QString path = BrowseHook() ? BrowseHook()()
                                      : QFileDialog::getOpenFileName(this, QString(), m_file->text());
    if (!path.isEmpty())
        m_file->setText(QFileInfo(path).absoluteFilePath());
}

QStringList TToolEditorFrm::Problems() const
{
    QStringList problems;
    if (m_title->text().isEmpty())
        problems << QStringLiteral("\"标题\" 不能为空");
    if (m_web->isChecked()) {
        if (m_url->text().isEmpty())
            problems << QStringLiteral("\"网址\" 不能为空且应以 \"http://\" 开头");
    } else if (m_file->text().isEmpty()) {
        problems << QStringLiteral("\"文件地址\" 不能为空");
    } else if (!QFileInfo::exists(m_file->text())) {
        problems << QStringLiteral("文件 %1 不存在").arg(m_file->text());
    }
    return problems;
}

bool TToolEditorFrm::CheckEntries()
{
    const QStringList problems = Problems();
    if (!problems.isEmpty()) {
        QString text = QStringLiteral("请按以下提示完成各项内容:\t\r");
        for (const QString& problem : problems)
            text += QLatin1Char('\r') + problem;
        Messages().Ask(TMessageService::Icon::Information, QStringLiteral("提示"), text + QLatin1Char('.'),
                       TMessageService::Ok, TMessageService::Ok);
        // Focus goes to the title first when it is empty, otherwise to the edit of the chosen
        // kind.
        if (m_title->text().isEmpty())
            FocusColumn(QStringLiteral("Title"));
        else
            FocusColumn(QString::fromLatin1(m_web->isChecked() ? "lpParameters" : "lpFile"));
        return false;
    }
    // The edits go into a copy, so if Insert or Update throws, m_link keeps its loaded snapshot
    // and a retry compares against the same values.
    TLink edited = m_link;
    edited.Title = m_title->text();
    edited.lpFile = m_file->text();
    edited.lpParameters = m_url->text();
    edited.Note = m_note->text();
    // Id -1 marks an entry never stored, as set by TLink's default.
    if (edited.Id == -1)
        edited.Insert();
    else
        edited.Update();
    m_link = edited;
    return true;
}
