#pragma once

#include "data/recordset.h"

// The client table: one buyer with one installed instrument per row, the installation time
// computed beside the columns.
class TClientSet : public TRecordSet
{
    Q_OBJECT
public:
    explicit TClientSet(TDatabase* database = nullptr, QObject* parent = nullptr);

    void OpenAll();
    // The same rows, read in the background (TRecordSet::OpenInBackground).
    void OpenAllInBackground();
    // The clients whose installation began from `from` to `to`, the whole `to` day included.
    void OpenByFixDate(const QDateTime& from, const QDateTime& to);
    // Writes the current row: an update, or an insert with a new Id (and a LookId made from it
    // when empty). Raises EError for an empty name, EStaleRow when another workstation changed or
    // deleted the client since it was read (nothing is written, the row stays in edit state), and
    // EDatabaseError when the server refuses.
    void Save();
    // Deletes the client with its repairs and visits, in one transaction, then the row held;
    // raises EStaleRow, deleting nothing, when the client is no longer as it was read.
    void DeleteRecord() override;

    // The installation time in hours, to one decimal: "1.5", "2", "0".
    static QString FixedTime(const QVariant& fixDate, const QVariant& fixedDate);
    static QString LookIdFor(int id);

    TField* IdFld;
    TField* LookIdFld;
    TField* NameFld;
    TField* LinkmanFld;
    TField* AddrFld;
    TField* TelFld;
    TField* ZipFld;
    TField* BuyDateFld;
    TField* FixDateFld;
    TField* FixedDateFld;
    TField* MachineNoFld;
    TField* InvoiceNoFld;
    TField* SalemanFld;
    TField* OuterNoFld;
    TField* FixmanFld;
    TField* QtyFld;
    TField* ShopFld;
    TField* NoteFld;
    TField* FixedTimeCalcFld;

private:
    // The fields an update writes, in the order of the table.
    QList<TField*> StoredFields() const;
};
