/*
 * Runs the client list's commands: adding, copying and editing clients, searching, opening and
 * editing a client's repairs and visits, and printing. Each editor dialog loops until it is
 * cancelled or its values are saved. On EError the row is cancelled, the message is shown, and the
 * dialog opens again with the failing column focused. Date columns go through DateOf and
 * StoreDate: a stored value that cannot be read as a date shows as the zero date and is written
 * back unchanged unless the operator picks another. Rights are checked before a dialog opens,
 * except for editing a client, where the check runs on each OK.
 */
#include "clients/clientcommands.h"

#include "widgets/modal.h"
#include "clients/clienteditorfrm.h"
#include "clients/clientfinderfrm.h"
#include "clients/clienthistoryfrm.h"
#include "clients/clientmgr.h"
#include "clients/historyeditorfrm.h"
#include "data/errors.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "reports/rep.h"
#include "reports/repdesignerfrm.h"
#include "clients/servicing.h"

#include <QPushButton>

namespace ClientCommands {

namespace {

// A client is current only with an active, non-empty set whose Id is not null.
bool HasCurrentClient(const TClientMgr& mgr)
{
    const TDataSet* ds = mgr.DataSet();
    return ds->Active() && !ds->IsEmpty() && !mgr.IdFld->IsNull();
}

// The date the editors show for null or unreadable date columns.
const QDateTime ZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// A stored text that is no readable date: the editors show it as the zero date.
bool Unreadable(const TField* f)
{
    return !f->IsNull() && !f->AsDateTime().isValid();
}

QDateTime DateOf(const TField* f)
{
    // Null and unreadable values both map to ZeroDate; any other value is shown as read.
    return f->IsNull() || Unreadable(f) ? ZeroDate : f->AsDateTime();
}

// The editor's date into the row, except that a stored date this program cannot read goes back
// as it was, unless the operator picked another date.
void StoreDate(TField* f, const QDateTime& picked)
{
    // Example: an unreadable stored text comes into the editor as ZeroDate. If the operator leaves
    // ZeroDate, the text is kept; picking any other date overwrites it. A readable or null column
    // always takes the picked value, ZeroDate included.
    if (Unreadable(f) && picked == ZeroDate)
        return;
    f->SetValue(picked);
}

// The dialog's values into the current row (already appended or in edit state).
void CopyIntoRow(TClientMgr& mgr, const TClientEditorFrm& d)
{
    const int qty = d.Qty(); // the quantity is read first: its message comes before the name's
    mgr.NameFld->SetValue(d.ClientName());
    mgr.LinkmanFld->SetValue(d.Linkman());
    mgr.LookIdFld->SetValue(d.LookId());
    mgr.TelFld->SetValue(d.Tel());
    mgr.AddrFld->SetValue(d.Addr());
    mgr.ZipFld->SetValue(d.Zip());
    StoreDate(mgr.BuyDateFld, d.BuyDate());
    StoreDate(mgr.FixDateFld, d.FixTime());
    StoreDate(mgr.FixedDateFld, d.FixedTime());
    mgr.MachineNoFld->SetValue(d.MachineNo());
    mgr.InvoiceNoFld->SetValue(d.InvoiceNo());
    mgr.SalemanFld->SetValue(d.Saleman());
    mgr.OuterNoFld->SetValue(d.OuterNo());
    mgr.FixmanFld->SetValue(d.Fixman());
    // The quantity read at the start is written only here.
    mgr.QtyFld->SetValue(qty);
    mgr.ShopFld->SetValue(d.Shop());
    mgr.NoteFld->SetValue(d.Note());
}

// With withLookId false, as when copying, the dialog's LookId is left as it was, so the copy does
// not take the source's LookId.
void FillFromRow(const TClientMgr& mgr, TClientEditorFrm& d, bool withLookId)
{
    d.SetClientName(mgr.NameFld->AsString());
    d.SetLinkman(mgr.LinkmanFld->AsString());
    if (withLookId)
        d.SetLookId(mgr.LookIdFld->AsString());
    d.SetTel(mgr.TelFld->AsString());
    d.SetAddr(mgr.AddrFld->AsString());
    d.SetZip(mgr.ZipFld->AsString());
    d.SetBuyDate(DateOf(mgr.BuyDateFld));
    d.SetFixTime(DateOf(mgr.FixDateFld));
    d.SetFixedTime(DateOf(mgr.FixedDateFld));
    d.SetMachineNo(mgr.MachineNoFld->AsString());
    d.SetInvoiceNo(mgr.InvoiceNoFld->AsString());
    d.SetSaleman(mgr.SalemanFld->AsString());
    d.SetOuterNo(mgr.OuterNoFld->AsString());
    d.SetFixman(mgr.FixmanFld->AsString());
    // AsInteger is narrowed to int for the dialog's quantity.
    d.SetQty(int(mgr.QtyFld->AsInteger()));
    d.SetShop(mgr.ShopFld->AsString());
    d.SetNote(mgr.NoteFld->AsString());
}

void AppendFrom(TClientMgr& mgr, TClientEditorFrm& dialog)
{
    // Each OK appends a fresh row, and a failed attempt cancels it, so a retry never builds on a
    // half-filled row. Cancelling the dialog leaves with nothing appended.
    while (ExecModal(&dialog) == QDialog::Accepted) {
        try {
            mgr.DataSet()->Append();
            CopyIntoRow(mgr, dialog);
            mgr.Save();
            return;
        } catch (const EError& e) {
            mgr.DataSet()->Cancel();
            ShowError(e.Message());
            dialog.FocusColumn(e.Field());
        }
    }
}

// Shared add and edit loop for repairs and visits. fill runs once before the first showing, so a
// retry keeps what the operator typed. store fills and saves the row that was appended or put in
// edit state.
template <typename Editor, typename Fill, typename Store>
void HistoryLoop(TRecordSet& rs, Editor& dialog, bool append, Fill fill, Store store)
{
    fill(dialog);
    while (ExecModal(&dialog) == QDialog::Accepted) {
        try {
            // The row state is set inside the try, so a failure in Append or Edit itself is also
            // cancelled and shown.
            if (append)
                rs.DataSet()->Append();
            else
                rs.DataSet()->Edit();
            store(dialog);
            return;
        } catch (const EError& e) {
            rs.DataSet()->Cancel();
            ShowError(e.Message());
            dialog.FocusColumn(e.Field());
        }
    }
}

} // namespace

void AddClient(TClientMgr& mgr, QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::AddClient, true);
    TClientEditorFrm dialog(parent);
    dialog.setWindowTitle(QStringLiteral("添加用户信息"));
    // A new client has no history yet, so both history buttons are disabled.
    dialog.VisitButton()->setEnabled(false);
    dialog.ServicingButton()->setEnabled(false);
    AppendFrom(mgr, dialog);
}

void CopyClient(TClientMgr& mgr, QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::AddClient, true);
    TClientEditorFrm dialog(parent);
    dialog.setWindowTitle(QStringLiteral("复制用户信息"));
    dialog.VisitButton()->setEnabled(false);
    dialog.ServicingButton()->setEnabled(false);
    // Filled from the current row except LookId, then saved as a new client.
    FillFromRow(mgr, dialog, false);
    AppendFrom(mgr, dialog);
}

void EditClient(TClientMgr& mgr, QWidget* parent)
{
    TClientEditorFrm dialog(parent);
    dialog.setWindowTitle(QStringLiteral("修改用户信息"));
    QObject::connect(dialog.ServicingButton(), &QPushButton::clicked, &dialog, [&mgr, &dialog] { ShowServicings(mgr, &dialog); });
    QObject::connect(dialog.VisitButton(), &QPushButton::clicked, &dialog, [&mgr, &dialog] { ShowVisits(mgr, &dialog); });
    // An empty list gives empty fields and dates at the zero date; saving then adds a client,
    // which has no history yet.
    FillFromRow(mgr, dialog, true);
    // The history buttons are enabled only when there is a current client.
    const bool hasClient = HasCurrentClient(mgr);
    dialog.ServicingButton()->setEnabled(hasClient);
    dialog.VisitButton()->setEnabled(hasClient);
    while (ExecModal(&dialog) == QDialog::Accepted) {
        // Here the result is tested. Without the right the dialog is shown again, keeping what was
        // typed, instead of closing.
        if (!CurrentOperator().RequireRight(Rights::EditClient, false))
            continue;
        try {
            mgr.DataSet()->Edit();
            CopyIntoRow(mgr, dialog);
            mgr.Save();
            return;
        } catch (const EError& e) {
            mgr.DataSet()->Cancel();
            // Errors here appear through ShowInfo, where adding uses ShowError.
            ShowInfo(e.Message());
            dialog.FocusColumn(e.Field());
        }
    }
}

void FindClients(TClientMgr& mgr, QWidget* parent)
{
    TClientFinderFrm dialog(parent);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    const TClientCriteria c = dialog.Criteria();
    // Only ByTable values 0 and 1 search. Any other value closes the finder without changing the
    // list.
    if (c.ByTable == 0 || c.ByTable == 1)
        mgr.Search(c);
}

void ShowServicings(TClientMgr& mgr, QWidget* parent)
{
    TClientHistoryFrm window(&mgr, TClientHistoryFrm::Servicings, parent);
    ExecModal(&window);
}

void ShowVisits(TClientMgr& mgr, QWidget* parent)
{
    TClientHistoryFrm window(&mgr, TClientHistoryFrm::Visits, parent);
    ExecModal(&window);
}

namespace {

// What the history commands need to know of each kind of record: how the editor shows a row, and
// how the row takes the editor's values. A record without a date opens at the current time.
QDateTime DateOrNow(const TField* f)
{
    // A null column opens at the current time. Otherwise DateOf applies, so an unreadable text
    // still shows as ZeroDate.
    return f->IsNull() ? QDateTime::currentDateTime() : DateOf(f);
}

void Load(const TServicing& rs, TFrmServicingEditor& d)
{
    d.SetRepDate(DateOrNow(rs.RepDateFld));
    d.SetGoDate(DateOrNow(rs.GoDateFld));
    d.SetFixedDate(DateOrNow(rs.FixedDateFld));
    d.SetFixman(rs.FixmanFld->AsString());
    d.SetReason(rs.ReasonFld->AsString());
    d.SetSolution(rs.SolutionFld->AsString());
}

void Store(TServicing& rs, const TFrmServicingEditor& d)
{
    StoreDate(rs.RepDateFld, d.RepDate());
    StoreDate(rs.GoDateFld, d.GoDate());
    StoreDate(rs.FixedDateFld, d.FixedDate());
    rs.FixmanFld->SetValue(d.Fixman());
    rs.ReasonFld->SetValue(d.Reason());
    rs.SolutionFld->SetValue(d.Solution());
}

void Load(const TVisit& rs, TFrmVisitEditor& d)
{
    d.SetVizDate(DateOrNow(rs.VizDateFld));
    d.SetVizman(rs.VizmanFld->AsString());
    d.SetVizStuff(rs.VizStuffFld->AsString());
    d.SetVizSolution(rs.VizSolutionFld->AsString());
}

void Store(TVisit& rs, const TFrmVisitEditor& d)
{
    StoreDate(rs.VizDateFld, d.VizDate());
    rs.VizmanFld->SetValue(d.Vizman());
    rs.VizStuffFld->SetValue(d.VizStuff());
    rs.VizSolutionFld->SetValue(d.VizSolution());
}

template <typename Editor, typename Set>
void AddHistory(TClientMgr& mgr, Set& rs, int right, QWidget* parent)
{
    CurrentOperator().RequireRight(right, true);
    // A repair or a visit belongs to a client: without one it would be stored for nobody.
    if (!HasCurrentClient(mgr)) {
        ShowInfo(QStringLiteral("请先在用户列表中选择一个用户,再添加记录."));
        return;
    }
    Editor dialog(parent);
    // The Id is read before the loop, so the record is tied to the client that was current when
    // the command started.
    const qint64 clientId = mgr.IdFld->AsInteger();
    // Reset clears the editor once, before the first showing.
    HistoryLoop(rs, dialog, true, [](Editor& d) { d.Reset(); }, [&](Editor& d) {
        rs.ClientIdFld->SetValue(clientId);
        Store(rs, d);
        rs.Save();
    });
}

template <typename Editor, typename Set>
void EditHistory(TClientMgr& mgr, Set& rs, int right, QWidget* parent)
{
    CurrentOperator().RequireRight(right, true);
    if (rs.DataSet()->IsEmpty()) // nothing to edit: a new record instead of a failure
        return AddHistory<Editor>(mgr, rs, right, parent);
    Editor dialog(parent);
    // Loaded once from the current history row. Each OK puts that row in edit state again.
    HistoryLoop(rs, dialog, false, [&](Editor& d) { Load(rs, d); }, [&](Editor& d) {
        Store(rs, d);
        rs.Save();
    });
}

void DropHistory(TRecordSet& rs, int right)
{
    CurrentOperator().RequireRight(right, true);
    // After the rights check, an inactive or empty set returns without asking anything.
    if (!rs.DataSet()->Active() || rs.DataSet()->IsEmpty())
        return; // nothing to delete
    if (ConfirmDelete(QStringLiteral("该记录")))
        rs.DeleteRecord();
}

} // namespace

void AddServicing(TClientMgr& mgr, QWidget* parent)
{
    AddHistory<TFrmServicingEditor>(mgr, *mgr.Servicings(), Rights::Servicings, parent);
}

void EditServicing(TClientMgr& mgr, QWidget* parent)
{
    EditHistory<TFrmServicingEditor>(mgr, *mgr.Servicings(), Rights::Servicings, parent);
}

void DropServicing(TClientMgr& mgr)
{
    DropHistory(*mgr.Servicings(), Rights::Servicings);
}

void AddVisit(TClientMgr& mgr, QWidget* parent)
{
    AddHistory<TFrmVisitEditor>(mgr, *mgr.Visits(), Rights::Visits, parent);
}

void EditVisit(TClientMgr& mgr, QWidget* parent)
{
    EditHistory<TFrmVisitEditor>(mgr, *mgr.Visits(), Rights::Visits, parent);
}

void DropVisit(TClientMgr& mgr)
{
    DropHistory(*mgr.Visits(), Rights::Visits);
}

namespace {
// Every repair, ordered by client, handed to the report as the detail of the listed clients.
void AddClientData(TRep& rep, TClientMgr& mgr, TServicing& repairs)
{
    // OpenAll loads every repair, not only the current client's.
    repairs.OpenAll();
    rep.ClearDataSets();
    rep.AddDataSet(QStringLiteral("c"), mgr.DataSet());
    rep.AddDataSet(QStringLiteral("l"), repairs.DataSet(), QStringLiteral("c"), QStringLiteral("Id"),
                   QStringLiteral("ClientId"));
}
} // namespace

void PrintClients(TClientMgr& mgr, int number, QWidget* parent)
{
    // Nothing is printed when waiting for the client list returns false.
    if (!mgr.WaitUntilComplete())
        return;
    // The repair set is on the stack, so it lasts only as long as this call.
    TServicing repairs;
    TProjRep rep(parent);
    AddClientData(rep, mgr, repairs);
    rep.Preview(number);
}

void DesignClientReports(TClientMgr& mgr, QWidget* parent)
{
    TServicing repairs;
    TRepDesignerFrm manager(parent);
    AddClientData(*manager.Rep(), mgr, repairs);
    manager.SetGroupId(1);
    ExecModal(&manager);
}

} // namespace ClientCommands
