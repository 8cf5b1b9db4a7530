// Round records (tavik-cli match --rounds-out) read in the page: the run's
// header and each round, and the match of a round for the player, given
// the run's program files by their digests.
(function (root) {
  'use strict';

  const kOpcodes = ['mov', 'trn', 'jmp', 'scn', 'crt', 'cmp', 'set', 'add', 'kll', 'rnd'];

  class RecordsError extends Error {}

  // {header, rounds}: the header as the tool writes it, each round as
  // {round, seed (text), slots, winner (run slot, 0 for a draw), cycles}.
  // Seeds are read as text: they run to 2^64, past what a JS number holds.
  function parseRecords(text) {
    const lines = text.split('\n').filter((l) => l.trim() !== '');
    if (lines.length === 0) throw new RecordsError('the file is empty: no round records');
    let header;
    try {
      header = JSON.parse(lines[0]);
    } catch (e) {
      throw new RecordsError('line 1 is not JSON: not a file of round records');
    }
    if (!header || header.tavik_match !== 1 || !Array.isArray(header.programs))
      throw new RecordsError('line 1 is no header of round records (match --rounds-out)');
    if (header.grid !== 40 && header.grid !== 20) throw new RecordsError('line 1: the grid is neither 40 nor 20');
    const rounds = lines.slice(1).map((line, i) => {
      const seed = /"seed":\s*([0-9]+)/.exec(line);
      let r;
      try {
        r = JSON.parse(line);
      } catch (e) {
        throw new RecordsError(`line ${i + 2} is not JSON`);
      }
      const count = header.programs.length;
      const slot = (s) => Number.isInteger(s) && s >= 1 && s <= count;
      if (!seed || !Array.isArray(r.slots) || !r.slots.every(slot) || !(r.winner === 0 || slot(r.winner)) ||
          !Number.isInteger(r.cycles))
        throw new RecordsError(`line ${i + 2} is no round record of this run`);
      return { round: r.round, seed: seed[1], slots: r.slots, winner: r.winner, cycles: r.cycles };
    });
    return { header, rounds };
  }

  // The match of round r for the player: programs in game slot order, from
  // bytesByDigest ("sha256:..." -> the program file's bytes); throws
  // RecordsError naming a program that is missing.
  function roundMatch(run, r, bytesByDigest) {
    const delays = kOpcodes.map((op) => (run.header.delays && run.header.delays[op]) || 0);
    const programs = r.slots.map((slot) => {
      const p = run.header.programs[slot - 1];
      const bytes = bytesByDigest.get(p.digest);
      if (!bytes) throw new RecordsError(`program ${slot} (${p.file}) is not among the files given (or it changed since the run)`);
      return { bytes };
    });
    return { grid: run.header.grid, seed: r.seed, limit: run.header.cycle_limit, delays, programs, at: null };
  }

  // The game slot that won round r, 0 for a draw.
  function gameWinner(r) {
    return r.winner === 0 ? 0 : r.slots.indexOf(r.winner) + 1;
  }

  const api = { parseRecords, roundMatch, gameWinner, RecordsError };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.TavikRecords = api;
})(this);
