// The player's module in Node.js: machine turns a second on one round,
// played to its end as the page plays it. Run by bench/web_speed.sh:
//   node bench/web_speed.js MODULE PROGRAM SEED GRID LIMIT REPEATS [auto|order|grouped]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { Engine } = require('../web/engine.js');

(async () => {
  const [modulePath, program, seed, grid, limit, repeats, way] = process.argv.slice(2);
  const engine = await Engine.create(require(path.resolve(modulePath)));
  if (way) engine.turnWay(way);
  const bytes = new Uint8Array(fs.readFileSync(program));
  const match = { grid: Number(grid), seed, limit: Number(limit), delays: new Array(10).fill(0),
                  programs: Array.from({ length: 30 }, () => ({ bytes })) };
  const rates = [];
  let cycles = 0, turns = 0;
  for (let k = 0; k < Number(repeats); ++k) {
    engine.load(match);
    const start = process.hrtime.bigint();
    while (!engine.step(1000)) {}
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    cycles = engine.cycle();
    turns = engine.machineTurns();
    rates.push(turns / seconds);
  }
  rates.sort((a, b) => b - a);
  console.log(JSON.stringify({ cycles, turns, best: rates[0], median: rates[Math.floor(rates.length / 2)] }));
})();
