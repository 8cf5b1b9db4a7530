// The arena drawn as the window draws it: the large arena (40 x 40, cells of
// 10 pixels) as a blue square with a machine a disc edged in its own colour
// and a white pixel on the side it faces; the small one (20 x 20, cells of
// 20) as a grey lattice, each machine a disc edged in white with a white
// chevron. Coordinates are the window's: the arena's top-left pixel at 10, 10.
(function (root) {
  'use strict';

  const kOrigin = 10;
  const kArenaBlue = 'rgb(23,52,79)';
  const kGrey = 'rgb(180,180,180)';
  const kRing = 'rgb(255,230,0)';

  // The game's colour (red + 256 * green + 65536 * blue) as CSS.
  function cssColor(c) {
    return `rgb(${c & 255},${(c >> 8) & 255},${(c >> 16) & 255})`;
  }

  // The white marks of the side a machine faces, as segments [x1, y1, x2,
  // y2] from the cell's corner; the window leaves out each segment's end.
  function facingMarks(dir, size) {
    const half = size / 2;
    if (size === 20) {
      switch (dir) {
        case 1: return [[7, 13, 3, 9], [4, 9, 8, 5]];
        case 2: return [[13, 7, 9, 3], [9, 4, 5, 8]];
        case 3: return [[size - 8, 13, size - 4, 9], [size - 5, 9, size - 9, 5]];
        case 4: return [[13, size - 8, 9, size - 4], [9, size - 5, 5, size - 9]];
        default: return [];
      }
    }
    switch (dir) {
      case 1: return [[2, half - 1, 3, half - 1]];
      case 2: return [[half - 1, 2, half - 1, 3]];
      case 3: return [[7, half - 1, 8, half - 1]];
      case 4: return [[half - 1, 7, half - 1, 8]];
      default: return [];
    }
  }

  // Pixels of a segment without its end point, as the window's line does.
  function segmentPixels(x1, y1, x2, y2) {
    const pixels = [];
    const steps = Math.max(Math.abs(x2 - x1), Math.abs(y2 - y1));
    for (let k = 0; k < steps; ++k)
      pixels.push([x1 + Math.round(((x2 - x1) * k) / steps), y1 + Math.round(((y2 - y1) * k) / steps)]);
    return pixels;
  }

  class ArenaView {
    constructor(canvas) {
      this.canvas = canvas;
      this.g = canvas.getContext('2d');
      this.discs = new Map();  // pre-drawn machines: colour and look -> canvas per direction
    }

    // A machine of colour c facing dir, drawn once into a small canvas.
    disc(c, dir, size) {
      const key = `${c}/${size}`;
      let set = this.discs.get(key);
      if (!set) {
        set = [];
        for (let d = 0; d <= 4; ++d) {
          const piece = document.createElement('canvas');
          piece.width = piece.height = size;
          const g = piece.getContext('2d');
          g.fillStyle = cssColor(c);
          g.strokeStyle = size === 20 ? '#fff' : cssColor(c);
          g.lineWidth = 1;
          g.beginPath();
          // The window's ellipse fills x0+1 .. x0+size-2; its edge is the pen's.
          const r = (size - 2) / 2;
          g.ellipse(size / 2, size / 2, r - 0.5, r - 0.5, 0, 0, 2 * Math.PI);
          g.fill();
          g.stroke();
          g.fillStyle = '#fff';
          for (const [x1, y1, x2, y2] of facingMarks(d, size))
            for (const [x, y] of segmentPixels(x1, y1, x2, y2)) g.fillRect(x, y, 1, 1);
          set.push(piece);
        }
        this.discs.set(key, set);
      }
      return set[dir >= 1 && dir <= 4 ? dir : 0];
    }

    // Draws board ({n, cells}, as Engine.board gives it), ring: the cell
    // [x, y] the inspector follows, or null.
    draw(board, ring) {
      const g = this.g, n = board.n, size = n === 40 ? 10 : 20, far = kOrigin + n * size;
      g.clearRect(0, 0, this.canvas.width, this.canvas.height);
      if (n === 40) {
        g.fillStyle = kArenaBlue;
        g.fillRect(kOrigin, kOrigin, n * size, n * size);
        g.strokeStyle = kGrey;
        g.lineWidth = 1;
        g.strokeRect(kOrigin + 0.5, kOrigin + 0.5, n * size - 1, n * size - 1);
      } else {
        g.fillStyle = kGrey;
        for (let k = 0; k <= n; ++k) {
          const at = kOrigin + k * size;
          g.fillRect(at, kOrigin, 1, far + 1 - kOrigin);
          g.fillRect(kOrigin, at, far + 1 - kOrigin, 1);
        }
      }
      const cells = board.cells;
      for (let i = 0, y = 0; y < n; ++y)
        for (let x = 0; x < n; ++x, i += 2) {
          const word = cells[i];
          if (word === 0) continue;
          g.drawImage(this.disc(cells[i + 1], word >> 8, size), kOrigin + x * size, kOrigin + y * size);
        }
      if (ring) {
        const x0 = kOrigin + (ring[0] - 1) * size, y0 = kOrigin + (ring[1] - 1) * size;
        g.strokeStyle = kRing;
        for (const out of [4, 3]) {
          g.beginPath();
          g.ellipse(x0 + size / 2, y0 + size / 2, size / 2 + out - 0.5, size / 2 + out - 0.5, 0, 0, 2 * Math.PI);
          g.stroke();
        }
      }
    }

    // The cell [x, y] (from 1) under the canvas point (px, py), or null.
    cellAt(px, py, n) {
      const size = n === 40 ? 10 : 20;
      const x = Math.floor((px - kOrigin) / size) + 1, y = Math.floor((py - kOrigin) / size) + 1;
      return x >= 1 && y >= 1 && x <= n && y <= n ? [x, y] : null;
    }
  }

  const api = { ArenaView, cssColor, facingMarks, segmentPixels };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.TavikArena = api;
})(this);
