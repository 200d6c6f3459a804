#pragma once

class QWidget;
class TCallinMgr;

// The commands of the call-in list, each behind right 16. A failed save shows why and offers the
// editor again with what was typed.
namespace CallinCommands {
void AddCallin(TCallinMgr& mgr, QWidget* parent);
// Without a current call this adds one instead.
void EditCallin(TCallinMgr& mgr, QWidget* parent);
void DeleteCallin(TCallinMgr& mgr);
} // namespace CallinCommands
