// The fragment of watch.html: what it takes, what it refuses in one line,
// and that formatting and reading give back the same match.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const F = require('../fragment.js');

const bytes = (text) => new TextEncoder().encode(text);
const hunter = F.encodeBase64Url(bytes('Hunter\nscn\ncmp #1,2\njmp 2\ntrn 1\nkll\n'));

test('base64url round trips every length, with or without padding', () => {
  for (let n = 0; n <= 40; ++n) {
    const data = Uint8Array.from({ length: n }, (_, i) => (i * 37 + n * 11) & 255);
    const text = F.encodeBase64Url(data);
    assert.match(text, /^[A-Za-z0-9_-]*$/);
    assert.deepStrictEqual(F.decodeBase64Url(text), data);
    const padded = text + '='.repeat((4 - (text.length % 4)) % 4);
    assert.deepStrictEqual(F.decodeBase64Url(padded), data);
  }
  // What Node's own base64url gives, for a text with every kind of byte.
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  assert.strictEqual(F.encodeBase64Url(all), Buffer.from(all).toString('base64url'));
  for (const bad of ['A', 'ab+c', 'ab/c', 'ab c', 'abc==', 'a==='])
    assert.strictEqual(F.decodeBase64Url(bad), null, bad);
});

test('a full fragment reads back as written', () => {
  const m = F.parseFragment(`#grid=20&seed=18446744073709551615&limit=300&delays=mov:3,kll:255&p=${hunter}&d=0123456789abcdef&at=end`);
  assert.strictEqual(m.grid, 20);
  assert.strictEqual(m.seed, '18446744073709551615');
  assert.strictEqual(m.limit, 300);
  assert.deepStrictEqual(m.delays, [3, 0, 0, 0, 0, 0, 0, 0, 255, 0]);
  assert.strictEqual(new TextDecoder().decode(m.programs[0].bytes).split('\n')[0], 'Hunter');
  assert.deepStrictEqual(m.programs[1], { digest: '0123456789abcdef' });
  assert.strictEqual(m.at, 'end');
  assert.deepStrictEqual(F.parseFragment(F.formatFragment(m)), m);
});

test('defaults: the large arena, a limit of 50000, no delays, no at', () => {
  const m = F.parseFragment(`seed=0&p=${hunter}`);
  assert.deepStrictEqual([m.grid, m.limit, m.delays.every((d) => d === 0), m.at], [40, 50000, true, null]);
  assert.strictEqual(F.formatFragment(m), `grid=40&seed=0&p=${hunter}`);
});

test('anything that is not a match is one clear message', () => {
  const cases = [
    ['', /names no match/],
    ['#', /names no match/],
    [`#seed=1`, /no program/],
    [`#p=${hunter}`, /no seed/],
    [`#seed=1&grid=30&p=${hunter}`, /grid must be 40 or 20/],
    [`#seed=-1&p=${hunter}`, /seed must be a whole number/],
    [`#seed=18446744073709551616&p=${hunter}`, /seed must be/],
    [`#seed=1&seed=2&p=${hunter}`, /seed is given twice/],
    [`#seed=1&limit=0&p=${hunter}`, /limit must be at least 1/],
    [`#seed=1&limit=1e5&p=${hunter}`, /limit must be a whole number/],
    [`#seed=1&delays=mov:256&p=${hunter}`, /at most 255/],
    [`#seed=1&delays=jump:1&p=${hunter}`, /not NAME:CYCLES/],
    [`#seed=1&delays=mov&p=${hunter}`, /not NAME:CYCLES/],
    ['#seed=1&p=a+b', /program 1 is not base64url/],
    ['#seed=1&d=0123', /16 hex digits/],
    [`#seed=1&at=soon&p=${hunter}`, /at must be a whole number/],
    [`#seed=1&p=${hunter}&x=1`, /"x" is not part/],
    [`#seed=1&p=${hunter}&oops`, /not key=value/],
    [`#seed=1&p=%E0%A4%A`, /not well-formed/],
    ['#<img src=x onerror=alert(1)>', /"<img src" is not part/],
    [`#seed=1&p=${hunter}` + `&p=${hunter}`.repeat(30), /at most 30 programs, not 31/],
  ];
  for (const [hash, message] of cases) {
    assert.throws(() => F.parseFragment(hash), (e) => e instanceof F.FragmentError && message.test(e.message), hash);
  }
});

test('digests resolve from the site table, and an unknown one is named', () => {
  const m = F.parseFragment(`seed=4&d=00000000000000aa&p=${hunter}`);
  F.resolveDigests(m, { '00000000000000aa': hunter });
  assert.deepStrictEqual(m.programs[0].bytes, m.programs[1].bytes);
  const other = F.parseFragment('seed=4&d=00000000000000bb');
  assert.throws(() => F.resolveDigests(other, { '00000000000000aa': hunter }), /program 1 \(d=00000000000000bb\) is not one/);
  assert.throws(() => F.resolveDigests(F.parseFragment('seed=4&d=00000000000000bb'), undefined), /is not one/);
  // Inherited names are no digests.
  assert.throws(() => F.resolveDigests(F.parseFragment('seed=4&d=0000000000000000'), Object.create({ '0000000000000000': hunter })), /is not one/);
});
