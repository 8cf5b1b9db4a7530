/*
 * Sends a program to a hill server over HTTP and follows it to its result. RunSubmit checks the
 * address, the program and the token file before it sends anything, posts the program as a form,
 * stores a token the server hands out, then polls until the challenge is done or refused. Tokens
 * are kept in a JSON file by hill address and then by author. Failures are thrown as TUsageError,
 * whose text RunTool prints as one line.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli/game_setup.h"
#include "cli/output_text.h"
#include "cli/serve_command.h"
#include "files/file_error.h"
#include "hill/challenge.h"
#include "hill/rules.h"
#include "serve/http.h"

namespace tavik::cli {

namespace {

// A hill's address, http(s)://HOST[:PORT]/hills/NAME/: the server's part and
// the hill's name.
struct THillUrl {
  // Server is scheme, host and port without a final slash. Hill() puts the address together again
  // in one form, which is also the key of the token file, so an address typed with or without its
  // last slash finds the same token.
  std::string Server, Name;
  std::string Hill() const { return Server + "/hills/" + Name + "/"; }
};

THillUrl ParseUrl(const std::string& url) {
  const std::string bad = url + ": not a hill's address (http://HOST:PORT/hills/NAME/)";
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos || (url.substr(0, scheme) != "http" && url.substr(0, scheme) != "https"))
    throw TUsageError(bad);
  // The search starts after "://", so the first slash found ends the host; one found right there
  // means that the host is empty.
  const std::size_t path = url.find('/', scheme + 3);
  if (path == std::string::npos || path == scheme + 3) throw TUsageError(bad);
  std::string rest = url.substr(path);
  if (!rest.starts_with("/hills/")) throw TUsageError(bad);
  // Drops the 7 characters of "/hills/": "/hills/main/" leaves "main/", and then "main". Just one
  // final slash is taken off, so "main//" still holds a slash and is refused below, as is a query
  // or a deeper path.
  rest = rest.substr(7);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.empty() || rest.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
                          std::string::npos)
    throw TUsageError(bad);
  return {url.substr(0, path), rest};
}

std::string TokensPath(const TSubmitOptions& o) {
  if (o.TokenFile) return *o.TokenFile;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, so the file's place does not
  // depend on the current folder.
  if (config != nullptr && *config == '/') return std::string(config) + "/tavik/tokens.json";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0')
    throw TUsageError("--token-file: neither XDG_CONFIG_HOME nor HOME is set, so name the file for the token");
  return std::string(home) + "/.config/tavik/tokens.json";
}

nlohmann::json ReadTokens(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file yet is the normal state before the first token, and reads as an empty object. Other
    // failures to open stop the command.
    if (errno == ENOENT) return nlohmann::json::object();
    throw TUsageError(path + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  // With exceptions off, text that is no JSON gives a discarded value, which is no object either;
  // an empty file is refused the same way. Refusing here keeps WriteTokens from replacing a file
  // that holds something else.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) throw TUsageError(path + ": not a file of tokens (JSON); move it away or name another with --token-file");
  return json;
}

// Written whole under a temporary name, readable by its owner only, then
// renamed over the old file: a token is never lost to a half-written file.
void WriteTokens(const std::string& path, const nlohmann::json& tokens) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path, and there is no folder to make.
  if (!folder.empty()) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) throw TUsageError(folder.string() + ": " + made.message());
  }
  const std::string temporary = path + ".new-" + std::to_string(::getpid());
  // The temporary file lies beside the target, so the rename stays within one file system. O_EXCL
  // makes the open fail if that name is already taken, rather than write into a file found there.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw TUsageError(temporary + ": " + std::strerror(errno));
  const std::string text = tokens.dump(2) + "\n";
  // A short write counts as a failure, and the data is synced before the rename, so the old file
  // is replaced only by a complete one.
  const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  // Saved at once, because close may change errno.
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw TUsageError(path + ": " + std::strerror(written ? errno : error) + " (the new token is lost: ask the server's keeper)");
  }
}

std::string ReadFile(const std::string& path) {
  try {
    return hill::ReadProgramFile(path);
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
}

// The server's one line for a refusal.
std::string ServerError(const httplib::Result& result) {
  const auto json = nlohmann::json::parse(result->body, nullptr, false);
  if (json.is_object() && json.contains("error") && json["error"].is_string()) return json["error"].get<std::string>();
  return "HTTP " + std::to_string(result->status);
}

}  // namespace

std::string RunSubmit(const TSubmitOptions& o) {
  const THillUrl url = ParseUrl(o.Url);
  const std::string text = ReadFile(o.File);
  // Exactly 65536 bytes still pass.
  if (text.size() > 64 * 1024) throw TUsageError(o.File + ": larger than a server takes (64 KiB)");
  const std::string tokensPath = TokensPath(o);
  // Read before the program is posted, so an unusable token file stops the command while the
  // server has not yet taken anything.
  nlohmann::json tokens = ReadTokens(tokensPath);
  std::optional<std::string> token;
  if (tokens.contains(url.Hill()) && tokens[url.Hill()].is_object() && tokens[url.Hill()].contains(o.Author) &&
      tokens[url.Hill()][o.Author].is_string())
    token = tokens[url.Hill()][o.Author].get<std::string>();

  httplib::Client client(url.Server);
  client.set_connection_timeout(10);
  client.set_read_timeout(60);
  // A redirect is not followed but comes back as a status other than 202, and is reported as a
  // refusal.
  client.set_follow_location(false);
  httplib::Headers headers = {{"Accept", "application/json"}};
  if (token) headers.emplace("Authorization", "Bearer " + *token);
  // A form, so that the file's bytes travel exactly, whatever their encoding.
  const httplib::MultipartFormDataItems form = {
      {"author", o.Author, "", ""},
      {"file", text, std::filesystem::path(o.File).filename().string(), "application/octet-stream"}};
  const auto posted = client.Post(("/api/hills/" + url.Name + "/challenges").c_str(), headers, form);
  // False here means that no HTTP answer came at all; a refusal by the server is an answer and is
  // handled by its status below.
  if (!posted) throw TUsageError(o.Url + ": cannot reach the server (" + httplib::to_string(posted.error()) + ")");
  if (posted->status != 202) {
    std::string line = o.Url + ": " + std::to_string(posted->status) + ": " + ServerError(posted);
    if (posted->status == 429 && posted->has_header("Retry-After"))
      line += " (retry after " + posted->get_header_value("Retry-After") + " s)";
    throw TUsageError(line);
  }
  const auto accepted = nlohmann::json::parse(posted->body, nullptr, false);
  if (!accepted.is_object() || !accepted.contains("id") || !accepted["id"].is_string())
    throw TUsageError(o.Url + ": the server's answer is not a hill server's");
  const std::string id = accepted["id"].get<std::string>();
  // Stored before the waiting starts and before the early return of --no-wait, so an interrupted
  // or failed wait does not lose the token.
  if (accepted.contains("token") && accepted["token"].is_string()) {
    tokens[url.Hill()][o.Author] = accepted["token"];
    WriteTokens(tokensPath, tokens);
  }
  if (o.NoWait) {
    if (o.Json) return Dump({{"id", id}, {"position", accepted.value("position", 0)}, {"url", url.Server + "/challenges/" + id}});
    return "queued as " + id + ", number " + std::to_string(accepted.value("position", 0)) + " in the queue: " +
           url.Server + "/challenges/" + id + "\n";
  }
  // Asks again about every 300 ms with no limit on the number of tries. No answer, a 503, or a 200
  // with another state or a body that is no object all lead to the next try; other statuses end
  // the wait with an error.
  for (;;) {
    const auto got = client.Get(("/api/challenges/" + id).c_str(), {{"Accept", "application/json"}});
    if (got && got->status == 200) {
      const auto state = nlohmann::json::parse(got->body, nullptr, false);
      const std::string now = state.is_object() ? state.value("state", "") : "";
      if (now == "done") {
        if (o.Json) return Dump(state["result"]);
        return state.value("result_text", "");
      }
      if (now == "refused") throw TUsageError(o.File + ": " + state.value("error", std::string("refused")));
    } else if (got && got->status != 503) {
      throw TUsageError(o.Url + ": " + std::to_string(got->status) + ": " + ServerError(got));
    }
    // The server may be restarting: the submission waits in its file.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

}  // namespace tavik::cli
