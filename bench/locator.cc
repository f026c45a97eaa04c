// The data source search of the login form with many data sources, "BrimselN" the last of them:
// the list taken at once after its first name against the walk name by name (the installer
// library made unloadable, as where it is missing).
//
//   bench_locator [sections ...]          the table; default 100 1000 10000
//   bench_locator --case <sections> <at-once|walk>
//                                         one case: prints the search's milliseconds
//
// Every case is a process of its own with its own odbc.ini files (unixODBC keeps their paths
// from its first call). Each user file holds `sections` sections named "Datenquelle_00001" and
// so on, 17 bytes, with "BrimselN" last; the system file is empty. The table shows the median
// of QUASTOR_BENCH_LOCATOR_RUNS runs of the list at once (5) and of
// QUASTOR_BENCH_LOCATOR_WALK_RUNS runs of the walk (1: at 10,000 sections one walk takes
// minutes). Exit code 0 when every case found "brimseln".

#include "db/locator.h"
#include "db/data_source_list.h"
#include "db/transaction.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool WriteIniFiles(const std::filesystem::path& folder, int sections) {
  std::ofstream user(folder / "user-odbc.ini");
  char name[32];
  for (int i = 1; i < sections; ++i) {
    std::snprintf(name, sizeof name, "Datenquelle_%05d", i);
    user << '[' << name << "]\nDriver=Nowhere\nDatabase=x\n\n";
  }
  user << "[BrimselN]\nDriver=Nowhere\nDatabase=x\n";
  std::ofstream system(folder / "odbc.ini");
  std::ofstream drivers(folder / "odbcinst.ini");
  return user.good() && system.good() && drivers.good();
}

// One search as the form makes it, in a fresh process; its milliseconds on standard output.
int RunCase(int sections, const std::string& mode) {
  char pattern[] = "/tmp/quastor-bench-locator.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const std::filesystem::path folder = pattern;
  if (!WriteIniFiles(folder, sections)) return 2;
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINI", (folder / "user-odbc.ini").c_str(), 1);
  if (mode == "walk") quastor::db::SetInstallerLibraryName("libquastor-bench-no-installer.so.2");

  quastor::db::WODBCTransaction transaction;
  const bool set_up = transaction.SetUpODBC();
  const Clock::time_point start = Clock::now();
  std::string name = quastor::db::FindDataSourceInDriverManager(transaction);
  if (!quastor::db::MatchesCandidate(name)) name = quastor::db::FindDataSourceInRegistry();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::filesystem::remove_all(folder);
  if (!set_up || name != "brimseln") {
    std::fprintf(stderr, "bench_locator: %d sections, %s: found \"%s\"\n", sections, mode.c_str(),
                 name.c_str());
    return 1;
  }
  std::printf("%.1f\n", ms);
  return 0;
}

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Runs one case in a child process; a negative value when it failed.
double TimeCase(int sections, const char* mode) {
  const std::string command =
      "/proc/" + std::to_string(getpid()) + "/exe --case " + std::to_string(sections) + " " + mode;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  double ms = -1;
  if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
  return pclose(pipe) == 0 ? ms : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--case") return RunCase(std::atoi(argv[2]), argv[3]);

  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100, 1000, 10000};
  const int runs = EnvInt("QUASTOR_BENCH_LOCATOR_RUNS", 5);
  const int walk_runs = EnvInt("QUASTOR_BENCH_LOCATOR_WALK_RUNS", 1);

  std::printf("%-9s %16s %16s %9s\n", "sections", "list at once ms", "walk ms", "walk/once");
  for (int sections : sizes) {
    std::vector<double> at_once;
    std::vector<double> walk;
    TimeCase(sections, "at-once");  // warm-up: page cache and the libraries
    for (int run = 0; run < std::max(runs, walk_runs); ++run) {
      if (run < runs) at_once.push_back(TimeCase(sections, "at-once"));
      if (run < walk_runs) walk.push_back(TimeCase(sections, "walk"));
    }
    if (std::ranges::any_of(at_once, [](double ms) { return ms < 0; }) ||
        std::ranges::any_of(walk, [](double ms) { return ms < 0; })) {
      std::fprintf(stderr, "bench_locator: a case at %d sections failed\n", sections);
      return 1;
    }
    const double once_ms = Median(at_once);
    const double walk_ms = Median(walk);
    std::printf("%-9d %16.1f %16.1f %8.0fx\n", sections, once_ms, walk_ms, walk_ms / once_ms);
    std::fflush(stdout);
  }
  return 0;
}
