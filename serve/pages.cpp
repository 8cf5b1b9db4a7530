/*
 * Builds the server's own HTML pages as strings, from values the caller has already read.
 * IndexPage and ErrorPage wrap their body in BarePage, the others in hill::SitePage with the
 * hill's links. A submission passes through them in order: the form posts to the hill's challenges
 * address, the accepted page links to the submission by its id, and ChallengePage reloads itself
 * until the state is final. Names, ids and messages go through Html as they join a body.
 */
#include "serve/pages.h"

#include <sstream>

namespace tavik::serve {

using hill::Html;

namespace {

// A bare page for what belongs to no hill: the list of hills, an error.
std::string BarePage(const std::string& title, const std::string& body, const std::string& head = "") {
  // Only the title goes through Html here. The head and body are added as they stand, so a caller
  // must pass finished markup. The links start with "/", so they hold at whatever path the page is
  // served, as an error page needs.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" + head + "<title>" + Html(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/site.css\">\n</head>\n<body>\n<nav><a href=\"/\">All hills</a></nav>\n" +
         body + "</body>\n</html>\n";
}

}  // namespace

std::string IndexPage(const std::vector<THillLine>& hills) {
  std::ostringstream body;
  body << "<h1>Hills</h1>\n<ul id=\"hills\">\n";
  // A hill "a" with 3 members, size 20 and 1 queued reads "a: 3 of 20 members, 1 waiting
  // (submit)".
  for (const THillLine& h : hills)
    body << "<li><a href=\"/hills/" << Html(h.Name) << "/\">" << Html(h.Name) << "</a>: " << h.Members << " of "
         << h.Size << " members, " << h.Queued << " waiting (<a href=\"/hills/" << Html(h.Name)
         << "/submit\">submit</a>)</li>\n";
  body << "</ul>\n";
  return BarePage("Hills", body.str());
}

std::string SubmitPage(const hill::TSiteLinks& links, const std::string& hillName) {
  std::ostringstream body;
  // The multipart encoding is what makes the browser send the chosen file's bytes and not just its
  // name. The name attributes (author, token, file, text) are the keys the post carries, so
  // whatever reads it must agree with them.
  body << "<h1>Submit a program</h1>\n<p class=\"rules\">Upload a program file (.prg) or a source (.tas), or paste a "
          "source. It waits its turn, then challenges the hill as <code>hill add</code> would. Your first program "
          "gives you a token: keep it, every later one under your name needs it.</p>\n"
       << "<form id=\"submit\" method=\"post\" enctype=\"multipart/form-data\" action=\"/api/hills/" << Html(hillName)
       << "/challenges\">\n"
          "<p><label>Author <input type=\"text\" name=\"author\" id=\"author\" maxlength=\"40\" required "
          "autocomplete=\"nickname\"></label></p>\n"
          "<p><label>Token (after your first program) <input type=\"password\" name=\"token\" id=\"token\" "
          "autocomplete=\"off\"></label></p>\n"
          "<p><label>Program file <input type=\"file\" name=\"file\" id=\"file\" accept=\".tas,.prg\"></label></p>\n"
          "<p><label>or a source to paste<br><textarea name=\"text\" id=\"text\" rows=\"16\" cols=\"48\" "
          "spellcheck=\"false\"></textarea></label></p>\n"
          "<p><button type=\"submit\" id=\"send\">Submit</button></p>\n</form>\n";
  return hill::SitePage(links, "The hill: submit", body.str());
}

std::string AcceptedPage(const hill::TSiteLinks& links, const std::string& id, int position,
                         const std::optional<std::string>& token, const std::string& author) {
  std::ostringstream body;
  body << "<h1>Submitted</h1>\n<p>It is number <span id=\"position\">" << position
       << "</span> in the queue. <a id=\"follow\" href=\"/challenges/" << Html(id) << "\">Follow it</a>.</p>\n";
  // The authors table keeps only the token's hash, so a token lost after this page cannot be shown
  // again.
  if (token)
    body << "<p>Welcome, " << Html(author) << ". Your token, shown this once: keep it, every later program under your "
         << "name needs it.</p>\n<p><code id=\"new-token\">" << Html(*token) << "</code></p>\n";
  return hill::SitePage(links, "The hill: submitted", body.str());
}

std::string ChallengePage(const hill::TSiteLinks& links, const TChallengeView& v) {
  std::ostringstream body;
  body << "<h1>Submission " << Html(v.Id) << "</h1>\n<p>State: <strong id=\"state\">" << Html(v.State)
       << "</strong></p>\n";
  // The tests below use the state strings of the queue table, and at most one of them holds. Any
  // other state would show just the line above.
  if (v.State == "queued") body << "<p id=\"position\">Number " << v.Position << " in the queue.</p>\n";
  if (v.State == "playing")
    body << "<p id=\"progress\">" << v.PairsDone << " of " << v.Pairs << " played.</p>\n";
  if (v.State == "done")
    body << "<pre id=\"result\">" << Html(v.ResultText) << "</pre>\n<p><a href=\"" << links.Page("index.html")
         << "\">The standings</a></p>\n";
  if (v.State == "refused") body << "<p id=\"error\">" << Html(v.Error) << "</p>\n";
  // A copy, since links is const and only this page should carry the refresh. The reload comes
  // after one second; once the state is done or refused the tag is left out, and the reloading
  // stops by itself.
  hill::TSiteLinks here = links;
  // While it waits or plays, the page reloads itself: no script needed.
  if (v.State == "queued" || v.State == "playing") here.Head = "<meta http-equiv=\"refresh\" content=\"1\">\n";
  return hill::SitePage(here, "The hill: submission " + v.Id, body.str());
}

// The status serves as both title and heading. The message goes through Html here, so callers pass
// plain text.
std::string ErrorPage(int status, const std::string& message) {
  return BarePage(std::to_string(status), "<h1>" + std::to_string(status) + "</h1>\n<p id=\"error\">" + Html(message) +
                                               "</p>\n");
}

}  // namespace tavik::serve
