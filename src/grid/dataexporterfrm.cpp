/*
 * Runs a two-page export wizard over a data set. On the first page the user moves fields between
 * the available and chosen lists and orders them; on the second the user picks a format and a
 * file. NextClick steps forward and, on the last page, calls Export, which checks the input, asks
 * before overwriting, passes the chosen columns to DataExport::Write under a progress dialog and
 * offers to open the file. Each list item carries its field index in Qt::UserRole, and the chosen
 * list's order becomes the column order in the file.
 */
#include "grid/dataexporterfrm.h"

#include "widgets/modal.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TDataExporterFrm::TDataExporterFrm(TDataSet* dataSet, QWidget* parent) : TaFrm(parent), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("DataExporterFrm"));
    setWindowTitle(QStringLiteral("导出..."));
    auto* root = new QVBoxLayout(this);
    // Page 0 is the column choice and page 1 the output; NextClick and PriorClick step this index
    // and Page reports it.
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);

    // Page 1: the columns.
    auto* columns = new QGroupBox(QStringLiteral("选择数据列"), m_pages);
    auto* page1 = new QVBoxLayout(columns);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("可选项"), columns));
    m_available = new QListWidget(columns);
    m_available->setObjectName(QStringLiteral("ListBox1"));
    left->addWidget(m_available);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    m_add = new QPushButton(QStringLiteral(" >"), columns);
    m_add->setObjectName(QStringLiteral("AddBtn1"));
    m_remove = new QPushButton(QStringLiteral("< "), columns);
    m_remove->setObjectName(QStringLiteral("RemoveBtn1"));
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已选项"), columns));
    m_chosen = new QListWidget(columns);
    m_chosen->setObjectName(QStringLiteral("ListBox2"));
    right->addWidget(m_chosen);
    auto* order = new QVBoxLayout;
    order->addStretch();
    m_up = new QPushButton(QStringLiteral("上移"), columns);
    m_up->setObjectName(QStringLiteral("upBtn1"));
    m_down = new QPushButton(QStringLiteral("下移"), columns);
    m_down->setObjectName(QStringLiteral("downBtn1"));
    order->addWidget(m_up);
    order->addWidget(m_down);
    order->addStretch();
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    lists->addLayout(order);
    page1->addLayout(lists);
    auto* hint = new QLabel(QStringLiteral("请从左边列表框中双击或点击\">\"按纽选择您将要导出的列,上下移动按纽可以调整列的前后位置."), columns);
    hint->setWordWrap(true);
    page1->addWidget(hint);
    m_pages->addWidget(columns);

    // Page 2: the output.
    auto* output = new QGroupBox(QStringLiteral("输出"), m_pages);
    auto* page2 = new QVBoxLayout(output);
    auto* formatBox = new QGroupBox(QStringLiteral("输出格式"), output);
    auto* formatLayout = new QVBoxLayout(formatBox);
    // Button ids 0 to 3 follow the captions below and equal the DataExport::TFormat values Text,
    // Excel, Html and Csv, so checkedId is cast straight to a format; -1 means none is chosen yet.
    m_formats = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("Microsoft Excel电子表格 (*.xlsx)"),
                                  QStringLiteral("网页 (*.html)"), QStringLiteral("CSV文件 (*.csv)")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], formatBox);
        m_formats->addButton(b, i);
        formatLayout->addWidget(b);
    }
    page2->addWidget(formatBox);
    auto* placeBox = new QGroupBox(QStringLiteral("输出位置"), output);
    auto* placeRow = new QHBoxLayout(placeBox);
    placeRow->addWidget(new QLabel(QStringLiteral("文件"), placeBox));
    m_fileName = NamedEdit(placeBox, "edtFileName1");
    placeRow->addWidget(m_fileName, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), placeBox);
    placeRow->addWidget(browse);
    page2->addWidget(placeBox);
    page2->addStretch();
    m_pages->addWidget(output);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_prior = new QPushButton(QStringLiteral("上一步(&P)"), this);
    m_next = new QPushButton(QStringLiteral("下一步(&N)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* help = new QPushButton(QStringLiteral("帮助"), this);
    for (QPushButton* b : {m_prior, m_next, cancel, help})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // Every field is offered under its display label, with its index in Qt::UserRole; Export reads
    // that index back, so moving items between the lists never loses which field they stand for.
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        auto* item = new QListWidgetItem(dataSet->Field(i)->DisplayLabel(), m_available);
        item->setData(Qt::UserRole, i);
    }
    connect(m_add, &QPushButton::clicked, this, &TDataExporterFrm::AddClick);
    connect(m_remove, &QPushButton::clicked, this, &TDataExporterFrm::RemoveClick);
    connect(m_up, &QPushButton::clicked, this, &TDataExporterFrm::UpClick);
    connect(m_down, &QPushButton::clicked, this, &TDataExporterFrm::DownClick);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &TDataExporterFrm::AddClick);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &TDataExporterFrm::RemoveClick);
    connect(m_available, &QListWidget::currentRowChanged, this, &TDataExporterFrm::UpdateButtons);
    connect(m_chosen, &QListWidget::currentRowChanged, this, &TDataExporterFrm::UpdateButtons);
    connect(m_formats, &QButtonGroup::idClicked, this, &TDataExporterFrm::ChooseFormat);
    connect(browse, &QPushButton::clicked, this, &TDataExporterFrm::BrowseClick);
    connect(m_next, &QPushButton::clicked, this, &TDataExporterFrm::NextClick);
    connect(m_prior, &QPushButton::clicked, this, &TDataExporterFrm::PriorClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    m_available->setCurrentRow(-1);
    m_prior->setEnabled(false);
    UpdateButtons();
    // UpdateButtons has already left these off with nothing selected; selecting a row in either
    // list fires UpdateButtons and turns them on again.
    for (QPushButton* b : {m_add, m_remove, m_up, m_down})
        b->setEnabled(false);
    resize(560, 400);
}

int TDataExporterFrm::Page() const
{
    return m_pages->currentIndex();
}

void TDataExporterFrm::UpdateButtons()
{
    // Add needs a current row in the available list. Remove, Up and Down need only a current row
    // in the chosen list, so they stay enabled at its ends, and UpClick and DownClick check the
    // bounds themselves.
    m_add->setEnabled(m_available->currentRow() >= 0 && m_available->count() > 0);
    const bool chosen = m_chosen->currentRow() >= 0;
    m_remove->setEnabled(chosen);
    m_up->setEnabled(chosen);
    m_down->setEnabled(chosen);
}

void TDataExporterFrm::MoveItem(QListWidget* from, QListWidget* to)
{
    const int row = from->currentRow();
    if (row < 0)
        return;
    // The item is appended to the target, so a field removed from the chosen list goes to the
    // bottom of the available list, not back to its earlier place.
    to->addItem(from->takeItem(row));
    const int last = from->count() - 1;
    // The source keeps a selection at the same position, or at its new last row: taking row 2 of
    // three items leaves two, and row 1 becomes current. An emptied source has no selection.
    if (last >= 0)
        from->setCurrentRow(row < last ? row : last);
    from->setFocus();
}

void TDataExporterFrm::AddClick()
{
    MoveItem(m_available, m_chosen);
    UpdateButtons();
}

void TDataExporterFrm::RemoveClick()
{
    MoveItem(m_chosen, m_available);
    // When the available list had no current row, as when it was empty before, the field just
    // returned, now last, is selected so Add can take it back at once.
    if (m_available->currentRow() < 0)
        m_available->setCurrentRow(m_available->count() - 1);
    UpdateButtons();
}

void TDataExporterFrm::UpClick()
{
    const int row = m_chosen->currentRow();
    if (row <= 0)
        return;
    // Taking and reinserting the item moves it; selecting it again lets repeated clicks keep
    // moving the same field.
    m_chosen->insertItem(row - 1, m_chosen->takeItem(row));
    m_chosen->setCurrentRow(row - 1);
}

void TDataExporterFrm::DownClick()
{
    const int row = m_chosen->currentRow();
    if (row < 0 || row + 1 >= m_chosen->count())
        return;
    m_chosen->insertItem(row + 1, m_chosen->takeItem(row));
    m_chosen->setCurrentRow(row + 1);
}

void TDataExporterFrm::ChooseFormat(int format)
{
    m_formats->button(format)->setChecked(true);
    const QString name = m_fileName->text();
    // An empty name stays empty; only a name already typed gets the new extension.
    if (name.isEmpty())
        return;
    const QString ext = DataExport::Extension(DataExport::TFormat(format));
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // A name without a suffix gets one appended. A file name that is only a dot and a suffix, such
    // as ".txt", counts as having none and becomes ".txt.csv". Otherwise the last suffix is
    // replaced, so "a.txt" becomes "a.csv" and "a.tar.gz" becomes "a.tar.csv".
    m_fileName->setText(suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix
                            ? name + QLatin1Char('.') + ext
                            : name.left(name.size() - suffix.size()) + ext);
}

void TDataExporterFrm::BrowseClick()
{
    // With no format checked the dialog still gets the text format's filter, but the suffix is
    // then left as typed.
    const int format = std::max(0, m_formats->checkedId());
    QString chosen = AskSaveFileName(this, QStringLiteral("导出..."), m_fileName->text(),
                                     DataExport::Filter(DataExport::TFormat(format)));
    // The dialog returns the name as typed; a name without extension gets the chosen format's.
    if (m_formats->checkedId() >= 0)
        chosen = DataExport::WithDefaultSuffix(chosen, DataExport::Extension(DataExport::TFormat(format)));
    // An empty result keeps the name already in the field; WithDefaultSuffix returns an empty path
    // unchanged.
    if (!chosen.isEmpty())
        m_fileName->setText(chosen);
}

void TDataExporterFrm::PriorClick()
{
    if (m_pages->currentIndex() == 0)
        return;
    m_pages->setCurrentIndex(m_pages->currentIndex() - 1);
    m_next->setText(QStringLiteral("下一步(&N)"));
    m_prior->setEnabled(m_pages->currentIndex() > 0);
}

void TDataExporterFrm::NextClick()
{
    // Before the last page Next only advances, and on reaching the last page its caption becomes
    // "确定"; only from the last page does it export.
    if (m_pages->currentIndex() + 1 < m_pages->count()) {
        m_pages->setCurrentIndex(m_pages->currentIndex() + 1);
        m_prior->setEnabled(true);
        if (m_pages->currentIndex() + 1 == m_pages->count())
            m_next->setText(QStringLiteral("确定(&N)"));
        return;
    }
    // The wizard closes only after a successful export; a refusal or a cancellation leaves it open
    // on the output page.
    if (Export())
        accept();
}

bool TDataExporterFrm::Export()
{
    // The checks run in order (columns, then format, then file name), and each failure shows one
    // message and keeps the wizard open.
    if (m_chosen->count() == 0) {
        ShowInfo(QStringLiteral("没有选择任何要导出的列,请返回上一步并选择."));
        return false;
    }
    if (m_formats->checkedId() < 0) {
        ShowInfo(QStringLiteral("必须指定要导出的格式."));
        return false;
    }
    // A name typed without an extension gets the chosen format's, as the save dialog gives it.
    const QString path = DataExport::WithDefaultSuffix(
        m_fileName->text().trimmed(), DataExport::Extension(DataExport::TFormat(m_formats->checkedId())));
    // The completed name is written back, so the field shows the name actually used; a blank name
    // stays blank and is refused below.
    m_fileName->setText(path);
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("必须指定要导出的文件位置."));
        m_fileName->setFocus();
        return false;
    }
    // An existing file is overwritten only on an explicit Yes, and No is the default answer.
    if (QFileInfo::exists(path) &&
        Messages().Ask(TMessageService::Icon::Warning, MessageTitle(),
                       QStringLiteral("\r\n该文件已经存在,是否继续执行并覆盖文件?"),
                       TMessageService::Yes | TMessageService::No,
                       TMessageService::No) != TMessageService::Yes)
        return false;
    QList<DataExport::TExportColumn> columns;
    for (int i = 0; i < m_chosen->count(); ++i)
        columns << DataExport::TExportColumn{m_chosen->item(i)->data(Qt::UserRole).toInt(), m_chosen->item(i)->text()};
    // This is the same count Write uses, so the dialog's range matches the numbers the callback
    // reports.
    const int total = m_dataSet->Active() ? m_dataSet->RecordCount() : 0;
    QProgressDialog progress(QStringLiteral("正在导出数据..."), QStringLiteral("取消"), 0, total, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QString error;
    QString notes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = DataExport::Write(path, DataExport::TFormat(m_formats->checkedId()), *m_dataSet, columns,
                                           [&progress](int done, int) {
                                               // Returning false after Cancel makes Write stop.
                                               progress.setValue(done);
                                               return !progress.wasCanceled();
                                           },
                                           &error, &notes);
    QApplication::restoreOverrideCursor();
    // Write reports a cancellation with an empty error; any other failure is raised as EError with
    // the path and the reason.
    if (!written) {
        if (!error.isEmpty())
            throw EError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, error));
        return false; // cancelled: nothing written
    }
    // The message gives the row count and, when there are any, the workbook writer's notes on
    // their own lines; Ok opens the file.
    if (Messages().Ask(TMessageService::Icon::Question, MessageTitle(),
                       QStringLiteral("\r\n数据导出成功,共 %1条记录,%2是否现在就打开?    ")
                           .arg(total)
                           .arg(notes.isEmpty() ? QString() : QStringLiteral("\r\n") + notes + QStringLiteral("\r\n")),
                       TMessageService::Ok | TMessageService::Cancel,
                       TMessageService::Ok) == TMessageService::Ok)
        OpenDocument(path);
    return true;
}

void ExportDataSet(TDataSet* dataSet, QWidget* parent)
{
    // When EnsureComplete fails, the wizard is not shown.
    if (!dataSet->EnsureComplete())
        return;
    TDataExporterFrm wizard(dataSet, parent);
    ExecModal(&wizard);
}
