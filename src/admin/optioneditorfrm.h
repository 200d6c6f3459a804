#pragma once

#include "widgets/afrm.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class TOptions;

// "下拉选项": the six pick lists, one entry per line.
class TPickListFra : public QWidget
{
    Q_OBJECT
public:
    explicit TPickListFra(QWidget* parent = nullptr);
    ~TPickListFra() override;
    void ShowList(int index);
    void KeepMemo(); // the memo's text into the list shown
    void Save();
    QListWidget* Lists() const { return m_lists; }
    QPlainTextEdit* Memo() const { return m_memo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOptions* m_options;
    QListWidget* m_lists;
    QPlainTextEdit* m_memo;
    int m_shown = -1;
};

// "其他选项": the input method the client editor switches to.
class TOptionsOtherFra : public QWidget
{
    Q_OBJECT
public:
    explicit TOptionsOtherFra(QWidget* parent = nullptr);
    void Save();
    QComboBox* InputMethod() const { return m_ime; }

private:
    QComboBox* m_ime;
};

// "选项": the pick lists and other options.
class TOptionEditorFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TOptionEditorFrm(QWidget* parent = nullptr);
    TPickListFra* PickLists() const { return m_pickLists; }
    TOptionsOtherFra* Other() const { return m_other; }

protected:
    bool CheckEntries() override; // stores both pages

private:
    TPickListFra* m_pickLists;
    TOptionsOtherFra* m_other;
};
