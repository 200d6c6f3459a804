#pragma once

#include "grid/mqdbgrid.h"

// The grid of the list windows: exporting needs right 4 and layout saving right 3, before the
// grid's own rights.
class TDBGrid : public TmqDBGrid
{
    Q_OBJECT
public:
    using TmqDBGrid::TmqDBGrid;
    void SaveToExcelClick() override;
    void SaveToHtmlClick() override;
    void SaveLayoutClick() override;
};
