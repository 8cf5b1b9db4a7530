// The programs a visitor gives play.html, each read as the game reads it: a
// source (.tas, by its name) assembled, a program file taken as it is, and
// the checker's messages of either, with their lines.
(function (root) {
  'use strict';

  const kMaxPrograms = 30;

  function isSource(name) {
    return /\.tas$/i.test(name);
  }

  // One program from a file's name and bytes: {name, file, bytes (the
  // program file), messages: [{kind: 'error'|'warning', line, column,
  // text}], ok}. engine assembles and checks.
  function readProgram(engine, file, bytes) {
    if (isSource(file)) {
      const base = file.replace(/^.*[\\/]/, '').replace(/\.tas$/i, '').replace(/[\x00-\x1f\x7f]/g, '');
      const a = engine.assemble(bytes, base);
      const messages = a.errors.map((e) => ({ kind: 'error', line: e.line, column: e.column, text: e.message }))
        .concat(a.warnings.map((w) => ({ kind: 'warning', line: w.line, column: w.column, text: w.message })));
      return { name: a.ok ? a.name : base, file, ok: a.ok, messages,
               bytes: a.ok ? new TextEncoder().encode(a.program) : null };
    }
    const c = engine.check(bytes);
    return { name: c.name, file, ok: true, bytes,
             messages: c.warnings.map((w) => ({ kind: 'warning', line: w.line, column: w.column, text: w.message })) };
  }

  // A message as a compiler prints it: FILE:LINE:COL: error: TEXT.
  function messageLine(program, m) {
    return `${program.file}:${m.line}:${m.column}: ${m.kind}: ${m.text}`;
  }

  // The match to play: every program that assembled, in the order given.
  function matchOf(list, grid, seed, limit) {
    const programs = list.filter((p) => p.ok).slice(0, kMaxPrograms).map((p) => ({ bytes: p.bytes }));
    return { grid, seed, limit, delays: new Array(10).fill(0), programs, at: null };
  }

  const api = { readProgram, messageLine, matchOf, isSource, kMaxPrograms };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.TavikProgramList = api;
})(this);
