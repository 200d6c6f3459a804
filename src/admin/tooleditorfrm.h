#pragma once

#include "admin/link.h"
#include "widgets/afrm.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

// "工具属性": one entry of the tools menu, a web link or a document or program.
class TToolEditorFrm : public TADlgFrm
{
    Q_OBJECT
public:
    // `id` -1 opens a new entry, prefilled as a web link to "http://".
    explicit TToolEditorFrm(int id = -1, QWidget* parent = nullptr);

    const TLink& Link() const { return m_link; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* UrlEdit() const { return m_url; }
    QLineEdit* FileEdit() const { return m_file; }
    QLineEdit* NoteEdit() const { return m_note; }
    QRadioButton* WebButton() const { return m_web; }
    QRadioButton* FileButton() const { return m_fileKind; }
    QPushButton* BrowseButton() const { return m_browse; }

    // The messages OK would show, in order; empty when the entries pass.
    QStringList Problems() const;
    // "浏览(&D)...": the chosen file's full path replaces the file edit's text.
    void Browse();

    // Tests choose the file instead of the file dialog; an empty path means cancelled.
    using TBrowseHook = std::function<QString()>;
    static void SetBrowseHook(TBrowseHook hook);

protected:
    bool CheckEntries() override; // checks, then stores the entry

private:
    void ShowKind();

    TLink m_link;
    QLineEdit* m_title;
    QRadioButton* m_web;
    QLineEdit* m_url;
    QRadioButton* m_fileKind;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QLineEdit* m_note;
};
