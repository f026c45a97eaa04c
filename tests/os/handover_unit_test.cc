// The 64-bit program's hand-over to the 32-bit one, in the parts that need no registry and no
// process: the decision from what was found, the other program's path and command line, and
// the folders of PATH that stay searchable for DLLs.

#include "db/odbc_worlds.h"
#include "os/dll_search.h"
#include "os/x86_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quastor::db {
namespace {

// Taken together, the cases say: a 32-bit program never hands over; with a user data source only
// its driver counts, and it must exist for 32-bit and not for 64-bit programs; without one, the
// machine data source must be in the 32-bit view and not in the 64-bit one.
TEST(HandOverDecision, OnlyWhenNothingButThe32BitWorldCanUseTheDataSource) {
  struct Case {
    const char* description;
    // Filled by position from six bools: a changed order of the members would still compile and
    // quietly give each row another meaning.
    BrimselRegistration found;
    bool hand_over;
  };
  // {program_is_64_bit, machine_64, machine_32, user, user_driver_64, user_driver_32}
  const Case cases[] = {
      {"machine data source of the 32-bit view only",
       {true, false, true, false, false, false},
       true},
      {"machine data source in both views", {true, true, true, false, false, false}, false},
      {"machine data source of the 64-bit view only",
       {true, true, false, false, false, false},
       false},
      {"found nowhere: the program says so itself",
       {true, false, false, false, false, false},
       false},
      {"user data source, driver for 32-bit programs only",
       {true, false, false, true, false, true},
       true},
      {"user data source, driver for both", {true, false, false, true, true, true}, false},
      {"user data source, driver for 64-bit programs only",
       {true, false, false, true, true, false},
       false},
      {"user data source, driver nowhere: the connect says so",
       {true, false, false, true, false, false},
       false},
      // The driver manager takes the user's data source before a machine one of the same name.
      {"user data source with a 32-bit driver before a 64-bit machine one",
       {true, true, false, true, false, true},
       true},
      {"user data source with a 64-bit driver before a 32-bit machine one",
       {true, false, true, true, true, false},
       false},
      {"user data source without a driver before a 32-bit machine one",
       {true, false, true, true, false, false},
       false},
      {"the 32-bit program: machine data source of the 32-bit view only",
       {false, false, true, false, false, false},
       false},
      {"the 32-bit program: user data source with a 32-bit driver",
       {false, false, false, true, false, true},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MustHandOverTo32Bit(c.found), c.hand_over) << c.description;
  }
}

TEST(X86Program, InTheX86FolderBesideTheProgram) {
  struct Case {
    std::wstring own_path;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"C:\\Program Files\\Quastor\\quastor.exe", L"C:\\Program Files\\Quastor\\x86\\quastor.exe"},
      // Whatever the program itself is called.
      {L"C:\\Tools\\Quastor64.EXE", L"C:\\Tools\\x86\\quastor.exe"},
      {L"\\\\?\\C:\\lang\\quastor.exe", L"\\\\?\\C:\\lang\\x86\\quastor.exe"},
      {L"\\\\server\\share\\quastor.exe", L"\\\\server\\share\\x86\\quastor.exe"},
      {L"quastor.exe", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::X86ProgramPath(c.own_path), c.expected);
  }
}

// The arguments are the untouched rest of the line right behind the program's name, leading blank
// or tab included. Nothing is split and quoted again, so inner quotes and double blanks survive.
TEST(X86Program, ArgumentsPassOnExactlyAsTheyCame) {
  struct Case {
    std::wstring command_line;
    std::wstring arguments;
  };
  // An unquoted name ends at the first blank or tab, which stays with the arguments. After a
  // closing quote nothing is skipped: "C:\a b\quastor.exe"x y leaves x y. A quote that is never
  // closed takes the whole line as the name, leaving no arguments.
  const Case cases[] = {
      {L"\"C:\\Program Files\\Quastor\\quastor.exe\" --eins \"zwei drei\"",
       L" --eins \"zwei drei\""},
      {L"quastor.exe --version", L" --version"},
      {L"quastor.exe\t\"J\u00fcrgen\"  x", L"\t\"J\u00fcrgen\"  x"},
      // A quoted name ends at its closing quote, blanks inside it included.
      {L"\"C:\\a b\\quastor.exe\"", L""},
      {L"\"C:\\a b\\quastor.exe\"x y", L"x y"},
      {L"quastor.exe", L""},
      {L"\"unclosed name", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::ArgumentsOfCommandLine(c.command_line), c.arguments);
  }
  // The path is put in quotes because its folder may hold blanks. The arguments follow with no
  // separator added, so the blank in front of --eins has to come from ArgumentsOfCommandLine:
  // dropping it there would glue the first argument to the closing quote.
  EXPECT_EQ(os::CommandLineFor(L"C:\\Program Files\\Quastor\\x86\\quastor.exe", L" --eins \"a b\""),
            L"\"C:\\Program Files\\Quastor\\x86\\quastor.exe\" --eins \"a b\"");
}

// Absolute means a drive letter, a colon and a separator, or a share's two backslashes. Any other
// entry would depend on the current folder or drive, and so could name a different place from one
// start to the next.
TEST(DllSearchFolders, OnlyTheAbsoluteFoldersOfPathInOrder) {
  struct Case {
    const char* description;
    std::wstring path;
    // Compared as a vector, so the order counts as well as the content: the folders must come out
    // as PATH lists them.
    std::vector<std::wstring> folders;
  };
  // C:bin is relative to the current folder of drive C, and \tools to the current drive, so of the
  // six relative-case entries only C:\ok remains. Quotes come off before the check: "bin" is
  // dropped as bin, while the ';' in "C:\Program Files\A;B" does not end the entry.
  const Case cases[] = {
      {"drive paths with either separator",
       L"C:\\Windows\\system32;D:/Oracle/bin;C:\\Windows",
       {L"C:\\Windows\\system32", L"D:/Oracle/bin", L"C:\\Windows"}},
      {"a share", L"\\\\server\\odbc\\bin", {L"\\\\server\\odbc\\bin"}},
      {"relative entries and the current folder",
       L".;bin;..\\lib;C:bin;\\tools;C:\\ok",
       {L"C:\\ok"}},
      {"empty entries", L";;C:\\a;;", {L"C:\\a"}},
      {"quotes removed, a ';' inside them kept",
       L"\"C:\\Program Files\\A;B\";\"bin\";C:\\c",
       {L"C:\\Program Files\\A;B", L"C:\\c"}},
      {"nothing", L"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::AbsoluteFoldersOfPath(c.path), c.folders) << c.description;
  }
}

}  // namespace
}  // namespace quastor::db
