#pragma once
// Where the window keeps what outlives a run (the error marker, the Tools menu's choices).

#include <QSettings>
#include <memory>

// A file of its own on every system, also on Windows, where the tests can point it elsewhere.
std::unique_ptr<QSettings> AppSettings();
