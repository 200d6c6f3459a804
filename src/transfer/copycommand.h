#pragma once

#include <QString>

class QTextStream;

// `tesoral --copy-database SOURCE TARGET [--replace]`: the copy with its progress on the
// terminal. SOURCE and TARGET are read as for --create-database. Returns the exit code: 0 copied
// and verified, 1 refused, failed or not verified.
int RunCopyDatabaseCommand(const QString& source, const QString& target, bool replace,
                           QTextStream& out, QTextStream& err);
