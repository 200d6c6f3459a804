/*
 * Declares the operator list dialog: operators shown as icons in a list widget, backed by an
 * operator set and an editor form. Add, properties and delete are public slots, and the properties
 * and delete buttons are kept as members beside the private SelectionChanged handler.
 */
#pragma once

#include "widgets/afrm.h"

class QListWidget;
class QPushButton;
class TOperatorEditorFrm;
class TOperatorSet;

// "操作员及权限": every operator but the super user, as icons; add, edit and delete them.
class TOperatorsFrm : public TAInfoDlgFrm
{
    Q_OBJECT
public:
    explicit TOperatorsFrm(QWidget* parent = nullptr);
    ~TOperatorsFrm() override;

    TOperatorEditorFrm* EditorFrm() const { return m_editor; }
    QListWidget* Icons() const { return m_icons; }
    TOperatorSet* Operators() const { return m_operators; }

public slots:
    void AddClick();
    void PropertiesClick();
    void DeleteClick();

private:
    void SelectionChanged();

    TOperatorEditorFrm* m_editor;
    TOperatorSet* m_operators;
    QListWidget* m_icons;
    QPushButton* m_properties;
    QPushButton* m_delete;
};

