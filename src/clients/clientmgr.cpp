/*
 * Keeps the repairs and visits of the current client open beside the client rows. Scrolling
 * reloads them, and opening the client set forces a reload. m_loadedFor skips the reload when the
 * client has not changed.
 */
#include "clients/clientmgr.h"

TClientMgr::TClientMgr(TDatabase* database, QObject* parent)
    : TClientSet(database, parent), m_servicings(new TServicing(database, this)),
      m_visits(new TVisit(database, this))
{
    connect(DataSet(), &TDataSet::Scrolled, this, &TClientMgr::LoadClientHistory);
    connect(DataSet(), &TDataSet::Opened, this, [this] {
        m_loadedFor = -1;
        LoadClientHistory();
    });
}

void TClientMgr::LoadClientHistory()
{
    TDataSet* ds = DataSet();
    // Id is 0 when nothing is current or the row is being edited or inserted, and the histories
    // are then opened for Id 0.
    const int id = ds->Active() && !ds->IsEmpty() && ds->State() == TDataSet::dsBrowse ? int(IdFld->AsInteger()) : 0;
    if (id == m_loadedFor && m_visits->DataSet()->Active())
        return;
    m_loadedFor = id;
    m_visits->OpenByClient(id);
    m_servicings->OpenByClient(id);
}

void TClientMgr::Search(const TClientCriteria& criteria)
{
    const TClientSearch search = BuildClientSearch(criteria, Database());
    Open(search.Sql, search.Params);
}

void TClientMgr::DropCurrent()
{
    if (!DataSet()->Active() || DataSet()->IsEmpty())
        return;
    DeleteRecord(); // repairs, visits and the client, in one transaction
    m_loadedFor = -1;
    LoadClientHistory();
}
