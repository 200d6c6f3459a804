/*
 * Builds the input controls the editors share and moves values between them and plain types. Pick
 * lists are filled from the stored options, and date and time pickers are split and joined. Line
 * edits take a length limit from a field's column size, but widen it to show longer stored text.
 */
#include "clients/editorfields.h"

#include "admin/options.h"
#include "data/field.h"
#include "widgets/afrm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

namespace EditorFields {

QComboBox* PickList(QWidget* parent, const char* name, int list)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    TOptions options;
    box->addItems(TOptions::Items(options.GetList(list)));
    // Index -1 with empty text starts the box blank rather than on the first item, so an untouched
    // box reads back as an empty string.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

QDateEdit* DatePicker(QWidget* parent, const char* name)
{
    return NamedDateEdit(parent, name);
}

QTimeEdit* TimePicker(QWidget* parent, const char* name)
{
    auto* picker = new QTimeEdit(QTime::currentTime(), parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    return picker;
}

QDateTime Joined(const QDateEdit* date, const QTimeEdit* time)
{
    const QTime t = time->time();
    // Rebuilding the time from hour and minute drops any seconds and milliseconds the picker
    // holds.
    return QDateTime(date->date(), QTime(t.hour(), t.minute()));
}

void Split(const QDateTime& value, QDateEdit* date, QTimeEdit* time)
{
    // An empty date shows as the zero date, 30 December 1899.
    const QDateTime v = value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    date->setDate(v.date());
    time->setTime(v.time());
}

void LimitTo(QLineEdit* edit, const TField* field)
{
    // A size of zero or less leaves the edit's existing limit as it was.
    if (field->Size() > 0)
        edit->setMaxLength(field->Size());
}

void LimitTo(QComboBox* box, const TField* field)
{
    LimitTo(box->lineEdit(), field);
}

void ShowText(QLineEdit* edit, const QString& text)
{
    if (text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
}

void ShowText(QComboBox* box, const QString& text)
{
    ShowText(box->lineEdit(), text);
}

} // namespace EditorFields
