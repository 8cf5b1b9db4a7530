// The game in the page: the WebAssembly module (tavik-player.js) behind a
// few calls. One match at a time; a seek plays the same match again from
// its start, which gives the same game to the cycle.
(function (root) {
  'use strict';

  class Engine {
    constructor(module) {
      this.m = module;
      const c = (name, ret, args) => module.cwrap(name, ret, args);
      this.api = {
        newGame: c('tv_new', 'number', ['number', 'number']),
        delay: c('tv_delay', 'number', ['number', 'number']),
        add: c('tv_add', 'number', ['number', 'number']),
        start: c('tv_start', 'number', ['string']),
        step: c('tv_step', 'number', ['number']),
        cycle: c('tv_cycle', 'number', []),
        turnWay: c('tv_turn_way', 'number', ['number']),
        logCurrent: c('tv_log_current', 'number', []),
        ended: c('tv_ended', 'number', []),
        winner: c('tv_winner', 'number', []),
        turns: c('tv_turns', 'number', []),
        board: c('tv_board', 'number', []),
        programs: c('tv_programs', 'string', []),
        machine: c('tv_machine', 'string', ['number', 'number']),
        machines: c('tv_machines', 'string', []),
        find: c('tv_find', 'number', ['number']),
        assemble: c('tv_assemble', 'string', ['number', 'number', 'string']),
        check: c('tv_check', 'string', ['number', 'number']),
      };
      this.match = null;
    }

    // The module made by factory (TavikModule), ready. Its WebAssembly is
    // embedded as a data: address, which this Emscripten's loader would
    // first fetch(), a request that a page's connect-src 'none' forbids (and
    // reports); without fetch it decodes the bytes itself. The loader looks
    // for fetch as the factory starts, so it is hidden for that moment only.
    static async create(factory) {
      const scope = typeof globalThis !== 'undefined' ? globalThis : root;
      const had = Object.prototype.hasOwnProperty.call(scope, 'fetch');
      const fetch = scope.fetch;
      let made;
      scope.fetch = undefined;
      try {
        made = factory();
      } finally {
        if (had) scope.fetch = fetch;
        else delete scope.fetch;
      }
      return new Engine(await made);
    }

    // Calls fn(pointer, length) with bytes copied into the module's memory.
    withBytes(bytes, fn) {
      const at = this.m._malloc(Math.max(1, bytes.length));
      try {
        this.m.HEAPU8.set(bytes, at);
        return fn(at, bytes.length);
      } finally {
        this.m._free(at);
      }
    }

    // Starts match: {grid, seed (decimal text), limit, delays[10], programs: [{bytes}]}.
    load(match) {
      if (!this.api.newGame(match.grid, match.limit)) throw new Error(`no arena of ${match.grid} x ${match.grid}`);
      match.delays.forEach((cycles, i) => this.api.delay(i + 1, cycles));
      for (const p of match.programs)
        if (!this.withBytes(p.bytes, (at, n) => this.api.add(at, n))) throw new Error('more than 30 programs');
      if (!this.api.start(match.seed)) throw new Error('the match cannot start');
      this.match = match;
    }

    // Runs up to n cycles; true once the match has ended.
    step(n) {
      if (n <= 0) return this.ended();
      const ended = this.api.step(n) === 1;
      // Ended before the cycle that was to be noted for the inspector: the
      // same match again to its last cycle, noted.
      if (ended && !this.api.logCurrent()) this.seek(this.cycle());
      return ended;
    }

    // The match again from its start, run to cycle target (or its end).
    seek(target) {
      this.load(this.match);
      if (target > 0) this.step(target);
    }

    // Forces the way turns are given from the next load on: 'auto', 'order'
    // or 'grouped' (the same game each way; for measuring).
    turnWay(way) {
      if (!this.api.turnWay(['auto', 'order', 'grouped'].indexOf(way))) throw new Error(`no turn way "${way}"`);
    }
    cycle() { return this.api.cycle(); }
    ended() { return this.api.ended() === 1; }
    // The game slot that won, 0 for none (yet) or a draw.
    winner() { return this.api.winner(); }
    machineTurns() { return this.api.turns(); }
    // A word per cell of the active square, row by row: [owner | dir << 8, colour].
    board() {
      const at = this.api.board() >> 2;
      const n = this.match.grid;
      return { n, cells: this.m.HEAPU32.subarray(at, at + 2 * n * n) };
    }
    programs() { return JSON.parse(this.api.programs()); }
    machine(x, y) { return JSON.parse(this.api.machine(x, y)); }
    machines() { return JSON.parse(this.api.machines()); }
    // The cell [x, y] of the machine numbered id, or null once it is gone.
    find(id) {
      const at = this.api.find(id);
      return at === 0 ? null : [at % 64, Math.floor(at / 64)];
    }
    assemble(bytes, name) { return JSON.parse(this.withBytes(bytes, (at, n) => this.api.assemble(at, n, name))); }
    check(bytes) { return JSON.parse(this.withBytes(bytes, (at, n) => this.api.check(at, n))); }
  }

  if (typeof module !== 'undefined' && module.exports) module.exports = { Engine };
  else root.TavikEngine = Engine;
})(this);
