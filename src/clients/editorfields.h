#pragma once

#include <QDateTime>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class QWidget;

// Controls shared by the record editors and the finder.
namespace EditorFields {
// An editable drop-down offering the items of a pick list.
QComboBox* PickList(QWidget* parent, const char* name, int list);
QDateEdit* DatePicker(QWidget* parent, const char* name);
QTimeEdit* TimePicker(QWidget* parent, const char* name);
// A date picker and a time picker read together: the date, the hours and minutes, no seconds.
QDateTime Joined(const QDateEdit* date, const QTimeEdit* time);
void Split(const QDateTime& value, QDateEdit* date, QTimeEdit* time);
} // namespace EditorFields
