// The module plays what tavik-cli plays: recorded runs (both arenas, with
// and without delays, pairs and melees, sources) to the recorded winner and
// cycles, and a trace's machines at a few cycles. Needs the built module
// and tavik-cli (TAVIK_PLAYER_MODULE, TAVIK_CLI, TAVIK_SOURCE_DIR).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const { Engine } = require('../engine.js');
const R = require('../records.js');

const modulePath = process.env.TAVIK_PLAYER_MODULE;
const cli = process.env.TAVIK_CLI;
const source = process.env.TAVIK_SOURCE_DIR || path.join(__dirname, '..', '..');
const ready = modulePath && fs.existsSync(modulePath) && cli;
const skip = ready ? false : 'needs TAVIK_PLAYER_MODULE (the built module) and TAVIK_CLI';

let engine;
async function theEngine() {
  if (!engine) engine = await Engine.create(require(path.resolve(modulePath)));
  return engine;
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavik-engine-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
const example = (name) => path.join(source, 'examples', name);

// The program file's bytes a file stands for, by its digest as the records name it.
function programFiles(files) {
  const byDigest = new Map();
  for (const file of files) {
    const bytes = file.endsWith('.tas') ? execFileSync(cli, ['asm', file]) : fs.readFileSync(file);
    byDigest.set('sha256:' + crypto.createHash('sha256').update(bytes).digest('hex'), new Uint8Array(bytes));
  }
  return byDigest;
}

const runs = [
  ['pairs on the large arena', ['--pairs', '--rounds', '3', '--seed', '11'],
    ['hunter.prg', 'phalanx.prg', 'rover.prg', 'turret.prg']],
  ['a melee of six on the small arena', ['--grid', '20', '--rounds', '4', '--seed', '5'],
    ['breeder.prg', 'flood.prg', 'hunter.prg', 'phalanx.prg', 'rover.prg', 'turret.prg']],
  ['sources with delays, a short limit', ['--rounds', '4', '--seed', '9', '--cycle-limit', '700', '--settings', 'DELAYS'],
    ['hunter.tas', 'rover.tas', 'breeder.tas']],
  ['pairs with delays on the small arena', ['--grid', '20', '--pairs', '--rounds', '2', '--seed', '2', '--settings', 'DELAYS'],
    ['flood.tas', 'turret.prg', 'phalanx.prg']],
];

test('every recorded round plays to the recorded winner and cycles', { skip }, async (t) => {
  const e = await theEngine();
  const ini = path.join(dir, 'slow.ini');
  fs.writeFileSync(ini, 'mov=2\ncrt=3\nkll=1\n');
  for (const [name, options, programs] of runs) {
    await t.test(name, () => {
      const files = programs.map(example);
      const out = path.join(dir, name.replace(/ /g, '-') + '.jsonl');
      execFileSync(cli, ['match', ...options.map((o) => (o === 'DELAYS' ? ini : o)), '--rounds-out', out, ...files]);
      const run = R.parseRecords(fs.readFileSync(out, 'utf8'));
      const byDigest = programFiles(files);
      assert.ok(run.rounds.length >= 4);
      let decided = 0;
      for (const r of run.rounds) {
        e.load(R.roundMatch(run, r, byDigest));
        while (!e.step(5000)) {}
        assert.deepStrictEqual([e.winner(), e.cycle()], [R.gameWinner(r), r.cycles], `round ${r.round}`);
        if (r.winner !== 0) ++decided;
      }
      // A run of draws alone would show little.
      if (!name.startsWith('sources')) assert.ok(decided > 0, 'some round is won');
    });
  }
});

test('the machines at a few cycles are those of tavik-cli trace --json', { skip }, async (t) => {
  const e = await theEngine();
  const cases = [
    [40, '77', ['hunter.prg', 'breeder.prg', 'rover.prg'], [1, 40, 333]],
    [40, '3', Array(30).fill('flood.prg'), [5, 120]],
    [20, '18446744073709551615', ['flood.tas', 'turret.prg'], [2, 150]],
  ];
  for (const [[grid, seed, programs, cycles], way] of cases.flatMap((c) => ['grouped', 'order', 'auto'].map((w) => [c, w]))) {
    await t.test(`grid ${grid}, seed ${seed}, turns given ${way}`, () => {
      e.turnWay(way);
      const files = programs.map(example);
      const bytes = files.map((f) => [...programFiles([f]).values()][0]);  // a copy a slot
      for (const n of cycles) {
        const args = ['trace', '--grid', String(grid), '--seed', seed, '--cycles', String(n), '--json'];
        for (const f of files) args.push('--program', f);
        const traced = JSON.parse(execFileSync(cli, args, { cwd: dir }));
        e.load({ grid, seed, limit: 50000, delays: new Array(10).fill(0), programs: bytes.map((b) => ({ bytes: b })) });
        e.step(n);
        assert.strictEqual(e.cycle(), traced.cycle_count);
        assert.ok(traced.machines.length > 0);
        assert.deepStrictEqual(e.machines(), traced.machines, `cycle ${n}`);
        assert.deepStrictEqual(e.programs().map((p) => [p.live, p.generation]),
                               traced.programs.map((p) => [p.live, p.max_generation]));
      }
      e.turnWay('grouped');
    });
  }
});

test('a match run to its end in long runs of cycles shows its last cycle as trace does', { skip }, async () => {
  const e = await theEngine();
  const files = ['hunter.prg', 'rover.prg'].map(example);
  const bytes = [...programFiles(files).values()];
  e.load({ grid: 20, seed: '31', limit: 50000, delays: new Array(10).fill(0), programs: bytes.map((b) => ({ bytes: b })) });
  while (!e.step(4096)) {}
  assert.notStrictEqual(e.winner(), 0);
  const args = ['trace', '--grid', '20', '--seed', '31', '--cycles', String(e.cycle()), '--json'];
  for (const f of files) args.push('--program', f);
  const traced = JSON.parse(execFileSync(cli, args, { cwd: dir }));
  assert.strictEqual(e.winner(), traced.winner);
  // What each machine did in the deciding cycle, too.
  assert.deepStrictEqual(e.machines(), traced.machines);
});

test('the assembler and the checker in the module say what tavik-cli says, at their lines', { skip }, async () => {
  const e = await theEngine();
  const bad = new TextEncoder().encode('.name Bad\nloop: scn\n  jmp nowhere\n  mov\n');
  const a = e.assemble(bad, 'bad');
  assert.strictEqual(a.ok, false);
  fs.writeFileSync(path.join(dir, 'bad.tas'), bad);
  let err = '';
  try {
    execFileSync(cli, ['check', 'bad.tas'], { cwd: dir, stdio: 'pipe' });
  } catch (x) {
    err = x.stderr.toString();
  }
  const lines = a.errors.map((m) => `bad.tas:${m.line}:${m.column}: error: ${m.message}`);
  assert.ok(lines.length > 0);
  for (const line of lines) assert.ok(err.includes(line), `${line} in ${err}`);
  assert.strictEqual(a.errors[0].line, 3);

  const good = e.assemble(fs.readFileSync(example('hunter.tas')), 'hunter');
  assert.strictEqual(good.ok, true);
  assert.strictEqual(good.program, execFileSync(cli, ['asm', example('hunter.tas')]).toString());
});
