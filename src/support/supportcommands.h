#pragma once

class QString;
class QWidget;

// The help menu's commands that reach beyond the program: the maker's site and mail, the files
// shipped with the program, the tips, the about box and the feedback form.
namespace SupportCommands {
void ShowTips(QWidget* parent);
void ShowAbout(QWidget* parent);
void ShowFeedback(QWidget* parent);
void OpenMakerSite();
void MailMaker();
// Opens one of the program's shared files (readme.txt, whatsnew.txt) with the desktop's viewer.
void OpenShareFile(const QString& name);
} // namespace SupportCommands
