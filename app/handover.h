#pragma once

#include <optional>

namespace quastor::app {

// Shown when the Brimsel data source serves 32-bit programs only and the 32-bit program that the
// x64 package installs beside this one cannot be started (UTF-8).
inline constexpr const char kX86ProgramMissingMessage[] =
    "Die Brimsel-Datenquelle ist für 32-Bit-Programme eingerichtet. Dafür wird das "
    "32-Bit-Programm von Quastor (\"x86\\quastor.exe\") benötigt, das nicht gefunden oder nicht "
    "gestartet werden konnte.\n\n"
    "Bitte installieren Sie Quastor mit dem x64-Paket, das beide Programme enthält.";

// Before the form opens: when only a 32-bit program can use the Brimsel data source, the 64-bit
// program runs the 32-bit one in its place, with the same arguments, and the exit code to end
// with is that program's; when it cannot be started, the message above and -1. Nullopt when
// this program goes on itself (always on Linux and in the 32-bit program).
std::optional<int> HandOverTo32BitProgramWhereNeeded();

}  // namespace quastor::app
