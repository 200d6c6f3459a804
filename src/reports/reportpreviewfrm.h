#pragma once

#include "reports/reportengine.h"

#include <QDialog>
#include <memory>

class TReportTemplate;

// The preview of a prepared report: pages, zoom, navigation, thumbnails, find, page set-up,
// printing and the exports. The report is prepared in steps while the window is open; the first
// page shows as soon as it is ready.
class TReportPreviewFrm : public QDialog
{
    Q_OBJECT
public:
    // `report` stays owned by the caller and must outlive the window; page set-up changes its
    // pages' paper and margins for this preview (they are not saved).
    TReportPreviewFrm(TReportTemplate& report, std::vector<TReportData> data,
                      std::vector<std::pair<QString, QString>> variables, const QString& title,
                      QWidget* parent = nullptr);
    ~TReportPreviewFrm() override;
};
