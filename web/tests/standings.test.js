// The standings rank as the window's table does.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { rankPrograms } = require('../standings.js');

const rows = (lives) => lives.map((live, i) => ({ slot: i + 1, live }));

test('most live machines first; before a match, slot order', () => {
  assert.deepStrictEqual(rankPrograms(rows([3, 9, 0, 5]), true).map((p) => p.slot), [2, 4, 1, 3]);
  assert.deepStrictEqual(rankPrograms(rows([3, 9, 0, 5]), false).map((p) => p.slot), [1, 2, 3, 4]);
});

test('equal counts end where the window puts them (the window\'s own table of cases)', () => {
  const cases = [
    [[1, 2, 3], [3, 2, 1]],
    [[0, 0, 1], [3, 2, 1]],
    [[2, 2, 0], [2, 1, 3]],
    [[5, 0, 5, 0], [1, 3, 2, 4]],
    [[0, 3, 0, 3], [2, 4, 3, 1]],
    [[1, 0, 2, 0, 1], [3, 1, 5, 4, 2]],
    [[4, 4, 4, 4], [1, 2, 3, 4]],
    [[0], [1]],
  ];
  for (const [lives, order] of cases)
    assert.deepStrictEqual(rankPrograms(rows(lives), true).map((p) => p.slot), order, lives.join(' '));
});
