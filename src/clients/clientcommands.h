#pragma once

class QWidget;
class TClientMgr;

// The commands on clients and their histories, each with its right and its dialog loop: a failed
// save shows why and offers the dialog again with what was typed.
namespace ClientCommands {
void AddClient(TClientMgr& mgr, QWidget* parent);
void CopyClient(TClientMgr& mgr, QWidget* parent);
void EditClient(TClientMgr& mgr, QWidget* parent);
void FindClients(TClientMgr& mgr, QWidget* parent);
void ShowServicings(TClientMgr& mgr, QWidget* parent);
void ShowVisits(TClientMgr& mgr, QWidget* parent);
void AddServicing(TClientMgr& mgr, QWidget* parent);
void EditServicing(TClientMgr& mgr, QWidget* parent);
void DropServicing(TClientMgr& mgr);
void AddVisit(TClientMgr& mgr, QWidget* parent);
void EditVisit(TClientMgr& mgr, QWidget* parent);
void DropVisit(TClientMgr& mgr);
} // namespace ClientCommands

namespace ClientCommands {
// Prints the listed clients with every repair under each client through the stored report
// template `number` (the client rows as "c", the repairs as its detail "l").
void PrintClients(TClientMgr& mgr, int number, QWidget* parent);
// The report manager over the client report templates (group 1), with the same data sets.
void DesignClientReports(TClientMgr& mgr, QWidget* parent);
} // namespace ClientCommands
