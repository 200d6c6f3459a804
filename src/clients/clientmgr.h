#pragma once

#include "clients/clientsearch.h"
#include "clients/clientset.h"
#include "clients/servicing.h"

// The client rows with the repairs and visits of the current client always loaded beside them.
// The commands that talk to the operator live in the client list's windows; this is what they
// work on.
class TClientMgr : public TClientSet
{
    Q_OBJECT
public:
    explicit TClientMgr(TDatabase* database = nullptr, QObject* parent = nullptr);

    TServicing* Servicings() const { return m_servicings; }
    TVisit* Visits() const { return m_visits; }
    // Reloads the histories for the current client (Id 0 when there is none).
    void LoadClientHistory();
    // Opens the clients the criteria find.
    void Search(const TClientCriteria& criteria);
    // Deletes the current client with its histories (the caller has asked first).
    void DropCurrent();

private:
    TServicing* m_servicings;
    TVisit* m_visits;
    int m_loadedFor = -1;
};
