#pragma once

#include "reports/designer/designdocument.h"
#include "reports/reportengine.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class TDataTree;
class TDesignScene;
class TDesignView;
class TObjectInspector;

// The report designer: the page canvas with its bands and objects, the object inspector, the
// data tree, and the commands of its menus and tool bars. It edits `report` in place; the
// caller stores it through the save handler.
class TReportDesignerFrm : public QDialog
{
    Q_OBJECT
public:
    // `report` stays owned by the caller and must outlive the window.
    TReportDesignerFrm(TReportTemplate& report, std::vector<TReportData> data,
                       std::vector<std::pair<QString, QString>> variables, const QString& title,
                       QWidget* parent = nullptr);
    ~TReportDesignerFrm() override;

    // What "save" does: the caller stores the template (in the database). It raises EError
    // when that fails; the designer then stays open with the work unsaved.
    void SetSaveHandler(std::function<void()> handler) { m_saveHandler = std::move(handler); }

    TDesignDocument& Document() { return *m_doc; }
    TDesignScene* Scene() const { return m_scene; }
    TDesignView* View() const { return m_view; }
    TObjectInspector* Inspector() const { return m_inspector; }
    TDataTree* Tree() const { return m_tree; }
    // The command named `name` ("actSave", "actUndo" ...), for the tool bars and tests.
    QAction* Action(const QString& name) const { return m_actions.value(name); }

    // ---- the commands ----
    bool OpenFile();
    bool Save();
    bool SaveAs();
    void PreviewReport();
    void PageSetup();
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void SelectAll();
    void InsertObject(TObjectKind kind);
    bool InsertPicture();
    void AddBand(TBandKind kind);
    void MoveBand(int direction);
    void Align(TAlignKind kind);
    void SameSize(TSameSizeKind kind);
    void EditText(TDesignId object);
    // Asks to save unsaved changes; false when the designer must stay open.
    bool ConfirmClose();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildUi();
    // The variables offered: the caller's, then the template's own.
    void MergeVariables();
    void BuildActions();
    void BuildMenusAndBars();
    QAction* AddAction(const char* name, const QString& text, const QString& icon,
                       const QList<QKeySequence>& keys, std::function<void()> slot);
    void SelectionChanged();
    void UpdateCommands();
    void UpdateTitle();
    void UpdateZoom();
    // The band new objects go to: the selected band, or the band of the first selected object,
    // else the first data band, else the first band; 0 without bands.
    TDesignId TargetBand() const;

    TReportTemplate& m_report;
    std::vector<TReportData> m_data;
    std::vector<std::pair<QString, QString>> m_callerVariables;
    std::vector<std::pair<QString, QString>> m_variables;
    QString m_title;
    std::unique_ptr<TDesignDocument> m_doc;
    std::function<void()> m_saveHandler;

    QMainWindow* m_main = nullptr;
    TDesignScene* m_scene = nullptr;
    TDesignView* m_view = nullptr;
    TObjectInspector* m_inspector = nullptr;
    TDataTree* m_tree = nullptr;
    QLabel* m_selectionInfo = nullptr;
    QLabel* m_zoomInfo = nullptr;
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_insertActions;
    bool m_shownOnce = false;
};
