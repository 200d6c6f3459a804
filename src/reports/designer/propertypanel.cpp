/*
 * Builds and keeps current a two-column property table for the selected bands and objects of a
 * design document. SetSelection drops ids that no longer resolve and keeps the design property
 * descriptors that apply to every remaining item. It then either reloads the existing rows or
 * rebuilds them when the set of rows changed. Each row pairs a descriptor with an editor from
 * MakeRow and a show function that loads the shared value, an invalid QVariant when the items
 * differ. Editor signals go through Commit into the document; the document's Changed signal calls
 * SetSelection again, and m_updating keeps loaded values from being committed back.
 */
#include "reports/designer/propertypanel.h"

#include "data/errors.h"
#include "data/messages.h"
#include "reports/designer/designproperties.h"
#include "reports/designer/expressioneditor.h"
#include "reports/reportexpr.h"
#include "widgets/modal.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Spin boxes cannot be empty: their lowest value stands for "the selected items differ".
constexpr double Differ = -100000;

// Frameless spin box whose minimum is Differ. At that minimum the special value text, a single
// space, is shown, so the box looks empty when the items differ. Keyboard tracking is off, so
// valueChanged fires once typing ends rather than on every keystroke.
QDoubleSpinBox* SpinBox(QWidget* parent, int decimals, double max, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(decimals);
    box->setRange(Differ, max);
    box->setSpecialValueText(QStringLiteral(" "));
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFrame(false);
    return box;
}

// Draws a 16 by 12 icon: a gray outline filled with the colour, or left unfilled and crossed by a
// diagonal when the colour is invalid, which is how "no colour" shows.
QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    if (color.isValid())
        p.setBrush(color);
    p.drawRect(0, 0, 15, 11);
    if (!color.isValid())
        p.drawLine(0, 11, 15, 0);
    return QIcon(pixmap);
}

} // namespace

// The document and both vectors are held by reference, so they must outlive the inspector. Build
// runs last with no selection and no shown rows, so the table starts empty under the no-selection
// heading.
TObjectInspector::TObjectInspector(TDesignDocument& document, const std::vector<TReportData>& data,
                                   const std::vector<std::pair<QString, QString>>& variables,
                                   QWidget* parent)
    : QWidget(parent), m_doc(document), m_data(data), m_variables(variables)
{
    setObjectName(QStringLiteral("ObjectInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblInspected"));
    m_heading->setContentsMargins(6, 4, 6, 4);
    m_heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treProperties"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(8);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
    layout->addWidget(m_heading);
    layout->addWidget(m_tree);
    // Every change (also undo and redo) shows in the values.
    connect(&m_doc, &TDesignDocument::Changed, this, [this] { SetSelection(m_ids); });
    Build();
}

// A descriptor applies only when every selected item accepts it. A missing item, or a missing
// predicate for the item's kind, rejects it for the whole selection. For example, a band and a
// text object together keep only rows whose appliesToBand and appliesToObject both return true.
bool TObjectInspector::Applies(const TPropertyDesc& desc) const
{
    if (m_ids.isEmpty())
        return false;
    for (TDesignId id : m_ids) {
        if (m_doc.IsBand(id)) {
            const TReportBand* band = m_doc.Band(id);
            if (!band || !desc.appliesToBand || !desc.appliesToBand(*band))
                return false;
        } else {
            const TReportObject* object = m_doc.Object(id);
            if (!object || !desc.appliesToObject || !desc.appliesToObject(*object))
                return false;
        }
    }
    return true;
}

void TObjectInspector::SetSelection(const QList<TDesignId>& ids)
{
    // Ids of items that are gone (deleted, undone) are dropped rather than looked up later.
    QList<TDesignId> alive;
    for (TDesignId id : ids) {
        if (m_doc.IsBand(id) ? m_doc.Band(id) != nullptr : m_doc.Object(id) != nullptr)
            alive << id;
    }
    QList<const TPropertyDesc*> shown;
    // Stored before the loop because Applies reads m_ids.
    m_ids = alive;
    for (const TPropertyDesc& desc : DesignProperties()) {
        if (Applies(desc))
            shown << &desc;
    }
    // Pointer lists compare equal only for the same descriptors in the same order.
    if (shown == m_shown) {
        // The same rows: new values in the editors that exist, so an editor that just committed
        // is not pulled from under its own signal.
        m_heading->setText(Heading());
        Refresh();
        return;
    }
    m_shown = shown;
    Build();
}

// A single item shows its name and kind, several show their count, and none shows the no-selection
// text; an id that no longer resolves gives an empty heading.
QString TObjectInspector::Heading() const
{
    if (m_ids.isEmpty())
        return QStringLiteral("未选择对象");
    if (m_ids.size() > 1)
        return QStringLiteral("已选择 %1 项").arg(m_ids.size());
    const TDesignId id = m_ids.front();
    if (m_doc.IsBand(id)) {
        const TReportBand* band = m_doc.Band(id);
        return band ? QStringLiteral("%1 (%2)").arg(band->name,
                                                    TDesignDocument::BandKindName(band->kind))
                    : QString();
    }
    const TReportObject* object = m_doc.Object(id);
    if (!object)
        return {};
    // Indexed by the integer value of object->kind, so this order must follow that enumeration.
    static const char* const kinds[] = {"文本", "线条", "图形", "图片", "对象"};
    return QStringLiteral("%1 (%2)").arg(object->name,
                                        QString::fromUtf8(kinds[int(object->kind)]));
}

// Rebuilds every row from m_shown. A group heading is made at the first descriptor of each group,
// and later descriptors of that group go under it even when they are not adjacent. Tab order is
// chained in row order.
void TObjectInspector::Build()
{
    m_updating = true;
    // m_tree->clear deletes the old item widgets, and the rows hold raw pointers to them, so both
    // are emptied together.
    m_rows.clear();
    m_tree->clear();
    m_heading->setText(Heading());
    QHash<QString, QTreeWidgetItem*> groups;
    QWidget* previous = nullptr;
    for (const TPropertyDesc* desc : std::as_const(m_shown)) {
        QTreeWidgetItem* group = groups.value(desc->group);
        if (!group) {
            group = new QTreeWidgetItem(m_tree, {desc->group});
            group->setFirstColumnSpanned(true);
            QFont bold = m_tree->font();
            bold.setBold(true);
            group->setFont(0, bold);
            group->setBackground(0, palette().color(QPalette::Button));
            group->setFlags(Qt::ItemIsEnabled);
            groups.insert(desc->group, group);
        }
        auto* item = new QTreeWidgetItem(group, {desc->caption});
        item->setFlags(Qt::ItemIsEnabled);
        TRow row = MakeRow(*desc, m_tree);
        // The object name and tool tip carry the descriptor's internal name, the same name Rows
        // and Editor match against.
        row.editor->setObjectName(QStringLiteral("prop_") + QLatin1String(desc->name));
        row.editor->setToolTip(QLatin1String(desc->name));
        m_tree->setItemWidget(item, 1, row.editor);
        if (previous)
            QWidget::setTabOrder(previous, row.editor);
        previous = row.editor;
        m_rows.push_back(std::move(row));
    }
    m_tree->expandAll();
    m_updating = false;
    // Values are loaded only after all rows exist; Refresh raises m_updating itself.
    Refresh();
}

// Loading a value makes editors emit their change signals, so m_updating stays set for the whole
// loop and Commit ignores those signals.
void TObjectInspector::Refresh()
{
    m_updating = true;
    for (TRow& row : m_rows)
        row.show(m_doc.PropertyValue(m_ids, *row.desc));
    m_updating = false;
}

QStringList TObjectInspector::Rows() const
{
    QStringList names;
    for (const TRow& row : m_rows)
        names << QLatin1String(row.desc->name);
    return names;
}

QWidget* TObjectInspector::Editor(const QString& name) const
{
    for (const TRow& row : m_rows) {
        if (QLatin1String(row.desc->name) == name)
            return row.editor;
    }
    return nullptr;
}

// Ignored while values load or when nothing is selected. A successful set makes the document emit
// Changed, which comes back through SetSelection. On EError the message is shown and Refresh
// reloads the stored values, so the editor stops showing the rejected input.
void TObjectInspector::Commit(const TPropertyDesc& desc, const QVariant& value)
{
    if (m_updating || m_ids.isEmpty())
        return;
    try {
        m_doc.SetProperty(m_ids, desc, value);
    } catch (const EError& e) {
        ShowError(e.Message());
        Refresh();
    }
}

// Opens only when the Text row applies to the whole selection. The dialog starts from the shared
// value, which is empty text when the items differ. It commits only when the dialog is accepted
// and the text actually changed.
void TObjectInspector::EditText()
{
    const TPropertyDesc* desc = FindDesignProperty("Text");
    if (!desc || !Applies(*desc))
        return;
    const QVariant value = m_doc.PropertyValue(m_ids, *desc);
    TExpressionEditor editor(value.toString(), m_data, m_variables, this);
    if (ExecModal(&editor) == QDialog::Accepted && editor.Text() != value.toString())
        Commit(*desc, editor.Text());
}

QList<QWidget*> TObjectInspector::Editors() const
{
    QList<QWidget*> editors;
    for (const TRow& row : m_rows)
        editors << row.editor;
    return editors;
}

void TObjectInspector::FocusFirstRow()
{
    if (!m_rows.empty())
        m_rows.front().editor->setFocus(Qt::OtherFocusReason);
}

// Each case creates the editor, connects its user-facing signal to Commit, and returns the show
// function. The lambdas capture the descriptor pointer, so the descriptor must stay alive as long
// as the editor.
TObjectInspector::TRow TObjectInspector::MakeRow(const TPropertyDesc& desc, QWidget* parent)
{
    const TPropertyDesc* d = &desc;
    switch (desc.type) {
    case TPropertyType::Length:
    case TPropertyType::Number: {
        const bool length = desc.type == TPropertyType::Length;
        auto* box = SpinBox(parent, length ? 2 : 1, 10000, length ? QStringLiteral(" 毫米")
                                                                  : QString());
        // Only values above Differ are committed, so the blank "differ" state is never written.
        // Lengths are typed in millimetres and stored as pixels.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, d, length](double v) {
            if (v > Differ)
                Commit(*d, length ? MmToPixels(v) : v);
        });
        // Stored pixels are converted back to millimetres; an invalid value shows the blank
        // minimum.
        return {d, box, [box, length](const QVariant& v) {
                    box->setValue(v.isValid() ? (length ? PixelsToMm(v.toDouble()) : v.toDouble())
                                              : Differ);
                }};
    }
    case TPropertyType::Text:
    case TPropertyType::Expression: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        const bool expression = desc.type == TPropertyType::Expression;
        // editingFinished fires on Enter and again on focus loss. The modified flag limits commits
        // to real typing, and clearing it stops a second commit. An expression is parsed before it
        // is committed; on a parse error the stored value is restored. An empty expression skips
        // the parse.
        connect(edit, &QLineEdit::editingFinished, this, [this, d, edit, expression] {
            if (!edit->isModified())
                return;
            edit->setModified(false);
            const QString text = edit->text().trimmed();
            if (expression && !text.isEmpty()) {
                try {
                    TExpression::Parse(text);
                } catch (const EError& e) {
                    ShowError(e.Message());
                    Refresh();
                    return;
                }
            }
            Commit(*d, text);
        });
        // Loaded text is marked unmodified so that a later focus loss does not commit it.
        return {d, edit, [edit](const QVariant& v) {
                    edit->setText(v.toString());
                    edit->setCursorPosition(0);
                    edit->setPlaceholderText(v.isValid() ? QString() : QStringLiteral("（多个值）"));
                    edit->setModified(false);
                }};
    }
    // A line edit plus a button that opens the expression editor; focus given to the row goes to
    // the line edit.
    case TPropertyType::Memo: {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setFrame(false);
        auto* more = new QToolButton(box);
        more->setText(QStringLiteral("..."));
        more->setToolTip(QStringLiteral("表达式编辑器"));
        row->addWidget(edit);
        row->addWidget(more);
        box->setFocusProxy(edit);
        connect(edit, &QLineEdit::editingFinished, this, [this, d, edit] {
            // A read-only edit holds a display form with line-end markers, which must never be
            // committed back as the text.
            if (!edit->isModified() || edit->isReadOnly())
                return;
            edit->setModified(false);
            Commit(*d, edit->text());
        });
        connect(more, &QToolButton::clicked, this, [this] { EditText(); });
        return {d, box, [edit](const QVariant& v) {
                    const QString text = v.toString();
                    // Several lines are edited in the editor, where the line ends show.
                    const bool lines = text.contains(QLatin1Char('\n'));
                    edit->setReadOnly(lines);
                    // Only CRLF pairs become the marker. A text with lone LF line ends is still
                    // read-only but shows them unchanged.
                    edit->setText(lines ? QString(text).replace(QStringLiteral("\r\n"),
                                                                QStringLiteral(" ⏎ "))
                                        : text);
                    edit->setCursorPosition(0);
                    edit->setPlaceholderText(v.isValid() ? QString() : QStringLiteral("（多个值）"));
                    edit->setModified(false);
                }};
    }
    case TPropertyType::Bool: {
        auto* check = new QCheckBox(parent);
        // clicked fires only for user clicks, so setting the state in show never commits. The box
        // is tristate only while the items differ.
        connect(check, &QCheckBox::clicked, this, [this, d](bool on) { Commit(*d, on); });
        return {d, check, [check](const QVariant& v) {
                    check->setTristate(!v.isValid());
                    check->setCheckState(!v.isValid() ? Qt::PartiallyChecked
                                                      : (v.toBool() ? Qt::Checked : Qt::Unchecked));
                }};
    }
    // The current colour is kept in the button's dynamic "color" property, so the colour dialog
    // opens on it. The second menu action commits an invalid QColor, which is "no colour".
    case TPropertyType::Color: {
        auto* button = new QToolButton(parent);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        auto* menu = new QMenu(button);
        menu->addAction(QStringLiteral("选择颜色..."), this, [this, d, button] {
            QColorDialog dialog(button->property("color").value<QColor>(), this);
            dialog.setWindowTitle(QStringLiteral("颜色"));
            if (ExecModal(&dialog) == QDialog::Accepted)
                Commit(*d, dialog.currentColor());
        });
        menu->addAction(QStringLiteral("无"), this, [this, d] { Commit(*d, QColor()); });
        button->setMenu(menu);
        return {d, button, [button](const QVariant& v) {
                    const QColor c = v.value<QColor>();
                    button->setProperty("color", c);
                    button->setIcon(Swatch(c));
                    button->setText(!v.isValid() ? QStringLiteral("（多个值）")
                                                 : (c.isValid() ? c.name() : QStringLiteral("无")));
                }};
    }
    // textActivated fires only on a user choice, not when show sets the edit text.
    case TPropertyType::FontFamily: {
        auto* combo = new QFontComboBox(parent);
        combo->setFrame(false);
        connect(combo, &QComboBox::textActivated, this,
                [this, d](const QString& family) { Commit(*d, family); });
        return {d, combo, [combo](const QVariant& v) {
                    // The template's own name stays shown, also when another family prints it.
                    combo->setEditText(v.toString());
                }};
    }
    // A data set row commits the chosen name and starts with an empty item for "none"; a choice
    // row commits the item's index.
    case TPropertyType::Choice:
    case TPropertyType::DataSet: {
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        const bool dataSet = desc.type == TPropertyType::DataSet;
        if (dataSet) {
            combo->addItem(QString());
            for (const TReportData& data : m_data)
                combo->addItem(data.name);
        } else {
            combo->addItems(desc.choices);
        }
        connect(combo, &QComboBox::activated, this, [this, d, combo, dataSet](int index) {
            Commit(*d, dataSet ? QVariant(combo->itemText(index)) : QVariant(index));
        });
        // An invalid value clears the selection to index -1, which shows blank.
        return {d, combo, [combo, dataSet](const QVariant& v) {
                    if (!v.isValid()) {
                        combo->setCurrentIndex(-1);
                    } else if (dataSet) {
                        int at = combo->findText(v.toString());
                        if (at < 0) {
                            // A data set the caller did not register still shows its name.
                            combo->addItem(v.toString());
                            at = combo->count() - 1;
                        }
                        combo->setCurrentIndex(at);
                    } else {
                        combo->setCurrentIndex(v.toInt());
                    }
                }};
    }
    }
    // Any other property type gets a read-only label showing the value as text.
    auto* label = new QLabel(parent);
    return {d, label, [label](const QVariant& v) { label->setText(v.toString()); }};
}
