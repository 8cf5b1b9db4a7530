// play.html: programs opened or pasted, assembled and checked in the page,
// then played in watch.html, the match written in its address.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const P = window.TavikProgramList;
  let engine = null;
  const list = [];

  function say(text) {
    $('message').textContent = text;
    $('message').hidden = text === '';
  }

  function render() {
    const ul = $('programs');
    ul.replaceChildren(...list.map((p, i) => {
      const li = document.createElement('li');
      const head = document.createElement('div');
      head.textContent = `${i + 1}. ${p.file}` + (p.ok ? ` — "${p.name}"` : ' — does not assemble');
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'remove';
      remove.addEventListener('click', () => { list.splice(i, 1); render(); });
      head.append(' ', remove);
      li.append(head);
      if (p.ok && p.messages.length === 0) {
        const ok = document.createElement('div');
        ok.className = 'msg-ok';
        ok.textContent = 'no mistakes found';
        li.append(ok);
      }
      for (const m of p.messages) {
        const line = document.createElement('div');
        line.className = m.kind === 'error' ? 'msg-error' : 'msg-warning';
        line.textContent = P.messageLine(p, m);
        li.append(line);
      }
      return li;
    }));
    const playable = list.filter((p) => p.ok).length;
    $('play-match').disabled = $('tournament').disabled = playable === 0;
  }

  function add(file, bytes) {
    if (list.length >= P.kMaxPrograms) {
      say(`At most ${P.kMaxPrograms} programs: ${file} was left out.`);
      return;
    }
    list.push(P.readProgram(engine, file, bytes));
  }

  function seedText() {
    const text = $('seed').value.trim();
    if (text === '') {
      const words = new Uint32Array(2);
      crypto.getRandomValues(words);
      return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
    }
    return text;
  }

  function go(atEnd) {
    say('');
    const match = P.matchOf(list, Number($('grid').value), seedText(), Number($('limit').value));
    if (atEnd) match.at = 'end';
    const fragment = TavikFragment.formatFragment(match);
    try {
      TavikFragment.parseFragment(fragment);  // the seed and limit as typed
    } catch (e) {
      say(`${e.message}.`);
      return;
    }
    const link = $('watch-link');
    link.href = `watch.html#${fragment}`;
    link.hidden = false;
    location.href = link.href;
  }

  // The programs opened, by their digest as round records name them: the
  // SHA-256 of the program file (of the one a source assembles to).
  async function byDigest() {
    const map = new Map();
    for (const p of list) {
      if (!p.ok) continue;
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', p.bytes));
      map.set('sha256:' + Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join(''), p.bytes);
    }
    return map;
  }

  async function showRounds(text) {
    const table = $('rounds');
    const body = table.tBodies[0];
    body.replaceChildren();
    table.hidden = true;
    let run;
    try {
      run = TavikRecords.parseRecords(text);
    } catch (e) {
      say(`The round records cannot be read: ${e.message}.`);
      return;
    }
    const programs = await byDigest();
    for (const r of run.rounds) {
      const tr = body.insertRow(-1);
      const winner = r.winner === 0 ? 'draw' : `${r.winner}: ${run.header.programs[r.winner - 1].name}`;
      for (const [text, number] of [[String(r.round), true], [r.seed, true], [winner, false], [String(r.cycles), true]]) {
        const td = tr.insertCell(-1);
        td.textContent = text;
        if (number) td.className = 'n';
      }
      const td = tr.insertCell(-1);
      try {
        const a = document.createElement('a');
        a.className = 'watch';
        a.href = `watch.html#${TavikFragment.formatFragment(TavikRecords.roundMatch(run, r, programs))}`;
        a.textContent = 'watch';
        td.append(a);
      } catch (e) {
        if (!(e instanceof TavikRecords.RecordsError)) throw e;
        td.textContent = e.message;
      }
    }
    table.hidden = false;
  }

  async function main() {
    engine = await TavikEngine.create(TavikModule);
    $('files').addEventListener('change', async (e) => {
      say('');
      for (const f of e.target.files) add(f.name, new Uint8Array(await f.arrayBuffer()));
      e.target.value = '';
      render();
    });
    $('paste-add').addEventListener('click', () => {
      say('');
      add($('paste-name').value.trim() || 'pasted.tas', new TextEncoder().encode($('paste').value));
      render();
    });
    $('records').addEventListener('change', async (e) => {
      say('');
      const file = e.target.files[0];
      if (file) await showRounds(await file.text());
    });
    $('clear').addEventListener('click', () => { list.length = 0; render(); });
    $('play-match').addEventListener('click', () => go(false));
    $('tournament').addEventListener('click', () => go(true));
    render();
    window.tavikPlay = { list };  // for tests
  }

  main().catch((e) => say(`The page stopped: ${e.message}`));
})();
