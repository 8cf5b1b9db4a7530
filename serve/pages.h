#pragma once

#include <string>
#include <vector>

#include "hill/site.h"
#include "serve/queue.h"

namespace tavik::serve {

// The pages the server adds to those of `hill site`, in the same style and
// with no script: the browser follows a submission by reloading its page.


// A served hill, for the list of hills.
struct THillLine {
  std::string Name;
  int Members = 0, Size = 0, Queued = 0;
};
std::string IndexPage(const std::vector<THillLine>& hills);

// The form that submits a program to the hill at links.Base.
std::string SubmitPage(const hill::TSiteLinks& links, const std::string& hillName);

// What a submission's author sees once it is queued: where to follow it,
// and a new author's token, shown this once.
std::string AcceptedPage(const hill::TSiteLinks& links, const std::string& id, int position,
                         const std::optional<std::string>& token, const std::string& author);

// A submission followed from the queue to its result.
struct TChallengeView {
  std::string Id, State;
  int Position = 0, PairsDone = 0, Pairs = 0;
  std::string ResultText, Error, Name;
};
std::string ChallengePage(const hill::TSiteLinks& links, const TChallengeView& view);

// A status and one line, for a browser.
std::string ErrorPage(int status, const std::string& message);

}  // namespace tavik::serve
