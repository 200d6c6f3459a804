/*
 * Declares the export wizard and the function that prepares a data set and runs the wizard
 * modally.
 */
#pragma once

#include "widgets/afrm.h"
#include "grid/dataexport.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TDataSet;

// "导出...": choose and order the columns, then the format and the file.
class TDataExporterFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TDataExporterFrm(TDataSet* dataSet, QWidget* parent = nullptr);

    // These return the form's own widgets, so changing them changes the wizard's state directly.
    QListWidget* Available() const { return m_available; }
    QListWidget* Chosen() const { return m_chosen; }
    QLineEdit* FileNameEdit() const { return m_fileName; }
    int Page() const;

public slots:
    void AddClick();
    void RemoveClick();
    void UpClick();
    void DownClick();
    void NextClick();
    void PriorClick();
    void ChooseFormat(int format);
    void BrowseClick();

protected:
    // Confirm steps the wizard instead of closing it, so it can export only from the last page.
    void Confirm() override { NextClick(); }

private:
    bool Export();
    void UpdateButtons();
    static void MoveItem(QListWidget* from, QListWidget* to);

    // The data set must outlive the form, because Export reads it only when the file is written.
    TDataSet* m_dataSet;
    QStackedWidget* m_pages;
    QListWidget* m_available;
    QListWidget* m_chosen;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QButtonGroup* m_formats;
    QLineEdit* m_fileName;
    QPushButton* m_prior;
    QPushButton* m_next;
};

// The list windows' export command.
void ExportDataSet(TDataSet* dataSet, QWidget* parent);
