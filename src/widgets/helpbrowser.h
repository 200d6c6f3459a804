#pragma once

#include <QDialog>

class QTextBrowser;

// The program's own help viewer: shows the pages under share/help and follows their links.
class THelpBrowser : public QDialog
{
    Q_OBJECT
public:
    // Opens (or raises) the one help window on `topic`.htm.
    static THelpBrowser* ShowTopic(const QString& topic);
    QString CurrentPage() const { return m_page; }
    QString Text() const;

private:
    explicit THelpBrowser(QWidget* parent = nullptr);
    void Open(const QString& topic);

    QTextBrowser* m_view;
    QString m_page;
};
