// tavik-cli hill serve and hill submit, end to end: the built tool serving
// hills on 127.0.0.1, reached with its own client, with curl and with raw
// sockets.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <set>
#include <thread>

#include "cli_runner.h"
#include "server_runner.h"
#include "temp_files.h"

namespace tavik::testing {
namespace {

using Json = nlohmann::json;

// A program of its own for each number: its name, and code that differs.
std::string Program(const std::string& name, int variant) {
  // The rnd line gets 2 + variant % 100, so variant 1 gives "rnd 2,3" and variant 99 gives "rnd
  // 2,101". Variants that differ by a multiple of 100 give the same code: 101 is "rnd 2,3" again.
  // A test that needs distinct programs must keep its variants within one hundred.
  return name + "\nscn\ncmp #1,0\njmp 6\ncmp #1,2\njmp 6\nrnd 2," + std::to_string(2 + variant % 100) +
         "\ntrn #2\njmp -7\nmov\njmp -9\nkll\njmp -11\n";
}

// The .name line is what makes this program appear as "Seeker" in results and standings, whatever
// its file is called. The undefined labels of the broken sources further down have their
// counterpart here in loop and found, which are both defined.
const char* const kSource = ".name Seeker\nloop: scn\n  cmp #1, 0\n  jmp found\n  trn 1\n  mov\n  jmp loop\nfound: kll\n  jmp loop\n";

// Fixture for the tests below. NewHill makes a hill file in Dir with the tool itself, Post and
// Finished speak to a running server over HTTP, and QueueRows looks into the same hill's database
// from outside the server, so that what the server says can be checked against what it stored.
class ServeTest : public TempFilesTest {
 protected:
  // Runs "hill new" inside Dir with a fixed seed and returns the hill's full path. A caller's
  // options replace the default list as a whole: with {"--size", "30"} alone, no --rounds would be
  // passed. The server takes the name in its URLs from the file, so "h.hill" is served as
  // /hills/h/.
  std::string NewHill(const std::string& name, const std::vector<std::string>& options = {"--rounds", "10"}) {
    std::vector<std::string> args = {"hill", "new", name, "--seed", "7"};
    args.insert(args.end(), options.begin(), options.end());
    const TCliRun made = RunCli(args, Dir.string());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns a string.
    EXPECT_EQ(made.Status, 0) << made.Err;
    return PathOf(name);
  }

  // Sends one submission as JSON and returns the parsed answer. When no answer arrives, the result
  // is an object with the key "transport" and neither status nor got is written, so a variable
  // reused from an earlier call still holds that call's value.
  static Json Post(httplib::Client& client, const Json& body, const std::string& hill = "h",
                   const std::string& token = "", int* status = nullptr, httplib::Headers* got = nullptr) {
    httplib::Headers headers;
    // An empty token sends no Authorization header at all, which is how a new author submits and
    // how the "missing" token case is made.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const auto res = client.Post(("/api/hills/" + hill + "/challenges").c_str(), headers, body.dump(), "application/json");
    if (!res) return {{"transport", httplib::to_string(res.error())}};
    if (status != nullptr) *status = res->status;
    if (got != nullptr) *got = res->headers;
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
    // throw. contains() is false on it, so the caller's own check fails with its message.
    return Json::parse(res->body, nullptr, false);
  }

  // Waits for a submission to be played (or refused), and gives its state.
  static Json Finished(httplib::Client& client, const std::string& id) {
    // Declared outside the lambda so that the last state seen outlives the polling: it goes into
    // the failure message and is returned even when the wait runs out. It is still null if no
    // answer with status 200 ever came.
    Json state;
    EXPECT_TRUE(WaitFor([&] {
      const auto res = client.Get(("/api/challenges/" + id).c_str());
      // A failed request or another status counts as "not yet" and is tried again.
      if (!res || res->status != 200) return false;
      state = Json::parse(res->body);
      return state["state"] == "done" || state["state"] == "refused";
    })) << id << " was not played: " << state.dump();
    return state;
  }

  // Counts the rows of the queue table that meet an SQL condition; the default "1" is true for
  // every row. The file is opened read-only, so the count can be taken while a server is working
  // on the same hill. The condition is pasted into the statement as it stands, so values in it
  // need their own quotes, as in "state = 'playing'".
  int QueueRows(const std::string& hill, const std::string& where = "1") {
    sqlite3* db = nullptr;
    sqlite3_open_v2(hill.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM queue WHERE " + where).c_str(), -1, &st, nullptr);
    // A hill that cannot be opened or queried gives -1, which matches none of the expected counts,
    // so a failure is not mistaken for an empty queue.
    const int n = st != nullptr && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    // Both calls do nothing when given a null pointer, so a failed open or prepare needs no path
    // of its own.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }
};

// Raw bytes to the server: what a browser or curl would never send.
// The connection stays open both ways until the server closes it, as a
// client's does: the server does not answer one that has stopped sending.
// from: the address it comes from (any of 127.0.0.0/8 reaches the server).
std::string Exchange(int port, const std::string& request, const char* from = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Binding before connect sets the source address the server sees. The port in source stays 0,
  // which lets the kernel pick a free one.
  if (from != nullptr) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return "cannot bind";
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
  // send may take just part of the request, so the loop goes on from where it stopped.
  // MSG_NOSIGNAL turns a connection closed by the server into an error here; without it SIGPIPE
  // would end the whole test program. After such an error the answer is still read, since a server
  // may refuse a request before taking all of it.
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buffer[4096];
  // Reads until the server closes the connection, not until an answer looks complete. A complete
  // request therefore carries "Connection: close"; without it the read would last until the server
  // gave up on the idle connection.
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return answer;
}

int StatusOf(const std::string& answer) {
  // "HTTP/1.1 " is nine characters long, so the three digits start at index 9: "HTTP/1.1 202
  // Accepted" gives 202. An empty answer and Exchange's own "cannot bind" and "no connection" give
  // 0, which is no HTTP status.
  return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

// A source sent with curl as JSON: 202 with a token, played, in the
// standings; the API answers exactly what hill show and hill history print.
TEST_F(ServeTest, CurlSubmissionIsPlayedAndTheApiMirrorsTheCommands) {
  const std::string hill = NewHill("h.hill");
  Write("seeker.tas", kSource);
  TServedHills server({hill}, Dir.string());
  const Json body = {{"author", "carol"}, {"file", "seeker.tas"}, {"text", kSource}};
  Write("body.json", body.dump());
  // The -w format makes curl print a line feed and the status after the body, so the output ends
  // in "\n202". --data-binary sends the file's bytes unchanged, and @body.json is found because
  // curl runs in Dir.
  const TCliRun curl = RunProgram({"/usr/bin/curl", "-s", "-w", "\n%{http_code}", "-H", "Content-Type: application/json",
                                   "--data-binary", "@body.json", server.Url() + "/api/hills/h/challenges"},
                                  Dir.string());
  ASSERT_EQ(curl.Status, 0) << curl.Err;
  ASSERT_TRUE(curl.Out.ends_with("\n202")) << curl.Out;
  // The last line feed is the one that -w added, so cutting there leaves just the body, even if
  // that ends in a line feed of its own.
  const Json accepted = Json::parse(curl.Out.substr(0, curl.Out.rfind('\n')));
  ASSERT_TRUE(accepted.contains("token")) << accepted.dump();
  EXPECT_GE(accepted["token"].get<std::string>().size(), 32u);  // 128 bits or more, as hex
  // Nothing else was queued, so the first submission stands at position 1.
  EXPECT_EQ(accepted["position"], 1);

  auto client = server.Client();
  // The comparisons below need a hill at rest: while the challenge is still to be played, the
  // server and the command could read it at different moments and differ.
  const Json state = Finished(client, accepted["id"]);
  ASSERT_EQ(state["state"], "done") << state.dump();
  EXPECT_EQ(state["result"]["challenges"][0]["name"], "Seeker");
  EXPECT_EQ(state["result"]["challenges"][0]["place"], 1);

  const auto show = client.Get("/api/hills/h");
  ASSERT_TRUE(show);
  // Compared as text and not as parsed JSON, so spacing and the order of keys must agree as well.
  EXPECT_EQ(show->body, RunCli({"hill", "show", hill, "--json"}, Dir.string()).Out);
  EXPECT_EQ(client.Get("/api/hills/h/history")->body, RunCli({"hill", "history", hill, "--json"}, Dir.string()).Out);
  const auto page = client.Get("/hills/h/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("Seeker"), std::string::npos);
  EXPECT_NE(page->body.find("carol"), std::string::npos);
  const Json hills = Json::parse(client.Get("/api/hills")->body);
  // The size of 20 is what "hill new" gives when no --size is passed. The queue is back to 0
  // because the one submission has been played.
  EXPECT_EQ(hills, Json::parse(R"({"hills": [{"name": "h", "members": 1, "size": 20, "queued": 0}]})"));
  // The access log: a line per request, and never the token.
  const std::string log = server.AccessLog();
  // The spaces around the fields matter: they pin the address, the method, the path and the status
  // as whole neighbouring fields.
  EXPECT_NE(log.find(" 127.0.0.1 POST /api/hills/h/challenges 202 "), std::string::npos) << log;
  EXPECT_EQ(log.find(accepted["token"].get<std::string>()), std::string::npos);
  // SIGTERM asks for an orderly stop, which shows as exit status 0.
  EXPECT_EQ(server.Kill(SIGTERM), 0);
}

// hill submit prints what hill add prints, keeps the new author's token
// (mode 0600) and sends it the next time; a source that does not assemble
// is refused at once with its place.
TEST_F(ServeTest, SubmitCommandPrintsWhatAddPrintsAndKeepsTheToken) {
  const std::string hill = NewHill("h.hill");
  Write("one.prg", Program("One", 1));
  Write("two.prg", Program("Two", 2));
  // A first member gives the next program someone to play, so that submit and add have rounds to
  // report.
  ASSERT_EQ(RunCli({"hill", "add", hill, "one.prg", "--author", "dora"}, Dir.string()).Status, 0);
  // Copied after dora's program is in and before the server starts. Both hills then hold the same
  // member and the same seed, so the served hill and the copy have the same challenge to play.
  std::filesystem::copy_file(hill, PathOf("copy.hill"));
  // SOURCE_DATE_EPOCH pins the time for the server and for both commands, so that dates cannot
  // make them differ. XDG_CONFIG_HOME puts the kept tokens under Dir and leaves the real user's
  // configuration alone.
  const std::vector<std::string> fixed = {"SOURCE_DATE_EPOCH=1800000000", "XDG_CONFIG_HOME=" + PathOf("config")};
  TServedHills server({hill}, Dir.string(), fixed);
  const auto environment = [&] {
    // putenv keeps the pointer and makes no copy, so the strings must outlive their use. They
    // belong to fixed, which lives until the test ends.
    for (const std::string& e : fixed) putenv(const_cast<char*>(e.c_str()));
  };
  const TCliRun submitted =
      RunCli({"hill", "submit", server.Url() + "/hills/h/", "two.prg", "--author", "erin"}, Dir.string(), std::nullopt, environment, 120);
  ASSERT_EQ(submitted.Status, 0) << submitted.Err;
  const TCliRun added = RunCli({"hill", "add", "copy.hill", "two.prg", "--author", "erin"}, Dir.string(), std::nullopt, environment);
  ASSERT_EQ(added.Status, 0) << added.Err;
  // The seconds a challenge took, which end its stats line, as "...".
  const auto withoutStats = [](const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // The last ", " is where the seconds begin, so a line ending in ", 0.12 s" ends in ", ... s"
      // afterwards and all before that comma is still compared. Lines that do not end in " s" pass
      // through unchanged.
      const std::size_t comma = line.rfind(", ");
      if (line.ends_with(" s") && comma != std::string::npos) line = line.substr(0, comma) + ", ... s";
      out += line + "\n";
    }
    return out;
  };
  EXPECT_EQ(withoutStats(submitted.Out), withoutStats(added.Out));

  const std::string tokens = PathOf("config") + "/tavik/tokens.json";
  struct stat info {};
  ASSERT_EQ(stat(tokens.c_str(), &info), 0);
  // st_mode holds the file type as well; the mask leaves the nine permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const Json kept = Json::parse(ReadWholeFile(tokens));
  // The file is keyed first by the hill's address as it was given to submit, slash at the end
  // included, and then by the author.
  const std::string token = kept[server.Url() + "/hills/h/"]["erin"];
  EXPECT_EQ(token.size(), 64u);

  // The kept token is what lets erin send again; JSON as hill add --json.
  Write("three.prg", Program("Three", 3));
  const TCliRun again = RunCli({"hill", "submit", server.Url() + "/hills/h/", "three.prg", "--author", "erin", "--json"},
                               Dir.string(), std::nullopt, environment, 120);
  ASSERT_EQ(again.Status, 0) << again.Err;
  const Json result = Json::parse(again.Out);
  EXPECT_EQ(result["challenges"][0]["name"], "Three");
  EXPECT_TRUE(result["members"].is_array());
  // A known author is sent no new token, so the second submission must leave the file's content as
  // it was.
  EXPECT_EQ(Json::parse(ReadWholeFile(tokens)), kept);

  Write("broken.tas", "loop: scn\n  jmp nowhere\n");
  const TCliRun broken = RunCli({"hill", "submit", server.Url() + "/hills/h/", "broken.tas", "--author", "erin"},
                                Dir.string(), std::nullopt, environment, 60);
  EXPECT_EQ(broken.Status, 2);
  EXPECT_NE(broken.Err.find("400"), std::string::npos) << broken.Err;
  EXPECT_NE(broken.Err.find("broken.tas:2:"), std::string::npos) << broken.Err;
  // Rows stay in the table after play, so two.prg and three.prg make two. The program added by
  // command before the server started and the refused source left none, and the second add went
  // into the copy.
  EXPECT_EQ(QueueRows(hill), 2);
}

// Tokens: missing (401), wrong (403), another author's (403) queue nothing;
// withdrawing a member takes its own author's token.
TEST_F(ServeTest, TokensGuardSubmissionsAndWithdrawals) {
  const std::string hill = NewHill("h.hill");
  TServedHills server({hill}, Dir.string());
  auto client = server.Client();
  int status = 0;
  const Json frank = Post(client, {{"author", "frank"}, {"file", "a.prg"}, {"text", Program("A", 1)}}, "h", "", &status);
  ASSERT_EQ(status, 202);
  const Json gina = Post(client, {{"author", "gina"}, {"file", "b.prg"}, {"text", Program("B", 2)}}, "h", "", &status);
  ASSERT_EQ(status, 202);
  // Both are played out before the token checks, so that frank and gina are known authors with a
  // member each when the withdrawals are tried.
  ASSERT_EQ(Finished(client, frank["id"])["state"], "done");
  ASSERT_EQ(Finished(client, gina["id"])["state"], "done");
  const std::string frankToken = frank["token"], ginaToken = gina["token"];
  ASSERT_NE(frankToken, ginaToken);

  struct TCase {
    const char* what;
    std::string token;
    int status;
  };
  // Frank is a known author by now, so sending no token is refused as well. Sixty-four letters
  // have the length of a real token but were given to nobody, while gina's is a real one that
  // belongs to another author. The first is 401, as nothing was presented, and the others are 403.
  for (const TCase& c : {TCase{"missing", "", 401}, TCase{"wrong", std::string(64, 'a'), 403},
                         TCase{"stolen (gina's)", ginaToken, 403}}) {
    const Json refused = Post(client, {{"author", "frank"}, {"file", "c.prg"}, {"text", Program("C", 3)}}, "h", c.token, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_TRUE(refused.contains("error")) << c.what << ": " << refused.dump();
    // A refusal must not hand out a token either, or anyone could obtain one for frank's name.
    EXPECT_FALSE(refused.contains("token")) << c.what;
  }
  EXPECT_EQ(QueueRows(hill), 2);  // nothing queued by the refusals
  // The right token, also as a form field.
  httplib::MultipartFormDataItems form = {{"author", "frank", "", ""}, {"token", frankToken, "", ""},
                                          {"file", Program("D", 4), "d.prg", "application/octet-stream"}};
  const auto byForm = client.Post("/api/hills/h/challenges", form);
  ASSERT_TRUE(byForm);
  EXPECT_EQ(byForm->status, 202) << byForm->body;
  EXPECT_FALSE(Json::parse(byForm->body).contains("token"));  // shown once, to a new author only

  const Json members = Json::parse(client.Get("/api/hills/h")->body)["members"];
  std::string frankDigest;
  // Skips the seven characters in front of the digest and takes the next 16, the short form that
  // the site's paths use. Program D is not waited for, so frank may have one member or two by now;
  // the last one found is taken, and either is his.
  for (const Json& m : members)
    if (m["author"] == "frank") frankDigest = m["digest"].get<std::string>().substr(7, 16);
  ASSERT_FALSE(frankDigest.empty());
  const std::string path = "/api/hills/h/members/" + frankDigest;
  // The refusals come before the withdrawal that succeeds, since they need the member still there:
  // no token, another author's token, then the right token for a digest that no member has.
  EXPECT_EQ(client.Delete(path.c_str())->status, 401);
  EXPECT_EQ(client.Delete(path.c_str(), {{"Authorization", "Bearer " + ginaToken}})->status, 403);
  EXPECT_EQ(client.Delete("/api/hills/h/members/0123456789abcdef", {{"Authorization", "Bearer " + frankToken}})->status, 404);
  const auto withdrawn = client.Delete(path.c_str(), {{"Authorization", "Bearer " + frankToken}});
  ASSERT_TRUE(withdrawn);
  EXPECT_EQ(withdrawn->status, 200) << withdrawn->body;
  // Once withdrawn, the program's own page is gone too.
  EXPECT_EQ(client.Get(("/hills/h/programs/" + frankDigest).c_str())->status, 404);
  const std::string log = server.AccessLog();
  for (const std::string& t : {frankToken, ginaToken}) EXPECT_EQ(log.find(t), std::string::npos);
}

// Twenty authors at once, each from an address of its own: every one
// accepted, every one played once.
TEST_F(ServeTest, TwentySubmittersAtOnce) {
  // The size of 30 is above the twenty programs sent.
  const std::string hill = NewHill("h.hill", {"--rounds", "4", "--size", "30"});
  TServedHills server({hill, "--threads", "4"}, Dir.string());
  // Sized before the threads start, so that each thread writes an element of its own and nothing
  // is moved meanwhile; no lock is needed.
  std::vector<std::string> answers(20);
  std::vector<std::thread> submitters;
  for (int i = 0; i < 20; ++i)
    submitters.emplace_back([&, i] {
      const std::string body = Json{{"author", "author" + std::to_string(i)}, {"file", "p.prg"},
                                    {"text", Program("P" + std::to_string(i), i)}}.dump();
      const std::string from = "127.0.0." + std::to_string(10 + i);
      answers[i] = Exchange(server.PortNumber(),
                            "POST /api/hills/h/challenges HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body,
                            from.c_str());
    });
  // The answers may be read only after all threads have finished writing them.
  for (std::thread& t : submitters) t.join();
  auto client = server.Client();
  std::set<std::string> distinct;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(StatusOf(answers[i]), 202) << i << ": " << answers[i];
    // The body starts four characters after the start of the blank line "\r\n\r\n".
    const std::string id = Json::parse(answers[i].substr(answers[i].find("\r\n\r\n") + 4))["id"];
    distinct.insert(id);
    EXPECT_EQ(Finished(client, id)["state"], "done") << id;
  }
  EXPECT_EQ(distinct.size(), 20u);
  const Json history = Json::parse(client.Get("/api/hills/h/history")->body)["challenges"];
  // A multiset keeps repeats, so a program played twice would show as a count of 2, where a set
  // would hide it.
  std::multiset<std::string> names;
  for (const Json& c : history) names.insert(c["name"]);
  EXPECT_EQ(history.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(names.count("P" + std::to_string(i)), 1u) << i;
  // Each address is logged as it came.
  EXPECT_NE(server.AccessLog().find(" 127.0.0.29 POST /api/hills/h/challenges 202 "), std::string::npos);
}

// The queued limits (3 an author, 10 an address), and a stop while a
// challenge plays: exit 0, that challenge back in the queue, played after
// the restart.
TEST_F(ServeTest, QueuedLimitsAndAStopPutTheChallengeBack) {
  // Rounds long enough that the queue stays full while the test looks.
  const std::string hill = NewHill("h.hill", {"--rounds", "100000"});
  Write("one.prg", Program("One", 1));
  // With this member in place, the first submission has an opponent and a hundred thousand rounds
  // to play. On an empty hill it would be done at once and leave the queue.
  ASSERT_EQ(RunCli({"hill", "add", hill, "one.prg"}, Dir.string()).Status, 0);  // alone: no rounds to play
  TServedHills server({hill, "--threads", "1"}, Dir.string());
  auto client = server.Client();
  int status = 0;
  httplib::Headers headers;
  std::string token;
  // The first pass sends no token, since hana is new, and its answer brings the one that the next
  // two passes need. The variants 10 to 12 keep the programs distinct.
  for (int i = 0; i < 3; ++i) {
    const Json a = Post(client, {{"author", "hana"}, {"file", "p.prg"}, {"text", Program("H" + std::to_string(i), 10 + i)}},
                        "h", token, &status);
    ASSERT_EQ(status, 202) << a.dump();
    if (a.contains("token")) token = a["token"];
  }
  // Sent with hana's right token and a new program, so that the number she has queued is what
  // remains to refuse it. The answer is 429 with a Retry-After header.
  const Json fourth = Post(client, {{"author", "hana"}, {"file", "p.prg"}, {"text", Program("H3", 13)}}, "h", token,
                           &status, &headers);
  EXPECT_EQ(status, 429) << fourth.dump();
  EXPECT_TRUE(headers.count("Retry-After")) << fourth.dump();
  // Seven new authors with one program each bring this address from 3 queued to 10 while staying
  // far below the limit for one author.
  for (int i = 0; i < 7; ++i) {
    Post(client, {{"author", "a" + std::to_string(i)}, {"file", "p.prg"}, {"text", Program("A" + std::to_string(i), 20 + i)}},
         "h", "", &status);
    ASSERT_EQ(status, 202) << i;
  }
  // A new author with nothing queued, so here the address's limit applies and not the author's.
  // Post replaces headers as a whole when an answer arrives, so the Retry-After checked next is
  // from this answer and not from the fourth one's.
  Post(client, {{"author", "eleventh"}, {"file", "p.prg"}, {"text", Program("E", 40)}}, "h", "", &status, &headers);
  EXPECT_EQ(status, 429);
  EXPECT_TRUE(headers.count("Retry-After"));
  // 3 from hana and 7 from the others; the two refusals left no row.
  EXPECT_EQ(QueueRows(hill), 10);

  // The stop must come while a challenge plays, or nothing would have to be put back.
  ASSERT_TRUE(WaitFor([&] { return QueueRows(hill, "state = 'playing'") == 1; }));
  EXPECT_EQ(server.Kill(SIGTERM), 0);
  // Read after the server has exited, so these are the states it left in the file: the row that
  // was playing is queued again, and with the nine others that makes ten.
  EXPECT_EQ(QueueRows(hill, "state = 'playing'"), 0);
  EXPECT_EQ(QueueRows(hill, "state = 'queued'"), 10);
  const TCliRun history = RunCli({"hill", "history", hill, "--json"}, Dir.string());
  EXPECT_EQ(Json::parse(history.Out)["challenges"].size(), 1u);  // only the member's own
}

// Killed at random moments with five submissions queued, and started again
// each time: every accepted submission ends in the history exactly once.
TEST_F(ServeTest, TenKillsLoseNothingAndDoubleNothing) {
  const std::string hill = NewHill("h.hill", {"--rounds", "2000", "--size", "30"});
  // The ids of the accepted submissions, kept across the restarts to ask the last server about
  // each one.
  std::vector<std::string> ids;
  {
    // The block ends this server before the loop starts the next one on the same hill. All five
    // submissions have been answered with 202 before the first kill, so none of them may be lost.
    TServedHills server({hill, "--threads", "2"}, Dir.string());
    auto client = server.Client();
    for (int i = 0; i < 5; ++i) {
      int status = 0;
      const Json a = Post(client, {{"author", "k" + std::to_string(i)}, {"file", "k.prg"},
                                   {"text", Program("K" + std::to_string(i), 50 + i)}}, "h", "", &status);
      ASSERT_EQ(status, 202);
      ids.push_back(a["id"]);
    }
    server.Kill(SIGKILL);
  }
  // Seeded afresh on each run, so the moments of the kills differ from run to run and a failure
  // need not come back at the next one.
  std::mt19937 random(std::random_device{}());
  for (int kill = 0; kill < 10; ++kill) {
    TServedHills server({hill, "--threads", "2"}, Dir.string());
    // From 0 to 400 milliseconds, both included: a server may be killed while it is still starting
    // as well as in the middle of a challenge.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
    // SIGKILL is 9, so this is 137, the shell's way of giving a death by signal. Any other value
    // would mean that the server had ended before the kill or in another way.
    EXPECT_EQ(server.Kill(SIGKILL), 128 + SIGKILL);
  }
  TServedHills server({hill, "--threads", "2"}, Dir.string());
  auto client = server.Client();
  for (const std::string& id : ids) EXPECT_EQ(Finished(client, id)["state"], "done") << id;
  const Json history = Json::parse(client.Get("/api/hills/h/history")->body)["challenges"];
  std::multiset<std::string> names;
  for (const Json& c : history) names.insert(c["name"]);
  // The total and the counts by name belong together: five entries with each name once leave no
  // room for a lost challenge or a doubled one.
  EXPECT_EQ(history.size(), 5u) << history.dump();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(names.count("K" + std::to_string(i)), 1u) << i;
  // Besides being done, each of the five rows must refer to a challenge, so that the queue and the
  // history agree.
  EXPECT_EQ(QueueRows(hill, "state = 'done' AND challenge IS NOT NULL"), 5);
  // The command must still read the hill after eleven kills in all.
  const TCliRun check = RunCli({"hill", "show", hill}, Dir.string());
  EXPECT_EQ(check.Status, 0) << check.Err;
}

// Sends malformed, oversized and misdirected requests to one server and expects the right status
// with a short error, as JSON or as a page. The server must go on answering after them. The last
// part submits markup as a name and an author and looks at how the pages show it.
TEST_F(ServeTest, HostileRequestsAreRefusedWithOneLine) {
  const std::string hill = NewHill("h.hill");
  TServedHills server({hill}, Dir.string());
  const int port = server.PortNumber();
  // Content-Length is the body's true size here, so a case built with it is refused for its type
  // or content and not for its framing.
  const auto post = [](const std::string& type, const std::string& body) {
    return "POST /api/hills/h/challenges HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // The defaults are a small program and a plain file name, so a case spells out just the field it
  // is about.
  const auto json = [](const std::string& author, const std::string& text = "N\nmov\n", const std::string& file = "a.prg") {
    return Json{{"author", author}, {"file", file}, {"text", text}}.dump();
  };
  struct TCase {
    const char* what;
    std::string request;
    int status;
  };
  // Sent raw because a client such as curl resolves ".." in a path before sending it. In the
  // control character case the literal is split after \x01, since the "c" that follows is a
  // hexadecimal digit and would be read as part of the escape.
  const std::vector<TCase> cases = {
      // Said to be over 64 KiB: refused before a byte of the body is read.
      {"a body over 64 KiB",
       "POST /api/hills/h/challenges HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n"
       "Content-Length: 102400\r\n\r\n",
       413},
      {"an endless chunked body",
       "POST /api/hills/h/challenges HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" +
           [] {
             // Chunk sizes are hexadecimal, so "400" is 1024 bytes. 65 chunks make 66560 bytes,
             // one chunk more than 64 KiB (65536). The closing chunk of size 0 is never sent, so
             // the server has to refuse on the count and cannot wait for the end.
             std::string chunks;
             for (int i = 0; i < 65; ++i) chunks += "400\r\n" + std::string(1024, 'y') + "\r\n";
             return chunks;
           }(),
       413},
      {"multipart without its boundary", post("multipart/form-data", "--x\r\nContent-Disposition: form-data; name=author\r\n\r\nz"), 400},
      {"multipart cut short",
       post("multipart/form-data; boundary=zz", "--zz\r\nContent-Disposition: form-data; name=\"author\"\r\n\r\nivy"), 400},
      {"JSON that is not an object", post("application/json", "[1, 2]"), 400},
      {"JSON that is not JSON", post("application/json", "{\"author\": "), 400},
      {"an empty author", post("application/json", json("")), 400},
      {"a control character in the author", post("application/json", json("ab\x01" "c")), 400},
      {"a line feed in the author", post("application/json", json("ab\ncd")), 400},
      {"a bidi override in the author", post("application/json", json("evil\u202Egnp.exe")), 400},
      {"a bidi isolate in the author", post("application/json", json("x\u2067y")), 400},
      {"an author of 41 characters", post("application/json", json(std::string(41, 'w'))), 400},
      {"a source that does not assemble", post("application/json", json("jo", "jmp nowhere\n", "x.tas")), 400},
      {"no program", post("application/json", json("jo", "")), 400},
      {"an unknown hill", "GET /hills/other/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"a dotted path", "GET /hills/h/../../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"an escaped dotted path", "GET /hills/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"a dotted hill", "GET /hills/../h.hill HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"the style sheet and beyond", "GET /site.css/../../h.hill HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"the hill's file", "GET /h.hill HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"an unknown program", "GET /hills/h/programs/0123456789abcdef HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"an unknown submission", "GET /api/challenges/h-99 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
  };
  for (const TCase& c : cases) {
    const std::string answer = Exchange(port, c.request);
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 300);
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    // Decided by the answer itself: JSON answers must be an object with "error", and the others
    // must be a page with the error paragraph.
    if (answer.find("application/json") != std::string::npos) {
      const Json parsed = Json::parse(body, nullptr, false);
      EXPECT_TRUE(parsed.is_object() && parsed.contains("error")) << c.what << ": " << body;
      // The first line feed has to be the last byte, which means that there is one and that
      // nothing follows it.
      EXPECT_EQ(body.find('\n'), body.size() - 1) << c.what << ": one line";
    } else {
      EXPECT_NE(body.find("<p id=\"error\">"), std::string::npos) << c.what << ": " << body.substr(0, 200);
    }
  }
  // A source's errors name the file, the line and the column.
  const std::string broken = Exchange(port, post("application/json", json("jo", "scn\njmp nowhere\n", "x.tas")));
  EXPECT_NE(broken.find("x.tas:2:5: error:"), std::string::npos) << broken;

  // Headers that stop half way are cut by the read timeout: the server
  // answers 400 and closes the connection (Exchange returns only then).
  const std::string slow = Exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
  EXPECT_EQ(StatusOf(slow), 400) << slow;
  // The first twelve characters are the version and the status. A 200 here shows that the slow
  // connection did not hold up the server for others.
  EXPECT_EQ(Exchange(port, "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").substr(0, 12), "HTTP/1.1 200");

  // Markup in a program's name and its author stays text on every page.
  const std::string markup = post("application/json", json("<b onmouseover=x>mal</b>", "<script>alert(1)</script>\nmov\n"));
  const std::string accepted = Exchange(port, markup);
  ASSERT_EQ(StatusOf(accepted), 202) << accepted;
  const std::string id = Json::parse(accepted.substr(accepted.find("\r\n\r\n") + 4))["id"];
  auto client = server.Client();
  // The pages are fetched after the play, when the program is in the standings and the history and
  // its markup has places to appear.
  ASSERT_EQ(Finished(client, id)["state"], "done");
  for (const std::string& path : std::vector<std::string>{"/hills/h/", "/hills/h/history", "/hills/h/pairs",
                                                          "/hills/h/programs", "/challenges/" + id}) {
    const auto page = client.Get(path.c_str());
    ASSERT_TRUE(page) << path;
    // No script element is allowed at all on these pages, not just not this one, so the check also
    // covers scripts that the site itself might add.
    EXPECT_EQ(page->body.find("<script"), std::string::npos) << path;
    EXPECT_EQ(page->body.find("<b onmouseover"), std::string::npos) << path;
    EXPECT_EQ(page->body.find(" style=\""), std::string::npos) << path;  // no inline style either
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    const std::string csp = page->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << path;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << path;
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << path;
    EXPECT_FALSE(page->has_header("Set-Cookie")) << path;
  }
  // Shows that the name is on the page in escaped form. Without this, the checks above would also
  // pass on a page that left the name out. Its first ten characters, "<script>al", are enough.
  EXPECT_NE(client.Get("/hills/h/")->body.find("&lt;script&gt;al"), std::string::npos);
  // The log holds every path as one line, control bytes escaped.
  const std::string log = server.AccessLog();
  EXPECT_NE(log.find("/etc/passwd 404 "), std::string::npos) << log;
  EXPECT_EQ(Exchange(port, "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").substr(0, 12), "HTTP/1.1 200");
}

// /healthz, /metrics, the list of hills, and the errors of the command.
TEST_F(ServeTest, OperationsAndCommandErrors) {
  // The file names give the paths: alpha.hill is served as /hills/alpha/ and beta.hill as
  // /hills/beta/.
  const std::string a = NewHill("alpha.hill"), b = NewHill("beta.hill");
  TServedHills server({a, b}, Dir.string());
  auto client = server.Client();
  EXPECT_EQ(client.Get("/healthz")->body, "ok\n");
  const auto index = client.Get("/");
  EXPECT_NE(index->body.find("href=\"/hills/alpha/\""), std::string::npos);
  EXPECT_NE(index->body.find("href=\"/hills/beta/\""), std::string::npos);
  int status = 0;
  // Goes to beta, so alpha's queue length below is 0 whether or not this one has been played yet.
  // The count of submissions has no hill label and is 1 at either moment.
  Post(client, {{"author", "mo"}, {"file", "m.prg"}, {"text", Program("M", 1)}}, "beta", "", &status);
  EXPECT_EQ(status, 202);
  const std::string metrics = client.Get("/metrics")->body;
  EXPECT_NE(metrics.find("# TYPE tavik_http_requests_total counter"), std::string::npos) << metrics;
  // The requests before this one have already been answered with 200, so the counter for that
  // status exists.
  EXPECT_NE(metrics.find("tavik_http_requests_total{status=\"200\"}"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("tavik_queue_length{hill=\"alpha\"} 0"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("tavik_submissions_total 1"), std::string::npos) << metrics;

  struct TCase {
    std::vector<std::string> args;
    std::string message;
  };
  // A file that exists but holds no database, to tell "not a hill" from "no such hill".
  Write("notahill", "plain text");
  // The first server stays up for these: one case asks for the port it holds and another submits
  // to it. Giving alpha.hill twice makes two hills claim the same path.
  for (const TCase& c : std::vector<TCase>{
           {{"hill", "serve", "missing.hill"}, "missing.hill: no such hill"},
           {{"hill", "serve", "notahill"}, "notahill: not a hill"},
           {{"hill", "serve", a, "--listen", "127.0.0.1"}, "--listen: must be HOST:PORT"},
           {{"hill", "serve", a, "--listen", "127.0.0.1:" + std::to_string(server.PortNumber())}, "--listen: cannot listen"},
           {{"hill", "serve", a, PathOf("alpha.hill")}, "two hills would be served as /hills/alpha/"},
           {{"hill", "submit", "ftp://x/hills/h/", "m.prg", "--author", "x"}, "not a hill's address"},
           {{"hill", "submit", server.Url() + "/hills/alpha/", "nofile.prg", "--author", "x"}, "nofile.prg"},
       }) {
    const TCliRun run = RunCli(c.args, Dir.string(), std::nullopt, {}, 30);
    EXPECT_EQ(run.Status, 2) << c.args[2];
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
    // Exactly one line feed: the error is a single finished line, with no usage text or second
    // message after it.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// The form in a real browser: three authors' submissions followed to their
// results and seen in the standings, a wrong token and a broken source
// refused with their one line, and no page the browser refused to show as
// its policy says (no inline script or style).
// The site's pair pages, the player beside them and a member's program
// file, as the server gives them: the player alone may run scripts.
TEST_F(ServeTest, PairPagesAndThePlayerAreServed) {
  const std::string hill = NewHill("h.hill");
  // Adding two programs in one command makes the pair whose page is fetched below. SourcePath
  // finds the examples in the source tree, as the command itself runs in Dir.
  ASSERT_EQ(RunCli({"hill", "add", hill, SourcePath("examples/rover.prg"), SourcePath("examples/turret.prg")}, Dir.string())
                .Status,
            0);
  TServedHills server({hill}, Dir.string());
  auto client = server.Client();
  const std::string pairs = client.Get("/hills/h/pairs")->body;
  const std::size_t at = pairs.find("href=\"/hills/h/pair-");
  ASSERT_NE(at, std::string::npos) << pairs;
  // href=" is six characters long, so at + 6 is where the path starts, and it runs to the closing
  // quote. The digests in the path are thus taken from the page and not computed here.
  const std::string pairPath = pairs.substr(at + 6, pairs.find('"', at + 6) - at - 6);
  const auto pair = client.Get(pairPath.c_str());
  ASSERT_EQ(pair->status, 200) << pairPath;
  EXPECT_NE(pair->body.find("<table id=\"rounds\">"), std::string::npos);
  EXPECT_NE(pair->body.find("href=\"watch.html#"), std::string::npos);
  // The pair page links to the player but has no script-src in its own policy; the player's files
  // below are the ones that carry it.
  EXPECT_EQ(pair->get_header_value("Content-Security-Policy").find("script-src"), std::string::npos);
  // Shaped like a pair's path, but naming no member.
  EXPECT_EQ(client.Get("/hills/h/pair-0123456789abcdef-fedcba9876543210")->status, 404);
  for (const char* file : {"/hills/h/watch.html", "/hills/h/play.html", "/hills/h/programs.js", "/hills/h/tavik-player.js"}) {
    // Names the file in any failure inside the loop, where the assertions themselves do not.
    SCOPED_TRACE(file);
    const auto res = client.Get(file);
    ASSERT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("script-src 'self' 'wasm-unsafe-eval'"),
              std::string::npos);
    // A browser enforces every policy it receives. A second header with the stricter policy of the
    // other pages would still block the player's scripts, even though the first one allows them.
    EXPECT_EQ(res->get_header_value_count("Content-Security-Policy"), 1u);
  }
  EXPECT_EQ(client.Get("/hills/h/nothing.js")->status, 404);
  const Json members = Json::parse(client.Get("/api/hills/h")->body)["members"];
  for (const Json& m : members) {
    const std::string digest = m["digest"];
    // The same short digest as in the other paths, with ".prg" added to get the program's file
    // instead of its page.
    const auto prg = client.Get(("/hills/h/programs/" + digest.substr(7, 16) + ".prg").c_str());
    ASSERT_EQ(prg->status, 200);
    // The file must come back byte for byte as it was added. The hill holds two members, so a name
    // other than Rover means the turret.
    EXPECT_EQ(prg->body, ReadWholeFile(SourcePath("examples/" + std::string(m["name"] == "Rover" ? "rover" : "turret") + ".prg")));
  }
}

TEST_F(ServeTest, BrowserSubmitsThroughTheFormAndSeesTheStandings) {
  // The import of selenium is tried only when chromedriver is there. Without either of them the
  // test is skipped and does not fail.
  if (access("/usr/bin/chromedriver", X_OK) != 0 ||
      RunProgram({"/usr/bin/python3", "-c", "import selenium"}, Dir.string()).Status != 0)
    GTEST_SKIP() << "needs /usr/bin/chromedriver and python3-selenium (scripts/setup.sh installs them)";
  const std::string hill = NewHill("h.hill");
  // The files the browser script can submit, placed in the directory that it is given as its last
  // fixed argument. Their names in the standings come from the sources: third.tas, for one, is
  // expected as "Breeder".
  Write("seeker.tas", kSource);
  Write("wall.prg", Program("Wall", 5));
  Write("second.tas", ".name Second\nscn\nkll\ntrn 1\nmov\njmp -4\n");
  Write("third.tas", ReadWholeFile(SourcePath("examples/breeder.tas")));
  TServedHills server({hill}, Dir.string());
  std::vector<std::string> args = {"/usr/bin/python3", SourcePath("tests/serve_browser.py"), server.Url(), "h", Dir.string()};
  // When the variable is set, its value is passed on as one more argument.
  if (const char* shots = std::getenv("TAVIK_SCREENSHOTS")) args.push_back(shots);
  const TCliRun run = RunProgram(args, Dir.string(), std::nullopt, {}, 600);
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The script prints what it saw as one JSON value on its standard output; the checks are made
  // here.
  const Json seen = Json::parse(run.Out);
  const Json& s = seen["submissions"];
  // Fatal, because the lines below index all six entries. They are in the order of sending: three
  // accepted, one with a wrong token, one more accepted and a pasted source that does not
  // assemble.
  ASSERT_EQ(s.size(), 6u) << seen.dump();
  EXPECT_EQ(s[0]["state"], "done") << s[0].dump();
  EXPECT_EQ(s[0]["token"].get<std::string>().size(), 64u);
  // The first program meets an empty hill, so place 1 of 1 is the only result it can have.
  EXPECT_NE(s[0]["result"].get<std::string>().find("Seeker: took place 1 of 1"), std::string::npos) << s[0].dump();
  EXPECT_EQ(s[1]["state"], "done") << s[1].dump();
  EXPECT_EQ(s[1]["token"].get<std::string>().size(), 64u);
  EXPECT_EQ(s[2]["state"], "done") << s[2].dump();
  EXPECT_TRUE(s[2]["token"].is_null() || s[2]["token"] == "");  // a known author is given none
  EXPECT_NE(s[3]["error"].get<std::string>().find("wrong token"), std::string::npos) << s[3].dump();
  EXPECT_EQ(s[4]["state"], "done") << s[4].dump();
  EXPECT_NE(s[5]["error"].get<std::string>().find("pasted.tas:2:"), std::string::npos) << s[5].dump();
  // The order of the standings is left open; a multiset compares just who is there and how often.
  // Of the authors, ada appears twice because two of the four members are hers.
  std::multiset<std::string> names(seen["standings"].begin(), seen["standings"].end());
  EXPECT_EQ(names, (std::multiset<std::string>{"Seeker", "Wall", "Second", "Breeder"})) << seen.dump();
  std::multiset<std::string> authors(seen["standings_authors"].begin(), seen["standings_authors"].end());
  EXPECT_EQ(authors, (std::multiset<std::string>{"ada", "bea", "ada", "cy"}));
  EXPECT_EQ(seen["header_background"], "rgba(240, 239, 233, 1)");  // #f0efe9, from /site.css
  EXPECT_GE(seen["pair_backgrounds"].size(), 2u) << seen.dump();  // shaded by class
  EXPECT_EQ(seen["program_page"].get<std::string>().empty(), false);
  // A pair's round, watched in the player the server serves (under its own
  // policy: scripts and WebAssembly of the site, nothing else), ends as the
  // pair's page says.
  EXPECT_EQ(seen["watched_round"], seen["pair_round"]) << seen.dump();
  // Without this, two empty results would count as equal in the line above.
  EXPECT_FALSE(seen["pair_round"]["cycles"].get<std::string>().empty()) << seen.dump();
  // A browser reports what its policy blocked on the console, so a line that names the policy
  // means that a page tried something it was not allowed.
  for (const Json& line : seen["console"])
    EXPECT_EQ(line.get<std::string>().find("Content Security Policy"), std::string::npos) << line;
}

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// The block of docs/serving.md that follows the line "```" + kind.
std::string Block(const std::string& kind) {
  const std::string doc = ReadWholeFile(SourcePath("docs/serving.md"));
  const std::size_t start = doc.find("```" + kind + "\n");
  // A missing block gives an empty string, on which the callers' searches for expected text fail.
  if (start == std::string::npos) return "";
  // Three backquotes, the kind and a line feed come before the text: for "ini" that is 3 + 4 = 7
  // characters after start.
  const std::size_t from = start + kind.size() + 4;
  return doc.substr(from, doc.find("```", from) - from);
}

// The unit the guide gives is one systemd takes, with the tool where it is
// built here.
TEST_F(ServeTest, TheGuidesSystemdUnitVerifies) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed (package systemd)";
  std::string unit = Block("ini");
  // Fatal checks that the right block was found, since the replacement below needs the path to be
  // in it.
  ASSERT_NE(unit.find("ProtectSystem=strict"), std::string::npos);
  ASSERT_NE(unit.find("StateDirectory="), std::string::npos);
  const std::string installed = "/usr/local/bin/tavik-cli";
  ASSERT_NE(unit.find(installed), std::string::npos);
  // systemd-analyze complains about a command that does not exist, so the installed path gives way
  // to the tool built here. The first occurrence is replaced.
  unit.replace(unit.find(installed), installed.size(), TAVIK_CLI_PATH);
  // The file's suffix matters: systemd takes the type of a unit from it.
  const std::string path = Write("tavik-hill.service", unit);
  const TCliRun verify = RunProgram({"/usr/bin/systemd-analyze", "verify", path}, Dir.string(), std::nullopt, {}, 60);
  EXPECT_EQ(verify.Status, 0) << verify.Out << verify.Err;
  // Warnings do not have to change the exit status, but one about this unit names its file, so the
  // name must not appear. Lines about other units of the machine do not count.
  EXPECT_EQ(verify.Err.find("tavik-hill.service"), std::string::npos) << verify.Err;
}

// The guide's backup, made while a challenge plays: a whole hill, queue and
// authors included, that the tool reads and serves.
TEST_F(ServeTest, TheGuidesBackupWhileServingIsAWholeHill) {
  if (access("/usr/bin/sqlite3", X_OK) != 0) GTEST_SKIP() << "the sqlite3 shell is not installed (package sqlite3)";
  // Ties the test to the guide: when the guide's commands change, these fail and the backup run
  // below has to be brought in line.
  ASSERT_NE(Block("sh").find("hill new"), std::string::npos);
  ASSERT_NE(ReadWholeFile(SourcePath("docs/serving.md")).find("sqlite3 /var/lib/tavik/club.hill \".backup "), std::string::npos);
  const std::string hill = NewHill("h.hill", {"--rounds", "3000"});
  TServedHills server({hill, "--threads", "2"}, Dir.string());
  auto client = server.Client();
  int status = 0;
  Post(client, {{"author", "ola"}, {"file", "a.prg"}, {"text", Program("A", 1)}}, "h", "", &status);
  ASSERT_EQ(status, 202);
  const Json second = Post(client, {{"author", "pia"}, {"file", "b.prg"}, {"text", Program("B", 2)}}, "h", "", &status);
  ASSERT_EQ(status, 202);
  // Ola's program is alone on the hill and is done without rounds, while pia's has three thousand
  // to play against it. One row done and one playing is thus the moment in between, when the
  // backup has to be made.
  ASSERT_TRUE(WaitFor([&] { return QueueRows(hill, "state = 'playing'") == 1 && QueueRows(hill, "state = 'done'") == 1; }));
  // The whole dot command is one argument to the shell. SQLite's backup copies a consistent state
  // of a database that another process is writing to, which a plain copy of the file would not
  // promise.
  const TCliRun backup = RunProgram({"/usr/bin/sqlite3", hill, ".backup " + PathOf("copy.hill")}, Dir.string(), std::nullopt, {}, 60);
  ASSERT_EQ(backup.Status, 0) << backup.Err;
  const TCliRun shown = RunCli({"hill", "show", "copy.hill", "--json"}, Dir.string());
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  // One member, ola's: pia's program had not finished when the copy was made.
  EXPECT_EQ(Json::parse(shown.Out)["members"].size(), 1u);
  // Either state will do, as both mean that the copy still owes pia her challenge.
  EXPECT_EQ(QueueRows(PathOf("copy.hill"), "author = 'pia' AND state IN ('queued', 'playing')"), 1);
  EXPECT_EQ(server.Kill(SIGTERM), 0);
  // The copy served: the submission it holds is played there.
  TServedHills restored({PathOf("copy.hill"), "--threads", "2"}, Dir.string());
  auto again = restored.Client();
  // Submission ids start with the hill's name, and the file copy.hill is served as "copy".
  // Dropping the two characters "h-" turns "h-2" into "copy-2".
  const std::string id = "copy-" + second["id"].get<std::string>().substr(2);  // h-N, served now as copy
  EXPECT_EQ(Finished(again, id)["state"], "done");
}

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// A program sent again by its author under a member's name replaces that
// member once it has played; another author's program of the same name
// does not.
TEST_F(ServeTest, AResubmissionReplacesTheAuthorsMemberOfThatName) {
  const std::string hill = NewHill("h.hill");
  TServedHills server({hill}, Dir.string());
  auto client = server.Client();
  int status = 0;
  const Json first = Post(client, {{"author", "rui"}, {"file", "a.prg"}, {"text", Program("Same", 1)}}, "h", "", &status);
  ASSERT_EQ(status, 202);
  // Kept whole, since the digest of rui's first program is needed at the end to show that it has
  // gone.
  const Json firstDone = Finished(client, first["id"]);
  ASSERT_EQ(firstDone["state"], "done");
  const Json other = Post(client, {{"author", "sol"}, {"file", "b.prg"}, {"text", Program("Same", 2)}}, "h", "", &status);
  ASSERT_EQ(status, 202);
  ASSERT_EQ(Finished(client, other["id"])["state"], "done");
  // Sent with the token from rui's first answer, as a known author needs it. The code differs from
  // the first (variant 3, not 1), so the two programs have different digests under one name.
  const Json again = Post(client, {{"author", "rui"}, {"file", "c.prg"}, {"text", Program("Same", 3)}}, "h",
                          first["token"], &status);
  ASSERT_EQ(status, 202);
  const Json done = Finished(client, again["id"]);
  ASSERT_EQ(done["state"], "done");
  const Json members = Json::parse(client.Get("/api/hills/h")->body)["members"];
  // Three programs were played, but one replaced another, so two members remain.
  ASSERT_EQ(members.size(), 2u) << members.dump();
  std::set<std::string> digests, authors;
  // Both members are called "Same", so the digests and the authors are what tells them apart.
  for (const Json& m : members) digests.insert(m["digest"]), authors.insert(m["author"]);
  EXPECT_EQ(authors, (std::set<std::string>{"rui", "sol"}));
  EXPECT_TRUE(digests.contains(done["result"]["challenges"][0]["digest"]));
  EXPECT_FALSE(digests.contains(firstDone["result"]["challenges"][0]["digest"]));
  // The history says who left: rui's first program, at the third challenge.
  const Json history = Json::parse(client.Get("/api/hills/h/history")->body)["challenges"];
  // Fatal, because history[2], the third challenge counted from 0, is read next.
  ASSERT_EQ(history.size(), 3u);
  ASSERT_EQ(history[2]["left"].size(), 1u) << history.dump();
  EXPECT_EQ(history[2]["left"][0]["name"], "Same");
  // The submission's own result tells of the departure too, not just the hill's history.
  EXPECT_EQ(done["result"]["challenges"][0]["left"].size(), 1u) << done.dump();
}

}  // namespace
}  // namespace tavik::testing
