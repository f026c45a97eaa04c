#pragma once

// The two ODBC worlds of 64-bit Windows, 64-bit and 32-bit programs', each with its own machine
// data sources and drivers. A Brimsel data source set up only for 32-bit programs cannot serve
// the 64-bit Quastor, which then hands over to the 32-bit one.

namespace quastor::db {

// What the registry says about the Brimsel data source (either candidate name, in any case), as
// a 64-bit process reads it.
struct BrimselRegistration {
  // The running program is the 64-bit one; the 32-bit one never hands over.
  bool program_is_64_bit = false;
  // A machine data source in the 64-bit view of HKLM\Software\ODBC\ODBC.INI, and in the
  // 32-bit view (WOW6432Node).
  bool machine_64 = false;
  bool machine_32 = false;
  // A user data source (HKCU\Software\ODBC\ODBC.INI, seen by both worlds), and whether its
  // driver is registered in ODBCINST.INI of the 64-bit and of the 32-bit view.
  bool user = false;
  bool user_driver_64 = false;
  bool user_driver_32 = false;
};

// True when only a 32-bit program can use the data source: the 64-bit program hands over. A
// user data source wins over a machine one of the same name, as in the driver manager, so it
// alone decides when there is one: a hand-over when its driver exists for 32-bit programs only.
// Otherwise, when the data source is a machine one of the 32-bit view only. A data source found
// nowhere, or one neither world can use, is no reason to hand over: the program goes on and
// says what is wrong.
bool MustHandOverTo32Bit(const BrimselRegistration& found);

// Reads the registry and decides. Linux has one ODBC world: never.
bool BrimselDataSourceNeeds32BitProgram();

}  // namespace quastor::db
