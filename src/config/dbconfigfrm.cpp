/*
 * A dialog for editing this workstation's connection settings and for copying the current database
 * into the one entered. The provider combo drives a stacked widget whose page indices equal the
 * TDBConfiger provider values, because the pages are added in that order. Fields are loaded from
 * m_configer at construction, and OkClick writes them back and saves them. CopyClick builds a
 * target connection from the widgets without saving anything and runs TCopyDatabaseFrm, repeating
 * it with replace once the user agrees. After a verified copy, it can call OkClick to store the
 * entered settings.
 */
#include "config/dbconfigfrm.h"

#include "widgets/afrm.h"
#include "config/homefolder.h"
#include "config/copydbfrm.h"
#include "data/database.h"
#include "data/messages.h"
#include "transfer/copyformat.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TDBConfigFrm::TDBConfigFrm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("DBConfigFrm"));
    setWindowTitle(QString());
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(HomeFolder::ShareFile(QStringLiteral("pictures/dbconfig.png"))));
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* notes = new QLabel(QStringLiteral("注意，程序无法正常连接到指定的数据库。\n"
                                            "1.单机版用户，请检查数据库文件是否存在或者已被破坏；\n"
                                            "2.网络版用户，请检查网络是否畅通以及数据库服务器是否启动。\n"
                                            "另外，请检查以下连接参数是否正确："),
                             this);
    top->addWidget(notes, 1);
    root->addLayout(top);

    auto* providerRow = new QHBoxLayout;
    providerRow->addWidget(new QLabel(QStringLiteral("提供者"), this));
    m_provider = new QComboBox(this);
    m_provider->setObjectName(QStringLiteral("ComboBox1"));
    // Item order must match TDBConfiger::TProvider, because the current index is stored as
    // providerIdx and also used as the page index.
    m_provider->addItems({QStringLiteral("Microsoft OLE DB Provider for Sql Server"),
                          QStringLiteral("SQLite 数据库文件"),
                          QStringLiteral("Corvane Dip Provider for Sql Server"),
                          QStringLiteral("PostgreSQL")});
    providerRow->addWidget(m_provider, 1);
    root->addLayout(providerRow);

    auto* group = new QGroupBox(QStringLiteral("参数"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_pages = new QStackedWidget(group);
    groupLayout->addWidget(m_pages);
    root->addWidget(group);

    // Page 0: SQL Server.
    QFormLayout* f0 = ServerPage(QStringLiteral("mssql"), m_mssqlServer, m_mssqlPort, m_mssqlDb,
                                 m_mssqlUser, m_mssqlPw);
    // The box lists values with their captions and selects the stored setting, keeping any unknown
    // value it finds.
    m_mssqlEncryption = ChoiceBox(m_pages->widget(0), "mssqlEncryptionBox1", TDBConfiger::MssqlEncryptions(),
                                  {QStringLiteral("默认"), QStringLiteral("off 不加密"),
                                   QStringLiteral("request 服务器支持时加密"), QStringLiteral("require 必须加密")},
                                  m_configer.mssqlEncryption);
    f0->addRow(QStringLiteral("加密连接"), m_mssqlEncryption);
    // Smart connect is not loaded from the settings, so it starts unticked every time the dialog
    // opens.
    m_smart = new QCheckBox(QStringLiteral("采用智能连接"), m_pages->widget(0));
    m_smart->setObjectName(QStringLiteral("CheckBox1"));
    f0->addRow(QString(), m_smart);

    // Page 1: a SQLite database file.
    auto* file = new QWidget(m_pages);
    file->setObjectName(QStringLiteral("jet4"));
    auto* f1 = new QFormLayout(file);
    m_jetDefault = new QCheckBox(QStringLiteral("使用默认连接"), file);
    m_jetDefault->setObjectName(QStringLiteral("jetDefaultCheckBox1"));
    m_jetFile = NamedEdit(file, "jetfileEdit1");
    m_jetFileButton = new QPushButton(QStringLiteral("..."), file);
    m_jetFileButton->setObjectName(QStringLiteral("jetFileButton1"));
    m_jetFileButton->setFixedWidth(32);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_jetFile, 1);
    fileRow->addWidget(m_jetFileButton);
    f1->addRow(QString(), m_jetDefault);
    auto* fileLabel = new QLabel(QStringLiteral("数据库文件:"), file);
    fileLabel->setBuddy(m_jetFile);
    f1->addRow(fileLabel, fileRow);
    m_pages->addWidget(file);

    // Page 2: DIP.
    auto* dip = new QWidget(m_pages);
    dip->setObjectName(QStringLiteral("mqdip"));
    auto* f2 = new QFormLayout(dip);
    m_dipUrl = NamedEdit(dip, "edtDipUrl1");
    m_dipUser = NamedEdit(dip, "edtDipUser1");
    f2->addRow(QStringLiteral("DIP地址"), m_dipUrl);
    f2->addRow(QStringLiteral("DIP用户"), m_dipUser);
    m_pages->addWidget(dip);

    // Page 3: PostgreSQL.
    QFormLayout* f3 = ServerPage(QStringLiteral("pg"), m_pgServer, m_pgPort, m_pgDb, m_pgUser, m_pgPw);
    m_pgSslMode = ChoiceBox(m_pages->widget(3), "pgSslModeBox1", TDBConfiger::PgSslModes(),
                            {QStringLiteral("默认 (prefer)"), QStringLiteral("disable 不加密"),
                             QStringLiteral("prefer 服务器支持时加密"), QStringLiteral("require 必须加密"),
                             QStringLiteral("verify-ca 加密并验证证书"),
                             QStringLiteral("verify-full 加密并验证证书和主机名")},
                            m_configer.pgSslMode);
    f3->addRow(QStringLiteral("加密连接"), m_pgSslMode);
    m_pgSslRootCert = NamedEdit(m_pages->widget(3), "pgSslRootCertEdit1");
    m_pgSslRootCert->setText(m_configer.pgSslRootCert);
    m_pgSslRootCert->setPlaceholderText(QStringLiteral("验证服务器证书用的根证书文件"));
    f3->addRow(QStringLiteral("根证书"), m_pgSslRootCert);

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(QStringLiteral("把当前数据库复制到(&C)..."), this);
    m_copy->setObjectName(QStringLiteral("btnCopy"));
    m_copy->setToolTip(QStringLiteral("把本工作站现在使用的数据库整个复制到上面填写的数据库"));
    buttons->addWidget(m_copy);
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TDBConfigFrm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &TDBConfigFrm::CopyClick);
    // The combo's initial setCurrentIndex below switches the page through this connection whenever
    // the index changes.
    connect(m_provider, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(m_jetDefault, &QCheckBox::toggled, this, &TDBConfigFrm::DefaultConnectionChanged);
    connect(m_jetFileButton, &QPushButton::clicked, this, &TDBConfigFrm::ChooseFile);
    ok->setDefault(true);
    SetBandButtons({m_copy, ok, cancel}, true);

    const TDBConfiger& c = m_configer;
    m_mssqlServer->setText(c.mssqlServer);
    m_mssqlPort->setText(QString::number(c.mssqlPort));
    m_mssqlDb->setText(c.mssqlDb);
    m_mssqlUser->setText(c.mssqlUser);
    m_mssqlPw->setText(c.mssqlPw);
    m_jetFile->setText(c.jetfile);
    m_dipUrl->setText(c.dipUrl);
    m_dipUser->setText(c.dipUser);
    m_pgServer->setText(c.pgServer);
    m_pgPort->setText(QString::number(c.pgPort));
    m_pgDb->setText(c.pgDb);
    m_pgUser->setText(c.pgUser);
    m_pgPw->setText(c.pgPw);
    m_jetDefault->setChecked(c.defaultCon);
    // Called directly because setChecked emits toggled only on a change, and an unchanged state
    // would otherwise leave the edits unsynced.
    DefaultConnectionChanged();
    m_provider->setCurrentIndex(c.providerIdx);
    // Set explicitly as well, because choosing index 0 on a combo already at 0 emits no change.
    m_pages->setCurrentIndex(c.providerIdx);
    // The dialog is fixed at its natural size, but it is never narrower than 460 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

QFormLayout* TDBConfigFrm::ServerPage(const QString& prefix, QLineEdit*& server, QLineEdit*& port,
                                      QLineEdit*& database, QLineEdit*& user, QLineEdit*& password)
{
    auto* page = new QWidget(m_pages);
    // Edit names are the prefix plus a suffix, for example "mssql" and "PortEdit1" give
    // "mssqlPortEdit1"; only the page name of "pg" differs, "pgsql".
    page->setObjectName(prefix == QLatin1String("pg") ? QStringLiteral("pgsql") : prefix);
    auto* form = new QFormLayout(page);
    const auto edit = [&](const char* what, bool hidden) {
        // The Latin-1 temporary lives until the end of this full expression, which covers the
        // NamedEdit call.
        return NamedEdit(page, (prefix + QLatin1String(what)).toLatin1().constData(), hidden);
    };
    server = edit("ServerEdit1", false);
    port = edit("PortEdit1", false);
    database = edit("DbEdit1", false);
    user = edit("UserEdit1", false);
    password = edit("PwEdit1", true);
    form->addRow(QStringLiteral("服务器"), server);
    form->addRow(QStringLiteral("端口"), port);
    form->addRow(QStringLiteral("数据库名"), database);
    form->addRow(QStringLiteral("登陆名"), user);
    form->addRow(QStringLiteral("密 码"), password);
    m_pages->addWidget(page);
    return form;
}

QComboBox* TDBConfigFrm::ChoiceBox(QWidget* page, const char* name, const QStringList& values,
                                    const QStringList& captions, const QString& value)
{
    auto* box = new QComboBox(page);
    box->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < values.size(); ++i)
        box->addItem(captions.value(i, values.at(i)), values.at(i));
    // A value written into cfg.ini by hand that the list lacks is kept, not silently dropped.
    int at = box->findData(value);
    if (at < 0) {
        // For example, a hand-written value not in the list is appended with itself as caption and
        // then selected.
        box->addItem(value, value);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
    return box;
}

void TDBConfigFrm::ShowHelp(const QString& topic)
{
    // With no topic given, this dialog's help opens at "connection".
    TaFrm::ShowHelp(topic.isEmpty() ? QStringLiteral("connection") : topic);
}

void TDBConfigFrm::DefaultConnectionChanged()
{
    const bool useDefault = m_jetDefault->isChecked();
    m_jetFile->setEnabled(!useDefault);
    m_jetFileButton->setEnabled(!useDefault);
}

void TDBConfigFrm::ChooseFile()
{
    // The file dialog opens at the path already entered.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("数据库文件"), m_jetFile->text(),
                                                      QStringLiteral("SQLite 数据库 (*.db *.sqlite);;所有文件 (*)"));
    if (!file.isEmpty())
        m_jetFile->setText(file);
}

void TDBConfigFrm::OkClick()
{
    // Both ports are checked whatever the provider, so a bad port on an unused page also stops the
    // save.
    bool mssqlOk = false, pgOk = false;
    const int mssqlPort = m_mssqlPort->text().trimmed().toInt(&mssqlOk);
    const int pgPort = m_pgPort->text().trimmed().toInt(&pgOk);
    if (!mssqlOk || !pgOk) {
        // Nothing is stored; the next attempt uses the settings stored before.
        ShowError(QStringLiteral("\"%1\" 不是有效的整数值。")
                      .arg(!mssqlOk ? m_mssqlPort->text() : m_pgPort->text()));
        accept();
        return;
    }
    TDBConfiger& c = m_configer;
    c.mssqlServer = m_mssqlServer->text();
    c.mssqlPort = mssqlPort;
    c.mssqlDb = m_mssqlDb->text();
    c.mssqlUser = m_mssqlUser->text();
    c.mssqlPw = m_mssqlPw->text();
    c.jetfile = m_jetFile->text();
    c.dipUrl = m_dipUrl->text();
    c.dipUser = m_dipUser->text();
    c.pgServer = m_pgServer->text();
    c.pgPort = pgPort;
    c.pgDb = m_pgDb->text();
    c.pgUser = m_pgUser->text();
    c.pgPw = m_pgPw->text();
    // currentData holds the value to store, not the caption that is shown.
    c.pgSslMode = m_pgSslMode->currentData().toString();
    c.pgSslRootCert = m_pgSslRootCert->text().trimmed();
    c.mssqlEncryption = m_mssqlEncryption->currentData().toString();
    c.smartConnect = m_smart->isChecked();
    c.defaultCon = m_jetDefault->isChecked();
    c.providerIdx = m_provider->currentIndex();
    // Even when the file cannot be written, the dialog closes; the new values still stay in
    // m_configer.
    if (!c.SaveSettings())
        ShowError(c.ErrorString());
    accept();
}

// Builds the target only from what the widgets hold now, without touching m_configer or cfg.ini.
// It returns an empty string and sets problem when the entry is not usable, and checks only the
// port of the selected provider.
QString TDBConfigFrm::EnteredConnection(QString& problem) const
{
    bool mssqlOk = false, pgOk = false;
    const int mssqlPort = m_mssqlPort->text().trimmed().toInt(&mssqlOk);
    const int pgPort = m_pgPort->text().trimmed().toInt(&pgOk);
    switch (m_provider->currentIndex()) {
    case TDBConfiger::SqlServer:
        if (!mssqlOk) {
            problem = QStringLiteral("\"%1\" 不是有效的整数值。").arg(m_mssqlPort->text());
            return QString();
        }
        // The port goes straight into Data Source as "server,port", for example "db1" and 1433
        // give "db1,1433", because no alias is registered for unsaved values.
        return TDBConfiger::SqlServerConnectionString(m_mssqlUser->text(), m_mssqlPw->text(), m_mssqlDb->text(),
                                                      m_mssqlServer->text().trimmed() + QLatin1Char(',') +
                                                          QString::number(mssqlPort),
                                                      m_mssqlEncryption->currentData().toString());
    case TDBConfiger::SQLiteFile:
        // Only the path of the default database is used here; unlike DefaultConnectionString, this
        // does not create it.
        if (m_jetDefault->isChecked())
            return TDBConfiger::SQLiteConnectionString(HomeFolder::DefaultDatabase());
        if (m_jetFile->text().trimmed().isEmpty()) {
            problem = QStringLiteral("请填写要复制到的数据库文件。");
            return QString();
        }
        return TDBConfiger::SQLiteConnectionString(m_jetFile->text().trimmed());
    case TDBConfiger::PostgreSQL:
        if (!pgOk) {
            problem = QStringLiteral("\"%1\" 不是有效的整数值。").arg(m_pgPort->text());
            return QString();
        }
        return TDBConfiger::PostgreSQLConnectionString(m_pgServer->text().trimmed(), pgPort, m_pgDb->text(),
                                                       m_pgUser->text(), m_pgPw->text(),
                                                       m_pgSslMode->currentData().toString(),
                                                       m_pgSslRootCert->text().trimmed());
    // DIP, index 2, cannot be a copy target, and any other index is refused too.
    default:
        problem = QStringLiteral("不能复制到 DIP 连接,请选择 SQL Server、SQLite 数据库文件或 PostgreSQL。");
        return QString();
    }
}

void TDBConfigFrm::CopyClick()
{
    QString problem;
    const QString target = EnteredConnection(problem);
    if (target.isEmpty()) {
        ShowError(problem);
        return;
    }
    // The live connection's string comes first; the stored settings serve only while the program
    // has not connected yet.
    QString source = TDatabase::Instance().ConnectionString();
    if (source.isEmpty())
        source = m_configer.GetConnectionString();
    if (source.isEmpty()) {
        ShowError(QStringLiteral("还没有可以复制的当前数据库。"));
        return;
    }
    if (TDatabaseCopier::SameDatabase(source, target)) {
        ShowError(QStringLiteral("上面填写的就是当前数据库。请填写要复制到的另一个数据库。"));
        return;
    }
    const auto ask = [](TMessageService::Icon icon, const QString& text, TMessageService::Button byDefault) {
        return Messages().Ask(icon, MessageTitle(), text, TMessageService::Yes | TMessageService::No, byDefault) ==
               TMessageService::Yes;
    };
    // Both ends are shown through CopyFormat::Masked rather than as raw connection strings.
    if (!ask(TMessageService::Icon::Question,
             QStringLiteral("把当前数据库\n    %1\n复制到\n    %2\n吗?")
                 .arg(CopyFormat::Masked(source), CopyFormat::Masked(target)),
             TMessageService::Yes))
        return;
    // The first attempt refuses a target that already holds the system's tables. Once the user
    // agrees, the loop runs a fresh copy window with replace set, and the default answer to that
    // question is No.
    bool replace = false;
    for (;;) {
        // Each pass gets its own window, which is destroyed at the end of the iteration.
        TCopyDatabaseFrm copy(source, target, replace, this);
        copy.Run();
        if (!copy.TargetTables().isEmpty()) {
            if (!ask(TMessageService::Icon::Warning,
                     QStringLiteral("目标数据库中已有本系统的表(%1)。\n替换这些表吗?表中原有的数据将被删除。")
                         .arg(copy.TargetTables().join(QStringLiteral(", "))),
                     TMessageService::No))
                return;
            replace = true;
            continue;
        }
        // For a failed or cancelled copy, its message is shown and the settings are left
        // unchanged.
        if (!copy.Error().isEmpty()) {
            ShowError(copy.Error());
            return;
        }
        // When the copy finished but its check did not pass, the report is shown and nothing is
        // saved.
        if (!copy.Result().Verified) {
            ShowError(copy.Result().Report());
            return;
        }
        // A running program is not moved over at once: the operator logged in, the open windows
        // and what they hold all come from the current database, which the other workstations
        // may still be writing to. The setting is stored and read at the next start. Before the
        // program has a database (the dialog at start-up), it connects with it right away.
        const bool running = TDatabase::Instance().IsConnected();
        if (ask(TMessageService::Icon::Question,
                copy.Result().Report() +
                    (running ? QStringLiteral("\n\n把本工作站的连接设置改为新的数据库吗?\n本程序重新启动后才使用新的数据库,"
                                              "在此之前仍使用当前数据库。")
                             : QStringLiteral("\n\n把本工作站切换到新的数据库吗?")),
                TMessageService::Yes))
            OkClick();
        // When the switch is declined, the dialog stays open and nothing is saved.
        return;
    }
}
