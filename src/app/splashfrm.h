#pragma once

#include <QWidget>

class QLabel;

// The window shown while the program connects and builds its main window.
class TSplashFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* parent = nullptr);
    // A text replaces the message; an empty text adds one "." to it. Repaints at once.
    void ShowProgress(const QString& text);
    QString Message() const;

private:
    QLabel* m_label;
};
