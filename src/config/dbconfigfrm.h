#pragma once

#include "config/dbconfiger.h"
#include "widgets/afrm.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The connection dialog shown whenever the program cannot reach its database: one page of
// parameters per provider. OK stores the settings (they are used at the next attempt); Cancel
// stores nothing.
class TDBConfigFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TDBConfigFrm(QWidget* parent = nullptr);

    QString GetConnectionString() const { return m_configer.GetConnectionString(); }
    TDBConfiger& Configer() { return m_configer; }

public slots:
    // Copies the controls into the settings and stores them; then closes with OK. A port that is
    // not a whole number is reported and nothing is stored.
    void OkClick();

    void ShowHelp(const QString& topic = QString()) override;

    // Copies the database this workstation uses now to the one the controls name, with the
    // progress shown and the copy verified; then offers to switch to it (as OK would save it).
    // A target that holds the system's tables is replaced only when the user says so.
    void CopyClick();

protected:
    void Confirm() override { OkClick(); }

private:
    // A page of server, port, database, login and password, its edits named after `prefix`.
    QFormLayout* ServerPage(const QString& prefix, QLineEdit*& server, QLineEdit*& port,
                            QLineEdit*& database, QLineEdit*& user, QLineEdit*& password);
    void DefaultConnectionChanged();
    // The connection string the controls name, or an empty one with the reason in `problem`.
    QString EnteredConnection(QString& problem) const;
    void ChooseFile();
    // A drop-down of `values`, each shown with its meaning; the current one is `value`.
    QComboBox* ChoiceBox(QWidget* page, const char* name, const QStringList& values,
                         const QStringList& captions, const QString& value);

    TDBConfiger m_configer;
    QComboBox* m_provider;
    QStackedWidget* m_pages;
    QLineEdit* m_mssqlServer;
    QLineEdit* m_mssqlPort;
    QLineEdit* m_mssqlDb;
    QLineEdit* m_mssqlUser;
    QLineEdit* m_mssqlPw;
    QCheckBox* m_smart;
    QCheckBox* m_jetDefault;
    QLineEdit* m_jetFile;
    QPushButton* m_jetFileButton;
    QLineEdit* m_dipUrl;
    QLineEdit* m_dipUser;
    QLineEdit* m_pgServer;
    QLineEdit* m_pgPort;
    QLineEdit* m_pgDb;
    QLineEdit* m_pgUser;
    QLineEdit* m_pgPw;
    QComboBox* m_mssqlEncryption;
    QComboBox* m_pgSslMode;
    QLineEdit* m_pgSslRootCert;
    QPushButton* m_copy;
};
