#pragma once

#include "widgets/afrm.h"

class QPlainTextEdit;
class TClientMgr;
class TDBGrid;
class TListFrame;

// "维修记录" / "回访记录": the repairs or visits of the current client, with their two long texts
// beside the grid.
class TClientHistoryFrm : public TAInfoDlgFrm
{
    Q_OBJECT
public:
    enum TKind { Servicings, Visits };
    TClientHistoryFrm(TClientMgr* manager, TKind kind, QWidget* parent = nullptr);
    TDBGrid* Grid() const;

private:
    void ShowMemos();

    TClientMgr* m_manager;
    TKind m_kind;
    TListFrame* m_list;
    QPlainTextEdit* m_memo1;
    QPlainTextEdit* m_memo2;
};
