#pragma once

class QWidget;
class TCallinListFrm;
class TCallinMgr;

// The commands of the call-in list, each behind right 16. A failed save shows why and offers the
// editor again with what was typed.
namespace CallinCommands {
// 来电记录: the call-in list, one per program, brought to the front when it is already open.
TCallinListFrm* OpenList(QWidget* parent);
void AddCallin(TCallinMgr& mgr, QWidget* parent);
// Without a current call this adds one instead.
void EditCallin(TCallinMgr& mgr, QWidget* parent);
void DeleteCallin(TCallinMgr& mgr);
} // namespace CallinCommands
