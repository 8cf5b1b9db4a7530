// watch.html: one match from the address, played as the window plays it.
// The page keeps its state in the DOM for tools and tests: #cycle holds the
// current cycle; once the match has ended #result has data-winner (the game
// slot, 0 for a draw) and data-cycles.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const kFrameBudgetMs = 12;  // of a frame, for the fastest speed
  const kDirNames = ['?', 'left', 'up', 'right', 'down'];

  let engine = null;
  let match = null;
  let arena = null;
  let pace = new TavikPace.Pace('normal');
  let running = false;
  let endCycle = null;     // known once the match has ended
  let inspected = null;    // {id, cell: [x, y], gone: cycle or null}
  let programs = [];
  let lastRegs = null;

  function say(text) {
    const m = $('message');
    m.textContent = text;
    m.hidden = false;
  }

  function showResult() {
    const r = $('result');
    if (!engine.ended()) {
      r.textContent = '';
      delete r.dataset.winner;
      delete r.dataset.cycles;
      return;
    }
    const cycles = engine.cycle();
    const winner = engine.winner();
    endCycle = cycles;
    $('seek').max = String(cycles);
    $('cycle-of').textContent = `of ${cycles}`;
    r.dataset.winner = String(winner);
    r.dataset.cycles = String(cycles);
    if (winner === 0) {
      r.textContent = `Draw! after ${cycles} cycles`;
    } else {
      const p = programs[winner - 1];
      r.textContent = `${p ? p.name : 'program ' + winner} (program ${winner}) won in ${cycles} cycles`;
    }
  }

  function showStandings() {
    programs = engine.programs();
    const body = $('standings').tBodies[0];
    const rows = TavikStandings.rankPrograms(programs, true);
    while (body.rows.length > rows.length) body.deleteRow(-1);
    while (body.rows.length < rows.length) {
      const tr = body.insertRow(-1);
      for (let k = 0; k < 5; ++k) tr.insertCell(-1);
      tr.cells[0].className = tr.cells[3].className = tr.cells[4].className = 'n';
      tr.cells[1].appendChild(document.createElement('span')).className = 'swatch';
    }
    rows.forEach((p, i) => {
      const tr = body.rows[i];
      tr.classList.toggle('out', p.live === 0);
      tr.cells[0].textContent = String(i + 1);
      tr.cells[1].firstChild.style.background = TavikArena.cssColor(p.color);
      tr.cells[2].textContent = `${p.slot}: ${p.name}`;
      tr.cells[3].textContent = String(p.live);
      tr.cells[4].textContent = String(p.generation);
    });
  }

  function fact(list, term, value) {
    const dt = document.createElement('dt');
    dt.textContent = term;
    const dd = document.createElement('dd');
    dd.textContent = value;
    list.append(dt, dd);
  }

  function showInspector() {
    const box = $('inspector');
    if (!inspected) {
      box.hidden = true;
      return;
    }
    box.hidden = false;
    const facts = $('inspector-facts');
    facts.replaceChildren();
    const where = engine.find(inspected.id);
    if (where === null) {
      if (inspected.gone === null) inspected.gone = engine.cycle();
      $('inspector-title').textContent = `#${inspected.id}`;
      fact(facts, 'Gone', `destroyed in cycle ${inspected.gone}; its cell was (${inspected.cell.join(', ')})`);
      $('inspector-regs').replaceChildren();
      $('inspector-code').replaceChildren();
      return;
    }
    inspected.cell = where;
    const m = engine.machine(where[0], where[1]);
    const owner = programs[m.owner - 1];
    $('inspector-title').textContent = `#${m.machine}`;
    fact(facts, 'Cell', `(${m.x}, ${m.y})`);
    fact(facts, 'Program', `${m.owner}: ${owner ? owner.name : ''}`);
    fact(facts, 'Direction', `${m.dir} (${kDirNames[m.dir] || '?'})`);
    fact(facts, 'IP', String(m.ip));
    fact(facts, 'Wait', String(m.wait));
    fact(facts, 'Generation', String(m.generation));
    fact(facts, 'Did', m.did);
    const dx = [0, -1, 0, 1, 0][m.dir] || 0, dy = [0, 0, -1, 0, 1][m.dir] || 0;
    const fx = m.x + dx, fy = m.y + dy;
    let front = 'the edge';
    if (fx >= 1 && fy >= 1 && fx <= match.grid && fy <= match.grid) {
      const other = engine.machine(fx, fy);
      front = other === null ? `(${fx}, ${fy}) empty` : `(${fx}, ${fy}) a machine of program ${other.owner}`;
    }
    fact(facts, 'In front', front);
    const regs = $('inspector-regs');
    regs.replaceChildren(...m.regs.map((v, i) => {
      const li = document.createElement('li');
      li.textContent = `#${i + 1} ${v}`;
      if (lastRegs && lastRegs.id === m.machine && lastRegs.regs[i] !== v) li.className = 'changed';
      return li;
    }));
    lastRegs = { id: m.machine, regs: m.regs, cycle: engine.cycle() };
    let lastUsed = 0;
    m.code.forEach((text, i) => { if (text !== '') lastUsed = i + 1; });
    const code = $('inspector-code');
    const shown = Math.max(lastUsed, Math.min(m.ip, 100));
    code.replaceChildren(...m.code.slice(0, shown).map((text, i) => {
      const li = document.createElement('li');
      li.textContent = text === '' ? '(empty)' : text;
      if (i + 1 === m.ip) li.className = 'at';
      return li;
    }));
  }

  function show() {
    arena.draw(engine.board(), inspected && engine.find(inspected.id));
    $('cycle').textContent = String(engine.cycle());
    if (endCycle === null || engine.cycle() <= Number($('seek').max)) $('seek').value = String(engine.cycle());
    showStandings();
    showResult();
    showInspector();
    $('play').disabled = running || engine.ended();
    $('pause').disabled = !running;
  }

  function setRunning(on) {
    running = on && !engine.ended();
    pace = new TavikPace.Pace(pace.speed);
    show();
  }

  function stepCycles(n) {
    if (n > 0) engine.step(n);
    if (engine.ended()) running = false;
  }

  function frame(now) {
    if (running) {
      if (pace.speed === 'fastest') {
        // As many cycles as the frame's time holds, a growing batch at a time.
        const until = performance.now() + kFrameBudgetMs;
        let batch = 1;
        while (!engine.ended() && performance.now() < until) {
          stepCycles(batch);
          batch = Math.min(batch * 2, 256);
        }
      } else {
        stepCycles(pace.due(now, 0));
      }
      show();
    }
    requestAnimationFrame(frame);
  }

  function seek(target) {
    engine.seek(Math.max(0, target));
    if (inspected && engine.find(inspected.id) === null) inspected.gone = null;
    lastRegs = null;
    show();
  }

  function toEnd() {
    running = false;
    while (!engine.step(4096)) {}
    show();
  }

  function onKey(e) {
    if (e.target instanceof HTMLInputElement && e.target.type !== 'range' && e.target.type !== 'radio') return;
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const speed = { 1: 'normal', 2: 'fast', 3: 'fastest' }[e.key];
    if (inspected && ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(e.key)) {
      moveInspector(e.key);
    } else if (e.key === ' ') {
      setRunning(!running);
    } else if (e.key === 'ArrowRight' || e.key === '.') {
      running = false;
      stepCycles(1);
      show();
    } else if (speed) {
      choose(speed);
    } else if (e.key === 's' || e.key === 'S') {
      seek(0);
      setRunning(true);
    } else if (e.key === 'e' || e.key === 'E') {
      toEnd();
    } else if (e.key === 'Escape') {
      inspected = null;
      show();
    } else {
      return;
    }
    e.preventDefault();
  }

  // The inspector's arrows: to the next cell that way with a machine.
  function moveInspector(key) {
    const [dx, dy] = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[key];
    let [x, y] = inspected.cell;
    for (;;) {
      x += dx;
      y += dy;
      if (x < 1 || y < 1 || x > match.grid || y > match.grid) return;
      const m = engine.machine(x, y);
      if (m !== null) {
        inspected = { id: m.machine, cell: [x, y], gone: null };
        lastRegs = null;
        show();
        return;
      }
    }
  }

  function choose(speed) {
    pace.setSpeed(speed);
    $('speed-' + speed).checked = true;
    if (!engine.ended()) setRunning(true);
  }

  function wire() {
    $('play').addEventListener('click', () => setRunning(true));
    $('pause').addEventListener('click', () => setRunning(false));
    $('step').addEventListener('click', () => { running = false; stepCycles(1); show(); });
    $('restart').addEventListener('click', () => { seek(0); setRunning(true); });
    $('to-end').addEventListener('click', toEnd);
    for (const speed of ['normal', 'fast', 'fastest'])
      $('speed-' + speed).addEventListener('change', () => choose(speed));
    $('seek').addEventListener('input', () => { running = false; seek(Number($('seek').value)); });
    $('inspector-close').addEventListener('click', () => { inspected = null; show(); });
    $('arena').addEventListener('click', (e) => {
      const r = e.currentTarget.getBoundingClientRect();
      const scale = e.currentTarget.width / r.width;
      const cell = arena.cellAt((e.clientX - r.left) * scale, (e.clientY - r.top) * scale, match.grid);
      const m = cell && engine.machine(cell[0], cell[1]);
      inspected = m ? { id: m.machine, cell, gone: null } : null;
      lastRegs = null;
      show();
    });
    document.addEventListener('keydown', onKey);
    window.addEventListener('hashchange', () => location.reload());
  }

  async function main() {
    try {
      match = TavikFragment.parseFragment(location.hash);
      TavikFragment.resolveDigests(match, window.TavikPrograms);
    } catch (e) {
      if (!(e instanceof TavikFragment.FragmentError)) throw e;
      say(`This address is not a match: ${e.message}.`);
      document.querySelector('.board').hidden = true;
      return;
    }
    if (typeof TavikModule !== 'function') {
      say('The player\'s module (tavik-player.js) is missing beside this page.');
      return;
    }
    engine = await TavikEngine.create(TavikModule);
    engine.load(match);
    arena = new TavikArena.ArenaView($('arena'));
    $('seek').max = String(match.limit);
    wire();
    window.tavikPlayer = engine;  // for tools and tests: the page's own game
    // One frame as the page draws it while it plays: a cycle and the
    // drawing (bench/web_speed.py times it).
    window.tavikPlayerFrame = () => {
      stepCycles(1);
      show();
    };
    if (match.at === 'end') {
      toEnd();
    } else if (typeof match.at === 'number') {
      stepCycles(match.at);
      show();
    } else {
      setRunning(true);
    }
    requestAnimationFrame(frame);
  }

  main().catch((e) => say(`The player stopped: ${e.message}`));
})();
