#pragma once

// A served hill for the tests: the real tavik-cli running `hill serve` on an
// ephemeral port of 127.0.0.1, its access log kept as it comes, and a small
// HTTP client to it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"

namespace tavik::testing {

class TServedHills {
 public:
  // Starts tavik-cli with args (hill serve ... --listen 127.0.0.1:0 is
  // added) in dir, and waits for the line that says where it listens.
  TServedHills(const std::vector<std::string>& args, const std::string& dir,
               const std::vector<std::string>& environment = {}) {
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argv = {TAVIK_CLI_PATH, "hill", "serve"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--listen");
    argv.push_back("127.0.0.1:0");
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    Pid = fork();
    if (Pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open((dir + "/.served-stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(pipe[1], 2) < 0 || chdir(dir.c_str()) != 0)
        _exit(126);
      for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    ::close(pipe[1]);
    Fd = pipe[0];
    // Read until the line with the address, then go on reading in the
    // background, so that the server never blocks on a full pipe.
    std::string first;
    for (;;) {
      char ch;
      const ssize_t got = ::read(Fd, &ch, 1);
      if (got <= 0) throw std::runtime_error("the server ended before it listened: " + first);
      first += ch;
      if (ch == '\n' && first.find(" on http://") != std::string::npos) break;
    }
    Log = first;
    const std::size_t at = first.find("http://127.0.0.1:") + 17;
    Port = std::stoi(first.substr(at));
    Reader = std::thread([this] {
      char buffer[4096];
      for (ssize_t got; (got = ::read(Fd, buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(Mutex);
        Log.append(buffer, static_cast<std::size_t>(got));
      }
    });
  }

  ~TServedHills() {
    if (Pid > 0) Kill(SIGKILL);
    if (Reader.joinable()) Reader.join();
    if (Fd >= 0) ::close(Fd);
  }

  int PortNumber() const { return Port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", Port);
    client.set_read_timeout(30);
    return client;
  }

  // Sends the signal and waits for the process: its exit status, or 128 +
  // the signal that ended it.
  int Kill(int signal) {
    ::kill(Pid, signal);
    int status = 0;
    waitpid(Pid, &status, 0);
    Pid = -1;
    if (Reader.joinable()) Reader.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string AccessLog() {
    std::lock_guard lock(Mutex);
    return Log;
  }

 private:
  pid_t Pid = -1;
  int Fd = -1;
  int Port = 0;
  std::thread Reader;
  std::mutex Mutex;
  std::string Log;
};

// Waits until check() holds, looking again every few milliseconds; false
// after the time given (a test's limit, not a measure).
template <class Check>
bool WaitFor(Check&& check, int seconds = 120) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tavik::testing
