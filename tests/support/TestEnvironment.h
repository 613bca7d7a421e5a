#pragma once

#include <QString>
#include <QTemporaryDir>

namespace orvo::test {

// Points HOME and every XDG folder at a private temporary folder before
// anything reads them, so that no test can touch the user's real library or
// recordings, and pins the collation locale.
void isolateProcessEnvironment();

// The private home of this test process.
QString isolatedHome();

// Runs `arguments` (first element the program); returns its exit status and
// fails the test when it cannot be started.
int runProgram(const QStringList& arguments, QByteArray* output = nullptr);

} // namespace orvo::test
