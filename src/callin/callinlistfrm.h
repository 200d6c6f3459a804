#pragma once

#include "reports/tblfrm.h"

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class TCallinMgr;
class TmqPopupMenu;

// "来电记录": the calls of a chosen period, today's when it opens, with the three texts of the
// current call below the grid. Each window has its own rows, freed with it.
class TCallinListFrm : public TTblFrm
{
    Q_OBJECT
public:
    explicit TCallinListFrm(QWidget* parent = nullptr);

    // A further list window owned by `owner`, shown without blocking it.
    static TCallinListFrm* Open(QWidget* owner);

    TCallinMgr* Manager() const { return m_mgr; }
    TmqPopupMenu* Menu() const { return m_menu; }
    QDateEdit* FromPicker() const { return m_from; }
    QDateEdit* ToPicker() const { return m_to; }

    // "打开": the calls from the from picker's date to the to picker's date.
    void OpenClick();
    void AddClick();
    void EditClick();
    void DeleteClick();

private:
    void ShowCurrentTexts();

    TCallinMgr* m_mgr;
    TmqPopupMenu* m_menu;
    QDateEdit *m_from, *m_to;
    QPushButton* m_functions;
    QPlainTextEdit *m_question, *m_deals, *m_result;
};
