// The player's pace: the window's two speeds and the fastest.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Pace } = require('../pace.js');

test('normal speed gives a cycle every 200 ms, full speed every 10 ms, over uneven frames', () => {
  for (const [speed, every] of [['normal', 200], ['fast', 10]]) {
    const pace = new Pace(speed);
    let cycles = pace.due(1000, 0);  // the first at once
    let now = 1000;
    for (let k = 0; k < 600; ++k) {
      now += k % 3 === 0 ? 7 : 23;  // frames of 7 and 23 ms
      cycles += pace.due(now, 0);
    }
    const elapsed = now - 1000;
    assert.ok(Math.abs(cycles - (1 + Math.floor(elapsed / every))) <= 1, `${speed}: ${cycles} in ${elapsed} ms`);
  }
});

test('a stall is not made up in one burst', () => {
  const pace = new Pace('fast');
  pace.due(0, 0);
  assert.ok(pace.due(60000, 0) <= 26, 'a minute in the background owes at most a quarter second');
  assert.strictEqual(pace.due(60010, 0), 1);
});

test('the fastest runs what the frame holds, at least a cycle; an unknown speed is refused', () => {
  const pace = new Pace('fastest');
  assert.strictEqual(pace.due(5, 300), 300);
  assert.strictEqual(pace.due(6, 0), 1);
  assert.throws(() => pace.setSpeed('warp'), /no speed "warp"/);
  pace.setSpeed('normal');
  assert.strictEqual(pace.due(10, 0), 1);
  assert.strictEqual(pace.due(100, 0), 0);
  assert.strictEqual(pace.due(210, 0), 1);
});
