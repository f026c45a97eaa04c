// Prints the data source names that the driver manager lists (SQLDataSources), each followed
// by a NUL, with a name buffer far larger than any name. A process of its own for each
// configuration, because unixODBC keeps the paths of ODBCINI and ODBCSYSINI from its first
// call. Exit code 0 when the list was read to its end.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>

int main() {
  void* library = dlopen("libodbc.so.2", RTLD_NOW);
  if (library == nullptr) return 2;
  const auto alloc_env = reinterpret_cast<decltype(&SQLAllocEnv)>(dlsym(library, "SQLAllocEnv"));
  const auto data_sources =
      reinterpret_cast<decltype(&SQLDataSources)>(dlsym(library, "SQLDataSources"));
  SQLHENV environment = SQL_NULL_HENV;
  if (alloc_env == nullptr || data_sources == nullptr || !SQL_SUCCEEDED(alloc_env(&environment)))
    return 3;
  SQLCHAR name[4096];
  SQLCHAR description[4096];
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  SQLRETURN rc;
  while (SQL_SUCCEEDED(rc = data_sources(environment, direction, name, sizeof name, nullptr,
                                         description, sizeof description, nullptr))) {
    std::fputs(reinterpret_cast<const char*>(name), stdout);
    std::fputc('\0', stdout);
    direction = SQL_FETCH_NEXT;
  }
  return rc == SQL_NO_DATA ? 0 : 4;
}
