#pragma once

#include <QDateTime>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;
class QWidget;
class TField;

// Controls shared by the record editors and the finder.
namespace EditorFields {
// An editable drop-down offering the items of a pick list.
QComboBox* PickList(QWidget* parent, const char* name, int list);
// Offers only the dates that every server stores.
QDateEdit* DatePicker(QWidget* parent, const char* name);
QTimeEdit* TimePicker(QWidget* parent, const char* name);
// A date picker and a time picker read together: the date, the hours and minutes, no seconds.
QDateTime Joined(const QDateEdit* date, const QTimeEdit* time);
void Split(const QDateTime& value, QDateEdit* date, QTimeEdit* time);

// Lets no more be typed than the width of `field`'s column.
void LimitTo(QLineEdit* edit, const TField* field);
void LimitTo(QComboBox* box, const TField* field);
// Shows `text` whole: a stored value longer than the limit (SQLite keeps any length) raises the
// limit for it rather than being cut short unseen, and saving then names the field.
void ShowText(QLineEdit* edit, const QString& text);
void ShowText(QComboBox* box, const QString& text);
} // namespace EditorFields
