#include "clients/editorfields.h"

#include "admin/options.h"

#include <QComboBox>
#include <QDateEdit>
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
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

QDateEdit* DatePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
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
    return QDateTime(date->date(), QTime(t.hour(), t.minute()));
}

void Split(const QDateTime& value, QDateEdit* date, QTimeEdit* time)
{
    // An empty date shows as the zero date, 30 December 1899.
    const QDateTime v = value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    date->setMinimumDate(QDate(1752, 9, 14));
    date->setDate(v.date());
    time->setTime(v.time());
}

} // namespace EditorFields
