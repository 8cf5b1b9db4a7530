// How many cycles a frame of the player runs: the window's normal speed (a
// cycle every 200 ms), its full speed (every 10 ms), or the fastest (as
// many as a frame's time allows). Time is carried over from frame to frame,
// so a slow frame is made up by the next, and a stall (a tab in the
// background) does not come back as a burst.
(function (root) {
  'use strict';

  const kSpeeds = { normal: 200, fast: 10, fastest: 0 };
  const kMostBehind = 250;  // ms owed at most, after a stall

  class Pace {
    constructor(speed) {
      this.setSpeed(speed || 'normal');
    }
    setSpeed(speed) {
      if (!(speed in kSpeeds)) throw new Error(`no speed "${speed}"`);
      this.speed = speed;
      this.owed = 0;
      this.last = null;
    }
    // The cycles to run at time now (ms); for the fastest, budgetCycles
    // (what the time left in a frame holds).
    due(now, budgetCycles) {
      const every = kSpeeds[this.speed];
      if (every === 0) {
        this.last = now;
        return Math.max(1, budgetCycles);
      }
      if (this.last === null) {
        this.last = now;
        return 1;  // the first cycle at once, as the window's timer starts
      }
      this.owed = Math.min(this.owed + (now - this.last), kMostBehind + every);
      this.last = now;
      const n = Math.floor(this.owed / every);
      this.owed -= n * every;
      return n;
    }
  }

  const api = { Pace, kSpeeds };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.TavikPace = api;
})(this);
