// The standings as the window ranks them during a match: by live machines,
// most first, with the window's own sort, which fixes where equal counts
// end up; before a match, in slot order.
(function (root) {
  'use strict';

  // programs: [{slot, live, ...}] in slot order; returns them ranked.
  function rankPrograms(programs, ranked) {
    const order = programs.slice();
    if (!ranked) return order;
    // Every pair both ways, as the window sorts.
    for (let a = 0; a < order.length; ++a)
      for (let b = 0; b < order.length; ++b)
        if (order[a].live > order[b].live) [order[a], order[b]] = [order[b], order[a]];
    return order;
  }

  const api = { rankPrograms };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.TavikStandings = api;
})(this);
