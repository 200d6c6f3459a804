/*
 * Builds the search dialog as two tabs, one of client fields and one of repair fields, each with
 * date ranges that count only while their check box is ticked. Criteria reads every entry from
 * both pages into one TClientCriteria, and the visible tab decides which page the search uses.
 * BuildClientSearch then turns that into a statement.
 */
#include "clients/clientfinderfrm.h"

#include "admin/options.h"
#include "clients/editorfields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace EditorFields;

TClientFinderFrm::TRange TClientFinderFrm::AddRange(QWidget* page, QGridLayout* grid, int row, const char* box,
                                                     const QString& caption, const char* from, const char* to)
{
    // A range takes two grid rows: the check box spans the caption row, and the pickers with "至"
    // between them sit on the row below, so the next range starts at row + 2.
    TRange r{new QCheckBox(caption, page), DatePicker(page, from), DatePicker(page, to)};
    r.box->setObjectName(QString::fromLatin1(box));
    grid->addWidget(r.box, row, 0, 1, 3);
    grid->addWidget(r.from, row + 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("至"), page), row + 1, 1, Qt::AlignCenter);
    grid->addWidget(r.to, row + 1, 2);
    // The lambda holds copies of the three pointers, so it stays usable after this call returns.
    // Running it once sets the pickers to match the box, which starts unticked, so they begin
    // disabled.
    const auto follow = [r] {
        r.from->setEnabled(r.box->isChecked());
        r.to->setEnabled(r.box->isChecked());
    };
    connect(r.box, &QCheckBox::toggled, this, follow);
    follow();
    return r;
}

TClientFinderFrm::TClientFinderFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ClientFinderFrm"));
    setWindowTitle(QStringLiteral("查找"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(Body());
    layout->addWidget(m_pages);

    auto* clients = new QWidget(m_pages);
    auto* g = new QGridLayout(clients);
    // Labels stand above their fields, three to a row: each is tied to its field by hand.
    const auto label = [](QWidget* p, const QString& t, QWidget* field) {
        auto* l = new QLabel(t, p);
        l->setBuddy(field);
        return l;
    };
    m_name = NamedEdit(clients, "edtClientName1");
    m_tel = NamedEdit(clients, "edtTel1");
    m_shop = PickList(clients, "edtShop1", TOptions::Shop);
    m_fixman = PickList(clients, "edtFixman1", TOptions::Engineer);
    m_machineNo = PickList(clients, "edtMachineNo1", TOptions::MachineNo);
    m_outerNo = NamedEdit(clients, "edtOuterNo1");
    m_saleman = PickList(clients, "edtSaleman1", TOptions::Saleman);
    g->addWidget(label(clients, QStringLiteral("用户名称"), m_name), 0, 0);
    g->addWidget(m_name, 1, 0, 1, 3);
    g->addWidget(label(clients, QStringLiteral("电话号码"), m_tel), 2, 0);
    g->addWidget(label(clients, QStringLiteral("经销商"), m_shop), 2, 1);
    g->addWidget(label(clients, QStringLiteral("工程师"), m_fixman), 2, 2);
    g->addWidget(m_tel, 3, 0);
    g->addWidget(m_shop, 3, 1);
    g->addWidget(m_fixman, 3, 2);
    g->addWidget(label(clients, QStringLiteral("机型"), m_machineNo), 4, 0);
    g->addWidget(label(clients, QStringLiteral("机身编号"), m_outerNo), 4, 1);
    g->addWidget(label(clients, QStringLiteral("业务员"), m_saleman), 4, 2);
    g->addWidget(m_machineNo, 5, 0);
    g->addWidget(m_outerNo, 5, 1);
    g->addWidget(m_saleman, 5, 2);
    // The two client ranges fill rows 6 to 9, so the stretch on row 10 keeps all fields at the
    // top.
    m_buy = AddRange(clients, g, 6, "cbBuyDate1", QStringLiteral("购买日期"), "dtpBuyDate1", "dtpBuyDate2");
    m_fix = AddRange(clients, g, 8, "cbFixDate1", QStringLiteral("安装日期"), "dtpFixDate1", "dtpFixDate2");
    g->setRowStretch(10, 1);
    m_pages->addTab(clients, QStringLiteral("客户信息"));

    auto* repairs = new QWidget(m_pages);
    auto* r = new QGridLayout(repairs);
    m_repairman = PickList(repairs, "edtRepairman1", TOptions::Engineer);
    m_reason = NamedEdit(repairs, "edtReason1");
    m_solution = NamedEdit(repairs, "edtSolution1");
    r->addWidget(label(repairs, QStringLiteral("维修工程师"), m_repairman), 0, 0);
    r->addWidget(label(repairs, QStringLiteral("故障原因"), m_reason), 0, 1);
    r->addWidget(label(repairs, QStringLiteral("处理办法"), m_solution), 0, 2);
    r->addWidget(m_repairman, 1, 0);
    r->addWidget(m_reason, 1, 1);
    r->addWidget(m_solution, 1, 2);
    m_rep = AddRange(repairs, r, 2, "cbRepDate1", QStringLiteral("报修日期"), "dtpRepDate1", "dtpRepDate2");
    m_go = AddRange(repairs, r, 4, "cbGoDate1", QStringLiteral("上门日期"), "dtpGoDate1", "dtpGoDate2");
    // BuildClientSearch looks up the repair-date range in the repair table's FixedDate column.
    m_repair = AddRange(repairs, r, 6, "cbRepairDate1", QStringLiteral("修复日期"), "dtpRepairDate1", "dtpRepairDate2");
    r->setRowStretch(8, 1);
    m_pages->addTab(repairs, QStringLiteral("维修记录"));
    m_pages->setCurrentIndex(0);
    resize(490, 354);
}

TClientCriteria TClientFinderFrm::Criteria() const
{
    TClientCriteria c;
    // The tab index becomes ByTable: 0 searches the client columns, and 1 searches through the
    // client's repairs. Entries on the other page are copied too but are ignored by the search.
    c.ByTable = m_pages->currentIndex();
    // Dates are taken at midnight; the search widens the end of a range to the next day, so the
    // last day counts whole.
    const auto at = [](const QDateEdit* e) { return QDateTime(e->date(), QTime(0, 0)); };
    c.ClientName = m_name->text();
    c.Tel = m_tel->text();
    c.Shop = m_shop->currentText();
    c.Fixman = m_fixman->currentText();
    c.MachineNo = m_machineNo->currentText();
    c.OuterNo = m_outerNo->text();
    c.Saleman = m_saleman->currentText();
    c.BuyDate = m_buy.box->isChecked();
    c.BuyDate1 = at(m_buy.from);
    c.BuyDate2 = at(m_buy.to);
    c.FixDate = m_fix.box->isChecked();
    c.FixDate1 = at(m_fix.from);
    c.FixDate2 = at(m_fix.to);
    c.Repairman = m_repairman->currentText();
    c.Reason = m_reason->text();
    c.Solution = m_solution->text();
    c.RepDate = m_rep.box->isChecked();
    c.RepDate1 = at(m_rep.from);
    c.RepDate2 = at(m_rep.to);
    c.GoDate = m_go.box->isChecked();
    c.GoDate1 = at(m_go.from);
    c.GoDate2 = at(m_go.to);
    c.RepairDate = m_repair.box->isChecked();
    c.RepairDate1 = at(m_repair.from);
    c.RepairDate2 = at(m_repair.to);
    return c;
}
