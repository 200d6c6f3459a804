/*
 * Each export or layout command first requires the current operator's matching right and only then
 * runs the base grid's own command.
 */
#include "grid/dbgrid.h"

#include "operators/operator.h"
#include "operators/rights.h"

void TDBGrid::SaveToExcelClick()
{
    CurrentOperator().RequireRight(Rights::PrintExport, true);
    TmqDBGrid::SaveToExcelClick();
}

void TDBGrid::SaveToHtmlClick()
{
    CurrentOperator().RequireRight(Rights::PrintExport, true);
    TmqDBGrid::SaveToHtmlClick();
}

void TDBGrid::SaveLayoutClick()
{
    CurrentOperator().RequireRight(Rights::SaveGridLayout, true);
    TmqDBGrid::SaveLayoutClick();
}
