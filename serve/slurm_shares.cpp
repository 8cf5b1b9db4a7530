#include "serve/slurm_shares.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "files/file_error.h"
#include "files/output_file.h"
#include "hill/store.h"
#include "serve/child_process.h"
#include "serve/server.h"

namespace tavik::serve {

namespace fs = std::filesystem;

namespace {

// What every task runs: its arguments are the tool, the hill's copy, the
// challenger and the number of shares, so that nothing a player chose is
// ever part of a command. TAVIK_SHARE_HOOK, when set in the server's
// environment, is run first with the task's share (a site's staging step;
// the tests make a share fail with it): a hook that fails fails the share.
constexpr const char* kShareScript =
    "#!/bin/sh\n"
    "# One share of a challenge of tavik-cli hill serve --slurm, run by sbatch.\n"
    "set -e\n"
    "if [ -n \"${TAVIK_SHARE_HOOK:-}\" ]; then \"$TAVIK_SHARE_HOOK\" \"$SLURM_ARRAY_TASK_ID\"; fi\n"
    "exec \"$1\" hill add \"$2\" \"$3\" --threads \"${SLURM_CPUS_PER_TASK:-1}\" \\\n"
    "  --shard \"$SLURM_ARRAY_TASK_ID/$4\" --rounds-out \"share-$SLURM_ARRAY_TASK_ID.jsonl\"\n";

// The array states of a task still to end.
bool StillToEnd(const std::string& state) {
  static const std::set<std::string> kAlive = {"PENDING",  "RUNNING",   "CONFIGURING", "COMPLETING", "SUSPENDED",
                                               "REQUEUED", "RESIZING",  "STAGE_OUT",   "SIGNALING",  "REQUEUE_HOLD",
                                               "REQUEUE_FED", "RESV_DEL_HOLD", "SPECIAL_EXIT"};
  return kAlive.contains(state);
}

// The tasks an squeue job id names: "12_3", or "12_[1-4,7%2]" for tasks
// not yet started.
std::vector<int> Tasks(const std::string& id) {
  std::vector<int> tasks;
  const std::size_t underscore = id.find('_');
  if (underscore == std::string::npos) return tasks;
  std::string list = id.substr(underscore + 1);
  if (!list.empty() && list.front() == '[') list = list.substr(1, list.find(']') - 1);
  list = list.substr(0, list.find('%'));
  std::stringstream parts(list);
  std::string part;
  while (std::getline(parts, part, ',')) {
    try {
      const std::size_t dash = part.find('-');
      const int from = std::stoi(part.substr(0, dash));
      const int to = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
      for (int t = from; t <= to && t - from < 100000; ++t) tasks.push_back(t);
    } catch (const std::exception&) {
    }
  }
  return tasks;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  TOutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

// A consistent copy of the hill for the shares to read: taken by SQLite
// while the server may write, and in rollback mode, since a file in WAL
// mode cannot be read safely from other machines over a shared file system.
void CopyHill(const std::string& from, const std::string& to) {
  const std::string part = to + ".part";
  fs::remove(part);
  {
    const hill::THillStore store(from, hill::THillStore::TAccess::Read);
    hill::TStatement vacuum = store.Prepare("VACUUM INTO ?");
    vacuum.Bind(1, part).Step();
  }
  sqlite3* copy = nullptr;
  const int opened = sqlite3_open_v2(part.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
  const bool rollback = opened == SQLITE_OK && sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(copy);
  if (!rollback) throw TServeError(part + ": cannot make the hill's copy for the shares");
  fs::rename(part, to);
}

}  // namespace

void CheckSlurm(const TSlurmOptions& options) {
  const TChildResult version = RunChild({"sbatch", "--version"});
  if (version.Status != 0)
    throw TServeError("--slurm: sbatch does not answer (" +
                      (version.Err.empty() ? "status " + std::to_string(version.Status) : FirstLine(version.Err)) +
                      "): run the server where Slurm's commands are");
  if (options.Tool.empty() || ::access(options.Tool.c_str(), X_OK) != 0)
    throw TServeError("--slurm: cannot find this tavik-cli for the shares to run");
}

TSlurmChallenge::TSlurmChallenge(const TSlurmOptions& options, const std::string& hillPath,
                                 const std::string& hillName, const TQueueRow& row)
    : Options(options), HillPath(hillPath), Row(row) {
  const fs::path base = Options.Dir.empty() ? fs::absolute(hillPath).parent_path() / (hillName + ".slurm")
                                            : fs::absolute(Options.Dir);
  JobName = "tavik-" + hillName + "-" + std::to_string(row.Id);
  Dir = (base / JobName).string();
}

std::string TSlurmChallenge::SharePath(int share) const {
  return (fs::path(Dir) / ("share-" + std::to_string(share) + ".jsonl")).string();
}

std::vector<std::string> TSlurmChallenge::ShareFiles() const {
  std::vector<std::string> files;
  for (int i = 1; i <= Options.Shares; ++i) files.push_back(SharePath(i));
  return files;
}

void TSlurmChallenge::Prepare() {
  try {
    fs::create_directories(Dir);
    fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path dir(Dir);
    // The number of shares is the folder's: shares of another number (a
    // server started again with another --shares) are played again.
    const std::string shares = std::to_string(Options.Shares) + "\n";
    std::string before;
    if (std::ifstream in(dir / "shares"); in) std::getline(in, before);
    if (before + "\n" != shares) {
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("share-")) fs::remove(entry.path());
      WriteFile((dir / "shares").string(), shares);
    }
    // A folder left by another hill of the same name (the file made anew)
    // holds another challenger: its shares and copy go with it.
    std::string challenger;
    if (std::ifstream in(dir / "challenger.prg", std::ios::binary); in)
      challenger.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (challenger != Row.Text) {
      StartAgain();
      WriteFile((dir / "challenger.prg").string(), Row.Text);
    }
    if (!fs::exists(dir / "hill.hill")) CopyHill(HillPath, (dir / "hill.hill").string());
    WriteFile((dir / "share.sh").string(), kShareScript);
  } catch (const fs::filesystem_error& e) {
    throw TServeError(Dir + ": " + e.code().message());
  } catch (const TFileError& e) {
    throw TServeError(e.Path() + ": " + e.what());
  } catch (const hill::THillError& e) {
    // Not the submission's fault: said, and tried again at the next wake.
    throw TServeError(e.what());
  }
}

std::optional<std::set<int>> TSlurmChallenge::Alive() {
  const TChildResult listed =
      RunChild({"squeue", "--noheader", "--array", "--me", "--name=" + JobName, "--format=%i %T"});
  if (listed.Status != 0) {
    Reason = "squeue: " + FirstLine(listed.Err);
    return std::nullopt;
  }
  std::set<int> alive;
  std::istringstream lines(listed.Out);
  std::string id, state;
  while (lines >> id >> state) {
    const std::string job = id.substr(0, id.find('_'));
    if (std::find(Jobs.begin(), Jobs.end(), job) == Jobs.end()) Jobs.push_back(job);  // found again
    if (StillToEnd(state))
      for (const int t : Tasks(id)) alive.insert(t);
  }
  return alive;
}

std::optional<std::string> TSlurmChallenge::Submit(const std::vector<int>& shares) {
  std::string array;
  for (const int s : shares) array += (array.empty() ? "" : ",") + std::to_string(s);
  std::vector<std::string> argv = {"sbatch", "--parsable", "--job-name=" + JobName, "--array=" + array,
                                   "--chdir=" + Dir, "--output=" + (fs::path(Dir) / "share-%a.log").string(),
                                   "--open-mode=append", "--cpus-per-task=" + std::to_string(Options.CpusPerShare)};
  if (!Options.Partition.empty()) argv.push_back("--partition=" + Options.Partition);
  for (const std::string& a : {(fs::path(Dir) / "share.sh").string(), Options.Tool, std::string("hill.hill"),
                              std::string("challenger.prg"), std::to_string(Options.Shares)})
    argv.push_back(a);
  const TChildResult submitted = RunChild(argv);
  std::string job = FirstLine(submitted.Out);
  job = job.substr(0, job.find(';'));  // JOB;CLUSTER on a federation
  if (submitted.Status != 0 || job.empty()) {
    Reason = "sbatch refused the shares: " +
             (submitted.Err.empty() ? "status " + std::to_string(submitted.Status) : FirstLine(submitted.Err));
    return std::nullopt;
  }
  Jobs.push_back(job);
  std::fprintf(stderr, "tavik-cli: %s: shares %s of %d submitted to Slurm as job %s\n", JobName.c_str(), array.c_str(),
               Options.Shares, job.c_str());
  return job;
}

std::string TSlurmChallenge::LastLogLine(int share) const {
  std::ifstream log(fs::path(Dir) / ("share-" + std::to_string(share) + ".log"));
  std::string line, last;
  while (std::getline(log, line))
    if (!line.empty()) last = line;
  return FirstLine(last);
}

TSlurmChallenge::TEnd TSlurmChallenge::Play(const std::atomic<bool>& stop, const std::function<void()>& pause) {
  Prepare();
  const int n = Options.Shares;
  std::vector<int> failures(static_cast<std::size_t>(n) + 1, 0);
  std::vector<bool> awaited(static_cast<std::size_t>(n) + 1, false);
  std::map<int, std::string> jobOf;
  for (;;) {
    if (stop.load()) return TEnd::Stopped;
    // The queue first, the files after: a task writes its share before it
    // ends, so a task gone without its file has failed.
    const std::optional<std::set<int>> alive = Alive();
    if (!alive) {
      pause();  // the scheduler does not answer now: nothing is judged
      continue;
    }
    std::vector<int> submit;
    int written = 0;
    for (int i = 1; i <= n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (fs::exists(SharePath(i))) {
        ++written;
        continue;
      }
      if (alive->contains(i)) {
        awaited[at] = true;
        continue;
      }
      if (awaited[at]) {
        awaited[at] = false;
        const std::string log = LastLogLine(i);
        Reason = "share " + std::to_string(i) + " of " + std::to_string(n) + " failed (job " +
                 (jobOf.contains(i) ? jobOf[i] : std::string("found again")) + ", its log " + Dir + "/share-" +
                 std::to_string(i) + ".log" + (log.empty() ? "" : ": " + log) + ")";
        ++failures[at];
      }
      if (failures[at] >= 2) return TEnd::Failed;
      if (failures[at] == 1) std::fprintf(stderr, "tavik-cli: %s: %s; submitted again\n", JobName.c_str(), Reason.c_str());
      submit.push_back(i);
    }
    if (written == n) return TEnd::Played;
    if (!submit.empty()) {
      if (const auto job = Submit(submit)) {
        for (const int i : submit) {
          awaited[static_cast<std::size_t>(i)] = true;
          jobOf[i] = *job;
        }
      } else {
        for (const int i : submit)
          if (++failures[static_cast<std::size_t>(i)] >= 2) return TEnd::Failed;
      }
    }
    pause();
  }
}

void TSlurmChallenge::CancelJobs() {
  if (Jobs.empty()) return;
  std::vector<std::string> argv = {"scancel", "--quiet"};
  argv.insert(argv.end(), Jobs.begin(), Jobs.end());
  RunChild(argv);
}

void TSlurmChallenge::StartAgain() {
  std::error_code ignored;
  for (const std::string& f : ShareFiles()) fs::remove(f, ignored);
  fs::remove(fs::path(Dir) / "hill.hill", ignored);
}

void TSlurmChallenge::Forget() {
  std::error_code ignored;
  fs::remove_all(Dir, ignored);
}

}  // namespace tavik::serve
