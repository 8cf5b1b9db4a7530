/*
 * Answers HTTP requests for a set of hills: browsers get pages, other programs get JSON, and a
 * posted program goes into its hill's queue for that hill's worker to play. Construction checks
 * and opens the hills and gives each a worker at the same index; running binds the port, starts
 * the workers and blocks until SIGINT or SIGTERM. A connection passes from the bounded pool
 * through a check for stopping to its route, which reads the hill or enqueues a submission and
 * wakes the worker. The stop flag and the counters are shared by request threads and workers.
 * Stopping has a fixed order: raise the flag, wake the workers, end listening, then join the
 * workers.
 */
#include "serve/server.h"

#include <pthread.h>
#include <unistd.h>
#include <sys/socket.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "files/program_input.h"
#include "hill/challenge.h"
#include "hill/player_assets.h"
#include "hill/withdraw.h"
#include "serve/authors.h"
#include "serve/member_lookup.h"
#include "serve/http.h"
#include "serve/metrics.h"
#include "serve/pages.h"
#include "serve/worker.h"

namespace tavik::serve {

namespace {

using Json = nlohmann::json;

// Used twice: as the library's limit on a body, and in the error handler to tell a body that
// reached the limit from a malformed request. The handler's message spells out 64 KiB, so it must
// change along with this value.
constexpr std::size_t kMaxBody = 64 * 1024;

// Connections are served by a fixed number of threads; once as many more
// wait, the listening thread waits too, and the rest queue in the kernel's
// backlog: a flood costs no more threads or memory.
class TBoundedPool : public httplib::TaskQueue {
 public:
  // One number sets both the threads and the waiting places: with 32, 32 connections are served,
  // 32 wait in Tasks, and the next one blocks enqueue. It must be at least 1, since with 0 enqueue
  // would wait until shutdown. The threads start in the body, when the mutex and conditions
  // declared after Threads are already built.
  explicit TBoundedPool(int threads) : Limit(static_cast<std::size_t>(threads)) {
    for (int i = 0; i < threads; ++i) Threads.emplace_back([this] { Work(); });
  }
  // Blocks its caller, the listening thread, while the queue is full. Closing also ends the wait,
  // so that a stop cannot hang here; a task added then is still run, as a thread leaves only once
  // the queue is empty.
  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(Mutex);
    Room.wait(lock, [&] { return Tasks.size() < Limit || Closing; });
    Tasks.push_back(std::move(fn));
    Ready.notify_one();
  }
  void shutdown() override {
    {
      // The flag is set under the mutex: set without it, it could fall between a waiter's test and
      // its sleep, and that waiter would miss the notification. The lock is released before the
      // joins because the threads need it to finish.
      std::lock_guard lock(Mutex);
      Closing = true;
    }
    Ready.notify_all();
    Room.notify_all();
    for (std::thread& t : Threads) t.join();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(Mutex);
        Ready.wait(lock, [&] { return !Tasks.empty() || Closing; });
        // The wait ends with a task or with Closing, so an empty queue here means closing. Tasks
        // still queued at shutdown are thus run and not dropped.
        if (Tasks.empty()) return;
        task = std::move(Tasks.front());
        Tasks.pop_front();
        // A place is free as soon as a task is taken, not when it ends. The task itself runs after
        // the lock is released; otherwise the pool would serve one connection at a time.
        Room.notify_one();
      }
      task();
    }
  }

  std::size_t Limit;
  std::vector<std::thread> Threads;
  std::mutex Mutex;
  std::condition_variable Ready, Room;
  std::deque<std::function<void()>> Tasks;
  bool Closing = false;
};

// The log calls this from many threads at once, hence gmtime_r with a buffer of its own and not
// gmtime's shared one. The text takes 20 characters and the terminating zero, well within 32.
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A hill's name in paths: its file's name without the extension, of
// letters, digits, '-', '_' and '.'.
std::string HillName(const std::string& path) {
  // The stem drops the last extension alone: "hills/a.b.hill" is served as "a.b". A leading dot is
  // refused, which also keeps "." and ".." out of the paths. The letters allowed must stay those
  // of the route pattern in Routes, or a hill could be opened and never reached.
  const std::string name = std::filesystem::path(path).stem().string();
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
                          std::string::npos || name.front() == '.')
    throw TServeError(path + ": a served hill's name (its file name without the extension) may hold only letters, "
                             "digits, '-', '_' and '.'");
  return name;
}

bool WantsJson(const httplib::Request& req) {
  if (req.path.starts_with("/api/")) {
    // The form posts to the API too: a browser asks for a page.
    const std::string accept = req.get_header_value("Accept");
    return !(req.is_multipart_form_data() && accept.find("text/html") != std::string::npos);
  }
  return false;
}

// The browser player's pages run their own scripts and the game's
// WebAssembly, and nothing from elsewhere; every other page runs none.
constexpr const char* kPlayerPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; connect-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'";

// Makes a message fit a log line or a one-line error: "a\nb\n" becomes "a b", the last newline
// turning into a space that is then trimmed. Text of nothing but newlines and spaces comes out
// empty.
std::string OneLine(std::string text) {
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Leaves a body in the response, which is how the error handler in Run knows that a refusal is
// already worded and keeps it. It returns void so that a handler can refuse and leave in one
// statement.
void Refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  if (WantsJson(req)) res.set_content(Json{{"error", message}}.dump() + "\n", "application/json");
  else res.set_content(ErrorPage(status, message), "text/html; charset=utf-8");
}

// The scheme is matched with its case and its one space, 7 characters in all. "Bearer " with
// nothing after it gives an empty token, not an absent one.
std::optional<std::string> BearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  if (header.starts_with("Bearer ")) return header.substr(7);
  return std::nullopt;
}

// A challenge's public id: the hill's name and its row in that hill's queue.
std::string ChallengeId(const std::string& hill, std::int64_t row) { return hill + "-" + std::to_string(row); }

std::string Sanitized(const std::string& path) {
  // The log shows paths as sent, with control bytes escaped, so that a line
  // stays one line and a terminal reading it takes no orders from it.
  std::string out;
  for (const char ch : path) {
    const auto byte = static_cast<unsigned char>(ch);
    // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative and
    // count as below 0x20. Spaces are escaped too, since they separate the fields of a log line:
    // "/a b" is logged as "/a%20b".
    if (byte < 0x20 || byte == 0x7f || ch == ' ') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// Set by the pre-routing handler and read by the logger, which the library calls on the same
// thread for a request. It needs no lock for that reason, and stays zero on a thread until its
// first request is routed.
thread_local std::chrono::steady_clock::time_point RequestStarted;

// Holds references to the options and hooks, so the caller's objects must outlive it. The two
// vectors are filled in the constructor and not changed afterwards, which lets request threads
// search them without a lock.
class TServer {
 public:
  // Everything that can be wrong with a hill or with Slurm is found here, before a port is bound,
  // so that a bad option stops the start and not a later request.
  TServer(const TServeOptions& options, const TServeHooks& hooks) : Options(options), Hooks(hooks) {
    std::set<std::string> names;
    for (const std::string& path : options.Hills) {
      const std::string name = HillName(path);
      // Hills are told apart by name and not by path: "x/best.hill" and "y/best.hill" would both
      // be /hills/best/, so the second is refused.
      if (!names.insert(name).second) throw TServeError(path + ": two hills would be served as /hills/" + name + "/");
      try {
        // Opened for writing once: a hill of an older version gets its queue.
        { const hill::THillStore upgrade(path, hill::THillStore::TAccess::Write); }
        Hills.push_back(std::make_unique<TServedHill>(path, name, hooks));
        // The pages made once before the first request: a burst of first
        // requests would otherwise each make them.
        Hills.back()->Page("");
      } catch (const hill::THillError& e) {
        throw TServeError(e.what());
      }
    }
    if (Options.Slurm) CheckSlurm(*Options.Slurm);
    // Made in the order of Hills, since WorkerOf pairs the two vectors by index. The workers keep
    // references to the hills, the stop flag and the counters; they are not started until Run has
    // its port.
    for (auto& h : Hills)
      Workers.push_back(std::make_unique<TWorker>(*h, hooks, options.Threads, Stopping, Metrics,
                                                  Options.Slurm ? &*Options.Slurm : nullptr));
  }

  void Run();

 private:
  // The pointer stays good for the server's life, as the hills are held by unique_ptr and none is
  // removed. Null means no such hill, which the routes turn into 404.
  TServedHill* Find(const std::string& name) {
    for (auto& h : Hills)
      if (h->Name() == name) return h.get();
    return nullptr;
  }
  // Compares addresses, so it must be given a hill owned by this server, such as one from Find; a
  // copy would end in the exception.
  TWorker& WorkerOf(const TServedHill& hill) {
    for (std::size_t i = 0; i < Hills.size(); ++i)
      if (Hills[i].get() == &hill) return *Workers[i];
    throw std::logic_error("no worker");
  }
  void Routes(httplib::Server& server);
  void Submit(TServedHill& hill, const httplib::Request& req, httplib::Response& res);
  void Withdrawal(TServedHill& hill, const std::string& prefix, const httplib::Request& req, httplib::Response& res);
  std::optional<Json> ChallengeJson(const std::string& id, TChallengeView* view);
  std::string MetricsText();

  const TServeOptions& Options;
  const TServeHooks& Hooks;
  std::vector<std::unique_ptr<TServedHill>> Hills;
  std::vector<std::unique_ptr<TWorker>> Workers;
  // Raised once, by the signal thread in Run. Requests read it before routing, and the workers
  // hold a reference to it.
  std::atomic<bool> Stopping{false};
  TMetrics Metrics;
  std::mutex LogMutex;
};

// Turns a form or a JSON body into one TSubmission, then checks it from cheap to costly: author,
// name, presence, compilation, token, likeness to members, and last the queue. A refusal at any
// step returns before Enqueue, so nothing is left in the queue.
void TServer::Submit(TServedHill& hill, const httplib::Request& req, httplib::Response& res) {
  TSubmission s;
  s.Client = req.remote_addr;
  if (req.is_multipart_form_data()) {
    s.Author = req.get_file_value("author").content;
    const std::string token = req.get_file_value("token").content;
    // An empty form field counts as no token, so that the Authorization header is still looked at
    // below. A token typed into the form wins over the header's.
    if (!token.empty()) s.Token = token;
    const auto upload = req.get_file_value("file");
    if (!upload.content.empty()) {
      s.File = upload.filename.empty() ? "upload.prg" : upload.filename;
      s.Text = upload.content;
    } else {
      // The name matters beyond display, as IsSourcePath decides by it whether the text is
      // compiled. Pasted text has no name of its own and gets this one; an uploaded file that is
      // not empty wins over it.
      s.File = "pasted.tas";
      s.Text = req.get_file_value("text").content;
    }
  } else {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object, so it
    // ends in the same 400 as a missing field. A token is not read from this body: JSON clients
    // send it in the header.
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("author") || !body["author"].is_string() || !body.contains("text") ||
        !body["text"].is_string() || (body.contains("file") && !body["file"].is_string()))
      return Refuse(req, res, 400, "send JSON {\"author\": str, \"file\": str, \"text\": str} or the form");
    s.Author = body["author"].get<std::string>();
    s.File = body.value("file", std::string("program.prg"));
    s.Text = body["text"].get<std::string>();
  }
  if (!s.Token) s.Token = BearerToken(req);
  if (const auto problem = AuthorProblem(s.Author)) return Refuse(req, res, 400, *problem);
  // Only the file's own name, and one that says what it holds.
  s.File = std::filesystem::path(s.File).filename().string();
  // The length 3 is needed: without it the string would end at its leading zero byte and the
  // search would look for nothing. A path such as "a/" leaves an empty name and so gets the
  // default as well.
  if (s.File.empty() || s.File.size() > 100 || s.File.find_first_of(std::string("\0\n\r", 3)) != std::string::npos)
    s.File = "program.prg";
  if (s.Text.empty()) return Refuse(req, res, 400, "the program is missing: upload a file or paste a source");
  // Source is compiled here, so its errors reach the sender at once as one line, and from here on
  // Text holds the program's own text whichever way it came.
  if (IsSourcePath(s.File)) {
    const auto source = ReadProgramOrSourceBytes(s.File, s.Text);
    if (!source->Ok()) return Refuse(req, res, 400, OneLine(source->Errors));
    s.Text = source->Source->ProgramText();
  }
  // Who sends it first, then what: a member's code under another name (or
  // the very program) is refused at once, naming the member, as hill add
  // refuses it.
  if (const auto refused =
          hill.WithStore([&](const hill::THillStore& store) { return TokenRefusal(store, s.Author, s.Token); }))
    return Refuse(req, res, refused->first, refused->second);
  try {
    hill::RefuseMembersCode(hill.Path(), {hill::ProgramChallenger(s.File, s.Text, s.Author)});
  } catch (const hill::THillError& e) {
    return Refuse(req, res, 400, OneLine(e.what()));
  }
  const TEnqueued answer = Enqueue(hill.Path(), s, Options.Limits, hill::HillDate());
  if (answer.Status != 202) {
    if (answer.RetryAfter > 0) res.set_header("Retry-After", std::to_string(answer.RetryAfter));
    return Refuse(req, res, answer.Status, answer.Error);
  }
  ++Metrics.Submissions;
  // Woken after Enqueue has answered 202, so that the row is there when the worker looks. Woken
  // earlier, it could find nothing and sleep again.
  WorkerOf(hill).Wake();
  const std::string id = ChallengeId(hill.Name(), answer.Id);
  res.status = 202;
  res.set_header("Location", "/challenges/" + id);
  // The same facts go out as JSON or as a page. The token is included only if Enqueue returned
  // one.
  if (WantsJson(req)) {
    Json body = {{"id", id}, {"position", answer.Position}};
    if (answer.Token) body["token"] = *answer.Token;
    res.set_content(body.dump() + "\n", "application/json");
  } else {
    res.set_content(AcceptedPage(hill.Links(), id, answer.Position, answer.Token, s.Author), "text/html; charset=utf-8");
  }
}

// The prefix is what the route let through: 16 hex digits, or "sha256:" and 64. The order of the
// checks decides the answer: no member gives 404, a member without an author gives 403 whatever
// the token, and then the token is checked against the author's.
void TServer::Withdrawal(TServedHill& hill, const std::string& prefix, const httplib::Request& req,
                         httplib::Response& res) {
  const hill::THillStore store(hill.Path(), hill::THillStore::TAccess::Write);
  const auto member = MemberByPrefix(store, prefix);
  if (!member) return Refuse(req, res, 404, "no member of " + hill.Name() + " has the digest " + prefix);
  const int check = member->Author.empty() ? 403 : CheckToken(store, member->Author, BearerToken(req));
  if (check == 401) return Refuse(req, res, 401, "send the token of the author '" + member->Author + "'");
  if (check == 403) return Refuse(req, res, 403, "only the member's author may withdraw it");
  // Takes the digest of the member found and not the prefix that was sent, so that what is
  // withdrawn is exactly the member whose author was checked.
  const hill::TWithdrawal w = hill::Withdraw(store, member->Digest);
  res.set_content(Json{{"withdrawn", w.Digest}, {"name", w.Name}, {"place", w.Place}, {"history", w.Number}}.dump() + "\n",
                  "application/json");
}

// Returns nothing for a malformed id, an unknown hill and a missing row alike, and the callers
// answer all three with the same 404. The view is filled only on success, and may be null when
// just the JSON is wanted.
std::optional<Json> TServer::ChallengeJson(const std::string& id, TChallengeView* view) {
  // Splits at the last dash because a hill's name may hold dashes: "my-hill-12" is row 12 of
  // "my-hill". The length limit of 16 counts the dash, leaving at most 15 digits, so that stoll
  // below cannot overflow.
  const std::size_t dash = id.rfind('-');
  if (dash == std::string::npos || dash + 1 >= id.size() ||
      id.find_first_not_of("0123456789", dash + 1) != std::string::npos || id.size() - dash > 16)
    return std::nullopt;
  TServedHill* hill = Find(id.substr(0, dash));
  if (hill == nullptr) return std::nullopt;
  const std::int64_t row = std::stoll(id.substr(dash + 1));
  const auto found = hill->WithStore([&](const hill::THillStore& store) {
    // The row and its position are read in one transaction. Read apart, a challenge finished in
    // between could be shown as waiting with a position that no longer fits.
    store.BeginRead();
    auto r = QueueRow(store, row);
    const int position = r ? QueuePosition(store, row) : 0;
    store.Commit();
    return r ? std::optional<std::pair<TQueueRow, int>>({std::move(*r), position}) : std::nullopt;
  });
  if (!found) return std::nullopt;
  const auto& [r, position] = *found;
  const TWorker::TProgress progress = WorkerOf(*hill).Progress();
  Json json = {{"id", id}, {"hill", hill->Name()}, {"state", r.State}, {"position", position}};
  int done = 0, total = 0;
  Json result = nullptr;
  // The worker's progress is read after the queue and may by then belong to another challenge, so
  // it counts only if its id is this row. Otherwise a playing challenge shows 0 of 0.
  if (r.State == "playing" && progress.Id == row) done = progress.Done, total = progress.Total;
  if (r.State == "done") {
    result = Json::parse(r.Result, nullptr, false);
    // A finished challenge is complete, so both counts take the "played" number of its first
    // entry: 300 there gives 300 of 300. Without that number both are 0.
    if (result.is_object() && result.contains("challenges") && !result["challenges"].empty())
      done = total = result["challenges"][0].value("played", 0);
  }
  json["pairs_done"] = done;
  json["pairs"] = total;
  json["result"] = result;
  if (r.State == "done") json["result_text"] = r.ResultText;
  if (r.State == "refused") json["error"] = r.Error;
  if (view != nullptr) *view = {id, r.State, position, done, total, r.ResultText, r.Error, ""};
  return json;
}

// Queue lengths are counted in the stores at the moment of asking, while the other figures are
// counters in memory. Hill names go into the labels unescaped, which holds because HillName lets
// through no quote, backslash or newline.
std::string TServer::MetricsText() {
  std::string text =
      "# HELP tavik_http_requests_total Requests answered, by status.\n# TYPE tavik_http_requests_total counter\n";
  for (const auto& [status, count] : Metrics.Statuses())
    text += "tavik_http_requests_total{status=\"" + std::to_string(status) + "\"} " + std::to_string(count) + "\n";
  text += "# HELP tavik_queue_length Submissions waiting or being played.\n# TYPE tavik_queue_length gauge\n";
  for (auto& h : Hills)
    text += "tavik_queue_length{hill=\"" + h->Name() + "\"} " +
            std::to_string(h->WithStore([](const hill::THillStore& s) { return Waiting(s); })) + "\n";
  text += "# HELP tavik_submissions_total Submissions accepted.\n# TYPE tavik_submissions_total counter\n"
          "tavik_submissions_total " + std::to_string(Metrics.Submissions.load()) + "\n"
          "# HELP tavik_challenges_total Challenges played and entered.\n# TYPE tavik_challenges_total counter\n"
          "tavik_challenges_total " + std::to_string(Metrics.Challenges.load()) + "\n"
          "# HELP tavik_challenges_refused_total Submissions refused when their turn came.\n"
          "# TYPE tavik_challenges_refused_total counter\n"
          "tavik_challenges_refused_total " + std::to_string(Metrics.Refused.load()) + "\n"
          "# HELP tavik_rounds_total Rounds played.\n# TYPE tavik_rounds_total counter\n"
          "tavik_rounds_total " + std::to_string(Metrics.Rounds.load()) + "\n";
  return text;
}

// The library matches a pattern against the whole path, so "/programs/" with 16 digits and the
// same with ".prg" are separate routes. The handlers run long after this returns: they therefore
// copy the helper lambdas and do not refer to these locals.
void TServer::Routes(httplib::Server& server) {
  const auto html = [](httplib::Response& res, const std::string& page) {
    res.set_content(page, "text/html; charset=utf-8");
  };
  const auto json = [](httplib::Response& res, const std::string& body) { res.set_content(body, "application/json"); };
  // A hill's page, or 404.
  const auto page = [this, html](const httplib::Request& req, httplib::Response& res, const std::string& name,
                                 const std::string& which) {
    TServedHill* hill = Find(name);
    if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + name);
    // The form is made anew from the hill's links, and is answered before Page is asked, which
    // serves the other pages by name.
    if (which == "submit") return html(res, SubmitPage(hill->Links(), hill->Name()));
    const auto found = hill->Page(which);
    if (!found) return Refuse(req, res, 404, "no such page: " + req.path);
    html(res, *found);
  };
  // The letters HillName allows. A slash is not among them, so a name stays one segment of the
  // path.
  const char* name = "([A-Za-z0-9_.-]+)";
  server.Get("/", [this, html](const httplib::Request&, httplib::Response& res) {
    std::vector<THillLine> lines;
    for (auto& h : Hills) {
      const auto [members, size] = h->MembersAndSize();
      lines.push_back({h->Name(), members, size, h->WithStore([](const hill::THillStore& s) { return Waiting(s); })});
    }
    html(res, IndexPage(lines));
  });
  server.Get("/site.css", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(hill::SiteStyle(), "text/css; charset=utf-8");
  });
  // A browser resolves relative links against the last slash, so a hill's page is served under the
  // path that ends in one.
  server.Get(std::string("/hills/") + name, [](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(req.path + "/", 301);
  });
  server.Get(std::string("/hills/") + name + "/", [page](const httplib::Request& req, httplib::Response& res) {
    page(req, res, req.matches[1], "");
  });
  server.Get(std::string("/hills/") + name + "/(pairs|history|programs|submit)",
             [page](const httplib::Request& req, httplib::Response& res) { page(req, res, req.matches[1], req.matches[2]); });
  server.Get(std::string("/hills/") + name + "/programs/([0-9a-f]{16})",
             [page](const httplib::Request& req, httplib::Response& res) {
               page(req, res, req.matches[1], "programs/" + std::string(req.matches[2]));
             });
  // A pair's rounds, each linked to the player.
  server.Get(std::string("/hills/") + name + "/pair-([0-9a-f]{16})-([0-9a-f]{16})",
             [this, html](const httplib::Request& req, httplib::Response& res) {
               TServedHill* hill = Find(req.matches[1]);
               if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
               const auto found = hill->PairPage(req.matches[2], req.matches[3]);
               if (!found) return Refuse(req, res, 404, "no such pair: " + req.path);
               html(res, *found);
             });
  // The browser player's pages and scripts, and the programs its links name
  // by digest: the one place scripts run, the game built to WebAssembly.
  server.Get(std::string("/hills/") + name + "/([A-Za-z0-9_-]+\\.(html|js|css))",
             [this](const httplib::Request& req, httplib::Response& res) {
               TServedHill* hill = Find(req.matches[1]);
               if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
               const std::string file = req.matches[2];
               std::string bytes, type;
               // Fixed assets are looked up first, then "programs.js", which is made from the hill
               // itself. Any other name that fits the pattern is a 404.
               if (const hill::TPlayerAsset* asset = hill::FindPlayerAsset(file)) {
                 bytes = asset->Bytes;
                 type = asset->Type;
               } else if (const auto programs = file == "programs.js" ? hill->Page(file) : std::nullopt) {
                 bytes = *programs;
                 type = "text/javascript; charset=utf-8";
               } else {
                 return Refuse(req, res, 404, "no such page: " + req.path);
               }
               // set_header adds a value beside the one from the default headers. A browser
               // enforces all the policies it is sent, so with the default left in place the
               // player's scripts would stay blocked.
               res.headers.erase("Content-Security-Policy");
               res.set_header("Content-Security-Policy", kPlayerPolicy);
               res.set_content(bytes, type);
             });
  // A member's program file, as its page links it.
  server.Get(std::string("/hills/") + name + "/programs/([0-9a-f]{16}\\.prg)",
             [this](const httplib::Request& req, httplib::Response& res) {
               TServedHill* hill = Find(req.matches[1]);
               if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
               const auto found = hill->Page("programs/" + std::string(req.matches[2]));
               if (!found) return Refuse(req, res, 404, "no such page: " + req.path);
               // Makes the browser save the program and not try to show it.
               res.set_header("Content-Disposition", "attachment");
               res.set_content(*found, "application/octet-stream");
             });
  server.Get("/challenges/([A-Za-z0-9_.-]+)", [this, html](const httplib::Request& req, httplib::Response& res) {
    TChallengeView view;
    if (!ChallengeJson(req.matches[1], &view)) return Refuse(req, res, 404, "no such submission");
    // Split at the last dash as in ChallengeJson, which has just found this hill; that is why the
    // pointer from Find is used without a test.
    const std::string hillName = view.Id.substr(0, view.Id.rfind('-'));
    html(res, ChallengePage(Find(hillName)->Links(), view));
  });
  server.Get("/api/hills", [this, json](const httplib::Request&, httplib::Response& res) {
    Json list = Json::array();
    for (auto& h : Hills) {
      const auto [members, size] = h->MembersAndSize();
      list.push_back({{"name", h->Name()}, {"members", members}, {"size", size},
                      {"queued", h->WithStore([](const hill::THillStore& s) { return Waiting(s); })}});
    }
    json(res, Json{{"hills", list}}.dump() + "\n");
  });
  server.Get(std::string("/api/hills/") + name, [this, json](const httplib::Request& req, httplib::Response& res) {
    TServedHill* hill = Find(req.matches[1]);
    if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
    json(res, hill->ShowJson());
  });
  server.Get(std::string("/api/hills/") + name + "/history", [this, json](const httplib::Request& req, httplib::Response& res) {
    TServedHill* hill = Find(req.matches[1]);
    if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
    json(res, hill->HistoryJson());
  });
  server.Post(std::string("/api/hills/") + name + "/challenges", [this](const httplib::Request& req, httplib::Response& res) {
    TServedHill* hill = Find(req.matches[1]);
    if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
    Submit(*hill, req, res);
  });
  server.Delete(std::string("/api/hills/") + name + "/members/([0-9a-f]{16}|sha256:[0-9a-f]{64})",
                [this](const httplib::Request& req, httplib::Response& res) {
                  TServedHill* hill = Find(req.matches[1]);
                  if (hill == nullptr) return Refuse(req, res, 404, "no hill is served as " + std::string(req.matches[1]));
                  Withdrawal(*hill, req.matches[2], req, res);
                });
  server.Get("/api/challenges/([A-Za-z0-9_.-]+)", [this, json](const httplib::Request& req, httplib::Response& res) {
    const auto found = ChallengeJson(req.matches[1], nullptr);
    if (!found) return Refuse(req, res, 404, "no such submission");
    json(res, found->dump() + "\n");
  });
  // Touches no hill, so it answers even if a store is busy. While the server is stopping it gives
  // 503 like other paths, because the pre-routing handler comes first.
  server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
  server.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(MetricsText(), "text/plain; version=0.0.4");
  });
}

void TServer::Run() {
  // The signals are taken by one thread that waits for them, so that a stop
  // is an ordinary step of the program and not a handler's.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Must come before this function starts a thread, as new threads inherit the mask. A thread with
  // the signals unblocked could take one by its default action, which ends the process at once.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  httplib::Server server;
  // The library owns the pool it gets here and deletes it, hence the plain new.
  server.new_task_queue = [this] { return new TBoundedPool(Options.Workers); };
  // Small answers go out at once, not held back for more to send with.
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxBody);
  // A connection keeps its pool thread while it waits, so waits are short: 5 seconds for a stalled
  // read or write, 3 seconds between two requests. Longer limits would let idle clients hold all
  // the threads.
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(3);
  server.set_keep_alive_max_count(1000);  // as nginx's keepalive_requests
  server.set_default_headers({
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
       "frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-cache"},
  });
  // Runs before a route is chosen, so the time covers the whole handling. Connections kept open
  // from before the stop may still send requests, and these get 503.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    RequestStarted = std::chrono::steady_clock::now();
    if (Stopping.load()) {
      Refuse(req, res, 503, "the server is stopping");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    // A body means the route has worded its own error through Refuse. The rest is for errors the
    // library found itself, such as a path with no route, which arrive with a status alone.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Handled;
    // A chunked body cut off at the limit comes here as a bad request.
    if (res.status == 400 && req.body.size() >= kMaxBody) res.status = 413;
    const int status = res.status;
    std::string message = status == 413   ? "the request is larger than 64 KiB"
                          : status == 404 ? "no such page: " + Sanitized(req.path)
                          : status == 400 ? "a malformed request"
                                          : "HTTP " + std::to_string(status);
    Refuse(req, res, status, message);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The exception's text goes to the log as one line, and the client gets a fixed sentence.
  // Something thrown that is not a std::exception is logged as "internal error".
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr e) {
    std::string what = "internal error";
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = x.what();
    } catch (...) {
    }
    std::fprintf(stderr, "tavik-cli: %s\n", OneLine(what).c_str());
    Refuse(req, res, 500, "the server failed on this request (said in its log)");
  });
  server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    Metrics.Answered(res.status);
    const double ms =
        RequestStarted.time_since_epoch().count() == 0
            ? 0.0
            : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - RequestStarted).count();
    // Never the query, the headers or the body: a token travels only there.
    // One write of the whole line, so that lines of requests answered at
    // once neither mix nor wait on a lock of their own.
    char line[1024];
    const int n = std::snprintf(line, sizeof line, "%s %s %s %s %d %zu %.1f\n", UtcNow().c_str(),
                                req.remote_addr.c_str(), Sanitized(req.method).c_str(), Sanitized(req.path).c_str(),
                                res.status, res.body.size(), ms);
    // snprintf returns the length the line would have had: if that is 1500, 1023 characters were
    // stored, so the length becomes 1023 and the last of them, at 1022, is turned into the
    // newline. A negative result writes nothing.
    const std::size_t length = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1);
    if (length > 0 && line[length - 1] != '\n') line[length - 1] = '\n';  // cut short: still one line
    // A write may take part of the line, so the rest is sent again from where it stopped. On an
    // error the line is given up, since a log that cannot be written must not fail the request.
    for (std::size_t done = 0; done < length;) {
      const ssize_t written = ::write(STDERR_FILENO, line + done, length - done);
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
  });
  // The library listens with a backlog of 5: a burst of players' browsers
  // opening connections at once would wait for the kernel's retries. The
  // socket is kept as it is made, and listened on again with room for more.
  int listening = -1;
  // Replaces the library's own socket options, so address reuse has to be set here: without it a
  // restart soon after a stop could find the port still taken. The descriptor is noted for the
  // second listen call.
  server.set_socket_options([&listening](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = socket;
  });
  Routes(server);

  // Both ways of binding report failure as -1. With port 0 the number comes from the system, which
  // is why the line printed below uses this variable and not the option.
  const int port = Options.Port == 0 ? server.bind_to_any_port(Options.Host)
                                     : (server.bind_to_port(Options.Host, Options.Port) ? Options.Port : -1);
  if (port < 0)
    throw TServeError("--listen: cannot listen on " + Options.Host + ":" + std::to_string(Options.Port) +
                      " (in use, or not an address of this machine)");
  if (listening >= 0) ::listen(listening, 256);
  // Started after the port is bound: the exception above then leaves no running worker behind.
  for (auto& w : Workers) w->Start();
  // The flag is raised before the workers are woken, so that they see it when they look. Stopping
  // the server comes last and lets listen_after_bind return.
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    Stopping = true;
    for (auto& w : Workers) w->Wake();
    server.stop();
  });
  {
    std::lock_guard lock(LogMutex);
    std::fprintf(stderr, "tavik-cli: serving %zu %s on http://%s:%d/\n", Hills.size(), Hills.size() == 1 ? "hill" : "hills",
                 Options.Host.c_str(), port);
    std::fflush(stderr);
  }
  server.listen_after_bind();
  waiter.join();
  // The workers are joined after listening has ended, because a request still being answered may
  // ask a worker for its progress or wake it.
  for (auto& w : Workers) w->Join();
  std::fprintf(stderr, "tavik-cli: stopped\n");
}

}  // namespace

// Blocks for the server's whole life. The options and hooks are used by reference throughout, and
// a TServeError from the start passes through to the caller.
void Serve(const TServeOptions& options, const TServeHooks& hooks) {
  TServer server(options, hooks);
  server.Run();
}

}  // namespace tavik::serve
