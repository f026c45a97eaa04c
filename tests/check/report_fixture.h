#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quastor::test {

// The checker's tests over reports that Quastor's own code writes from real tables.

// The program under test (QUASTOR_CHECK_PROGRAM, set by CTest); empty when unset.
std::string CheckProgram();

std::string ReadWhole(const std::string& path);
std::string Replace(std::string bytes, const std::string& from, const std::string& to);

// The field "name" of a one-line JSON object: the text up to the next comma outside quotes is
// enough for the flat values checked here.
std::string JsonField(const std::string& json, const std::string& name);

// What differs between the SQL of the two drivers.
struct Dialect {
  std::string create;  // both tables in schema DBA
  std::string crlf;    // an expression of CR LF
  // An expression of `unit` (a quoted literal of 2 or 4 bytes) repeated `times` times.
  std::function<std::string(const std::string& unit, std::size_t times)> repeated;
  // `rows` configuration rows numbered from 1, with `demo` (an expression) as each one's Demo.
  std::function<std::string(const std::string& demo, int rows)> many_rows;
};

// The statements that fill the two tables, in the driver's dialect; statements end with ';' and
// hold no other ';'.
using Inserts = std::function<std::string(const Dialect&)>;

// The report that the whole report run writes from PostgreSQL through psqlODBC (data source
// "brimseln"), read back; empty after a test failure when it could not be written.
std::string WritePostgresReport(const Inserts& inserts, const std::string& desktop);
// The report that the report layer writes from SQLite through its ODBC driver ("brimsel.db").
std::string WriteSqliteReport(const Inserts& inserts, const std::string& desktop);

}  // namespace quastor::test
