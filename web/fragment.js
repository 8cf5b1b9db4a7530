// The fragment of watch.html: a match written in the address, so that the
// same link always plays the same match (the one `tavik-cli trace --seed S`
// plays). grid=40|20, seed=S, limit=N, delays=mov:0,trn:0,..., p=BASE64URL
// (a program file's bytes, once per program, in game slot order) or d=HEX16
// (a program by the first 16 hex digits of its digest, resolved from the
// site's programs.js), and at=N or at=end.
(function (root) {
  'use strict';

  const kOpcodes = ['mov', 'trn', 'jmp', 'scn', 'crt', 'cmp', 'set', 'add', 'kll', 'rnd'];
  const kMaxPrograms = 30;
  const kMaxSeed = (1n << 64n) - 1n;
  const kMaxLimit = 2147483647;
  const kAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

  class FragmentError extends Error {}

  function encodeBase64Url(bytes) {
    let out = '';
    for (let i = 0; i < bytes.length; i += 3) {
      const n = (bytes[i] << 16) | ((bytes[i + 1] || 0) << 8) | (bytes[i + 2] || 0);
      const chars = i + 1 >= bytes.length ? 2 : i + 2 >= bytes.length ? 3 : 4;
      for (let k = 0; k < chars; ++k) out += kAlphabet[(n >> (18 - 6 * k)) & 63];
    }
    return out;
  }

  // Base64url with or without its padding; null for anything else.
  function decodeBase64Url(text) {
    const body = text.replace(/=+$/, '');
    if (body.length % 4 === 1 || /[^A-Za-z0-9_-]/.test(body)) return null;
    if (text.length !== body.length && text.length % 4 !== 0) return null;
    const out = new Uint8Array(Math.floor((body.length * 3) / 4));
    let bits = 0, value = 0, at = 0;
    for (const ch of body) {
      value = (value << 6) | kAlphabet.indexOf(ch);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out[at++] = (value >> bits) & 255;
      }
    }
    return out;
  }

  function wholeNumber(text, what, most) {
    if (!/^[0-9]{1,19}$/.test(text)) throw new FragmentError(`${what} must be a whole number, not "${text}"`);
    const n = Number(text);
    if (n > most) throw new FragmentError(`${what} must be at most ${most}`);
    return n;
  }

  // The match a fragment names: {grid, seed (decimal text), limit, delays
  // (ten numbers in the settings order), programs: [{bytes} | {digest}],
  // at: null | number | 'end'}. Throws FragmentError with one line that says
  // what is wrong.
  function parseFragment(hash) {
    const text = hash.startsWith('#') ? hash.slice(1) : hash;
    if (text === '') throw new FragmentError('the address names no match (it has no #grid=...&seed=...&p=...)');
    const match = { grid: 40, seed: null, limit: 50000, delays: new Array(10).fill(0), programs: [], at: null };
    const seen = new Set();
    for (const part of text.split('&')) {
      const eq = part.indexOf('=');
      if (eq < 0) throw new FragmentError(`"${part}" is not key=value`);
      const key = part.slice(0, eq);
      let value;
      try {
        value = decodeURIComponent(part.slice(eq + 1));
      } catch (e) {
        throw new FragmentError(`the value of ${key} is not well-formed`);
      }
      if (key !== 'p' && key !== 'd') {
        if (seen.has(key)) throw new FragmentError(`${key} is given twice`);
        seen.add(key);
      }
      switch (key) {
        case 'grid':
          if (value !== '40' && value !== '20') throw new FragmentError('grid must be 40 or 20');
          match.grid = Number(value);
          break;
        case 'seed':
          if (!/^[0-9]{1,20}$/.test(value) || BigInt(value) > kMaxSeed)
            throw new FragmentError('seed must be a whole number from 0 to 2^64 - 1');
          match.seed = BigInt(value).toString();
          break;
        case 'limit':
          match.limit = wholeNumber(value, 'limit', kMaxLimit);
          if (match.limit < 1) throw new FragmentError('limit must be at least 1');
          break;
        case 'delays':
          if (value === '') break;
          for (const item of value.split(',')) {
            const [name, cycles, more] = item.split(':');
            const op = kOpcodes.indexOf(name);
            if (op < 0 || cycles === undefined || more !== undefined)
              throw new FragmentError(`delays: "${item}" is not NAME:CYCLES with a name of the ten instructions`);
            match.delays[op] = wholeNumber(cycles, `the delay of ${name}`, 255);
          }
          break;
        case 'p': {
          const bytes = decodeBase64Url(value);
          if (bytes === null) throw new FragmentError(`program ${match.programs.length + 1} is not base64url`);
          match.programs.push({ bytes });
          break;
        }
        case 'd':
          if (!/^[0-9a-f]{16}$/.test(value))
            throw new FragmentError(`program ${match.programs.length + 1}: d= takes 16 hex digits of a digest`);
          match.programs.push({ digest: value });
          break;
        case 'at':
          match.at = value === 'end' ? 'end' : wholeNumber(value, 'at', kMaxLimit);
          break;
        default:
          throw new FragmentError(`"${key}" is not part of a match's address`);
      }
    }
    if (match.seed === null) throw new FragmentError('the address gives no seed=');
    if (match.programs.length === 0) throw new FragmentError('the address gives no program (p= or d=)');
    if (match.programs.length > kMaxPrograms)
      throw new FragmentError(`a match takes at most ${kMaxPrograms} programs, not ${match.programs.length}`);
    return match;
  }

  // The fragment of a match (without '#'), parseFragment's inverse.
  function formatFragment(match) {
    const parts = [`grid=${match.grid}`, `seed=${match.seed}`];
    if (match.limit !== undefined && match.limit !== 50000) parts.push(`limit=${match.limit}`);
    const delays = (match.delays || []).map((d, i) => (d ? `${kOpcodes[i]}:${d}` : null)).filter((d) => d);
    if (delays.length) parts.push(`delays=${delays.join(',')}`);
    for (const p of match.programs) parts.push(p.digest ? `d=${p.digest}` : `p=${encodeBase64Url(p.bytes)}`);
    if (match.at !== null && match.at !== undefined) parts.push(`at=${match.at}`);
    return parts.join('&');
  }

  // Programs named by digest, given their bytes from the site's table
  // (digest prefix -> base64url); throws FragmentError for one not there.
  function resolveDigests(match, table) {
    match.programs = match.programs.map((p, i) => {
      if (!p.digest) return p;
      const known = table && Object.prototype.hasOwnProperty.call(table, p.digest) ? table[p.digest] : null;
      const bytes = known === null ? null : decodeBase64Url(known);
      if (bytes === null) throw new FragmentError(`program ${i + 1} (d=${p.digest}) is not one of this site's programs`);
      return { bytes };
    });
    return match;
  }

  const api = { parseFragment, formatFragment, resolveDigests, encodeBase64Url, decodeBase64Url, FragmentError,
                kOpcodes, kMaxPrograms };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.TavikFragment = api;
})(this);
